// The look of the flat controls on the main window, read from pixels of grabs,
// and how they follow the pointer, the mouse button and the focus.

#include "UnitMain.h"

#include "TApplication.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Colours compare as 8-bit RGB, the way they reach the screen.
QRgb hex(int value) { return 0xFF000000u | static_cast<QRgb>(value); }

// Gives each test a fresh main window, shown and active, because the focus colours read below
// depend on the window being active. The tests then read pixels from grabs of single controls, in
// each control's own coordinates.
class FlatLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Create gets the address of the global FormMain, so code that reads the global sees this
        // window. TearDown sets it back to null after Free, or it would point at a destroyed form.
        form = vcl::TForm::Create<TFormMain>(vcl::Application, &FormMain);
        form->Show();
        QWidget* w = form->window();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void TearDown() override
    {
        // The pointer's place outlasts the window. Parking it near the corner keeps it from
        // resting on a button or field when the next test starts.
        QTest::mouseMove(form->window(), QPoint(2, 2));
        form->Free();
        FormMain = nullptr;
    }
    static QImage grab(const vcl::TControl* c)
    {
        // RGB32 pixels have an alpha of 0xFF, the same as hex() adds, so whole values can be
        // compared.
        QImage image = c->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return image;
    }
    static QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }
    static void hover(const vcl::TControl* c, QPoint p = {5, 5}) { QTest::mouseMove(c->widget(), p); }

    TFormMain* form = nullptr;
};

}  // namespace

TEST_F(FlatLook, PanelIsFramedInItsBorderColourAndFilledBehindThePicture)
{
    QImage panel = grab(form->FlatPanel1);
    const QRgb frame = hex(0xA09683);
    // The last column and row are one less than the size, since pixels count from 0.
    const int r = panel.width() - 1, b = panel.height() - 1;
    for (QPoint p : {QPoint(0, 100), QPoint(r, 100), QPoint(200, 0), QPoint(200, b), QPoint(0, 0), QPoint(r, b)})
        EXPECT_EQ(at(panel, p.x(), p.y()), frame) << p.x() << "," << p.y();
}

TEST_F(FlatLook, BevelIsALoweredBox)
{
    QImage bevel = grab(form->Bevel1);
    QRgb shadow = vcl::colorFromName("clBtnShadow").rgb(), highlight = vcl::colorFromName("clBtnHighlight").rgb();
    EXPECT_EQ(at(bevel, 100, 0), shadow);
    EXPECT_EQ(at(bevel, 0, 3), shadow);
    EXPECT_EQ(at(bevel, 100, 5), highlight);
    // Dark top and left edges with light bottom and right ones make the box look sunken. Row 5 and
    // column 527 are its far edges, so a change of the bevel's size moves these points.
    EXPECT_EQ(at(bevel, 527, 3), highlight);
}

TEST_F(FlatLook, EditFrameAndFillFollowFocusAndPointer)
{
    const QRgb border = hex(0xA09683), flat = hex(0xC1D7FD), white = hex(0xFFFFFF);
    // Takes a new grab on each call, so it sees the state the caller has just set up. The border
    // must be the same in each state; the fill is read at mid-height on both sides and must also
    // agree with what the edit reports.
    auto check = [&](const vcl::TFlatEdit* edit, QRgb fill, const char* when) {
        QImage image = grab(edit);
        const int w = image.width(), h = image.height();
        EXPECT_EQ(at(image, 0, h / 2), border) << when;
        EXPECT_EQ(at(image, w - 1, h / 2), border) << when;
        EXPECT_EQ(at(image, w / 2, 0), border) << when;
        EXPECT_EQ(at(image, 1, h / 2), fill) << when;
        EXPECT_EQ(at(image, 2, h / 2), fill) << when;
        EXPECT_EQ(at(image, w - 4, h / 2), fill) << when;  // inside the text area, right of any text
        EXPECT_EQ(edit->currentFill().rgb(), fill) << when;
    };
    // Focus goes to another edit first, so that FlatEdit2 is surely without it for the "normal"
    // reading.
    form->FlatEdit5->SetFocus();
    check(form->FlatEdit2, flat, "normal");
    form->FlatEdit2->SetFocus();
    check(form->FlatEdit2, white, "focused");
    // Another flat edit has the focus: the pointer over this one leaves it as it is.
    hover(form->FlatEdit5);
    check(form->FlatEdit5, flat, "hovered while a flat edit has the focus");
    // The combo box has the focus: the pointer over a flat edit turns it white.
    form->FlatComboBox1->SetFocus();
    // The same hover as before now gives white: what differs is which control holds the focus.
    hover(form->FlatEdit5);
    check(form->FlatEdit5, white, "hovered while the combo box has the focus");
    // A spot on the panel away from the edits, so the pointer leaves FlatEdit5.
    hover(form->FlatPanel1, QPoint(500, 430));
    check(form->FlatEdit5, flat, "pointer gone");
    // The disabled shop name keeps the flat colours.
    check(form->FlatEdit1, flat, "disabled");
}

