// The Enter key through the main window's entry fields, beside the Tab order,
// on the window built from its stored layout.

#include "MainWindowFixture.h"

#include "Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Sends keys to whichever widget has the focus and checks which of the seven entry fields holds it
// afterwards. SetUp gives the fields known texts and stops the timer, so a texts() snapshot taken
// before the keys can be compared with one taken after them. focused() turns the focus back into a
// field pointer for the expectations. Keys go out in two ways: QTest::keyClick sends a press and a
// release, while the fixture's press sends a single key-down whose text and repeat flag the test
// chooses.
class EnterChain : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The base class creates the form, so this has to come before the first use of form.
        MainWindowFixture::SetUp();
        // Every field holds text, so that a stray Enter character or a lost selection would show.
        form->FlatComboBox1->setText(QStringLiteral("Game card"));
        form->FlatEdit2->setText(QStringLiteral("1234 5678"));
        form->FlatEdit5->setText(QStringLiteral("secret"));
        form->FlatEdit7->setText(QStringLiteral("note one"));
        form->FlatEdit8->setText(QStringLiteral("note two"));
        form->Timer1->setEnabled(false);  // the time field holds still while these tests look at it
        form->FlatEdit6->setText(QStringLiteral("2026-01-02 03:04"));
    }
    // The index and the count of the recharge type are kept beside its text, so an Enter that
    // picked or added a list entry would show even if the text stayed the same. The defaulted
    // comparison takes in every member, so one added here is compared without further code.
    struct Texts {
        QString type, number, password, amount, time, note1, note2;
        int typeIndex, typeCount;
        bool operator==(const Texts&) const = default;
    };
    Texts texts() const
    {
        // The values follow the order in which Texts declares its members. Swapped strings would
        // still compile and only mislabel a difference.
        return {form->FlatComboBox1->Text(), form->FlatEdit2->Text(), form->FlatEdit5->Text(),
                form->FlatEdit3->Text(),     form->FlatEdit6->Text(), form->FlatEdit7->Text(),
                form->FlatEdit8->Text(),     form->FlatComboBox1->ItemIndex(),
                static_cast<int>(form->FlatComboBox1->Items().size())};
    }
    // The control whose widget has the focus, or null.
    vcl::TWinControl* focused() const
    {
        for (auto* c : fields())
            if (c->Focused())
                return c;
        return nullptr;
    }
    // The fields in the order Enter visits them. focused() searches this list alone, so a focus on
    // some other control comes out as null.
    std::vector<vcl::TWinControl*> fields() const
    {
        return {form->FlatComboBox1, form->FlatEdit2, form->FlatEdit5, form->FlatEdit3,
                form->FlatEdit6,     form->FlatEdit7, form->FlatEdit8};
    }
    static std::string name(const vcl::TWinControl* c) { return c ? c->Name().toStdString() : "nothing"; }
    // The cast is unchecked: it relies on the edit's widget being a QLineEdit.
    static QLineEdit* lineOf(vcl::TEdit* edit) { return static_cast<QLineEdit*>(edit->widget()); }
    static void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, modifiers);
    }
};

}  // namespace

// The two orders differ at the start: Enter goes from FlatComboBox1 to FlatEdit2, FlatEdit5 and
// FlatEdit3, while Tab goes from FlatComboBox1 to FlatEdit5, FlatEdit2 and FlatEdit3. From
// FlatEdit6 on they agree, except that Enter ends in FlatEdit8 where Tab wraps round to
// FlatComboBox1.
TEST_F(EnterChain, EnterAndTabLeadFromEachFieldAsTheirTablesSay)
{
    struct Case {
        vcl::TWinControl* from;
        vcl::TWinControl* enterTo;  // null: Enter prints there
        vcl::TWinControl* tabTo;
    } cases[] = {
        {form->FlatComboBox1, form->FlatEdit2, form->FlatEdit5},
        {form->FlatEdit2, form->FlatEdit5, form->FlatEdit3},
        {form->FlatEdit5, form->FlatEdit3, form->FlatEdit2},
        {form->FlatEdit3, nullptr, form->FlatEdit6},
        {form->FlatEdit6, form->FlatEdit7, form->FlatEdit7},
        {form->FlatEdit7, form->FlatEdit8, form->FlatEdit8},
        {form->FlatEdit8, nullptr, form->FlatComboBox1},
    };
    const Texts before = texts();
    for (const auto& c : cases) {
        // Rows without an Enter target are tried with Tab alone, since Enter there would start a
        // print.
        if (c.enterTo) {
            c.from->SetFocus();
            ASSERT_EQ(focused(), c.from);
            enter();
            EXPECT_EQ(focused(), c.enterTo) << "Enter in " << name(c.from) << " led to " << name(focused());
            // The field that Enter reaches has all of its text selected, ready to be typed over.
            if (auto* edit = qobject_cast<vcl::TEdit*>(c.enterTo)) {
                EXPECT_EQ(edit->SelText(), edit->Text()) << name(c.enterTo);
            }
        }
        // Enter has moved the focus on, so the Tab step starts again from the row's own field.
        c.from->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focused(), c.tabTo) << "Tab in " << name(c.from) << " led to " << name(focused());
    }
    // The Enter character that follows each key-down changes no field.
    EXPECT_EQ(texts(), before);
}

