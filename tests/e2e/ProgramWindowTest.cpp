// Starts the built program on the test display, looks at its window's pixels,
// closes the window the way a window manager's close button does and checks
// that the program ends with exit code 0.

#include "X11Probe.h"

#include <gtest/gtest.h>

// Xlib last: its macros (None, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>

using namespace e2e;

TEST(ProgramWindow, TheWindowShowsItsColoursAndClosingItEndsTheProgramWithExitCodeZero)
{
    X11Probe probe;
    if (!probe.missing().isEmpty())
        GTEST_SKIP() << probe.missing().toStdString();
    ProgramRun program(probe.displayName());

    // Wait for the window and for its first paint (the window colour where nothing lies over it).
    XWindow window = 0;
    QImage image;
    waitFor(
        [&] {
            if (!window)
                window = probe.clientNamed(program.pid(), mainCaption);
            if (window)
                image = probe.grab(window, QRect(0, 0, 568, 599));
            return !image.isNull() && (image.pixel(5, 300) & 0xFFFFFF) == 0xC1D7FD
                   && (image.pixel(341, 445) & 0xFFFFFF) == 0x519EF4;
        },
        20000);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    ASSERT_FALSE(image.isNull());

    // The frame's outer corner stands at the window's stored place.
    ASSERT_TRUE(waitFor([&] { return probe.cardinals(window, "_NET_FRAME_EXTENTS").size() == 4; }))
        << "the window manager announced no frame";
    EXPECT_EQ(probe.frame(window).topLeft(), QPoint(227, 81));
    EXPECT_EQ(image.pixel(5, 300) & 0xFFFFFF, 0xC1D7FDu) << "window colour";
    EXPECT_EQ(image.pixel(341, 445) & 0xFFFFFF, 0x519EF4u) << "print button";
    int red = 0;
    for (int y = 7; y < 27; ++y)
        for (int x = 142; x < 425; ++x)
            red += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    EXPECT_GT(red, 100) << "the title's red";

    // Close it as a window manager's close button does.
    Display* d = probe.display();
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = static_cast<Atom>(probe.atomOf("WM_PROTOCOLS"));
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(probe.atomOf("WM_DELETE_WINDOW"));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &close);
    XFlush(d);

    ASSERT_TRUE(program.process().waitForFinished(20000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}
