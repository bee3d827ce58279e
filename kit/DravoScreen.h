#pragma once
// The screen: owns the one 3D device, fills its presentation parameters, opens, clears, closes
// and presents each frame, recovers a lost device by resetting it (saving and restoring the
// states it manages), and tells the kit components of its owner form when the device is made,
// reset or released.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/DravoUtils.h"
#include "platform/app/app.h"
#include "platform/gfx/device.h"

enum TRenderMode { rmHardware, rmReference, rmSoftware };
enum TPoolType { plManaged, plDefault };
enum TOperation { opInsert, opRemove };

class TDravoScreen;

// Kit components the screen knows by kind. The screen links them when they join its owner and
// calls them in its passes after a device is made or reset and before it is reset or released.
class TDravoScreenClient {
public:
  enum class TKind { ImageList, BitmapFont, Primitives, Video, Input, Other };
  virtual ~TDravoScreenClient() = default;

  virtual TKind ScreenKind() const = 0;
  virtual void SetDravoScreen(TDravoScreen* screen) = 0;
  virtual TDravoScreen* GetDravoScreen() const = 0;
  // Another component of the owner joined or leaves. By default a leaving linked screen is
  // unlinked, so no component keeps a dangling link.
  virtual void Notification(app::Component* component, TOperation operation);

  virtual void ScreenCreateTextures() {}  // image lists, after creation and reset
  virtual void ScreenReleaseTextures() {} // image lists, before reset and release
  virtual void ScreenInit() {}            // bitmap fonts, videos, input: after creation and reset
  virtual void ScreenUnInit() {}          // bitmap fonts, videos: before reset and release
};

// Tells the other components of c's owner that c joined (opInsert) or leaves (opRemove), as
// the old toolkit did by itself. Kit components call it at the end of their constructor and at
// the start of their destructor.
void NotifyOwnerComponents(app::Component* c, TOperation operation);

// Presentation parameters as the old device took them.
struct TPresentParameters {
  int32_t BackBufferWidth = 0, BackBufferHeight = 0;
  gfx::Format BackBufferFormat = gfx::Format::XRGB8888;
  uint32_t BackBufferCount = 0;
  uint32_t MultiSampleType = 0;
  uint32_t SwapEffect = 0;
  app::Form* DeviceWindow = nullptr;
  bool Windowed = false;
  bool EnableAutoDepthStencil = false;
  uint32_t AutoDepthStencilFormat = 0;
  uint32_t Flags = 0;
  uint32_t FullScreenRefreshRateInHz = 0;
  uint32_t PresentationInterval = 0;
};
constexpr uint32_t kSwapEffectDiscard = 1;
constexpr uint32_t kFormatD16 = 80;
constexpr uint32_t kPresentFlagLockableBackBuffer = 1;
constexpr uint32_t kPresentIntervalDefault = 0, kPresentIntervalOne = 1,
                   kPresentIntervalImmediate = 0x80000000u;

// Failure codes the screen reports.
constexpr int64_t kErrNoDirect3D = 0x82000001;
constexpr int64_t kErrNoCompatibleDevices = 0x08200003;
constexpr int32_t kErrDeviceLost = int32_t(0x88760868u);

// Standard full-screen modes: 800x600, 640x400, 640x480, 1024x768, 320x200, 320x240,
// 1280x1024.
bool IsStandardMode(int32_t width, int32_t height);

// The texts of TDravoScreen::ShowError, by code.
std::string ScreenErrorText(int64_t code);

class TDravoScreen : public app::Component {
public:
  explicit TDravoScreen(app::Component* owner);
  ~TDravoScreen() override;

  TRenderMode RenderMode = rmHardware;
  TPoolType Pool = plManaged;
  int32_t Width = 800;
  int32_t Height = 600;
  bool ZBuffer = true;
  bool FullScreen = false;
  bool VSYNC = false;
  bool BackBufferAccess = false;
  int32_t BBCount = 0;
  bool ShowMouseCursor = true;
  // The 2D path only.
  float ScaleX = 1.0f, ScaleY = 1.0f;
  int32_t CenterX = 0, CenterY = 0, OffsetX = 0, OffsetY = 0;
  float Rotation = 0; // degrees

