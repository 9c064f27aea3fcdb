/*
 * Builds the main window from its stored layout and checks it from several sides: geometry,
 * properties, tab order, typing, painted pixels, the embedded picture and icons, and the link in
 * the contact line. The fixture creates the window without showing it, and tests that need focus,
 * scroll bars or real clicks call showActive first. Painted colours are read from grabs converted
 * to RGB32 and compared with values from rgb(). UrlRecorder takes the place of the desktop's
 * browser, so the link test opens nothing outside the process.
 */
#include "UnitMain.h"

#include "BackgroundPicture.h"
#include "Gradient.h"
#include "Graphics.h"
#include "Icons.h"
#include "TApplication.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Builds the main window from its stored layout, as the program does, and frees it afterwards.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form's address goes into a member here instead of the global FormMain. The assertion
        // below checks that Create stored the same pointer that it returns.
        form = vcl::TForm::Create<TFormMain>(vcl::Application, &reference);
        ASSERT_EQ(reference, form);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and form is still null if Create threw.
        if (form)
            form->Free();
    }
    // Focus and keyboard tests need an active window, and the window system grants that with a
    // delay, hence the waits. A failed ASSERT here leaves just this helper, not the test that
    // called it.
    void showActive()
    {
        form->Show();
        QWidget* w = form->window();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    QImage grabClient() const
    {
        // RGB32 gives each pixel an alpha of 0xFF, as rgb() does, so whole values can be compared.
        return form->clientWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A point of a control in the client area's coordinates.
    QPoint clientPoint(const vcl::TControl* c, QPoint inside) const
    {
        return c->widget()->mapTo(form->clientWidget(), inside);
    }

    TFormMain* reference = nullptr;
    TFormMain* form = nullptr;
};

// Adds full alpha to a 0xRRGGBB value: 0xFF0000 becomes 0xFFFF0000.
QRgb rgb(int value) { return 0xFF000000u | static_cast<QRgb>(value); }

}  // namespace

// Takes the addresses that the desktop would have opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler, so renaming it means
    // changing the string "open" there too.
    void open(const QUrl& url) { urls.push_back(url); }
};

namespace {

}  // namespace

TEST_F(MainWindow, EachCaptionStandsEightPixelsBelowItsFieldAndTheBlocksRunDownInReadingOrder)
{
    struct Row {
        const vcl::TControl* caption;
        const vcl::TWinControl* field;
    } rows[] = {
        {form->Label7, form->FlatEdit1},  {form->Label3, form->FlatComboBox1}, {form->Label5, form->FlatEdit2},
        {form->Label4, form->FlatEdit5},  {form->Label6, form->FlatEdit3},     {form->Label9, form->FlatEdit6},
        {form->Label10, form->FlatEdit7}, {form->Label11, form->FlatEdit8},
    };
    // Starts at -1 so that a first field at the very top, row 0, would still pass.
    int above = -1;
    for (const auto& row : rows) {
        const std::string name = row.field->Name().toStdString();
        // geometry() is relative to the parent widget, so captions and fields can be compared
        // directly just as long as they share one.
        const QRect caption = row.caption->widget()->geometry(), field = row.field->widget()->geometry();
        EXPECT_EQ(caption.top(), field.top() + 8) << name;
        EXPECT_LT(caption.left(), field.left()) << name;
        EXPECT_GT(field.top(), above) << name << " overlaps the field above it";
        // QRect::bottom() is the last row inside the field, top + height - 1. A field that starts
        // on the very next row therefore passes as not overlapping.
        above = field.bottom();
        EXPECT_TRUE(form->FlatPanel1->clientRect().contains(field)) << name;
    }
    // The bevel parts the amount from the recharge time; the buttons close the
    // panel, saving on the left and printing on the right.
    const QRect bevel = form->Bevel1->widget()->geometry();
    EXPECT_GT(bevel.top(), form->FlatEdit3->widget()->geometry().bottom());
    EXPECT_LT(bevel.bottom(), form->FlatEdit6->widget()->geometry().top());
    const QRect save = form->FlatSpeedButton3->widget()->geometry(), print = form->FlatSpeedButton2->widget()->geometry();
    EXPECT_GT(save.top(), form->FlatEdit8->widget()->geometry().bottom());
    EXPECT_EQ(save.top(), print.top());
    EXPECT_LT(save.right(), print.left());
    // The picture covers everything inside the panel's frame.
    EXPECT_EQ(form->Image1->widget()->geometry(), form->FlatPanel1->clientRect());
}

