#pragma once
// Small types of the class library: shift state, close action, alignment, the
// event signatures that handlers are wired to, and virtual-key codes.

#include <cstdint>
#include <functional>

#include <Qt>

namespace vcl {

class TComponent;

enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};

// The set of modifier keys and mouse buttons held at the time of an event.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(unsigned flags) : flags_(flags) {}  // NOLINT: built like the set literal it stands for
    constexpr bool contains(TShiftFlag flag) const { return (flags_ & flag) != 0; }
    constexpr bool empty() const { return flags_ == 0; }
    constexpr unsigned flags() const { return flags_; }
    friend constexpr bool operator==(TShiftState a, TShiftState b) { return a.flags_ == b.flags_; }

private:
    unsigned flags_ = 0;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TKeyEvent = std::function<void(TComponent* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char16_t& Key)>;
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

// Virtual-key codes, the numbers a key-down handler sees.
namespace vk {
constexpr std::uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19,
                        Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
                        Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, F1 = 112;
}

// The virtual-key code of a Qt key (0 when it has none), and the shift state of Qt modifiers.
std::uint16_t virtualKeyFromQt(int key);
TShiftState shiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

}  // namespace vcl