  bool Grayscale = false;
  bool InScene = false;

  std::function<void(TDravoScreen&)> OnCreate, OnDestroy, OnInit, OnUnInit;

  int32_t bpp() const { return bpp_; }
  void Setbpp(int32_t v) { bpp_ = v == 32 ? 32 : 16; }

  uint8_t Red() const { return red_; }
  uint8_t Green() const { return green_; }
  uint8_t Blue() const { return blue_; }
  uint8_t Alpha() const { return alpha_; }
  void SetRed(uint8_t v);
  void SetGreen(uint8_t v);
  void SetBlue(uint8_t v);
  void SetAlpha(uint8_t v);
  uint32_t Color() const { return color_; }
  void SetColor(uint32_t argb);

  gfx::Device* Device() const { return device_.get(); }

  void SetWindow(app::Form* window);
  app::Form* Window() const { return window_; }
  app::Form* WindowHandle() const { return window_; }

  int32_t Initialize();
  int32_t CreateDevice();
  int32_t ShowError(int32_t kind, int64_t code);
  int32_t Reset();
  bool IsActive() const;
  void BeginScene();
  void EndScene();
  void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void SetGrayscale(bool on);
  void SetBlendMode(int32_t mode);
  // The 2D path: tints, rotates, scales and offsets the 28-byte screen vertices in place and
  // loads them into the screen's vertex buffer on stream 0; the caller draws.
  void DrawVertices(void* vertices, int32_t count);

  void InitComponents();
  void UnInitComponents();
  void Notification(app::Component* component, TOperation operation);

  void SaveStates();
  void RestoreStates();
  void SetDefaultStates();
  void Finalize();
  // Asks for the back buffer to be saved as a BMP at the next EndScene.
  void TakeScreenshot(const std::string& fileName);

  // What the screen keeps; tests and the log read it.
  const TPresentParameters& PresentParameters() const { return pp_; }
  // The device-side view of the presentation parameters (device factories use it).
  gfx::PresentParams DeviceParams() const;
  const gfx::TextureDesc& BackBufferDesc() const { return bbDesc_; }
  const gfx::Caps& DeviceCaps() const { return caps_; }
  gfx::BufferId VertexBuffer() const { return vertexBuffer_; }
  const std::array<uint32_t, 17>& SavedStates() const { return saved_; }
  int32_t BlendModeCache() const { return blendMode_; }
  const std::array<uint16_t, 256>& GammaRamp() const { return gamma_; }

  // Makes the device for a screen; tests install one that returns a null device. A factory
  // that returns null counts as a failed creation.
  using DeviceFactory = std::function<std::unique_ptr<gfx::Device>(TDravoScreen&)>;
  static void SetDeviceFactory(DeviceFactory factory);
  // Ends the process after a fatal error box (default: std::exit); tests record it instead.
  using ExitHandler = std::function<void(int code)>;
  static void SetExitHandler(ExitHandler handler);

private:
  void FillPresentParameters(bool reset);
  bool MakeDevice();
  void MakeVertexBuffer();

  int32_t bpp_ = 16;
  uint8_t red_ = 255, green_ = 255, blue_ = 255, alpha_ = 255;
  uint32_t color_ = 0xFFFFFFFF;
  app::Form* window_ = nullptr;
  app::Form* previousWindow_ = nullptr;
  app::Form* focusWindow_ = nullptr;
  app::Component* ownerForm_ = nullptr;
  bool direct3D_ = false; // the platform's 3D is there (always, here)
  std::unique_ptr<gfx::Device> device_;
  gfx::BufferId vertexBuffer_ = 0;
  bool ready_ = false;
  bool initialized_ = false;
  TPresentParameters pp_;
  gfx::Caps caps_;
  gfx::TextureDesc bbDesc_;
  std::array<uint32_t, 17> saved_{};
  std::array<uint16_t, 256> gamma_{};
  int32_t blendMode_ = 0;
  bool screenshotRequested_ = false;
  std::string screenshotFile_;
};