TEST_F(MainWindow, EveryFlatEditIsTwentySixPixelsHighWithItsSixteenPixelFont)
{
    for (const vcl::TFlatEdit* edit : {form->FlatEdit1, form->FlatEdit2, form->FlatEdit3, form->FlatEdit5,
                                       form->FlatEdit6, form->FlatEdit7, form->FlatEdit8}) {
        EXPECT_EQ(edit->Font().pixelSize(), 16) << edit->Name().toStdString();
        EXPECT_EQ(edit->widget()->height(), 26) << edit->Name().toStdString();
    }
}

TEST_F(MainWindow, TheContactLineFitsItsLabelAndTheShopCaptionSizesItself)
{
    EXPECT_FALSE(form->Label2->Caption().isEmpty());
    // Label2 has a fixed width that the text must not exceed, while Label7 below must be exactly
    // as wide as its text. Both are measured with the label's own font, so they depend on the
    // fonts installed.
    EXPECT_LE(QFontMetrics(form->Label2->Font()).horizontalAdvance(form->Label2->Caption()), form->Label2->Width());
    EXPECT_EQ(form->Label7->Width(), QFontMetrics(form->Label7->Font()).horizontalAdvance(form->Label7->Caption()));
    // The recharge type starts empty: one empty entry, none chosen.
    EXPECT_EQ(form->FlatComboBox1->Text(), QString());
    EXPECT_EQ(form->FlatComboBox1->Items(), QStringList{QString()});
    EXPECT_EQ(form->FlatComboBox1->ItemIndex(), -1);
}

TEST_F(MainWindow, WindowPropertiesFontsAndColours)
{
    EXPECT_EQ(form->Name(), QStringLiteral("FormMain"));
    EXPECT_EQ(form->window()->windowTitle(),
              QString::fromUtf8("充值小票打印软件-支持所有接口的POS58小票打印机(需安装打印机驱动)  V100"));
    // Read before the window is shown, since a window manager may move or resize it afterwards.
    EXPECT_EQ(form->Left(), 227);
    EXPECT_EQ(form->Top(), 81);
    EXPECT_EQ(form->Width(), 570);
    EXPECT_EQ(form->Height(), 624);
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_EQ(form->Color(), QColor(0xC1, 0xD7, 0xFD));
    EXPECT_EQ(form->Font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form->Font().pixelSize(), 13);
    // The captions inside the panel take the window's font; the title its own.
    EXPECT_EQ(form->Label5->Font().pixelSize(), 13);
    EXPECT_TRUE(form->Label1->Font().bold());
    EXPECT_EQ(form->Label1->FontColor(), QColor(0xFF, 0xFF, 0));
    EXPECT_EQ(form->Label8->FontColor(), QColor(0xFF, 0, 0));
    EXPECT_EQ(form->Label2->FontColor(), QColor(0, 0, 0x80));
    EXPECT_EQ(form->Label2->Font().family(), QString::fromUtf8("宋体"));
    EXPECT_TRUE(form->Label1->Transparent());
    EXPECT_FALSE(form->Label2->Transparent());
    EXPECT_EQ(form->FlatPanel1->Color(), QColor(0xC1, 0xD7, 0xFD));
    EXPECT_EQ(form->FlatEdit2->currentFill(), QColor(0xC1, 0xD7, 0xFD));
    EXPECT_FALSE(form->FlatEdit1->Enabled());
    EXPECT_TRUE(form->FlatEdit1->ReadOnly());
    EXPECT_TRUE(form->FlatEdit8->ReadOnly());
    EXPECT_FALSE(form->FlatEdit7->ReadOnly());
    EXPECT_EQ(form->Timer1->Interval(), 1000);
    EXPECT_TRUE(form->Timer1->running());
    // Every component is owned by the window.
    for (vcl::TComponent* c : std::initializer_list<vcl::TComponent*>{form->Image1, form->FlatEdit5, form->Timer1, form->DataSource2, form->Bevel1})
        EXPECT_EQ(c->Owner(), form);
    // The named faces map to installed fonts that carry the Chinese glyphs.
    QFontMetrics titleMetrics(form->Label1->Font());
    EXPECT_TRUE(titleMetrics.inFont(QChar(0x7F51)));  // 网
}

