/*
 * Turns SDL keycodes into Windows virtual-key codes. Ranges that are consecutive in both schemes
 * are mapped by offset; the switch takes the remaining keys one by one, and a key found in neither
 * gives 0.
 */
#include "platform/app/keys.h"

#include <SDL.h>

namespace app {

uint16_t VirtualKeyFromSdl(int32_t k) {
  // SDL's letter keycodes are the lowercase characters and the virtual-key codes the uppercase
  // ones, so SDLK_c becomes 'A' + 2 = 67.
  if (k >= SDLK_a && k <= SDLK_z) return uint16_t('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return uint16_t('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return uint16_t(vk::F1 + (k - SDLK_F1));
  // SDL places keypad 0 after keypad 9, so this range starts at 1 and the switch handles 0. Keypad
  // 5 gives 96 + 1 + 4 = 101.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return uint16_t(vk::Numpad0 + 1 + (k - SDLK_KP_1));
  switch (k) {
  case SDLK_KP_0:
    return vk::Numpad0;
  case SDLK_BACKSPACE:
    return vk::Back;
  case SDLK_TAB:
    return vk::Tab;
  case SDLK_RETURN:
  case SDLK_KP_ENTER:
    return vk::Return;
  // Left and right modifiers share one code, so callers cannot tell the sides apart.
  case SDLK_LSHIFT:
  case SDLK_RSHIFT:
    return vk::Shift;
  case SDLK_LCTRL:
  case SDLK_RCTRL:
    return vk::Control;
  case SDLK_LALT:
  case SDLK_RALT:
    return vk::Menu;
  case SDLK_PAUSE:
    return vk::Pause;
  case SDLK_CAPSLOCK:
    return vk::Capital;
  case SDLK_ESCAPE:
    return vk::Escape;
  case SDLK_SPACE:
    return vk::Space;
  case SDLK_PAGEUP:
    return vk::Prior;
  case SDLK_PAGEDOWN:
    return vk::Next;
  case SDLK_END:
    return vk::End;
  case SDLK_HOME:
    return vk::Home;
  case SDLK_LEFT:
    return vk::Left;
  case SDLK_UP:
    return vk::Up;
  case SDLK_RIGHT:
    return vk::Right;
  case SDLK_DOWN:
    return vk::Down;
  case SDLK_INSERT:
    return vk::Insert;
  case SDLK_DELETE:
    return vk::Delete;
  case SDLK_KP_MULTIPLY:
    return vk::Multiply;
  case SDLK_KP_PLUS:
    return vk::Add;
  case SDLK_KP_MINUS:
    return vk::Subtract;
  case SDLK_KP_PERIOD:
    return vk::Decimal;
  case SDLK_KP_DIVIDE:
    return vk::Divide;
  // The punctuation codes from here on have no names in vk.
  case SDLK_SEMICOLON:
    return 186;
  case SDLK_EQUALS:
    return 187;
  case SDLK_COMMA:
    return 188;
  case SDLK_MINUS:
    return 189;
  case SDLK_PERIOD:
    return 190;
  case SDLK_SLASH:
    return 191;
  case SDLK_BACKQUOTE:
    return 192;
  case SDLK_LEFTBRACKET:
    return 219;
  case SDLK_BACKSLASH:
    return 220;
  case SDLK_RIGHTBRACKET:
    return 221;
  case SDLK_QUOTE:
    return 222;
  default:
    return 0;
  }
}

} // namespace app
