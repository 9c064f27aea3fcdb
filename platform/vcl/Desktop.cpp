/*
 * Asks the X11 window manager about the frames and states of windows, and asks it to change them,
 * over the raw xcb connection that Qt holds. Without that connection the functions that talk to
 * the server give up at once. Small helpers turn names into atoms, read properties and send
 * messages to the root window; reads are round trips that block until the server answers, and
 * requests without a reply are flushed by hand. News travels the other way through a native event
 * filter, which matches property events to the watched windows and queues their callbacks.
 */
#include "Desktop.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcl::desktop {

namespace {

// Null when there is no application object, when it is not a GUI application, or when Qt runs on
// another platform plugin, which has no X11 interface to give. The connection belongs to Qt and
// must not be closed by callers.
xcb_connection_t* connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A name costs one round trip on its first use and is then served from the map. Atom numbers mean
// something only on the server that gave them, so a change of connection empties the cache. The
// statics have no lock: callers must stay on one thread.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    static xcb_connection_t* cachedFor = nullptr;
    static std::map<std::string, xcb_atom_t> cache;
    if (cachedFor != c) {
        cache.clear();
        cachedFor = c;
    }
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    xcb_atom_t value = XCB_ATOM_NONE;
    // The 0 is "only if exists" switched off, so the server creates the atom when no client has
    // used the name yet.
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr)) {
        value = reply->atom;
        std::free(reply);
    }
    cache[name] = value;
    return value;
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// A property of 32-bit items (cardinals, atoms, windows); empty when it is absent or of another type.
std::vector<uint32_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // Reads from offset 0 at most 1024 units of 32 bits, so a longer list comes back cut to its
    // first 1024 items.
    auto cookie = xcb_get_property(c, 0, window, name, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(c, cookie, nullptr));
    // A failed request gives a null reply, and an absent property has format 0, so one test covers
    // failure, absence and a wrong type.
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: four margins take 16 bytes, and 16 / 4 = 4 items. They are copied
    // out because the reply is freed on return.
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window)
{
    std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

// A failed request counts as unmapped. A window that is mapped but hidden by an unmapped ancestor
// counts as mapped, since only the unmapped state is ruled out.
bool mapped(xcb_connection_t* c, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// Whether the running window manager says it understands the hint (_NET_SUPPORTED on the root).
bool supported(xcb_connection_t* c, xcb_window_t root, const char* hint)
{
    const auto list = property(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const xcb_atom_t wanted = atom(c, hint);
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

// A message to the window manager about one of our windows, sent as the hints prescribe: to the root.
void tellWindowManager(xcb_connection_t* c, xcb_window_t window, const char* type, std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(c, type);
    std::memcpy(message.data.data32, data.data(), sizeof message.data.data32);
    // The event goes to the root with the two substructure masks because that is where a window
    // manager listens; message.window says which window is meant. Without the flush the request
    // could sit in xcb's buffer.
    xcb_send_event(c, 0, rootOf(c, window),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// The frame the window manager has reported on the window; nothing where it has reported none.
std::optional<QMargins> reportedExtents(xcb_connection_t* c, xcb_window_t window)
{
    // The hint's order is left, right, top, bottom.
    const auto v = property(c, window, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // Anything but four values is taken as no report, which callers can tell from a reported frame
    // of zero width.
    if (v.size() != 4)
        return std::nullopt;
    // QMargins wants left, top, right, bottom, so the middle two change places: a property of {1,
    // 2, 30, 4} becomes QMargins(1, 30, 2, 4).
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
}

// Property changes on watched windows reach their callbacks through the event loop.
class Watcher : public QAbstractNativeEventFilter {
public:
    struct Entry {
        QPointer<QWidget> window;
        QPointer<QObject> context;
        std::function<void(Change)> callback;
    };
    std::vector<Entry> entries;
    xcb_atom_t extents = XCB_ATOM_NONE, state = XCB_ATOM_NONE;

    // Sees each native event of the application and returns false on every path, so that Qt still
    // handles the event itself.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks an event sent by another client; it is masked off so that such
        // events match too.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (notify->atom != extents && notify->atom != state)
            return false;
        const Change change = notify->atom == extents ? Change::FrameExtents : Change::State;
        // Entries whose window or context is gone are dropped here, before the loop dereferences
        // the window pointers.
        std::erase_if(entries, [](const Entry& e) { return !e.window || !e.context; });
        // The window's id is compared at the time of the event, so a native window created again
        // under the same widget still matches. The callback is copied into the timer's lambda,
        // which keeps it valid if entries changes before it runs, and the timer's context cancels
        // the call if that object dies first.
        for (const Entry& e : entries)
            if (e.window->internalWinId() == notify->window)
                QTimer::singleShot(0, e.context.data(), [callback = e.callback, change] { callback(change); });
        return false;
    }
};

}  // namespace

bool onX11() { return connection() != nullptr; }

std::optional<QMargins> frameExtents(const QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    // No native window exists yet, and internalWinId does not create one. The answer is zero
    // margins, as the empty optional is kept for "not on X11".
    if (!id)
        return QMargins();
    return reportedExtents(c, id).value_or(QMargins());
}

// Blocks the calling thread for up to about 300 ms when the window manager supports the request
// but does not answer.
std::optional<QMargins> expectedFrameExtents(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    // Unlike internalWinId, winId creates the native window if there is none; the request needs a
    // window to name.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A mapped window already has its real frame, and a window manager that does not list the hint
    // would leave the loop below to run out its time. Both cases take what is reported now.
    if (mapped(c, id) || !supported(c, rootOf(c, id), "_NET_REQUEST_FRAME_EXTENTS"))
        return reportedExtents(c, id).value_or(QMargins());
    // Whatever an earlier mapping left is dropped, so that only the answer counts.
    xcb_delete_property(c, id, atom(c, "_NET_FRAME_EXTENTS"));
    tellWindowManager(c, id, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
    QElapsedTimer clock;
    clock.start();
    // Polls the property itself instead of waiting for an event, so no event of the program is
    // handled in between. Each turn is a round trip followed by a 2 ms pause.
    while (clock.elapsed() < 300) {
        if (auto extents = reportedExtents(c, id))
            return extents;
        QThread::msleep(2);
    }
    return QMargins();
}

// Centres on the whole screen, panels included. For a 1920x1080 screen at 0,0, a 400x200 window
// and margins of 1 left, 30 top, 1 right and 1 bottom, the outer size is 402x231, the frame goes
// to (759, 424) and the client area to (760, 454).
void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const auto expected = expectedFrameExtents(window);
    const QMargins frame = expected.value_or(QMargins());
    const QSize outer = window->size().grownBy(frame);
    const QRect area = screen->geometry();
    const QPoint framePlace(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    // Where the frame is known the client area is placed inside it; the toolkit's own
    // reckoning of a frame's place goes by a frame it may not have heard of yet.
    if (expected)
        window->setGeometry(QRect(framePlace + QPoint(frame.left(), frame.top()), window->size()));
    else
        window->move(framePlace);
}

void skipTaskbar(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t skip = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    // A mapped window's state belongs to the window manager, so it is asked by message. Before
    // mapping, the property is written directly.
    if (mapped(c, id)) {
        tellWindowManager(c, id, "_NET_WM_STATE", {1 /* add */, skip, 0, 1 /* from an application */, 0});
        return;
    }
    const xcb_atom_t name = atom(c, "_NET_WM_STATE");
    // The present list is read first because the write below replaces the whole property; states
    // already on it are kept, and the atom is not added twice.
    auto states = property(c, id, name, XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), skip) != states.end())
        return;
    states.push_back(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, name, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()),
                        states.data());
    xcb_flush(c);
}

// Setting a shape from zero rectangles gives an empty region: the bounding shape removes what is
// seen, the input shape what can be clicked.
void makeInvisible(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // This reply is owned by xcb's extension cache and must not be freed, unlike the other replies
    // here.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
    xcb_flush(c);
}

// Reads the property the window manager keeps up to date. Without X11 or a native window the
// answer is false.
bool maximised(const QWidget* window)
{
    xcb_connection_t* c = connection();
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (!c || !id)
        return false;
    const auto states = property(c, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    for (const char* name : {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"})
        if (std::find(states.begin(), states.end(), atom(c, name)) != states.end())
            return true;
    return false;
}

void unmaximise(QWidget* window)
{
    xcb_connection_t* c = connection();
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (!c || !id)
        return;
    // One message can carry two state atoms, so both directions are cleared in a single request.
    tellWindowManager(c, id, "_NET_WM_STATE",
                      {0 /* remove */, atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"), atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"),
                       1 /* from an application */, 0});
}

// Calls add up: watching the same window twice gives two callbacks per change. An entry ends when
// its window or its context is destroyed, and there is no other way to withdraw it.
void watch(QWidget* window, QObject* context, std::function<void(Change)> callback)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    static Watcher watcher;
    // Empty once that application is gone, so that a later one at the same address gets the filter too.
    static QPointer<QCoreApplication> installedOn;
    if (installedOn != QCoreApplication::instance()) {
        installedOn = QCoreApplication::instance();
        installedOn->installNativeEventFilter(&watcher);
    }
    // Learnt now, so that the filter never has to wait for the display.
    watcher.extents = atom(c, "_NET_FRAME_EXTENTS");
    watcher.state = atom(c, "_NET_WM_STATE");
    watcher.entries.push_back({window, context, std::move(callback)});
}

}  // namespace vcl::desktop
