/*
 * Drives the input backend with hand-made events and checks the keyboard and mouse snapshots it
 * returns. Most cases build a Backend without a form, give it the focus, acquire a device, feed
 * events and then read. That order matters: acquiring fails without the focus, and events that
 * arrive before it are dropped. The last case sends events through SDL's own queue to a real
 * window, and is skipped where no window can be made.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/app.h"
#include "platform/input/input.h"

using input::Backend;
using input::Device;
using input::ReadResult;

TEST(InputBackend, AcquireNeedsTheFocus) {
  Backend b(nullptr);
  EXPECT_FALSE(b.Acquire(Device::Keyboard));
  uint8_t keys[256];
  EXPECT_EQ(b.ReadKeyboard(keys), ReadResult::NotAcquired);
  b.Focus(true);
  EXPECT_TRUE(b.Acquire(Device::Keyboard));
  EXPECT_EQ(b.ReadKeyboard(keys), ReadResult::Ok);
}

TEST(InputBackend, KeysFollowEventsByScancode) {
  Backend b(nullptr);
  b.Focus(true);
  b.Acquire(Device::Keyboard);
  b.KeyScancode(SDL_SCANCODE_SPACE, true);
  uint8_t keys[256];
  ASSERT_EQ(b.ReadKeyboard(keys), ReadResult::Ok);
  // The index is the code KeyCodeFromScancode gives for Space, not SDL's scancode. A held key
  // reads 0x80.
  EXPECT_EQ(keys[57], 0x80);
  b.KeyScancode(SDL_SCANCODE_SPACE, false);
  b.ReadKeyboard(keys);
  EXPECT_EQ(keys[57], 0);
}

TEST(InputBackend, FocusLossLosesTheDevicesOnce) {
  Backend b(nullptr);
  b.Focus(true);
  b.Acquire(Device::Keyboard);
  b.Acquire(Device::Mouse);
  b.Focus(false);
  uint8_t keys[256];
  input::MouseState m;
  // The loss is reported once per device: the keyboard's first read uses up its own report, and
  // the mouse still has one to give.
  EXPECT_EQ(b.ReadKeyboard(keys), ReadResult::InputLost);
  EXPECT_EQ(b.ReadKeyboard(keys), ReadResult::NotAcquired);
  EXPECT_EQ(b.ReadMouse(m), ReadResult::InputLost);
  EXPECT_FALSE(b.Acquire(Device::Mouse));
  b.Focus(true);
  EXPECT_TRUE(b.Acquire(Device::Mouse));
  EXPECT_EQ(b.ReadMouse(m), ReadResult::Ok);
}

TEST(InputBackend, MouseMotionAndWheelAreSummedBetweenReads) {
  Backend b(nullptr);
  b.Focus(true);
  b.Acquire(Device::Mouse);
  b.MouseMotion(3, -2);
  b.MouseMotion(4, 1);
  b.Wheel(1);
  b.Wheel(1);
  b.MouseButton(1, true);
  b.MouseButton(4, true);
  b.MouseButton(5, true); // no such button
  input::MouseState m;
  ASSERT_EQ(b.ReadMouse(m), ReadResult::Ok);
  EXPECT_EQ(m.X, 7);
  EXPECT_EQ(m.Y, -1);
  EXPECT_EQ(m.Z, 2);
  // Button numbers start at 1 but the array at 0, so button 4 lands in Buttons[3].
  EXPECT_EQ(m.Buttons[0], 0x80);
  EXPECT_EQ(m.Buttons[1], 0);
  EXPECT_EQ(m.Buttons[3], 0x80);
  ASSERT_EQ(b.ReadMouse(m), ReadResult::Ok);
  // A read resets motion and wheel to zero, while buttons are a state and stay until released.
  EXPECT_EQ(m.X, 0);
  EXPECT_EQ(m.Z, 0);
  EXPECT_EQ(m.Buttons[0], 0x80); // still held
}

TEST(InputBackend, EventsWithoutFocusAreNotSeen) {
  Backend b(nullptr);
  b.KeyScancode(SDL_SCANCODE_A, true);
  b.MouseMotion(5, 5);
  b.Focus(true);
  b.Acquire(Device::Keyboard);
  b.Acquire(Device::Mouse);
  uint8_t keys[256];
  input::MouseState m;
  b.ReadKeyboard(keys);
  b.ReadMouse(m);
  EXPECT_EQ(keys[30], 0);
  EXPECT_EQ(m.X, 0);
}

TEST(InputBackend, ControllerCountCanBeFaked) {
  input::SetControllerCountOverride(2);
  EXPECT_EQ(input::ControllerCount(), 2);
  input::SetControllerCountOverride(-1);
  EXPECT_GE(input::ControllerCount(), 0);
}

TEST(InputBackend, TakesTheWindowsSdlEventsAsTheyAreQueued) {
  if (!app::App().Initialize()) GTEST_SKIP() << "no video driver";
  app::Form form(nullptr, "input", 64, 64);
  if (!form.CreateHandle()) GTEST_SKIP() << "no window";
  Backend b(&form);
  b.Focus(true);
  b.Acquire(Device::Keyboard);
  b.Acquire(Device::Mouse);
  // Takes the event by value, and SDL copies it into the queue, so the caller can change and reuse
  // its struct.
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = form.WindowId();
  key.key.keysym.scancode = SDL_SCANCODE_LEFT;
  push(key);
  key.key.windowID = form.WindowId() + 100; // another window's key
  key.key.keysym.scancode = SDL_SCANCODE_A;
  push(key);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = form.WindowId();
  motion.motion.xrel = 4;
  motion.motion.yrel = -2;
  push(motion);
  push(motion);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.windowID = form.WindowId();
  button.button.button = SDL_BUTTON_RIGHT;
  push(button);
  // Empties the queue without handling anything, so the reads below can only see what the backend
  // took while the events were being pushed.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  uint8_t keys[256];
  input::MouseState m;
  ASSERT_EQ(b.ReadKeyboard(keys), ReadResult::Ok);
  ASSERT_EQ(b.ReadMouse(m), ReadResult::Ok);
  EXPECT_EQ(keys[203], 0x80);
  EXPECT_EQ(keys[30], 0);
  // Two motions of 4 and -2 add up to 8 and -4.
  EXPECT_EQ(m.X, 8);
  EXPECT_EQ(m.Y, -4);
  EXPECT_EQ(m.Buttons[1], 0x80);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.windowID = form.WindowId();
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(focus);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  EXPECT_FALSE(b.HasFocus());
  EXPECT_EQ(b.ReadKeyboard(keys), ReadResult::InputLost);
}