// Each combination makes three moves, one out of the combo box and two out of edits, and has to
// land where a plain Enter would. The pad's key arrives as Key_Enter and not as Key_Return, so
// both codes are tried.
TEST_F(EnterChain, TheModifiersAndTheNumericPadsEnterActAsEnter)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {Qt::Key_Return, Qt::ShiftModifier},
        {Qt::Key_Return, Qt::ControlModifier},
        {Qt::Key_Return, Qt::AltModifier},
        {Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier},
    };
    const Texts before = texts();
    for (const auto& c : cases) {
        const auto where = ::testing::Message() << "key " << c.key << " modifiers " << c.modifiers.toInt();
        form->FlatComboBox1->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(focused(), form->FlatEdit2) << where;
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(focused(), form->FlatEdit5) << where;
        form->FlatEdit6->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(focused(), form->FlatEdit7) << where;
    }
    EXPECT_EQ(texts(), before);
}

// M is the 13th letter, so Ctrl+M produces character 13, the same carriage return that Enter
// carries. The key code is still Key_M, so code that judged by the character alone would move the
// focus here.
TEST_F(EnterChain, CtrlMTypesACarriageReturnThatIsNoEnter)
{
    const Texts before = texts();
    for (auto* field : fields()) {
        field->SetFocus();
        press(Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r"));
        EXPECT_EQ(focused(), field) << name(field);
    }
    EXPECT_EQ(texts(), before);
}

TEST_F(EnterChain, EnterHeldDownWalksOneFieldPerKeyDown)
{
    form->FlatComboBox1->SetFocus();
    const std::vector<vcl::TWinControl*> walk = {form->FlatEdit2, form->FlatEdit5, form->FlatEdit3};
    pressEnter();
    for (std::size_t i = 0; i < walk.size(); ++i) {
        EXPECT_EQ(focused(), walk[i]) << "after key-down " << i + 1;
        // The last round sends no key: a fourth key-down would arrive in the amount field and
        // print.
        if (i + 1 < walk.size())
            pressEnter(true);  // the key repeats
    }
    EXPECT_EQ(form->FlatEdit3->SelText(), QStringLiteral("0"));  // the amount's start text, ready to be replaced
    // The selected 0 is replaced by the first digit; without the selection the text would keep its
    // 0 beside the 25.
    QTest::keyClicks(QApplication::focusWidget(), "25");
    EXPECT_EQ(form->FlatEdit3->Text(), QStringLiteral("25"));
}

TEST_F(EnterChain, EnterWithTheRechargeTypeListOpenClosesItAndMovesOn)
{
    const auto openList = [&] {
        form->FlatComboBox1->SetFocus();
        form->FlatComboBox1->setDroppedDown(true);
        ASSERT_TRUE(form->FlatComboBox1->DroppedDown());
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    };
    const auto closedAndMovedOn = [&] {
        EXPECT_FALSE(form->FlatComboBox1->DroppedDown());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(focused(), form->FlatEdit2);
    };
    // Typed text that names no entry stays as typed.
    openList();
    pressEnter();
    closedAndMovedOn();
    EXPECT_EQ(form->FlatComboBox1->Text(), QStringLiteral("Game card"));
    EXPECT_EQ(form->FlatComboBox1->ItemIndex(), -1);
    // An entry picked in the list with the arrow keys is taken.
    openList();
    // From no selection, Down goes to the first entry. That entry's text is empty, so the empty
    // Text expected below is the entry taken, and index 0 tells it from a mere loss of the typed
    // text.
    press(Qt::Key_Down);
    press(Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    closedAndMovedOn();
    EXPECT_EQ(form->FlatComboBox1->Text(), QString());
    EXPECT_EQ(form->FlatComboBox1->ItemIndex(), 0);
}

TEST_F(EnterChain, OtherKeysAreTypedAsUsual)
{
    // Coming from another field makes the next SetFocus a real change of focus. It selects all of
    // the text, so 42 replaces 1234 5678 instead of joining it.
    form->FlatEdit5->SetFocus();
    form->FlatEdit2->SetFocus();
    QTest::keyClicks(QApplication::focusWidget(), "42");
    EXPECT_EQ(form->FlatEdit2->Text(), QStringLiteral("42"));
    EXPECT_EQ(focused(), form->FlatEdit2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focused(), form->FlatEdit2);
}

TEST_F(EnterChain, PastingFromTheContextMenuInsertsAtTheCaret)
{
    form->FlatEdit5->SetFocus();
    form->FlatEdit2->SetFocus();  // from code: all of the text selected
    QLineEdit* line = lineOf(form->FlatEdit2);
    // Placing the caret drops the selection. Behind the fourth character, -00 turns 1234 5678 into
    // 1234-00 5678; if the focus coming back from the menu selected everything before the paste
    // went in, only -00 would be left.
    line->setCursorPosition(4);
    ASSERT_FALSE(line->hasSelectedText());
    QApplication::clipboard()->setText(QStringLiteral("-00"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), line->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(line, &menuEvent);
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* paste = nullptr;
    // A menu text may hold an & for its access key and a shortcut at its end, so the & is taken
    // out of a copy and only the beginning is compared.
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Paste")))
            paste = action;
    ASSERT_NE(paste, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->hasFocus(); }));
    EXPECT_EQ(form->FlatEdit2->Text(), QStringLiteral("1234-00 5678"));
}

TEST_F(EnterChain, FocusFromTheKeyboardOrFromCodeSelectsAllButAClickPlacesTheCaret)
{
    QLineEdit* amount = lineOf(form->FlatEdit3);
    form->FlatEdit3->setText(QStringLiteral("150"));
    struct Case {
        const char* how;
        std::function<void()> focus;
        bool selectsAll;
    } cases[] = {
        {"from code", [&] { form->FlatEdit3->SetFocus(); }, true},
        {"by Tab", [&] {
             form->FlatEdit2->SetFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         }, true},
        {"by Shift+Tab", [&] {
             form->FlatEdit6->SetFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
         }, true},
        {"by Enter", [&] { form->FlatEdit5->SetFocus(); pressEnter(); }, true},
        {"by a click", [&] { QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(5, amount->height() / 2)); }, false},
    };
    for (const auto& c : cases) {
        // None of the routes below starts from FlatEdit7, so each row reaches the amount from
        // outside, and the selection left by the row before cannot pass for a new one.
        form->FlatEdit7->SetFocus();
        c.focus();
        ASSERT_EQ(focused(), form->FlatEdit3) << c.how;
        EXPECT_EQ(amount->selectedText(), c.selectsAll ? QStringLiteral("150") : QString()) << c.how;
    }
}

