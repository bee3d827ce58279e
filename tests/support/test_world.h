#pragma once
// A world for the engine or the game to run in, shared by the test fixtures and the benches: a
// folder of its own (the bundled data linked in when asked, maps and save slots writable), the
// recording null device, the log window and the message boxes captured. Stop (or going) sets
// back everything it changed for the whole process and removes the folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "kit/DravoScreen.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"
#include "tests/support/temp_folder.h"

class TestWorld {
public:
  // `data`, when given, is a data folder whose entries are linked in, each map on its own so maps
  // can be written beside them; its settings file and saves are left out.
  explicit TestWorld(const std::string& prefix, const std::filesystem::path& data = {}) {
    namespace fs = std::filesystem;
    folder = NewTempFolder(prefix);
    fs::create_directories(folder / "Maps");
    fs::create_directories(folder / "SaveGames");
    if (!data.empty()) {
      const fs::path from = fs::absolute(data);
      for (const auto& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (name == "Maps" || name == "SaveGames" || name == "Settings.ini") continue;
        fs::create_symlink(e.path(), folder / name);
      }
      if (fs::is_directory(from / "Maps"))
        for (const auto& e : fs::directory_iterator(from / "Maps"))
          fs::create_symlink(e.path(), folder / "Maps" / e.path().filename());
    }
    TDravoScreen::SetDeviceFactory(
        [this](TDravoScreen& s) { return MakeDevice ? MakeDevice(s) : NullDeviceFor(s); });
    app::SetMessageBoxSink([this](const app::MessageBoxRequest& r) {
      boxes.push_back(r.Text);
      return app::MsgResult::Ok;
    });
    log = std::make_unique<TVessa3DLogForm>(nullptr);
    Vessa3DLogForm = log.get();
  }
  virtual ~TestWorld() { Stop(); }
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  // An engine on a window of its own, over `basePath` (the world's folder when empty); Init is
  // left to the caller.
  TVessa3D_Engine& StartEngine(const std::string& basePath = "", int width = 640,
                               int height = 480) {
    window = std::make_unique<app::Form>(nullptr, "test", width, height);
    engine = std::make_unique<TVessa3D_Engine>(window.get(),
                                               basePath.empty() ? folder.string() : basePath);
    Engine = engine.get();
    return *engine;
  }
  // The recording null device for a screen, kept as `device`.
  std::unique_ptr<gfx::Device> NullDeviceFor(TDravoScreen& s) {
    gfx::PresentParams p;
    p.Width = s.Width;
    p.Height = s.Height;
    auto dev = std::make_unique<gfx::NullDevice>(p);
    dev->Record = RecordCalls;
    dev->RecordStates = RecordStates;
    device = dev.get();
    return dev;
  }
  // Sounds are opened relative to the current folder.
  void EnterFolder() {
    if (oldCwd_.empty()) oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }

  // The engine and its window go; the world stays for the next one.
  void StopEngine() {
    if (engine) {
      // Scene objects give their buffers back while the device lives; then the screen goes,
      // whose last event still reaches the engine.
      if (engine->Initialized) engine->Clear();
      window.reset();
      engine.reset();
      Engine = nullptr;
    }
    window.reset();
  }
  virtual void Stop() {
    if (stopped_) return;
    stopped_ = true;
    StopEngine();
    Vessa3DLogForm = nullptr;
    log.reset();
    TDravoScreen::SetDeviceFactory(nullptr);
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
    std::error_code ec;
    if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_, ec);
    std::filesystem::remove_all(folder, ec);
  }

  // Writes a file under the folder, replacing a link into the bundled data.
  void WriteFile(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = folder / rel;
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::remove(p);
    std::ofstream(p, std::ios::binary) << text;
  }
  // True when a line of the log contains the text.
  bool LogHas(const std::string& text) const {
    return log && std::any_of(log->Memo1.begin(), log->Memo1.end(), [&](const std::string& l) {
             return l.find(text) != std::string::npos;
           });
  }

  std::filesystem::path folder;
  // The device each new screen gets; the recording null device when not set.
  std::function<std::unique_ptr<gfx::Device>(TDravoScreen&)> MakeDevice;
  bool RecordCalls = true, RecordStates = true; // of the null device
  gfx::NullDevice* device = nullptr;            // the last null device made
  std::unique_ptr<TVessa3DLogForm> log;
  std::vector<std::string> boxes;
  std::unique_ptr<app::Form> window;
  std::unique_ptr<TVessa3D_Engine> engine;

private:
  std::filesystem::path oldCwd_;
  bool stopped_ = false;
};
