// The built program as a desktop user meets it, on the private test display
// with its window manager, read the way a window manager and a taskbar read it:
// the client list, the windows' states, frames, icons and pixels. Skipped where
// no window manager runs.

#include "X11Probe.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

using namespace e2e;

namespace {

// Where the main window's fields lie in its client area (the panel at 16, 32 holds them).
const QRect comboBox(160, 96, 313, 28);
const QRect comboEditField(163, 99, 291, 22);
const QPoint comboArrow(464, 110);
const QRect shopNameInside(227, 51, 179, 19);  // the shop name's text area, inside its 3-px frame
const QRect storedFrame(227, 81, 570, 624);

// How many pixel columns hold text drawn in the window-text colour (dark pixels);
// the blinking caret is one such column at most.
int textPixels(const QImage& image)
{
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool dark = false;
        for (int y = 0; y < image.height() && !dark; ++y)
            dark = qGray(image.pixel(x, y)) < 96;
        columns += dark;
    }
    return columns;
}

// The palette of the toolkit the program draws with, on the same display: a disabled
// control's text takes its disabled text colour.
QColor disabledTextColour(const QString& display)
{
    int argc = 3;
    char name[] = "e2e_tests", platform[] = "-platform", xcb[] = "xcb";
    char* argv[] = {name, platform, xcb, nullptr};
    qputenv("DISPLAY", display.toLocal8Bit());
    QApplication toolkit(argc, argv);
    return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!probe.missing().isEmpty())
            GTEST_SKIP() << probe.missing().toStdString();
    }

    QString display() const { return probe.displayName(); }
    void xdo(const QStringList& args) const { xdotool(display(), args); }

    // Waits for the program's main window, up with its frame, painted and active.
    XWindow mainWindowOf(ProgramRun& run)
    {
        XWindow main = 0;
        const bool up = waitFor(
            [&] {
                main = probe.clientNamed(run.pid(), mainCaption);
                return main && probe.frame(main).size() == storedFrame.size() && probe.active() == main
                       && qRed(probe.grab(main, QRect(5, 300, 1, 1)).pixel(0, 0)) == 0xC1;
            },
            20000);
        EXPECT_TRUE(up) << "the main window did not come up";
        return up ? main : 0;
    }

    // The program's box of this caption on the screen, 0 if none.
    XWindow boxOf(qint64 pid, const std::string& caption) const
    {
        for (XWindow w : probe.clientsOf(pid))
            if (probe.name(w) == caption && probe.viewable(w)
                && probe.hasAtom(w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"))
                return w;
        return 0;
    }

    bool hasFocus(XWindow main) const { return probe.active() == main && probe.focus() == main; }

    X11Probe probe;
};

TEST_F(Desktop, OneTaskbarEntryWithTheApplicationsTitleAndIconThatIsNeverSeen)
{
    ProgramRun run(display());
    const XWindow main = mainWindowOf(run);
    ASSERT_NE(main, 0u);

    const auto entries = probe.taskbarEntries(run.pid());
    ASSERT_EQ(entries.size(), 1u) << "the program's windows on a taskbar";
    const XWindow entry = entries[0];
    EXPECT_NE(entry, main);
    EXPECT_EQ(probe.name(entry), "Varnoct");  // the program file's name
    EXPECT_TRUE(probe.hasAtom(main, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));

    // The entry's icon is the program file's own (one 32 x 32 image), not the main window's.
    const auto icons = probe.icons(entry);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].size(), QSize(32, 32));
    QImage mainIcon(QStringLiteral(VARNOCT_MAIN_ICON));
    ASSERT_FALSE(mainIcon.isNull()) << VARNOCT_MAIN_ICON;
    EXPECT_EQ(icons[0].convertToFormat(QImage::Format_ARGB32), mainIcon.convertToFormat(QImage::Format_ARGB32));
    const auto windowIcons = probe.icons(main);
    EXPECT_GT(windowIcons.size(), 1u) << "the main window keeps its own icon, in several sizes";

    // The entry is mapped (a taskbar lists only such windows) but shows nothing and takes no click.
    EXPECT_TRUE(probe.viewable(entry));
    EXPECT_EQ(probe.shapeRectangles(entry), 0);

    // Closing the entry, as a taskbar's Close does, runs the main window's close and ends the program.
    probe.tell(entry, "_NET_CLOSE_WINDOW", {0, 2, 0, 0, 0});
    ASSERT_TRUE(run.process().waitForFinished(20000));
    EXPECT_EQ(run.process().exitCode(), 0);
}

