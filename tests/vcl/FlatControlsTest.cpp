/*
 * Drives a flat combo box and a flat edit with simulated keys and clicks to pin down how focus,
 * Enter and text selection behave between them. Both tests build their form from the shared
 * layout, and the builder callback binds the two controls to local pointers. The form has to be
 * shown and activated before keys are sent, since the checks depend on real keyboard focus.
 */
#include "VclTestEnvironment.h"

#include "FlatControls.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace vcl;
using namespace vcl::layout;

namespace {

// Item 0 is the empty string, so an ItemIndex of -1 and one of 0 would both show no text. The
// OnKeyDown value is only a name, so a test using this layout has to register a handler called
// ComboKeyDown. The TabOrder values put Edit directly after Combo.
const Node entryForm{"TTestForm", "Entry", {},
                     {
                         {"TFlatComboBox", "Combo", {{"Left", 10}, {"Top", 10}, {"Width", 200}, {"Height", 28},
                                                     {"Items", std::vector<std::string>{"", "电信", "网通"}},
                                                     {"ItemIndex", -1}, {"OnKeyDown", "ComboKeyDown"}, {"TabOrder", 0}}, {}},
                         {"TFlatEdit", "Edit", {{"Left", 10}, {"Top", 50}, {"Width", 200}, {"Text", "0"}, {"TabOrder", 1}}, {}},
                     }};

}  // namespace

TEST(FlatComboBox, EnterWithTheListOpenClosesItAndStillReachesTheHandler)
{
    TFlatComboBox* combo = nullptr;
    TFlatEdit* edit = nullptr;
    int enters = 0;
    auto* form = vcltest::buildForm(entryForm, [&](vcltest::TestForm*, Published& p) {
        p.field("Combo", combo);
        p.field("Edit", edit);
        p.handler("ComboKeyDown", TKeyEvent([&](TComponent*, std::uint16_t& key, TShiftState) {
            if (key == vk::Return) {
                ++enters;
                edit->SetFocus();
            }
        }));
    });
    vcltest::showAndActivate(form);
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetFocus();
    QTest::keyClicks(combo->widget(), "CMCC");
    EXPECT_EQ(combo->Text(), QStringLiteral("CMCC"));  // typed text that is no entry of the list
    // The handler moves the focus to the edit, so the combo must be focused again before the
    // second Enter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // list closed
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(combo->Text(), QStringLiteral("CMCC"));
    combo->SetFocus();
    combo->setDroppedDown(true);
    ASSERT_TRUE(combo->DroppedDown());
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    // With a popup open there may be no focus widget, in which case the key goes to the popup
    // itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list, Qt::Key_Return);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(enters, 2);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(combo->Items().size(), 3);  // Enter never adds the text to the list
    // Index 1 is the second entry because the empty string takes index 0.
    combo->setItemIndex(1);
    EXPECT_EQ(combo->Text(), QString::fromUtf8("电信"));
    form->Free();
}

TEST(FlatEdit, FocusFromTheKeyboardOrCodeSelectsAllButAClickDoesNot)
{
    TFlatComboBox* combo = nullptr;
    TFlatEdit* edit = nullptr;
    auto* form = vcltest::buildForm(entryForm, [&](vcltest::TestForm*, Published& p) {
        p.field("Combo", combo);
        p.field("Edit", edit);
        p.handler("ComboKeyDown", TKeyEvent([](TComponent*, std::uint16_t&, TShiftState) {}));
    });
    vcltest::showAndActivate(form);
    edit->setText("12345");
    combo->SetFocus();
    QTest::keyClick(combo->widget(), Qt::Key_Tab);
    ASSERT_TRUE(edit->Focused());
    EXPECT_EQ(edit->SelText(), QStringLiteral("12345"));
    QTest::keyClicks(edit->widget(), "9");
    EXPECT_EQ(edit->Text(), QStringLiteral("9"));  // typing replaces the selected text

    // Leaving the edit first makes the next SetFocus a real focus change.
    combo->SetFocus();
    edit->SetFocus();
    EXPECT_EQ(edit->SelText(), QStringLiteral("9"));

    combo->SetFocus();
    // The focus starts on the combo, so it is the click that brings it into the edit.
    QTest::mouseClick(edit->widget(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(edit->Focused());
    EXPECT_TRUE(edit->SelText().isEmpty());
    form->Free();
}
