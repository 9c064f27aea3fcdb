/*
 * Reads windows and their properties over an Xlib connection of its own, and starts the built
 * program on the same display. Nearly every property query goes through longs(), which answers
 * with an empty list on failure, so a window that has vanished looks like one without the
 * property. The constructor records why the display cannot be used, and callers check missing()
 * before asking anything else. waitFor() bridges the delay between a request and the moment the
 * window manager has acted on it.
 */
#include "X11Probe.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdlib>

// Xlib last: its macros (None, Status, ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace e2e {

const char* const mainCaption = "充值小票打印软件-支持所有接口的POS58小票打印机(需安装打印机驱动)  V100";

namespace {

// A window may vanish between listing and asking about it; that is no error here.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Probe::X11Probe() : name_(qEnvironmentVariable("VARNOCT_TEST_DISPLAY"))
{
    if (name_.isEmpty()) {
        missing_ = "no test display (scripts/services.sh starts one)";
        return;
    }
    display_ = XOpenDisplay(name_.toLocal8Bit().constData());
    if (!display_) {
        missing_ = "cannot open the test display " + name_;
        return;
    }
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the test binary on the first protocol error.
    XSetErrorHandler(ignoreXError);
    // The root property names a small window of the window manager, which must carry the same
    // property naming itself. The second read catches a value left on the root by a manager that
    // has since ended.
    const XWindow check = windowProperty(root(), "_NET_SUPPORTING_WM_CHECK");
    if (!check || windowProperty(check, "_NET_SUPPORTING_WM_CHECK") != check)
        missing_ = "no window manager runs on the test display " + name_;
}

X11Probe::~X11Probe()
{
    if (!display_)
        return;
    for (XWindow w : own_)
        XDestroyWindow(display_, w);
    XCloseDisplay(display_);
}

unsigned long X11Probe::atomOf(const char* name) const { return XInternAtom(display_, name, False); }

std::vector<unsigned long> X11Probe::items(XWindow window, const char* property, const char* type) const
{
    return longs(window, property, atomOf(type));
}

XWindow X11Probe::root() const { return DefaultRootWindow(display_); }

QRect X11Probe::screen() const
{
    return QRect(0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_)));
}

