/*
 * Checks samples of the mapping from SDL scancodes to key codes, with 0 as the answer for unknown
 * or out-of-range input.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/input/input.h"

TEST(InputKeys, ScancodeTableSpotChecks) {
  struct Case {
    SDL_Scancode Sdl;
    // Right-hand Ctrl and Alt and the keypad Enter lie 128 above their twins: 29 and 157, 56 and
    // 184, 28 and 156.
    int Code;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},
      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_A, 30},
      {SDL_SCANCODE_Z, 44},
      {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_RCTRL, 157},
      {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_RALT, 184},
      {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F10, 68},
      {SDL_SCANCODE_F11, 87},
      {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_DOWN, 208},
      {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205},
      {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_KP_0, 82},
      {SDL_SCANCODE_KP_7, 71},
      {SDL_SCANCODE_KP_DIVIDE, 181},
      {SDL_SCANCODE_DELETE, 211},
      {SDL_SCANCODE_NUMLOCKCLEAR, 69},
      {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(input::KeyCodeFromScancode(c.Sdl), c.Code) << SDL_GetScancodeName(c.Sdl);
}

TEST(InputKeys, OutOfRangeScancodesHaveNoCode) {
  EXPECT_EQ(input::KeyCodeFromScancode(-1), 0);
  // SDL_NUM_SCANCODES is one past the last valid scancode, so this catches a bounds check that is
  // off by one.
  EXPECT_EQ(input::KeyCodeFromScancode(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(input::KeyCodeFromScancode(100000), 0);
}
