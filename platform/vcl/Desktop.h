#pragma once
// What the desktop's window manager does with the program's top-level windows,
// where the program can ask it: on X11 through the freedesktop window-manager
// hints (_NET_FRAME_EXTENTS, _NET_WM_STATE, _NET_REQUEST_FRAME_EXTENTS). On any
// other platform there is nothing to ask: the frame functions return nothing
// and the others do nothing, so the toolkit's own idea of the frame stands.

#include <QMargins>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace vcl::desktop {

// Whether the windows live on an X11 display (the only desktop these hints reach).
bool onX11();

// The frame the window manager draws around a top-level window that is on the
// screen, as it reports it now; zero margins where it reports none (no window
// manager, or one without the hint). Nothing off X11.
std::optional<QMargins> frameExtents(const QWidget* window);
// The same for a window about to be shown: the window manager is asked for an
// estimate ahead of mapping and given a moment to answer.
std::optional<QMargins> expectedFrameExtents(QWidget* window);

// Moves a window that is about to be shown so that its frame, as the window
// manager will draw it, stands centred on the window's screen.
void centreOnScreen(QWidget* window);

// Keeps the window off the taskbar: said on the unmapped window, which a window
// manager reads when it takes the window on, and asked of the window manager
// when the window is mapped already.
void skipTaskbar(QWidget* window);

// The window stays mapped, so that a taskbar lists it, but shows nothing and
// takes no click: its shape is empty.
void makeInvisible(QWidget* window);

// Whether the window manager has the window maximised in either direction.
bool maximised(const QWidget* window);
// Asks the window manager to take the window out of the maximised state, both directions.
void unmaximise(QWidget* window);

// Calls back, on a later turn of the event loop and while context lives, when the
// window manager changes the window's frame extents or its state.
enum class Change { FrameExtents, State };
void watch(QWidget* window, QObject* context, std::function<void(Change)> callback);

}  // namespace vcl::desktop
