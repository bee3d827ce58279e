#pragma once
// The screen: owns the one 3D device, opens, clears, closes and presents each frame, and
// recovers a lost device.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/app/app.h"
#include "platform/gfx/device.h"

enum TRenderMode { rmHardware, rmReference, rmSoftware };

class TDravoScreen : public app::Component {
public:
  explicit TDravoScreen(app::Component* owner);
  ~TDravoScreen() override;

  TRenderMode RenderMode = rmHardware;
  int32_t Width = 800;
  int32_t Height = 600;
  bool ZBuffer = true;
  bool FullScreen = false;
  bool VSYNC = false;
  bool InScene = false;

  std::function<void(TDravoScreen&)> OnCreate, OnDestroy, OnInit, OnUnInit;

  int32_t bpp() const { return bpp_; }
  void Setbpp(int32_t v) { bpp_ = v == 32 ? 32 : 16; }

  gfx::Device* Device() const { return device_.get(); }

  void SetWindow(app::Form* window);
  app::Form* Window() const { return window_; }
  int32_t Initialize();
  int32_t CreateDevice();
  int32_t Reset();
  bool IsActive() const;
  void BeginScene();
  void EndScene();
  void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

  // Makes the device for a screen; tests install one that returns a null device.
  using DeviceFactory = std::function<std::unique_ptr<gfx::Device>(TDravoScreen&)>;
  static void SetDeviceFactory(DeviceFactory factory);

private:
  int32_t bpp_ = 16;
  app::Form* window_ = nullptr;
  std::unique_ptr<gfx::Device> device_;
  bool ready_ = false;
};