// Returns the items of a 32-bit property, or nothing when the property is absent, has another type
// or the window is gone. The length limit counts 32-bit units, so 1 << 20 allows 4 MiB.
std::vector<unsigned long> X11Probe::longs(XWindow window, const char* property, unsigned long type) const
{
    Atom actual;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_, window, atomOf(property), 0, 1 << 20, False, type, &actual, &format, &count, &rest,
                           &data) == Success && data) {
        if (format == 32 && actual == type) {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

std::vector<XWindow> X11Probe::clients() const { return longs(root(), "_NET_CLIENT_LIST", XA_WINDOW); }

// Relies on _NET_WM_PID, which a program sets itself; a window without it is left out.
std::vector<XWindow> X11Probe::clientsOf(qint64 pid) const
{
    std::vector<XWindow> found;
    for (XWindow w : clients()) {
        const auto owner = cardinals(w, "_NET_WM_PID");
        if (!owner.empty() && static_cast<qint64>(owner[0]) == pid)
            found.push_back(w);
    }
    return found;
}

std::vector<XWindow> X11Probe::taskbarEntries(qint64 pid) const
{
    std::vector<XWindow> entries;
    for (XWindow w : clientsOf(pid)) {
        const auto types = atoms(w, "_NET_WM_WINDOW_TYPE");
        // A window that states no type counts as normal. Otherwise the normal type must stand
        // first or second in the list, so that one more specific type may precede it.
        const bool normal = types.empty() || types[0] == "_NET_WM_WINDOW_TYPE_NORMAL"
                            || (types.size() > 1 && types[1] == "_NET_WM_WINDOW_TYPE_NORMAL");
        if (normal && !windowProperty(w, "WM_TRANSIENT_FOR") && !hasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"))
            entries.push_back(w);
    }
    return entries;
}

XWindow X11Probe::clientNamed(qint64 pid, const std::string& wanted) const
{
    for (XWindow w : clientsOf(pid))
        if (name(w) == wanted && viewable(w))
            return w;
    return 0;
}

// Looks through the root's direct children, since override-redirect windows are not reparented and
// do not appear in the client list.
std::vector<XWindow> X11Probe::popupsOf(qint64 pid) const
{
    std::vector<XWindow> found;
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root(), &rootReturn, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        const auto owner = cardinals(children[i], "_NET_WM_PID");
        if (XGetWindowAttributes(display_, children[i], &a) && a.override_redirect && a.map_state == IsViewable
            && !owner.empty() && static_cast<qint64>(owner[0]) == pid)
            found.push_back(children[i]);
    }
    XFree(children);
    return found;
}

std::string X11Probe::name(XWindow window) const
{
    Atom actual;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The name is an 8-bit property, so longs() cannot read it. Here count is in bytes, and the
    // limit of 4096 units allows 16 KiB of UTF-8.
    if (XGetWindowProperty(display_, window, atomOf("_NET_WM_NAME"), 0, 4096, False, atomOf("UTF8_STRING"), &actual,
                           &format, &count, &rest, &data) == Success && data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

std::vector<std::string> X11Probe::atoms(XWindow window, const char* property) const
{
    std::vector<std::string> names;
    for (unsigned long a : longs(window, property, XA_ATOM)) {
        char* text = XGetAtomName(display_, a);
        names.emplace_back(text ? text : "");
        if (text)
            XFree(text);
    }
    return names;
}

bool X11Probe::hasAtom(XWindow window, const char* property, const char* wanted) const
{
    const auto names = atoms(window, property);
    return std::find(names.begin(), names.end(), wanted) != names.end();
}

std::vector<unsigned long> X11Probe::cardinals(XWindow window, const char* property) const
{
    return longs(window, property, XA_CARDINAL);
}

// Gives 0 when the property is missing, which is no valid window id, so callers can test the
// result directly.
XWindow X11Probe::windowProperty(XWindow window, const char* property) const
{
    const auto values = longs(window, property, XA_WINDOW);
    return values.empty() ? 0 : values[0];
}

XWindow X11Probe::active() const { return windowProperty(root(), "_NET_ACTIVE_WINDOW"); }

XWindow X11Probe::focus() const
{
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display_, &window, &revert);
    return window;
}

bool X11Probe::viewable(XWindow window) const
{
    XWindowAttributes a;
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

bool X11Probe::minimised(XWindow window) const
{
    // WM_STATE is both the property's name and its type. Its first item is the state; the second,
    // an icon window, is not needed.
    const auto state = longs(window, "WM_STATE", atomOf("WM_STATE"));
    return !state.empty() && state[0] == IconicState;
}

QRect X11Probe::client(XWindow window) const
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a))
        return {};
    int x = 0, y = 0;
    Window child;
    // The position in the attributes is relative to the parent, which is usually the window
    // manager's frame, so the origin is translated to root coordinates instead.
    XTranslateCoordinates(display_, window, root(), 0, 0, &x, &y, &child);
    return QRect(x, y, a.width, a.height);
}

QRect X11Probe::frame(XWindow window) const
{
    const auto e = cardinals(window, "_NET_FRAME_EXTENTS");
    const QRect inner = client(window);
    if (e.size() != 4)
        return inner;
    // The extents come as left, right, top, bottom, but adjusted() takes left, top, right, bottom.
    // With extents 1, 1, 20, 1 a client of 200x50 at (100, 100) gives a frame of 202x71 at (99,
    // 80). Without four extents the client area itself is returned.
    return inner.adjusted(-static_cast<int>(e[0]), -static_cast<int>(e[2]), static_cast<int>(e[1]),
                          static_cast<int>(e[3]));
}

int X11Probe::shapeRectangles(XWindow window) const
{
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display_, window, ShapeBounding, &count, &ordering);
    if (rectangles)
        XFree(rectangles);
    return count;
}

