#pragma once
// A scratch data folder for the fuzz targets: each input becomes a file in it. The null
// device keeps no call list (a long run would only grow it), and one engine serves the targets
// that go through it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Vessa3DEngine.h"
#include "engine/Vessa3DLog.h"
#include "kit/DravoScreen.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"

inline std::unique_ptr<gfx::NullDevice> QuietNullDevice() {
  auto d = std::make_unique<gfx::NullDevice>();
  d->Record = false;
  return d;
}

inline void UseQuietNullDevice() {
  TDravoScreen::SetDeviceFactory([](TDravoScreen&) { return QuietNullDevice(); });
}

inline std::filesystem::path FuzzFolder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tarn-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "Maps");
    std::filesystem::create_directories(d / "Meshes");
    return d;
  }();
  return dir;
}

inline void WriteInput(const std::string& rel, const uint8_t* data, size_t size) {
  std::ofstream(FuzzFolder() / rel, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The engine on the quiet null device, with its data folder the scratch folder. Lives as long
// as the process.
inline TVessa3D_Engine& FuzzEngine() {
  static TVessa3D_Engine* engine = [] {
    UseQuietNullDevice();
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
    auto* form = new app::Form(nullptr, "fuzz", 640, 480);
    Vessa3DLogForm = new TVessa3DLogForm(nullptr);
    auto* e = new TVessa3D_Engine(form, FuzzFolder().string());
    Engine = e;
    e->Init(form, 800, 600, 32);
    return e;
  }();
  return *engine;
}
