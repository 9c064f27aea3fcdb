// Starts the built program on a real X display, looks at its window's pixels,
// closes the window the way a window manager's close button does and checks
// that the program ends with exit code 0.

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Xlib last: its macros (None, Status, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* const caption = "充值小票打印软件-支持所有接口的POS58小票打印机(需安装打印机驱动)  V100";

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

std::string windowName(Display* d, Window w)
{
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, netName, 0, 4096, False, utf8, &type, &format, &count, &rest, &data) == Success && data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// The window manager puts each top-level window into a frame of its own, so
// the program's window is looked for among the root's children and theirs.
Window findViewable(Display* d, Window under, const std::string& name)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
                continue;
            if (windowName(d, children[i]) == name)
                found = children[i];
            else if (under == DefaultRootWindow(d))
                found = findViewable(d, children[i], name);
        }
        XFree(children);
    }
    return found;
}

// The frame's borders around the window (left, right, top, bottom), as the
// window manager announces them.
std::vector<long> frameExtents(Display* d, Window w)
{
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    std::vector<long> extents;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &rest, &data) == Success && data) {
        if (format == 32 && count == 4)
            extents.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + 4);
        XFree(data);
    }
    return extents;
}

// A window may vanish between listing and asking about it; that is no error here.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

unsigned long pixelAt(XImage* image, int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; }

}  // namespace

TEST(EndToEnd, TheWindowShowsItsColoursAndClosingItEndsTheProgramWithExitCodeZero)
{
    const char* displayName = std::getenv("VARNOCT_TEST_DISPLAY");
    if (!displayName || !*displayName)
        GTEST_SKIP() << "no test display (scripts/services.sh starts one)";
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(displayName));
    ASSERT_TRUE(display) << "cannot open " << displayName;
    Display* d = display.get();
    XSetErrorHandler(ignoreXError);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("DISPLAY", displayName);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VARNOCT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Wait for the window and for its first paint (the window colour where nothing lies over it).
    Window window = 0;
    XImage* image = nullptr;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && program.state() == QProcess::Running) {
        if (!window)
            window = findViewable(d, DefaultRootWindow(d), caption);
        if (window) {
            if (image)
                XDestroyImage(image);
            image = XGetImage(d, window, 0, 0, 570, 624, AllPlanes, ZPixmap);
            if (image && pixelAt(image, 5, 300) == 0xC1D7FD && pixelAt(image, 341, 445) == 0x519EF4)
                break;
        }
        QThread::msleep(100);
    }
    ASSERT_NE(window, 0u) << "the main window did not appear";
    ASSERT_NE(image, nullptr);

    // The frame's outer corner stands at the window's stored place.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    std::vector<long> extents;
    for (int i = 0; i < 50 && extents.empty(); ++i, QThread::msleep(100))
        extents = frameExtents(d, window);
    ASSERT_EQ(extents.size(), 4u) << "the window manager announced no frame";
    EXPECT_EQ(x - extents[0], 227);
    EXPECT_EQ(y - extents[2], 81);
    EXPECT_EQ(pixelAt(image, 5, 300), 0xC1D7FDu) << "window colour";
    EXPECT_EQ(pixelAt(image, 341, 445), 0x519EF4u) << "print button";
    int red = 0;
    for (int y = 7; y < 27; ++y)
        for (int x = 142; x < 425; ++x)
            red += pixelAt(image, x, y) == 0xFF0000;
    EXPECT_GT(red, 100) << "the title's red";
    XDestroyImage(image);

    // Close it as a window manager's close button does.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &close);
    XFlush(d);

    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