std::vector<QImage> X11Probe::icons(XWindow window) const
{
    std::vector<QImage> images;
    const auto data = cardinals(window, "_NET_WM_ICON");
    // Icons lie one after another, each as width, height and then its pixels row by row. A 16x16
    // icon takes 2 + 256 = 258 items, so the next one starts at item 258. A size that is not
    // positive or runs past the data ends the reading, and the icons before it are kept.
    for (std::size_t at = 0; at + 2 <= data.size();) {
        const int width = static_cast<int>(data[at]), height = static_cast<int>(data[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0 || at + static_cast<std::size_t>(width) * height > data.size())
            break;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, static_cast<QRgb>(data[at++] & 0xFFFFFFFF));
        images.push_back(image);
    }
    return images;
}

// Gives a null image when the server refuses, as it does when the part reaches outside the window
// or the window is not viewable.
QImage X11Probe::grab(XWindow window, const QRect& part) const
{
    XImage* image = XGetImage(display_, window, part.x(), part.y(), static_cast<unsigned>(part.width()),
                              static_cast<unsigned>(part.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage copy(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            copy.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y) & 0xFFFFFF) | 0xFF000000u);
    XDestroyImage(image);
    return copy;
}

void X11Probe::tell(XWindow window, const char* type, std::array<long, 5> data) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atomOf(type);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    // The event goes to the root with both substructure masks, because that is where a window
    // manager listens for such requests. The window meant is named inside the message.
    XSendEvent(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
}

void X11Probe::watchSizes(XWindow window)
{
    XSelectInput(display_, window, StructureNotifyMask);
    // The round trip makes sure the server has taken the selection before the caller goes on to
    // change the window.
    XSync(display_, False);
    sizes();  // what came before does not count
}

// Empties the connection's event queue, so each call reports only what came since the last one.
// Events of other kinds are dropped, and sizes of several watched windows come back mixed in order
// of arrival.
std::vector<QSize> X11Probe::sizes()
{
    std::vector<QSize> seen;
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ConfigureNotify)
            seen.emplace_back(event.xconfigure.width, event.xconfigure.height);
    }
    return seen;
}

XWindow X11Probe::makeOtherWindow(const std::string& title)
{
    const XWindow w = XCreateSimpleWindow(display_, root(), 700, 600, 200, 120, 0, 0, 0xFFFFFF);
    // Remembered so that the destructor can destroy it before closing the connection.
    own_.push_back(w);
    XStoreName(display_, w, title.c_str());
    XChangeProperty(display_, w, atomOf("_NET_WM_NAME"), atomOf("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XWMHints hints{};
    // The input hint tells the window manager that this window accepts the keyboard focus, which
    // it needs in order to take it from the program.
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display_, w, &hints);
    XMapWindow(display_, w);
    XFlush(display_);
    waitFor([&] {
        const auto list = clients();
        return std::find(list.begin(), list.end(), w) != list.end();
    });
    return w;
}

// The condition is tried before the clock is read, so it is checked at least once even with a
// timeout of 0. The pauses block the thread and run no Qt event loop, so it suits conditions that
// depend on another process.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (condition())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
}

// Waits up to ten seconds and returns the trimmed output. An empty result can also mean that
// xdotool did not start.
QString xdotool(const QString& display, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start("xdotool", args);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

ProgramRun::ProgramRun(const QString& display, const QStringList& environment, bool withDatabase)
{
    folder_.copyProgram();
    if (withDatabase)
        folder_.copyDefaultDatabase();
    QProcessEnvironment env = folder_.environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    for (const QString& item : environment)
        env.insert(item.section('=', 0, 0), item.section('=', 1));
    process_.setProcessEnvironment(env);
    // The program's error output appears among the test's own, while its standard output stays
    // readable through process().
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setWorkingDirectory(folder_.path());
    process_.start(folder_.programFile(), {});
    process_.waitForStarted(10000);
}

ProgramRun::~ProgramRun()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after ten seconds. The wait matters because folder_ is removed
    // right after this body, and the program should have let go of its files by then.
    process_.terminate();
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished(5000);
}

}  // namespace e2e
