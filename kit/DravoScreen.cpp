#include "kit/DravoScreen.h"

#include <cstdlib>

#include "platform/app/msgbox.h"
#include "platform/gfx/gl_device.h"

namespace {
TDravoScreen::DeviceFactory& Factory() {
  static TDravoScreen::DeviceFactory f;
  return f;
}
} // namespace

void TDravoScreen::SetDeviceFactory(DeviceFactory factory) {
  Factory() = std::move(factory);
}

TDravoScreen::TDravoScreen(app::Component* owner) : app::Component(owner) {}

TDravoScreen::~TDravoScreen() {
  if (device_ && OnDestroy) OnDestroy(*this);
}

void TDravoScreen::SetWindow(app::Form* window) {
  window_ = window;
}

int32_t TDravoScreen::Initialize() {
  if (CreateDevice() != 0) {
    app::ShowMessageBox("Error",
                        "Unable to create the 3D device.\nThis application will now exit.");
    std::exit(1);
  }
  return 0;
}

int32_t TDravoScreen::CreateDevice() {
  gfx::PresentParams p;
  p.Width = Width;
  p.Height = Height;
  p.FullScreen = FullScreen;
  p.VSync = VSYNC;
  p.DepthBuffer = ZBuffer;
  if (Factory()) {
    device_ = Factory()(*this);
  } else {
    std::string error;
    device_ = gfx::CreateGLDevice(window_ ? window_->Handle() : nullptr, p, error);
  }
  if (!device_) return 1;
  ready_ = true;
  if (OnCreate) OnCreate(*this);
  if (OnInit) OnInit(*this);
  return 0;
}

int32_t TDravoScreen::Reset() {
  if (!device_) return 1;
  if (OnUnInit) OnUnInit(*this);
  gfx::PresentParams p = device_->Params();
  p.Width = Width;
  p.Height = Height;
  p.FullScreen = FullScreen;
  p.VSync = VSYNC;
  if (window_) window_->SetFullScreenWindow(FullScreen);
  if (!device_->Reset(p)) return 2;
  InScene = false;
  if (OnInit) OnInit(*this);
  return 0;
}

bool TDravoScreen::IsActive() const {
  return ready_ && device_;
}

void TDravoScreen::BeginScene() {
  if (!device_) return;
  switch (device_->TestCooperativeLevel()) {
  case gfx::DeviceStatus::Lost:
    return;
  case gfx::DeviceStatus::NotReset:
    Reset();
    return;
  case gfx::DeviceStatus::Ok:
    break;
  }
  InScene = device_->BeginScene();
}

void TDravoScreen::EndScene() {
  if (!device_ || !InScene) return;
  device_->EndScene();
  InScene = false;
  device_->Present();
}

void TDravoScreen::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (!device_) return;
  device_->Clear(true, ZBuffer, uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
}
