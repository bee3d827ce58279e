#pragma once
// The game on the recording null device: the real main window, engine, game object and data set
// in a folder of its own (the bundled data linked in, maps and save slots writable), sounds
// recorded as they start, the log and message boxes captured, a fixed frame time, scripted keys
// and clicks. The device reports itself active, so every frame draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_world.h"

class GameHarness : public ::testing::Test, protected GameWorld {
protected:
  GameHarness() : GameWorld("tarn-game", TARN_DATA) { RecordStates = false; }
  void SetUp() override {
    MakeDevice = [this](TDravoScreen& s) { return CreateDevice(s); };
    BeforeStart();
    StartGame();
    Engine->Sound->OnPlay = [this](const std::string& name) { sounds.push_back(name); };
    Engine->GUI->GUIRoot.Clock = [this] { return now_; };
  }
  void TearDown() override { Stop(); }
  // Files a test needs before the window is shown (the settings file, say).
  virtual void BeforeStart() {}

  // The recording null device; pixel tests put a GL device here.
  virtual std::unique_ptr<gfx::Device> CreateDevice(TDravoScreen& s) { return NullDeviceFor(s); }

  // One whole frame of the main window with a fixed, unscaled frame time.
  void Frame(float dt = 1.0f / 60) {
    form->Timer->Delta = dt;
    now_ += uint32_t(dt * 1000);
    if (device) { // keep only the last frame's calls: long runs would grow without end
      device->Calls.clear();
      device->Draws.clear();
    }
    form->DoFrame();
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // Runs frames until the condition holds or the limit is reached; true when it held.
  template <class F> bool RunUntil(F condition, int maxFrames, float dt = 1.0f / 60) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      Frame(dt);
    }
    return condition();
  }

  void Key(uint16_t key, app::ShiftState shift = 0) { form->FormKeyDown(key, shift); }
  void KeyUp(uint16_t key) { form->FormKeyUp(key, 0); }
  void Tap(uint16_t key) {
    Key(key);
    KeyUp(key);
  }

  // Mouse input as the application routes it: the GUI's filter first, then the window.
  // Positions are in percent of the window's client area.
  void Mouse(app::MsgType type, float px, float py) {
    app::Message m;
    m.Type = type;
    m.Button = 1;
    m.X = int(px / 100 * form->ClientWidth());
    m.Y = int(py / 100 * form->ClientHeight());
    now_ += type == app::MsgType::MouseMove ? 20 : 100;
    if (app::App().OnMessage && app::App().OnMessage(form, m)) return;
    form->Dispatch(m);
  }
  void Click(float px, float py) {
    Mouse(app::MsgType::MouseMove, px, py);
    Mouse(app::MsgType::MouseDown, px, py);
    Mouse(app::MsgType::MouseUp, px, py);
  }

  // A click in the middle of a window's component, found by its name.
  bool ClickComponent(const std::string& window, const std::string& component) {
    TVessa3D_GUIWindow* w = Window(window);
    if (!w) return false;
    int32_t i = w->IndexOfComponent(component);
    if (i == -1) return false;
    const TDravoGUIComponent& c = *w->Panel->Components[size_t(i)];
    Click(c.X + c.Width / 2, c.Y + c.Height / 2);
    return true;
  }

  // Loads a map as the game does (a game level or a plain map), past the intro.
  void Load(const std::string& map, bool isGameLevel = true) {
    form->IntroActive = false;
    form->LoadLevel(map, isGameLevel);
  }
  // A marker dummy's map line at (x, y, z) with "name=value" variables.
  static std::string Marker(float x, float y, float z, const std::vector<std::string>& vars) {
    auto fixed = [](float v) {
      return std::to_string(int64_t(v * 100000.0 + (v < 0 ? -0.5 : 0.5)));
    };
    std::string s = "Dummy=M;Pos=(" + fixed(x) + "," + fixed(y) + "," + fixed(z) + ");Vars=";
    for (const auto& v : vars) s += v + "||";
    return s + ";";
  }
  // A map with only the marker dummies given as map lines.
  void WriteMarkerMap(const std::string& rel, const std::vector<std::string>& dummyLines) {
    std::string s = "Vessa3D v0.1 Alpha (DX9.2005)\r\n{?DUMMYS\r\n";
    for (const auto& l : dummyLines) s += l + "\r\n";
    s += "END}\r\n";
    WriteFile(rel, s);
  }
  void SetCameraX(float x) {
    Engine->Camera->Position.x = x;
    game->Camera->TargetPos.x = x;
  }

  int Played(const std::string& name) const {
    return int(std::count(sounds.begin(), sounds.end(), name));
  }
  TVessa3D_GUIWindow* Window(const std::string& name) const {
    int32_t i = Engine->GUI->IndexOfWindow(name);
    return i == -1 ? nullptr : Engine->GUI->Windows[size_t(i)].get();
  }
  std::filesystem::path Folder() const { return folder; }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(folder / rel); }

  // The menus as a player meets them.
  TTARN_Menu& Menu() { return *game->Menu; }
  TPlayerShip& Ship() { return *game->Player; }
  // The main menu over the menu map, as after the intro.
  void MainMenu() {
    Load("Maps\\Menu.map", false);
    Menu().Show(0, "");
  }
  // Clicks the middle of a component, then runs the frame that acts on it. The long frame keeps
  // two presses of one button from making a double click.
  void Press(const std::string& window, const std::string& name) {
    ASSERT_TRUE(ClickComponent(window, name)) << window << "/" << name;
    Frame(0.6f);
  }
  std::string Text(const std::string& window, const std::string& name) {
    std::string s;
    if (TVessa3D_GUIWindow* w = Window(window)) w->GetText(name, s);
    return s;
  }

  std::vector<std::string> sounds;

private:
  uint32_t now_ = 1000;
};
