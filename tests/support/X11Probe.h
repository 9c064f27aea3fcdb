#pragma once
// What a window manager and a taskbar read on the private test display of
// scripts/services.sh (VARNOCT_TEST_DISPLAY): the client list, the windows'
// names, states, frames, icons and pixels, read over a connection of the test's
// own. And the built program, run on that display from a folder of its own.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include "ProgramFolder.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Xlib's macros (None, Status, Bool, ...) stay out of the tests' way.
struct _XDisplay;
using XWindow = unsigned long;

namespace e2e {

// The main window's caption, by which the tests know it.
extern const char* const mainCaption;

class X11Probe {
public:
    X11Probe();
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    // Why a test of what a desktop does cannot run here (no test display, or no
    // window manager on it); empty when it can.
    QString missing() const { return missing_; }
    QString displayName() const { return name_; }
    _XDisplay* display() const { return display_; }
    XWindow root() const;
    QRect screen() const;

    std::vector<XWindow> clients() const;  // _NET_CLIENT_LIST, as the window manager keeps it
    std::vector<XWindow> clientsOf(qint64 pid) const;
    // The program's windows that a freedesktop taskbar lists: normal ones, not transient
    // for another, without _NET_WM_STATE_SKIP_TASKBAR.
    std::vector<XWindow> taskbarEntries(qint64 pid) const;
    // The first of the program's managed windows with this name that is on the screen; 0 if none.
    XWindow clientNamed(qint64 pid, const std::string& name) const;
    // Windows the window manager does not manage (a drop-down list, for one), mapped, of the program.
    std::vector<XWindow> popupsOf(qint64 pid) const;

    unsigned long atomOf(const char* name) const;
    // A property of 32-bit items of the named type (CARDINAL, ATOM, WINDOW, _MOTIF_WM_HINTS, ...).
    std::vector<unsigned long> items(XWindow window, const char* property, const char* type) const;
    std::string name(XWindow window) const;  // _NET_WM_NAME
    std::vector<std::string> atoms(XWindow window, const char* property) const;
    bool hasAtom(XWindow window, const char* property, const char* atom) const;
    std::vector<unsigned long> cardinals(XWindow window, const char* property) const;
    XWindow windowProperty(XWindow window, const char* property) const;
    XWindow active() const;  // _NET_ACTIVE_WINDOW
    XWindow focus() const;   // the window that has the keyboard focus
    bool viewable(XWindow window) const;
    bool minimised(XWindow window) const;  // WM_STATE Iconic
    // The client area in root coordinates, and grown by _NET_FRAME_EXTENTS (left, right, top, bottom).
    QRect client(XWindow window) const;
    QRect frame(XWindow window) const;
    // The rectangles of the window's bounding shape (one, the whole window, where it has none).
    int shapeRectangles(XWindow window) const;
    // The window's icons as _NET_WM_ICON holds them.
    std::vector<QImage> icons(XWindow window) const;
    // Pixels of a part of the window, as the server has them.
    QImage grab(XWindow window, const QRect& part) const;

    // A message to the window manager about a window, as a pager or a taskbar sends it.
    void tell(XWindow window, const char* type, std::array<long, 5> data) const;
    // Watches the window's ConfigureNotify events; sizes() gives the sizes seen since.
    void watchSizes(XWindow window);
    std::vector<QSize> sizes();
    // A plain window of the test's own, mapped and managed, to take the focus away.
    XWindow makeOtherWindow(const std::string& name);

private:
    std::vector<unsigned long> longs(XWindow window, const char* property, unsigned long type) const;
    QString name_;
    QString missing_;
    _XDisplay* display_ = nullptr;
    std::vector<XWindow> own_;
};

// Checks the condition every 20 ms until it holds or the time is over; says whether it held.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs xdotool (keys and the pointer, as a user would) on the test display.
QString xdotool(const QString& display, const QStringList& args);

// The built program, copied into a folder of its own (with a copy of the default data.mdb
// unless told otherwise) and run on the test display; ended by SIGTERM when dropped.
class ProgramRun {
public:
    ProgramRun(const QString& display, const QStringList& environment = {}, bool withDatabase = true);
    ~ProgramRun();
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }
    // A file in the program's folder (its data.mdb, say).
    QString file(const QString& name) const { return folder_.file(name); }

private:
    testsupport::ProgramFolder folder_;
    QProcess process_;
};

}  // namespace e2e
