#pragma once
// Windows virtual-key codes and shift state, the codes the game's key handlers compare with.
#include <cstdint>

namespace app {

namespace vk {
constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19,
                   Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35,
                   Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46,
                   Numpad0 = 96, Multiply = 106, Add = 107, Subtract = 109, Decimal = 110,
                   Divide = 111, F1 = 112, F12 = 123;
} // namespace vk

// Shift state bits, as the desktop toolkit's set: ssShift, ssAlt, ssCtrl, ssLeft, ssRight,
// ssMiddle.
enum ShiftBits : uint8_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
};
using ShiftState = uint8_t;

// Maps an SDL keycode to a virtual-key code; 0 when the key has none.
uint16_t VirtualKeyFromSdl(int32_t sdlKeycode);

} // namespace app