TEST_F(Desktop, ActivatingTheEntryHandsTheFocusToTheMainWindowAlsoFromMinimised)
{
    ProgramRun run(display());
    const XWindow main = mainWindowOf(run);
    ASSERT_NE(main, 0u);
    const XWindow entry = probe.taskbarEntries(run.pid()).at(0);
    const XWindow other = probe.makeOtherWindow("another program");

    // A taskbar click: _NET_ACTIVE_WINDOW for the entry, from a pager.
    const auto clickTheEntry = [&] { probe.tell(entry, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0}); };

    probe.tell(other, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
    ASSERT_TRUE(waitFor([&] { return probe.active() == other; }));
    clickTheEntry();
    EXPECT_TRUE(waitFor([&] { return hasFocus(main); })) << "the entry kept the focus or gave it to no one";

    // Minimising the main window (its title bar's button) minimises the entry with it.
    probe.tell(main, "WM_CHANGE_STATE", {3 /* IconicState */, 0, 0, 0, 0});
    EXPECT_TRUE(waitFor([&] { return probe.minimised(main) && probe.minimised(entry); }));
    EXPECT_TRUE(probe.hasAtom(entry, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"));
    clickTheEntry();
    EXPECT_TRUE(waitFor([&] { return !probe.minimised(main) && !probe.minimised(entry) && hasFocus(main); }));

    // Minimising the entry (a taskbar click on it while it is active) takes the main window down too.
    probe.tell(entry, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});
    EXPECT_TRUE(waitFor([&] { return probe.minimised(main) && probe.minimised(entry); }));
    clickTheEntry();
    EXPECT_TRUE(waitFor([&] { return !probe.minimised(main) && hasFocus(main); }));
    // Back where it was, once the window manager's restoring animation is over.
    EXPECT_TRUE(waitFor([&] { return probe.frame(main) == storedFrame; }));
}

TEST_F(Desktop, AltTabNeverLeavesTheTypingWithoutAField)
{
    ProgramRun run(display());
    const XWindow main = mainWindowOf(run);
    ASSERT_NE(main, 0u);
    const XWindow other = probe.makeOtherWindow("another program");
    probe.tell(other, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
    ASSERT_TRUE(waitFor([&] { return probe.active() == other; }));

    // Alt+Tab reaches the program through its taskbar entry (the main window is off the task
    // list), and what is typed straight after lands in the field that had the focus.
    ASSERT_LE(textPixels(probe.grab(main, comboEditField)), 1);
    xdo({"key", "alt+Tab"});
    xdo({"type", "--delay", "30", "777"});
    EXPECT_TRUE(waitFor([&] { return hasFocus(main); }));
    EXPECT_TRUE(waitFor([&] { return textPixels(probe.grab(main, comboEditField)) > 10; }))
        << "the typing went nowhere";
}

TEST_F(Desktop, EveryWayToMaximiseIsRefusedAndTheFrameStays570By624At227And81)
{
    ProgramRun run(display());
    const XWindow main = mainWindowOf(run);
    ASSERT_NE(main, 0u);
    EXPECT_EQ(probe.frame(main), storedFrame) << "the outer frame, title bar included";

    // The window says it cannot be maximised (Motif hints: functions without MAXIMIZE,
    // decorations without the button). Openbox honours neither for a sizeable window,
    // so the window drops the state itself.
    const auto motif = probe.items(main, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & 1u) << "functions given";
    EXPECT_FALSE(motif[1] & 0x10u) << "MWM_FUNC_MAXIMIZE";
    EXPECT_TRUE(motif[0] & 2u) << "decorations given";
    EXPECT_FALSE(motif[2] & 0x40u) << "MWM_DECOR_MAXIMIZE";

    const QRect frame = probe.frame(main);
    const int titleBar = probe.client(main).top() - frame.top();
    const QRect screen = probe.screen();
    struct Way {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Way> ways = {
        {"a double click on the title bar",
         [&] {
             xdo({"mousemove", QString::number(frame.x() + 150), QString::number(frame.y() + titleBar / 2)});
             xdo({"click", "--repeat", "2", "--delay", "60", "1"});
         }},
        {"the window menu's Maximize",
         [&] {
             xdo({"key", "alt+space"});
             QThread::msleep(400);
             xdo({"key", "x"});
         }},
        // Openbox's theme puts the maximise button 27 px from the frame's right edge.
        {"the maximise button",
         [&] {
             xdo({"mousemove", QString::number(frame.right() - 27), QString::number(frame.y() + titleBar / 2)});
             xdo({"click", "1"});
         }},
        {"_NET_WM_STATE_MAXIMIZED_* sent from outside",
         [&] {
             probe.tell(main, "_NET_WM_STATE", {1, static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                                                static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_HORZ")), 2, 0});
         }},
        {"_NET_WM_STATE_MAXIMIZED_VERT alone",
         [&] {
             probe.tell(main, "_NET_WM_STATE",
                        {1, static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_VERT")), 0, 2, 0});
         }},
        {"_NET_WM_STATE_MAXIMIZED_HORZ alone",
         [&] {
             probe.tell(main, "_NET_WM_STATE",
                        {1, static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_HORZ")), 0, 2, 0});
         }},
    };
    const auto maximised = [&] {
        return probe.hasAtom(main, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT")
               || probe.hasAtom(main, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        probe.tell(main, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
        ASSERT_TRUE(waitFor([&] { return hasFocus(main); }));
        probe.watchSizes(main);
        way.act();
        // The window manager did maximise it: the client grew to the screen's size in one direction.
        bool grew = false;
        waitFor([&] {
            for (const QSize& size : probe.sizes())
                grew = grew || size.width() > screen.width() - 40 || size.height() > screen.height() - 80;
            return grew;
        }, 3000);
        EXPECT_TRUE(grew) << "the window manager never maximised the window this way";
        EXPECT_TRUE(waitFor([&] { return !maximised() && probe.frame(main) == storedFrame; }, 3000))
            << "left maximised, frame " << probe.frame(main).width() << " x " << probe.frame(main).height();
        QThread::msleep(300);
        EXPECT_FALSE(maximised());
        EXPECT_EQ(probe.frame(main), storedFrame);
    }
}

TEST_F(Desktop, TheShopNamesTextIsDrawnInTheDisabledColourWithinItsFlatFrame)
{
    ProgramRun run(display());
    const XWindow main = mainWindowOf(run);
    ASSERT_NE(main, 0u);
    const QColor disabled = disabledTextColour(display());
    const QImage inside = probe.grab(main, shopNameInside);
    const QRgb fill = qRgb(0xC1, 0xD7, 0xFD);
    int glyph = 0, darker = 0;
    for (int y = 0; y < inside.height(); ++y)
        for (int x = 0; x < inside.width(); ++x) {
            const QRgb p = inside.pixel(x, y);
            glyph += (p & 0xFFFFFF) == (disabled.rgb() & 0xFFFFFF);
            // The glyphs' edges blend towards the fill; nothing is darker than the disabled colour.
            darker += qGray(p) < qGray(disabled.rgb()) - 8;
        }
    EXPECT_GT(glyph, 30) << "pixels in the disabled colour " << disabled.name().toStdString();
    EXPECT_EQ(darker, 0) << "pixels darker than the disabled colour (the normal text colour is black)";
    // The frame and the fill stay as they are: the outer pixel #A09683, then two pixels of the fill.
    const QImage edge = probe.grab(main, QRect(224, 48, 4, 4));
    EXPECT_EQ(edge.pixel(0, 3) & 0xFFFFFF, 0xA09683u);
    EXPECT_EQ(edge.pixel(1, 3) & 0xFFFFFF, fill & 0xFFFFFF);
    EXPECT_EQ(edge.pixel(2, 3) & 0xFFFFFF, fill & 0xFFFFFF);
}

TEST_F(Desktop, AClickOpensTheListWhichStaysOpenUntilAnEntryIsPickedEscapeOrAClickElsewhere)
{
    ProgramRun run(display());
    const XWindow main = mainWindowOf(run);
    ASSERT_NE(main, 0u);
    const QPoint origin = probe.client(main).topLeft();
    const auto at = [&](QPoint p) {
        xdo({"mousemove", QString::number(origin.x() + p.x()), QString::number(origin.y() + p.y())});
    };
    const auto list = [&]() -> XWindow {
        for (XWindow w : probe.popupsOf(run.pid()))
            if (probe.windowProperty(w, "WM_TRANSIENT_FOR") == main)
                return w;
        return 0;
    };
    struct Way {
        const char* what;
        QPoint opener;  // the arrow, or the box's frame around its edit field
        std::function<void(XWindow)> close;
        bool picks;
    };
    const std::vector<Way> ways = {
        {"a second click picks the entry", comboArrow,
         [&](XWindow popup) {
             const QRect r = probe.client(popup);
             xdo({"mousemove", QString::number(r.center().x()), QString::number(r.center().y())});
             QThread::msleep(100);
             xdo({"click", "1"});
         },
         true},
        {"Escape", QPoint(comboBox.left() + 1, comboBox.center().y()), [&](XWindow) { xdo({"key", "Escape"}); }, false},
        {"a click elsewhere",
         comboArrow,
         [&](XWindow) {
             at(QPoint(60, 300));
             xdo({"click", "1"});
         },
         false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Text typed into the box: picking the list's one (empty) entry replaces it.
        probe.tell(main, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
        ASSERT_TRUE(waitFor([&] { return hasFocus(main); }));
        at(comboArrow);
        xdo({"click", "1"});
        xdo({"key", "Escape"});
        QThread::msleep(200);
        xdo({"key", "ctrl+a"});
        xdo({"type", "abc"});
        ASSERT_TRUE(waitFor([&] { return textPixels(probe.grab(main, comboEditField)) > 10; }));

        at(way.opener);
        xdo({"click", "1"});
        XWindow popup = 0;
        ASSERT_TRUE(waitFor([&] { return (popup = list()) != 0; }, 3000)) << "the list did not open";
        QThread::msleep(600);  // well past the release of the click that opened it
        ASSERT_TRUE(probe.viewable(popup)) << "the list closed by itself";
        EXPECT_GE(probe.client(popup).top(), origin.y() + comboBox.bottom()) << "the list opens below the box";

        way.close(popup);
        EXPECT_TRUE(waitFor([&] { return !probe.viewable(popup); }, 3000)) << "the list stayed open";
        QThread::msleep(200);
        const int text = textPixels(probe.grab(main, comboEditField));
        if (way.picks)
            EXPECT_LE(text, 1) << "the entry was not picked";
        else
            EXPECT_GT(text, 10) << "closing the list changed the text";
    }
}

TEST_F(Desktop, BoxesStandCentredOnTheScreen)
{
#ifndef VARNOCT_TEST_SEAMS
    GTEST_SKIP() << "the program is built without its test seams (VARNOCT_TEST_SEAMS)";
#endif
    QTemporaryDir folder;
    const QString picture = folder.filePath("picture.jpg");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("GIF89a not a jpeg");
    }
    struct Case {
        const char* what;
        QStringList environment;
        bool database;
        std::vector<std::string> boxes;  // captions, in the order they come
        int exitCode;                    // -1: the program goes on
    };
    const std::vector<Case> cases = {
        {"no data.mdb: the connection's error, then the show handler's failure", {}, false, {"Error", "Varnoct"}, -1},
        {"a unit's start-up step fails", {"VARNOCT_TEST_FAULT=BarLL"}, true, {"Error"}, 217},
        {"the layout's picture cannot be read", {"VARNOCT_TEST_PICTURE=" + picture}, true, {"Application Error"}, 1},
    };
    const QRect screen = probe.screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run(display(), c.environment, c.database);
        for (const std::string& caption : c.boxes) {
            SCOPED_TRACE(caption);
            XWindow box = 0;
            QRect frame;
            // Up, with the frame the window manager drew around it, and no longer moving.
            ASSERT_TRUE(waitFor(
                [&] {
                    box = boxOf(run.pid(), caption);
                    if (!box || probe.cardinals(box, "_NET_FRAME_EXTENTS").size() != 4)
                        return false;
                    const QRect now = probe.frame(box);
                    QThread::msleep(100);
                    frame = probe.frame(box);
                    return now == frame;
                },
                20000))
                << "the box did not come up";
            EXPECT_NEAR(frame.x(), screen.x() + (screen.width() - frame.width()) / 2.0, 1.0);
            EXPECT_NEAR(frame.y(), screen.y() + (screen.height() - frame.height()) / 2.0, 1.0);
            xdo({"windowactivate", "--sync", QString::number(box)});
            xdo({"key", "Return"});
            EXPECT_TRUE(waitFor([&] { return !probe.viewable(box); }));
        }
        if (c.exitCode >= 0) {
            ASSERT_TRUE(run.process().waitForFinished(20000));
            EXPECT_EQ(run.process().exitCode(), c.exitCode);
        }
    }
}

}  // namespace