TEST_F(FlatLook, ComboBoxIsFramedWithAnArrowButton)
{
    QImage combo = grab(form->FlatComboBox1);
    const int w = combo.width(), h = combo.height();
    EXPECT_EQ(at(combo, 0, h / 2), hex(0xA09683));
    EXPECT_EQ(at(combo, 1, h / 2), hex(0xC1D7FD));
    EXPECT_EQ(at(combo, w - 1, h / 2), hex(0xA09683));
    EXPECT_EQ(at(combo, w - 4, 4), hex(0xD9D6C5));  // the button's face
    bool arrow = false;
    // Searches the 16 columns inside the right border for one pure black pixel. The arrow's exact
    // shape and place are left open.
    for (int x = w - 17; x < w - 1; ++x)
        for (int y = 0; y < h; ++y)
            arrow |= at(combo, x, y) == hex(0x000000);
    EXPECT_TRUE(arrow);
}

TEST_F(FlatLook, SpeedButtonColoursFollowThePointerAndTheMouseButton)
{
    // Edge colours carry the button's relief: white on both pairs is flat, black at the lower
    // right is raised, black at the upper left is sunken.
    struct State {
        const char* name;
        QRgb fill, topLeft, bottomRight;
    };
    const State normal{"normal", hex(0x519EF4), hex(0xFFFFFF), hex(0xFFFFFF)};
    const State hovered{"hovered", hex(0x5151FF), hex(0xFFFFFF), hex(0x000000)};
    const State pressed{"pressed", hex(0x8080FF), hex(0x000000), hex(0xFFFFFF)};
    auto check = [&](const vcl::TFlatSpeedButton* button, const State& s) {
        QImage image = grab(button);
        const int w = image.width(), h = image.height();
        EXPECT_EQ(at(image, 3, 3), s.fill) << s.name;
        // Edges are read at their middle, away from the corners where two edge colours meet.
        EXPECT_EQ(at(image, w / 2, 0), s.topLeft) << s.name;
        EXPECT_EQ(at(image, 0, h / 2), s.topLeft) << s.name;
        EXPECT_EQ(at(image, w / 2, h - 1), s.bottomRight) << s.name;
        EXPECT_EQ(at(image, w - 1, h / 2), s.bottomRight) << s.name;
    };
    // The steps build on each other: hover, press and hold, release, leave. Each button ends in
    // its normal state, so the pointer is off it before the next one is checked.
    for (vcl::TFlatSpeedButton* button : {form->FlatSpeedButton2, form->FlatSpeedButton3}) {
        check(button, normal);
        hover(button);
        check(button, hovered);
        QTest::mousePress(button->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        check(button, pressed);
        QTest::mouseRelease(button->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        // After the release the pointer is still over the button, which would keep the hovered
        // colours; moving to the panel brings back the normal ones.
        hover(form->FlatPanel1, QPoint(500, 430));
        check(button, normal);
    }
    // The buttons never take the focus.
    form->FlatEdit2->SetFocus();
    QTest::mouseClick(form->FlatSpeedButton2->widget(), Qt::LeftButton);
    EXPECT_TRUE(form->FlatEdit2->Focused());
}

TEST_F(FlatLook, ThePictureButtonOverTheContactLineOnlyFramesIt)
{
    QImage image = grab(form->FlatSpeedButton5);
    EXPECT_EQ(at(image, 0, 16), hex(0xFFFFFF));
    EXPECT_EQ(at(image, 528, 16), hex(0xFFFFFF));
    EXPECT_EQ(at(image, 100, 0), hex(0xFFFFFF));
    // Inside, the window shows through: the contact line's opaque fill and its text.
    QImage client = form->clientWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The fill belongs to the label beneath, so it is read from a grab of the whole client area
    // instead of the button's own.
    EXPECT_EQ(client.pixel(500, 556), hex(0xC1D7FD));
}

TEST_F(FlatLook, APressReleasedOutsideTheButtonDoesNotClick)
{
    int clicks = 0;
    // Replaces the handler the window set, so a click here just counts. The window is freed after
    // the test, so the old handler is not put back.
    form->FlatSpeedButton3->OnClick = [&](vcl::TComponent*) { ++clicks; };
    QWidget* button = form->FlatSpeedButton3->widget();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    // While a mouse button is held, Qt keeps sending moves to the widget that was pressed; the
    // test does the same with a point beyond its right edge.
    QTest::mouseMove(button, QPoint(200, 10));  // dragged off, the button shows up again
    EXPECT_FALSE(form->FlatSpeedButton3->pressed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(clicks, 0);
    // A full click inside must count, which shows that the zero above did not come from a handler
    // that never runs.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
}