TEST_F(EnterChain, AFieldThatCannotTakeTheFocusIsReportedAndTheFocusStays)
{
    std::vector<vcl::BoxReport> boxes;
    // The observer refers to the local vector, so it is taken out again at the end of the test,
    // before that vector goes.
    vcl::setBoxObserver([&](const vcl::BoxReport& box) { boxes.push_back(box); });
    struct Case {
        vcl::TWinControl* from;
        vcl::TWinControl* to;
    } cases[] = {{form->FlatComboBox1, form->FlatEdit2}, {form->FlatEdit2, form->FlatEdit5}};
    for (const auto& c : cases) {
        boxes.clear();
        QApplication::setActiveWindow(form->window());  // the last box may have taken the activation along
        c.from->SetFocus();
        ASSERT_EQ(focused(), c.from);
        // Disabled only once the starting field has the focus, so that Enter itself meets the
        // field that cannot take it.
        c.to->setEnabled(false);
        pressEnter();
        // Enabled again before the next row, which starts from FlatEdit2, the very field the first
        // row disables.
        c.to->setEnabled(true);
        EXPECT_EQ(form->ActiveControl(), c.from) << name(c.from);  // the window's focus, also while the box had it
        ASSERT_EQ(boxes.size(), 1u) << name(c.from);
        EXPECT_EQ(boxes[0].spec.text, QStringLiteral("Cannot focus a disabled or invisible window."));
        EXPECT_EQ(boxes[0].spec.icon, vcl::BoxIcon::Error);
    }
    vcl::setBoxObserver(nullptr);
}