TEST_F(MainWindow, SizeableWithoutAMaximiseButtonAndScrollBarsWhenSmaller)
{
    Qt::WindowFlags flags = form->window()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    showActive();
    // static_cast checks nothing: the test relies on the form's window being a
    // QAbstractScrollArea.
    auto* area = static_cast<QAbstractScrollArea*>(form->window());
    form->window()->resize(300, 200);
    // Lets pending layout and show events run before the bars are read.
    QApplication::processEvents();
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    // Larger than the stored 570 x 624 both ways, so neither bar is needed any more.
    form->window()->resize(600, 640);
    QApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

TEST_F(MainWindow, TabWalksTheStoredOrderSkipsTheShopNameAndWraps)
{
    showActive();
    // The list begins and ends with FlatEdit2, so the last of its seven steps tests the wrap.
    // FlatEdit1 is left out because it is disabled.
    const std::vector<vcl::TWinControl*> forward = {form->FlatEdit2, form->FlatEdit3, form->FlatEdit6,
                                                    form->FlatEdit7, form->FlatEdit8, form->FlatComboBox1,
                                                    form->FlatEdit5, form->FlatEdit2};
    form->FlatEdit2->SetFocus();
    for (std::size_t i = 1; i < forward.size(); ++i) {
        // The key goes to whichever widget has the focus at that moment, as a real key press
        // would. One wrong step therefore shifts the steps after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(forward[i]->Focused()) << "step " << i << ": expected " << forward[i]->Name().toStdString();
    }
    // Walks the same list backwards, from index 7 down to 1, and expects the entry before each.
    // The index is unsigned, so the loop has to stop above 0.
    for (std::size_t i = forward.size() - 1; i > 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(forward[i - 1]->Focused()) << "back to " << forward[i - 1]->Name().toStdString();
    }
    EXPECT_FALSE(form->FlatEdit1->CanFocus());
}

TEST_F(MainWindow, TheSecondNoteTakesTheFocusAndSelectionButNoTyping)
{
    showActive();
    // ReadOnly bars the user's typing, not a change from code, so the test can put its own text
    // in.
    form->FlatEdit8->setText(QStringLiteral("note two"));
    form->FlatEdit8->SetFocus();
    EXPECT_TRUE(form->FlatEdit8->Focused());
    EXPECT_EQ(form->FlatEdit8->SelText(), QStringLiteral("note two"));  // focus from code selects all
    // With the whole text selected, accepted typing would replace all of it, so a single key
    // getting through would show.
    QTest::keyClicks(form->FlatEdit8->widget(), "xyz");
    EXPECT_EQ(form->FlatEdit8->Text(), QStringLiteral("note two"));
    // The shop name shows its text but takes no typing.
    QTest::keyClicks(form->FlatEdit1->widget(), "abc");
    EXPECT_EQ(form->FlatEdit1->Text(), QString::fromUtf8("Orvane科技网吧"));
}

TEST_F(MainWindow, TheTitleIsRedOverAYellowCopyOffsetToTheLowerRight)
{
    showActive();
    QImage shot = grabClient();
    int red = 0, yellow = 0;
    bool yellowRightOfRed = false;
    // These rows and columns bound the title's area, so red or yellow elsewhere in the window does
    // not count. Just fully painted pixels match exactly; blended glyph edges count for neither
    // colour, and the minimum counts below leave room for that.
    for (int y = 7; y < 28; ++y)
        for (int x = 142; x < 427; ++x) {
            QRgb p = shot.pixel(x, y);
            if (p == rgb(0xFF0000)) {
                ++red;
                // The bounds are tested first because QImage::pixel must not be asked for a point
                // outside the image. A red pixel at (200, 10) counts when (202, 11) is yellow, and
                // one such pair is enough.
                if (x + 2 < shot.width() && y + 1 < shot.height() && shot.pixel(x + 2, y + 1) == rgb(0xFFFF00))
                    yellowRightOfRed = true;
            } else if (p == rgb(0xFFFF00)) {
                ++yellow;
            }
        }
    EXPECT_GT(red, 100);
    // The floor is lower than for red because the red text covers much of the yellow copy.
    EXPECT_GT(yellow, 20);
    EXPECT_TRUE(yellowRightOfRed);
}

TEST_F(MainWindow, TheBackgroundPictureIsADecodedGradientStretchedWithoutSmoothing)
{
    const QImage& picture = form->Image1->Picture();
    // Stops the test on a wrong size, since the loops below index 80 columns and 151 rows.
    ASSERT_EQ(picture.size(), QSize(80, 151));
    for (int row = 0; row < 151; ++row) {
        // JPEG decoding is lossy, so the first pixel of a row may differ by up to 4 per channel
        // from the computed colour. The rest of the row must then equal that pixel exactly.
        auto expected = gradient::rowColour(row);
        QColor first = picture.pixelColor(0, row);
        EXPECT_NEAR(first.red(), expected.r, 4) << "row " << row;
        EXPECT_NEAR(first.green(), expected.g, 4) << "row " << row;
        EXPECT_NEAR(first.blue(), expected.b, 4) << "row " << row;
        for (int x = 1; x < 80; ++x)
            ASSERT_EQ(picture.pixel(x, row), picture.pixel(0, row)) << "row " << row << " is not one colour";
    }
    // The described bands, approximately.
    auto near = [&](int row, int value) {
        QColor c = picture.pixelColor(0, row), e = QColor::fromRgb(rgb(value));
        return std::abs(c.red() - e.red()) <= 6 && std::abs(c.green() - e.green()) <= 6 && std::abs(c.blue() - e.blue()) <= 6;
    };
    EXPECT_TRUE(near(0, 0xB8DCF6));
    EXPECT_TRUE(near(40, 0xA2C9F7));
    EXPECT_TRUE(near(72, 0x8FBCF8));
    EXPECT_TRUE(near(94, 0x85B4F8));
    EXPECT_TRUE(near(140, 0x89C7F8));

    // The file itself: JFIF, progressive.
    auto bytes = backgroundPicture();
    // Guards the fixed offsets read below.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // The tag follows two bytes of start marker, two of segment marker and two of segment length,
    // hence offset 6.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 6, 4), "JFIF");
    bool progressive = false;
    // FF C2 is the JPEG marker that starts a progressive frame. It cannot turn up inside the
    // compressed data, where an FF data byte is followed by a stuffed zero.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC2)
            progressive = true;
    EXPECT_TRUE(progressive);

    // On screen: every pixel row of the 527 x 447 area repeats a picture row, no blend between rows.
    showActive();
    QImage shot = form->FlatPanel1->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Samples one row in three and starts at 1, because row 0 is the panel's frame.
    for (int y = 1; y < 448; y += 3) {
        if (y >= 248 && y < 254)
            continue;  // the bevel lies over the picture there
        // Maps a screen row back to its picture row, taking off the frame row first. Screen row
        // 100 gives 99 * 151 / 447 = 33. Multiplying before dividing matters: 151 / 447 alone is 0
        // in integers.
        const int sourceRow = (y - 1) * 151 / 447;
        const QRgb shown = shot.pixel(500, y);  // right of the fields
        bool repeatsARow = false;
        // The painter may round the other way, so the neighbouring rows count too, kept within 0
        // to 150. A colour blended from two rows would match none of them unless it happened to
        // equal one.
        for (int r = std::max(0, sourceRow - 1); r <= std::min(150, sourceRow + 1); ++r)
            repeatsARow |= shown == (picture.pixel(0, r) | 0xFF000000u);
        EXPECT_TRUE(repeatsARow) << "screen row " << y;
    }
}

TEST_F(MainWindow, TheWindowsIconHasEightImagesAndTheProgramsIconOne)
{
    auto images = vcl::decodeIconFile(windowIcon());
    // Stops here on a wrong count, because the size table and images[5] below are indexed by it.
    ASSERT_EQ(images.size(), 8u);
    const int sizes[] = {32, 16, 48, 32, 16, 48, 32, 16};
    for (std::size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(images[i].size(), QSize(sizes[i], sizes[i])) << i;
    // Bit depths as the file's directory states them: two of 16 colours, three of 256, three of 32 bits.
    auto bytes = windowIcon();
    const int bits[] = {4, 4, 8, 8, 8, 32, 32, 32};
    // An icon file has a 6-byte header and then 16 bytes per directory entry, with the bit depth
    // at offset 6 of the entry. Image 2 is thus read at 6 + 32 + 6 = 44. The field has two bytes;
    // the low one is enough for these depths.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[6 + 16 * i + 6], bits[i]) << i;
    // Something is drawn: the globe's blue and the tower's grey are in the large image.
    bool blue = false, grey = false;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            // Image 5 is the 48-pixel one with 32-bit colour. Requiring full alpha keeps the
            // colour values of transparent pixels from counting as something drawn.
            QColor c = images[5].pixelColor(x, y);
            blue |= c.alpha() == 255 && c.blue() > 180 && c.red() < 100;
            grey |= c.alpha() == 255 && c.red() == c.green() && c.green() == c.blue() && c.red() > 150;
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(grey);
    EXPECT_FALSE(form->window()->windowIcon().isNull());

    auto program = vcl::decodeIconFile(mainIcon());
    ASSERT_EQ(program.size(), 1u);
    EXPECT_EQ(program[0].size(), QSize(32, 32));
    // The same directory offset for the first and sole entry: 16 colours, so 4 bits.
    EXPECT_EQ(mainIcon()[6 + 6], 4);
    EXPECT_FALSE(vcl::Application->Icon().isNull());
}

TEST_F(MainWindow, TheContactLineOpensTheMakersPageFromEveryPartOfIt)
{
    UrlRecorder opened;
    // From here on Qt hands https addresses to the recorder's slot instead of the desktop. The
    // scheme must match that of the link, or the address would go past the recorder.
    QDesktopServices::setUrlHandler("https", &opened, "open");
    showActive();
    QWidget* client = form->clientWidget();
    // The framed button takes every click inside its rectangle; the label the columns it leaves uncovered.
    const QPoint points[] = {{16, 552}, {280, 570}, {544, 584}, {15, 565}, {548, 570}};
    for (QPoint p : points) {
        // Cleared for each point, so a count of exactly 1 shows that this click opened the page,
        // and did so once.
        opened.urls.clear();
        // childAt finds the widget that lies on top at this point, so the click lands where a
        // user's would. The point is then mapped into that widget's own coordinates, which
        // QTest::mouseClick expects.
        QWidget* target = client->childAt(p);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(client, p));
        ASSERT_EQ(opened.urls.size(), 1u) << p.x() << "," << p.y();
        EXPECT_EQ(opened.urls[0], QUrl("https://orvane.example.com/"));
    }
    // Confirms that the points above really covered both widgets: (280, 570) falls on the button,
    // while (15, 565) falls on the label just left of it.
    EXPECT_EQ(client->childAt(QPoint(280, 570)), form->FlatSpeedButton5->widget());
    EXPECT_EQ(client->childAt(QPoint(15, 565)), form->Label2->widget());
    // The handler is registered for the whole process while the recorder lives just as long as
    // this test, so it is taken out before the recorder goes.
    QDesktopServices::unsetUrlHandler("https");
}

#include "MainWindowTest.moc"
