/*
 * Sends simulated key presses to an edit on a small form and checks what its OnKeyDown handlers
 * receive and how they can stop a key. The handler gets the key code by reference: setting it to
 * zero swallows the key, and throwing does the same while also reporting the error. With
 * KeyPreview on, the form's handler runs before the edit's and can withhold the key from it.
 */
#include "VclTestEnvironment.h"

#include "StdCtrls.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vcl;
using namespace vcl::layout;

TEST(KeyEvents, AHandlerSeesTheVirtualKeyCodeAndTheShiftState)
{
    // A row gives the Qt key and modifiers to send, then the virtual key code and shift state the
    // handler must see. Both Enter keys give 13, and the keypad modifier leaves the shift state
    // empty.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::uint16_t code;
        TShiftState shift;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 13, {}},
        {Qt::Key_Enter, Qt::KeypadModifier, 13, {}},
        {Qt::Key_Return, Qt::ShiftModifier, 13, ssShift},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, 13, ssCtrl | ssAlt},
        {Qt::Key_M, Qt::ControlModifier, 'M', ssCtrl},  // Ctrl+M is not Enter to a handler
        {Qt::Key_A, Qt::NoModifier, 'A', {}},
        {Qt::Key_5, Qt::NoModifier, '5', {}},
        {Qt::Key_F2, Qt::NoModifier, 113, {}},
        {Qt::Key_Escape, Qt::NoModifier, 27, {}},
        {Qt::Key_Down, Qt::NoModifier, 40, {}},
    };
    std::vector<std::pair<std::uint16_t, TShiftState>> seen;
    const Node layout{"TTestForm", "Keys", {}, {{"TEdit", "Edit1", {{"OnKeyDown", "KeyDown"}}, {}}}};
    TEdit* edit = nullptr;
    auto* form = vcltest::buildForm(layout, [&](vcltest::TestForm*, Published& p) {
        p.field("Edit1", edit);
        p.handler("KeyDown", TKeyEvent([&](TComponent* sender, std::uint16_t& key, TShiftState shift) {
            EXPECT_EQ(sender, edit);
            // QTest presses the modifier keys themselves before the key asked for, so
            // Ctrl+Alt+Return reaches the handler as three presses. Leaving out the modifiers
            // keeps one entry per case.
            if (key != vk::Shift && key != vk::Control && key != vk::Menu)  // the modifiers go down first
                seen.emplace_back(key, shift);
        }));
    });
    vcltest::showAndActivate(form);
    edit->SetFocus();
    for (const auto& c : cases) {
        seen.clear();
        QTest::keyPress(edit->widget(), c.key, c.modifiers);
        ASSERT_EQ(seen.size(), 1u) << c.key;
        EXPECT_EQ(seen[0].first, c.code) << c.key;
        EXPECT_EQ(seen[0].second, c.shift) << c.key;
    }
    form->Free();
}

TEST(KeyEvents, AClearedKeyOrAFailingHandlerEndsTheKeysProcessing)
{
    vcltest::BoxRecorder recorder;
    const Node layout{"TTestForm", "Keys", {}, {{"TEdit", "Edit1", {{"OnKeyDown", "KeyDown"}}, {}}}};
    TEdit* edit = nullptr;
    auto* form = vcltest::buildForm(layout, [&](vcltest::TestForm*, Published& p) {
        p.field("Edit1", edit);
        p.handler("KeyDown", TKeyEvent([&](TComponent*, std::uint16_t& key, TShiftState) {
            // Letters arrive as upper-case codes whatever their case in the text, so a, b and c
            // match neither test and are typed normally.
            if (key == 'X')
                key = 0;
            if (key == 'Y')
                throw rtl::EConvertError("no Y");
        }));
    });
    vcltest::showAndActivate(form);
    edit->SetFocus();
    // X is dropped because its code was cleared and Y because the handler threw, which leaves
    // "abc" and one recorded box.
    QTest::keyClicks(edit->widget(), "aXbYc");
    EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].spec.text, QStringLiteral("no Y."));
    form->Free();
}

TEST(KeyEvents, KeyPreviewLetsTheFormSeeTheKeyFirst)
{
    std::vector<std::string> order;
    const Node layout{"TTestForm", "Keys", {{"KeyPreview", true}, {"OnKeyDown", "FormKeyDown"}},
                      {{"TEdit", "Edit1", {{"OnKeyDown", "KeyDown"}}, {}}}};
    TEdit* edit = nullptr;
    auto* form = vcltest::buildForm(layout, [&](vcltest::TestForm*, Published& p) {
        p.field("Edit1", edit);
        p.handler("FormKeyDown", TKeyEvent([&](TComponent*, std::uint16_t& key, TShiftState) {
            order.push_back("form");
            // Clearing the code here keeps Q from the edit's handler.
            if (key == 'Q')
                key = 0;
        }));
        p.handler("KeyDown", TKeyEvent([&](TComponent*, std::uint16_t&, TShiftState) { order.push_back("edit"); }));
    });
    vcltest::showAndActivate(form);
    edit->SetFocus();
    QTest::keyClick(edit->widget(), Qt::Key_Return);
    QTest::keyClick(edit->widget(), Qt::Key_Q);
    // Return passes through the form and then the edit; Q stops at the form, which gives the
    // single last entry.
    EXPECT_EQ(order, (std::vector<std::string>{"form", "edit", "form"}));
    form->Free();
}
