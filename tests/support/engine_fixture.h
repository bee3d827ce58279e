/*
 * Gives a test an engine whose screen device, message boxes, log and data files can all be reached
 * through the fixture. SetUp installs the device and message box hooks first, then builds the
 * form, log and engine, and leaves the call to Init to InitEngine. TearDown takes these apart in a
 * fixed order and clears the globals that pointed at them.
 */
#pragma once
// An engine on the recording null device, with a temporary data folder and captured boxes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"
#include "tests/support/temp_folder.h"

class EngineFixture : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = NewTempFolder("tarn-engine");
    std::filesystem::create_directories(dir_ / "Maps");
    TDravoScreen::SetDeviceFactory([this](TDravoScreen& s) {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      auto dev = std::make_unique<gfx::NullDevice>(p);
      // Does not own the device: ownership leaves with the return, so this pointer is good only
      // while the receiver keeps the device. It stays null until the factory runs.
      device = dev.get();
      return dev;
    });
    app::SetMessageBoxSink([this](const app::MessageBoxRequest& r) {
      boxes.push_back(r.Text);
      return app::MsgResult::Ok;
    });
    form = std::make_unique<app::Form>(nullptr, "test", 640, 480);
    log = std::make_unique<TVessa3DLogForm>(nullptr);
    Vessa3DLogForm = log.get();
    engine = std::make_unique<TVessa3D_Engine>(form.get(), dir_.string());
    Engine = engine.get();
  }
  void TearDown() override {
    // Scene objects give their buffers back while the device lives; then the screen goes, whose
    // last event still reaches the engine.
    if (engine->Initialized) engine->Clear();
    form.reset();
    engine.reset();
    Engine = nullptr;
    Vessa3DLogForm = nullptr;
    log.reset();
    // Both hooks captured this fixture, so they are replaced before its members are destroyed.
    TDravoScreen::SetDeviceFactory(nullptr);
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
    // With an error code passed in, a failed removal is not thrown out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void WriteFile(const std::string& rel, const std::string& text) {
    std::filesystem::path p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void InitEngine() { engine->Init(form.get(), 800, 600, 32); }
  // Compares whole lines, so a part of a logged line does not match.
  bool LogHas(const std::string& line) const {
    for (const auto& l : log->Memo1)
      if (l == line) return true;
    return false;
  }

  std::filesystem::path dir_;
  std::unique_ptr<app::Form> form;
  std::unique_ptr<TVessa3DLogForm> log;
  std::unique_ptr<TVessa3D_Engine> engine;
  gfx::NullDevice* device = nullptr;
  std::vector<std::string> boxes;
};
