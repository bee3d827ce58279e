/*
 * Feeds hand-made SDL key events and a resize message to the application layer and checks what
 * arrives, with no window on screen.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/app.h"

namespace {

// A form with no native window: SDL events for window id 0 reach it.
struct Catch {
  app::Form form{nullptr, "t", 320, 200};
  std::vector<app::Message> got;
  Catch() {
    app::App().OnMessage = [this](app::Form*, app::Message& m) {
      got.push_back(m);
      return true;
    };
  }
  // The handler captures this, so it must be removed before the struct is gone; a later message
  // would otherwise be written to a dead vector.
  ~Catch() { app::App().OnMessage = nullptr; }
};

SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

} // namespace

TEST(AppEvents, KeysTypedWithAltAreSystemKeysWithTheModifiersOfTheirOwnTime) {
  struct Case {
    Uint16 Mod;
    bool System;
    app::ShiftState Shift;
  } cases[] = {
      {KMOD_NONE, false, 0},
      {KMOD_LALT, true, app::ssAlt},
      {KMOD_RALT | KMOD_LSHIFT, true, app::ssAlt | app::ssShift},
      {KMOD_LALT | KMOD_LCTRL, false, app::ssAlt | app::ssCtrl}, // AltGr types text
  };
  for (const Case& c : cases) {
    Catch rig;
    SDL_SetModState(KMOD_NONE); // Alt already released when the event is dispatched
    SDL_Event e = KeyDown(SDLK_RETURN, c.Mod);
    app::App().DispatchSdlEvent(&e);
    ASSERT_EQ(rig.got.size(), 1u);
    EXPECT_EQ(rig.got[0].Key, app::vk::Return);
    // Either Alt key makes this a system key, unless Ctrl is held as well.
    EXPECT_EQ(rig.got[0].System, c.System) << c.Mod;
    EXPECT_EQ(rig.got[0].Shift & (app::ssAlt | app::ssShift | app::ssCtrl), c.Shift) << c.Mod;
  }
}

TEST(AppEvents, FormWithoutWindowKeepsItsClientSize) {
  app::Form form(nullptr, "t", 320, 200);
  app::Message m;
  m.Type = app::MsgType::Resize;
  m.X = 640;
  m.Y = 480;
  // Dispatched straight to the form; with no window to ask, the size must come from the message.
  form.Dispatch(m);
  EXPECT_EQ(form.ClientWidth(), 640);
  EXPECT_EQ(form.ClientHeight(), 480);
  int w = -1, h = -1;
  // A null window has to overwrite both -1 values with 0.
  app::DrawableSize(nullptr, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}
