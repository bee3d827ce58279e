#pragma once
// The engine fixture on a null device that also records every texture and state change, and a
// few helpers to build texture data in the test folder.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

class RecordingDevice : public gfx::NullDevice {
public:
  explicit RecordingDevice(const gfx::PresentParams& p) : NullDevice(p) {
    RecordStates = false; // these overrides record them, in the form the tests compare
  }
  void SetRenderState(gfx::RS s, uint32_t v) override {
    Calls.push_back("RS " + std::to_string(int(s)) + "=" + std::to_string(v));
    NullDevice::SetRenderState(s, v);
  }
  void SetTextureStageState(int stage, gfx::TSS s, uint32_t v) override {
    Calls.push_back("TSS " + std::to_string(stage) + " " + std::to_string(int(s)) + "=" +
                    std::to_string(v));
    NullDevice::SetTextureStageState(stage, s, v);
  }
  void SetSamplerState(int stage, gfx::SS s, uint32_t v) override {
    Calls.push_back("SS " + std::to_string(stage) + " " + std::to_string(int(s)) + "=" +
                    std::to_string(v));
    NullDevice::SetSamplerState(stage, s, v);
  }
  void SetTexture(int stage, gfx::TextureId id) override {
    Calls.push_back("TEX " + std::to_string(stage) + "=" + std::to_string(id.Value));
    NullDevice::SetTexture(stage, id);
  }
};

class TexturesFixture : public EngineFixture {
protected:
  void SetUp() override {
    EngineFixture::SetUp();
    TDravoScreen::SetDeviceFactory([this](TDravoScreen& s) {
      gfx::PresentParams p;
      p.Width = s.Width;
      p.Height = s.Height;
      auto dev = std::make_unique<RecordingDevice>(p);
      rec = dev.get();
      device = dev.get();
      return dev;
    });
    InitEngine();
    log->DebugEnabled = true;
    T = engine->Textures;
    // Start from an empty list: the engine's start-up already loaded the GUI font's sheet.
    T->Clear();
    log->Memo1.clear();
  }
  // Copies a fixture of tests/fixtures/textures into the data folder.
  void CopyFixture(const std::string& name, const std::string& rel) {
    std::filesystem::path to = dir_ / rel;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(std::string(TARN_FIXTURES) + "/textures/" + name, to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  int LogCount(const std::string& line) const {
    return int(std::count(log->Memo1.begin(), log->Memo1.end(), line));
  }
  bool LogContains(const std::string& part) const {
    for (const auto& l : log->Memo1)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> c;
    c.swap(rec->Calls);
    return c;
  }
  uint32_t Pixel(gfx::TextureId id, int x, int y, int level = 0) {
    gfx::LockedRect r;
    if (!device->LockTexture(id, level, r)) return 0xDEADBEEF;
    uint32_t v;
    std::memcpy(&v, r.Bits + y * r.Pitch + x * 4, 4);
    return v;
  }

  RecordingDevice* rec = nullptr;
  TVessa3D_Textures* T = nullptr;
};
