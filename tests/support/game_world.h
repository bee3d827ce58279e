#pragma once
// The whole game in a test world: the real main window, its engine and game object, started
// from the world's folder as the program starts from its own.
#include <string>

#include "game/Main.h"
#include "platform/rtl/random.h"
#include "tests/support/test_world.h"

class GameWorld : public TestWorld {
public:
  using TestWorld::TestWorld;
  ~GameWorld() override { Stop(); }

  // The main window shown (engine, game object, settings, intro); `seed` then restarts the
  // random sequence, so a run does not depend on the clock.
  void StartGame(uint32_t seed = 12345) {
    EnterFolder();
    form = new TMainForm(nullptr);
    form->DataFolder = folder.string();
    MainForm = form;
    rtl::ClearRandomQueue();
    form->FormShow();
    rtl::RandSeed(seed);
    game = form->Game;
  }
  void Stop() override {
    if (form) {
      rtl::ClearRandomQueue();
      // As in the program: the window frees the game, then the engine goes.
      delete form;
      form = nullptr;
      game = nullptr;
      MainForm = nullptr;
      delete Engine;
      Engine = nullptr;
    }
    TestWorld::Stop();
  }

  TMainForm* form = nullptr;
  TTARNGame* game = nullptr;
};
