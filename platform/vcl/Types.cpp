/*
 * Translates Qt's key, modifier and mouse-button values into the virtual-key codes and shift
 * states that event handlers receive. Key ranges that run in step with Qt's are converted by
 * arithmetic, and the remaining keys go through a switch. Neither function keeps state, so calls
 * may come in any order.
 */
#include "Types.h"

namespace vcl {

std::uint16_t virtualKeyFromQt(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<std::uint16_t>(key);  // letters and digits share their codes
    // Function keys are consecutive in both numberings, so the offset carries over: F5 gives 112 +
    // 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(vk::F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:  // the numeric pad's Enter is the same key to a handler
        return vk::Return;
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as its own key; the direction survives only in the shift state.
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: return vk::Menu;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_CapsLock: return vk::Capital;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    // Punctuation and other unlisted keys end here.
    default: return 0;
    }
}

TShiftState shiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ssShift;
    if (modifiers & Qt::AltModifier)
        flags |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        flags |= ssCtrl;
    if (buttons & Qt::LeftButton)
        flags |= ssLeft;
    if (buttons & Qt::RightButton)
        flags |= ssRight;
    if (buttons & Qt::MiddleButton)
        flags |= ssMiddle;
    // ssDouble is not set, as neither argument tells of a double click.
    return flags;
}

}  // namespace vcl
