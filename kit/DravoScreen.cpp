/*
 * Keeps one 3D device alive for a form and runs the frame cycle around it. Initialize fills the
 * presentation parameters, makes the device through CreateDevice, then sets default states, the
 * shared vertex buffer and the kit components, in that order. Each frame goes through BeginScene,
 * the caller's drawing and EndScene; BeginScene also notices a lost device and runs Reset, which
 * tears down and rebuilds the same things around saved states. InScene tells whether a frame is
 * open. Components are found through the owner's list at each pass, so the screen holds no
 * pointers to them. Finalize undoes it all.
 */
#include "kit/DravoScreen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "platform/app/log_sink.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/gl_device.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

namespace {

// Held in a function-local static, so it is built on first use and can be set during another
// file's static initialization. One factory serves all screens.
TDravoScreen::DeviceFactory& Factory() {
  static TDravoScreen::DeviceFactory f;
  return f;
}

TDravoScreen::ExitHandler& Exit() {
  static TDravoScreen::ExitHandler h;
  return h;
}

// DrawVertices refuses batches above this size: 917504 / 28 = 32768 vertices.
constexpr int kVertexBytes = 917504; // 32,768 screen vertices of 28 bytes
// Layout of one vertex by byte offset: x 0, y 4, z 8, rhw 12, diffuse 16, u 20, v 24. DrawVertices
// reads and writes by these offsets, so stride and offsets must change together.
constexpr int kScreenStride = 28;

// The managed state set, in the order SaveStates reads it (stage and sampler 0).
struct ManagedState {
  // Says which state and of what sort. The position in the table is also the index into saved_, so
  // the table length must match that array and the loops in SaveStates and RestoreStates.
  gfx::StateRef Ref;
  uint32_t Default;
};
// clang-format off
const ManagedState kManaged[17] = {
    {{gfx::StateRef::Render, uint8_t(gfx::RS::Lighting)}, 0},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::LastPixel)}, 1},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::CullMode)}, gfx::cull::None},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::ZEnable)}, 1},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::AlphaBlendEnable)}, 1},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::SrcBlend)}, gfx::blend::SrcAlpha},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::DestBlend)}, gfx::blend::InvSrcAlpha},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::Dither)}, 0},
    {{gfx::StateRef::Stage, uint8_t(gfx::TSS::ColorOp)}, gfx::top::Modulate},
    {{gfx::StateRef::Stage, uint8_t(gfx::TSS::ColorArg1)}, gfx::ta::Texture},
    {{gfx::StateRef::Stage, uint8_t(gfx::TSS::ColorArg2)}, gfx::ta::Diffuse},
    {{gfx::StateRef::Stage, uint8_t(gfx::TSS::AlphaOp)}, gfx::top::Modulate},
    {{gfx::StateRef::Stage, uint8_t(gfx::TSS::AlphaArg1)}, gfx::ta::Texture},
    {{gfx::StateRef::Stage, uint8_t(gfx::TSS::AlphaArg2)}, gfx::ta::Diffuse},
    {{gfx::StateRef::Sampler, uint8_t(gfx::SS::MagFilter)}, gfx::filter::None},
    {{gfx::StateRef::Sampler, uint8_t(gfx::SS::MinFilter)}, gfx::filter::None},
    {{gfx::StateRef::Render, uint8_t(gfx::RS::FillMode)}, gfx::fill::Solid},
};
// clang-format on

// A 24-bit BMP, rows bottom-up, written whole or not at all (a full disk leaves no torn file).
bool SaveBmp(const std::string& file, const std::vector<uint32_t>& px, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  // BMP rows are padded to a multiple of four bytes: w = 5 gives 15 bytes of pixels and a row of
  // 16.
  int row = (w * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header; pixel data starts right after
  // them.
  uint32_t dataSize = uint32_t(row) * uint32_t(h), fileSize = 54 + dataSize;
  uint8_t hdr[54] = {'B', 'M'};
  // Writes little-endian byte by byte, so neither host byte order nor the unaligned header offsets
  // matter.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) hdr[at + i] = uint8_t(v >> (8 * i));
  };
  put32(2, fileSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  hdr[26] = 1;
  hdr[28] = 24;
  put32(34, dataSize);
  std::string out(reinterpret_cast<const char*>(hdr), sizeof hdr);
  out.reserve(fileSize);
  // Filled with zeros once and reused; the pixel loop never touches the padding bytes, so they
  // stay zero in each row.
  std::string line(size_t(row), '\0');
  // px holds its rows top-down, and a positive BMP height means bottom-up, hence the walk from the
  // last row. px must hold at least w * h values.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
      // BMP stores blue, green, red. The low byte of the ARGB value is blue, and alpha is dropped.
      line[size_t(x) * 3] = char(uint8_t(c));
      line[size_t(x) * 3 + 1] = char(uint8_t(c >> 8));
      line[size_t(x) * 3 + 2] = char(uint8_t(c >> 16));
    }
    out += line;
  }
  std::string path = rtl::ResolveForWrite(file);
  return !path.empty() && rtl::WriteFileAtomic(path, out);
}

} // namespace

void TDravoScreenClient::Notification(app::Component* component, TOperation operation) {
  // Only the departure of the linked screen matters here. Insertions are ignored by default, since
  // linking is done from the other side by TDravoScreen::Notification.
  if (operation == opRemove && GetDravoScreen() &&
      static_cast<app::Component*>(GetDravoScreen()) == component)
    SetDravoScreen(nullptr);
}

// Sorts the receivers by type, screens first, then clients; other components hear nothing. Call it
// from the constructor of the finished class: during a base constructor the dynamic casts and
// ScreenKind would see only the base part of c.
void NotifyOwnerComponents(app::Component* c, TOperation operation) {
  if (!c || !c->Owner) return;
  // A copy: a handler may add components.
  std::vector<app::Component*> others = c->Owner->Components;
  for (app::Component* o : others) {
    if (o == c) continue;
    if (auto* screen = dynamic_cast<TDravoScreen*>(o))
      screen->Notification(c, operation);
    else if (auto* client = dynamic_cast<TDravoScreenClient*>(o))
      client->Notification(c, operation);
  }
}

bool IsStandardMode(int32_t w, int32_t h) {
  static const int32_t modes[7][2] = {{800, 600}, {640, 400}, {640, 480},  {1024, 768},
                                      {320, 200}, {320, 240}, {1280, 1024}};
  for (const auto& m : modes)
    if (m[0] == w && m[1] == h) return true;
  return false;
}

std::string ScreenErrorText(int64_t code) {
  // The argument is 64 bits wide, so 0x82000001 as a positive number and the same bits
  // sign-extended from an int32_t are different cases. Pass the kErr constants unnarrowed to get
  // their text.
  switch (code) {
  case 0x82000001:
    return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
           "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
           "was compiled with header files that match\nthe installed DirectX DLLs.";
  case 0x08200003:
    return "Could not find any compatible Direct3D\ndevices.";
  case 0x08200004:
    return "This application cannot run in a desktop\nwindow with the current display "
           "settings.\nPlease change your desktop settings to a\n16- or 32-bit display mode "
           "and re-run this\napplication.";
  case 0x82000005:
    return "No hardware-accelerated Direct3D devices\nwere found.";
  case 0x82000006:
    return "This application requires functionality that is\nnot available on your Direct3D "
           "hardware\naccelerator.";
  case 0x82000007:
    return "Your Direct3D hardware accelerator cannot\nrender into a window.";
  case 0x82000008:
    return "Your Direct3D hardware accelerator cannot\nrender into a window with the "
           "current\ndesktop display settings.";
  case 0x82000009:
    return "This application requires functionality that is\nnot available on your Direct3D "
           "hardware\naccelerator with the current desktop display\nsettings.";
  case 0x8200000C:
    return "Could not reset the Direct3D device.";
  case 0x8200000A:
    return "A D3D object has a non-zero reference\ncount (meaning things were not "
           "properly\ncleaned up).";
  // Sign-extended on purpose: a 32-bit result widened to int64_t arrives negative, here as
  // -2147024882, and would not match the plain hexadecimal constant.
  case int64_t(int32_t(0x8007000Eu)):
    return "Not enough memory.";
  case int64_t(int32_t(0x8876017Cu)):
    return "Not enough video memory.";
  default:
    return "Generic application error.";
  }
}

void TDravoScreen::SetDeviceFactory(DeviceFactory factory) {
  Factory() = std::move(factory);
}

void TDravoScreen::SetExitHandler(ExitHandler handler) {
  Exit() = std::move(handler);
}

TDravoScreen::TDravoScreen(app::Component* owner) : app::Component(owner) {
  // The decimal separator is '.' everywhere already: text <-> number never reads the locale.
  ScaleX = ScaleY = 1.0f;
  OffsetX = OffsetY = 0;
  Rotation = 0;
  SetColor(ColorToARGB(0xFFFFFFFF));
  RenderMode = rmHardware;
  Grayscale = false;
  ownerForm_ = owner;
  window_ = dynamic_cast<app::Form*>(owner);
  previousWindow_ = window_;
  focusWindow_ = nullptr;
  ready_ = initialized_ = false;
  ZBuffer = true;
  FullScreen = false;
  Width = 800;
  Height = 600;
  CenterX = CenterY = 0;
  bpp_ = 16;
  ShowMouseCursor = true;
  direct3D_ = true;
  // A linear ramp scaled to 16 bits: entry 1 is 256 and entry 255 is 65280.
  for (int i = 0; i < 256; ++i) gamma_[size_t(i)] = uint16_t(i << 8);
  // Components the owner already has learn of the screen (primitives link to it).
  NotifyOwnerComponents(this, opInsert);
  if (OnCreate) OnCreate(*this);
}

TDravoScreen::~TDravoScreen() {
  // Comes before the removal notice, so components release their textures while they are still
  // linked and the device still exists. OnDestroy then runs with no device.
  Finalize();
  if (OnDestroy) OnDestroy(*this);
  NotifyOwnerComponents(this, opRemove);
}

// The colour is kept twice, packed in color_ and split in four channels. Each setter has to update
// both sides, because DrawVertices reads only color_.
void TDravoScreen::SetRed(uint8_t v) {
  red_ = v;
  color_ = MakeARGB(red_, green_, blue_, alpha_);
}
void TDravoScreen::SetGreen(uint8_t v) {
  green_ = v;
  color_ = MakeARGB(red_, green_, blue_, alpha_);
}
void TDravoScreen::SetBlue(uint8_t v) {
  blue_ = v;
  color_ = MakeARGB(red_, green_, blue_, alpha_);
}
void TDravoScreen::SetAlpha(uint8_t v) {
  alpha_ = v;
  color_ = MakeARGB(red_, green_, blue_, alpha_);
}

// Splits a packed value into the channels: 0x80FF4000 gives alpha 128, red 255, green 64, blue 0.
void TDravoScreen::SetColor(uint32_t argb) {
  color_ = argb;
  alpha_ = uint8_t(argb >> 24);
  red_ = uint8_t(argb >> 16);
  green_ = uint8_t(argb >> 8);
  blue_ = uint8_t(argb);
}

void TDravoScreen::SetWindow(app::Form* window) {
  // A null window does not overwrite the remembered one, so previousWindow_ keeps the last real
  // window.
  if (window_) previousWindow_ = window_;
  window_ = window;
  // Cleared so that the next Initialize takes the new window as focus window.
  focusWindow_ = nullptr;
}

// Kind 1 is fatal and ends the process, kind 2 adds a notice about the software device, and other
// kinds only show the text. An installed exit handler may return, so callers must still leave
// their own state consistent and pass the result on.
int32_t TDravoScreen::ShowError(int32_t kind, int64_t code) {
  app::ShowMessageBox("Error", ScreenErrorText(code), app::MsgKind::Error,
                      app::MsgButtons::OkCancel);
  if (kind == 1) {
    app::ShowMessageBox("Error", "This application will now exit.", app::MsgKind::Error,
                        app::MsgButtons::OkCancel);
    if (Exit())
      Exit()(1);
    else
      std::exit(1);
  } else if (kind == 2) {
    app::ShowMessageBox("Error",
                        "Switching to the reference rasterizer,\na software device that "
                        "implements the entire\nDirect3D feature set, but runs very slowly.",
                        app::MsgKind::Error, app::MsgButtons::OkCancel);
  }
  // Keeps the low 32 bits, so a code such as 0x82000001 comes back as the negative number
  // -2113929215. Test the result against zero, not for being positive.
  return int32_t(uint32_t(uint64_t(code)));
}

int32_t TDravoScreen::Initialize() {
  // direct3D_ is set by the constructor and cleared by Finalize and by a failed creation, so an
  // Initialize after either of these ends here.
  if (!direct3D_) return ShowError(1, kErrNoDirect3D);
  if (!focusWindow_) focusWindow_ = window_;
  int32_t r = CreateDevice();
  if (r != 0) {
    direct3D_ = false;
    // CreateDevice reports failure as 1, which has no text of its own, so this box shows the
    // generic one.
    return ShowError(1, r);
  }
  initialized_ = true;
  return 0;
}

// A fresh fill starts from empty parameters. With reset true the earlier values stay, and only
// size, format, mode, interval and flags are refreshed; window, swap effect and depth buffer
// settings remain those of the last creation.
void TDravoScreen::FillPresentParameters(bool reset) {
  if (!reset) pp_ = TPresentParameters{};
  if (FullScreen) {
    // A size outside the list falls back with a beep: 1920 x 1080 asks for 800 x 600. Width and
    // Height keep the requested values, so read the real size from the parameters or
    // BackBufferDesc.
    if (IsStandardMode(Width, Height)) {
      pp_.BackBufferWidth = Width;
      pp_.BackBufferHeight = Height;
    } else {
      app::Beep();
      pp_.BackBufferWidth = 800;
      pp_.BackBufferHeight = 600;
    }
    pp_.BackBufferFormat = bpp_ == 16 ? gfx::Format::RGB565 : gfx::Format::ARGB8888;
    // Writes the corrected count back to the public field, so callers see at least 1 after a
    // full-screen fill.
    if (BBCount < 1) BBCount = 1;
    pp_.BackBufferCount = uint32_t(BBCount);
    pp_.Windowed = false;
    pp_.PresentationInterval = VSYNC ? kPresentIntervalOne : kPresentIntervalImmediate;
  } else {
    pp_.BackBufferWidth = Width;
    pp_.BackBufferHeight = Height;
    pp_.BackBufferFormat = gfx::Format::XRGB8888; // the desktop's format
    if (!reset) pp_.BackBufferCount = 0;
    pp_.Windowed = true;
    pp_.PresentationInterval =
        reset ? (VSYNC ? kPresentIntervalOne : kPresentIntervalImmediate) : kPresentIntervalDefault;
  }
  if (!reset) {
    pp_.MultiSampleType = 0;
    pp_.SwapEffect = kSwapEffectDiscard;
    pp_.DeviceWindow = window_;
    pp_.EnableAutoDepthStencil = ZBuffer;
    pp_.AutoDepthStencilFormat = kFormatD16;
  }
  pp_.Flags = BackBufferAccess ? kPresentFlagLockableBackBuffer : 0;
  pp_.FullScreenRefreshRateInHz = 0;
}

gfx::PresentParams TDravoScreen::DeviceParams() const {
  gfx::PresentParams p;
  p.Width = pp_.BackBufferWidth;
  p.Height = pp_.BackBufferHeight;
  p.FullScreen = !pp_.Windowed;
  // Both the default interval and interval one count as vsync on; only the immediate interval
  // turns it off.
  p.VSync = pp_.PresentationInterval != kPresentIntervalImmediate;
  p.DepthBuffer = pp_.EnableAutoDepthStencil;
  p.BackBufferFormat = pp_.BackBufferFormat;
  return p;
}

bool TDravoScreen::MakeDevice() {
  // An installed factory replaces the whole platform path, including creation of the window
  // handle.
  if (Factory()) {
    device_ = Factory()(*this);
  } else {
    app::Form* w = pp_.DeviceWindow;
    if (w && !w->Handle()) {
      // Set before CreateHandle, so the window is made with it. A form that already has a handle
      // is used as it stands.
      w->OpenGL = true;
      w->CreateHandle();
    }
    std::string error;
    device_ = gfx::CreateGLDevice(w ? w->Handle() : nullptr, DeviceParams(), error);
    if (!device_) app::LogFailure("3D device: " + error);
  }
  return device_ != nullptr;
}

void TDravoScreen::MakeVertexBuffer() {
  vertexBuffer_ = device_->CreateVertexBuffer(kVertexBytes, gfx::VertexLayout::Screen,
                                              Pool == plDefault, "screen 2D vertices");
}

int32_t TDravoScreen::CreateDevice() {
  if (device_) {
    // The buffer id belongs to the old device, so it is released and zeroed before that device
    // goes.
    if (vertexBuffer_) device_->ReleaseVertexBuffer(vertexBuffer_);
    vertexBuffer_ = 0;
    device_.reset();
  }
  FillPresentParameters(false);
  if (window_) window_->SetFullScreenWindow(FullScreen);
  // Every mode makes the same device here; a failed hardware device is tried once more.
  if (!MakeDevice()) {
    bool retry = RenderMode == rmHardware;
    // The change lasts: after a retry RenderMode stays rmSoftware, even when the second attempt
    // succeeds. Other modes get one attempt only.
    if (retry) RenderMode = rmSoftware;
    if (!retry || !MakeDevice()) {
      direct3D_ = false;
      ShowError(1, kErrNoCompatibleDevices);
      return 1;
    }
  }
  if (!device_->GetCaps(caps_)) {
    // Dropping the device keeps the rule that a non-null device_ after creation has its caps read.
    device_.reset();
    direct3D_ = false;
    return 1;
  }
  device_->GetBackBufferDesc(bbDesc_);
  initialized_ = true;
  ready_ = true;
  SetDefaultStates();
  MakeVertexBuffer();
  device_->SetVertexLayout(gfx::VertexLayout::Screen);
  device_->SetStreamSource(vertexBuffer_, kScreenStride);
  // Runs after the states and the vertex buffer are in place, so components and then OnInit
  // handlers find a device ready for use.
  InitComponents();
  if (OnInit) OnInit(*this);
  return 0;
}

// States are read first, while the device still has them, and everything bound to it is released
// before the device resets. The rebuild then mirrors CreateDevice, with the saved states in place
// of the defaults.
int32_t TDravoScreen::Reset() {
  if (!device_) return 1;
  SaveStates();
  // If the device reset below fails, the next BeginScene may come here again with no init pass in
  // between, so clients and OnUnInit handlers must tolerate being called twice.
  UnInitComponents();
  if (vertexBuffer_) device_->ReleaseVertexBuffer(vertexBuffer_);
  vertexBuffer_ = 0;
  if (OnUnInit) OnUnInit(*this);
  device_->SetTexture(0, 0);
  FillPresentParameters(true);
  if (window_) window_->SetFullScreenWindow(FullScreen);
  // A scene open at this point is abandoned; the matching EndScene then does nothing.
  InScene = false;
  // The device object is kept on failure, so a later frame can try again. Until then vertexBuffer_
  // is 0 and DrawVertices loads nothing.
  if (!device_->Reset(DeviceParams())) return kErrDeviceLost;
  device_->GetBackBufferDesc(bbDesc_);
  MakeVertexBuffer();
  // Brings back the blend factors too, which keeps the blendMode_ cache in step with the device.
  RestoreStates();
  InitComponents();
  if (OnInit) OnInit(*this);
  return 0;
}

bool TDravoScreen::IsActive() const {
  return ready_ && initialized_;
}

void TDravoScreen::BeginScene() {
  if (!device_) return;
  switch (device_->TestCooperativeLevel()) {
  case gfx::DeviceStatus::Lost:
    return;
  case gfx::DeviceStatus::NotReset:
    if (pp_.Windowed) pp_.BackBufferFormat = gfx::Format::XRGB8888;
    // The frame that triggers a reset is given up even if the reset works; drawing resumes with
    // the next BeginScene. Callers can check InScene to see whether a frame was opened.
    Reset();
    return;
  case gfx::DeviceStatus::Ok:
    break;
  }
  if (initialized_ && ready_) {
    device_->BeginScene();
    InScene = true;
  }
}

void TDravoScreen::EndScene() {
  if (!InScene) return;
  InScene = false;
  if (!device_) return;
  device_->EndScene();
  if (screenshotRequested_) {
    // The callback captures its own copy of the name, so a later TakeScreenshot cannot change
    // where this picture goes.
    std::string file = screenshotFile_;
    // One try per request: a folder that cannot be written fails the same way every frame.
    screenshotRequested_ = false;
    device_->RequestScreenshot([file](const std::vector<uint32_t>& px, int w, int h) {
      if (!SaveBmp(file, px, w, h)) app::LogFailure("Screenshot not saved: " + file);
    });
  }
  device_->Present();
}

// Only the latest request counts: a second call before the next EndScene replaces the file name.
// The request waits until a scene is really closed.
void TDravoScreen::TakeScreenshot(const std::string& fileName) {
  screenshotRequested_ = true;
  screenshotFile_ = fileName;
}

void TDravoScreen::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (!device_) return;
  // Depth is cleared only when ZBuffer is on. The channels are packed as ARGB, so Clear(255, 128,
  // 0, 255) passes 0xFFFF8000.
  device_->Clear(true, ZBuffer, uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
}

void TDravoScreen::SetGrayscale(bool on) {
  if (device_) {
    if (on) {
      // The dot product subtracts one half from each channel before multiplying, so red and blue
      // at 155 weigh about 0.11 and green at 255 weighs 0.5. Green therefore dominates the grey.
      device_->SetRenderState(gfx::RS::TextureFactor, MakeARGB(155, 255, 155, 155));
      device_->SetTextureStageState(0, gfx::TSS::ColorOp, gfx::top::DotProduct3);
      // The factor takes the place of the vertex colour in the colour stage, so tints do not show
      // in grayscale; the alpha stage is left alone.
      device_->SetTextureStageState(0, gfx::TSS::ColorArg2, gfx::ta::TFactor);
    } else {
      device_->SetRenderState(gfx::RS::TextureFactor, 0xFFFFFFFF);
      device_->SetTextureStageState(0, gfx::TSS::ColorOp, gfx::top::Modulate);
      device_->SetTextureStageState(0, gfx::TSS::ColorArg2, gfx::ta::Diffuse);
    }
  }
  Grayscale = on;
}

void TDravoScreen::SetBlendMode(int32_t mode) {
  // blendMode_ starts at 0, the pair the default states set, so a first call with 0 can be
  // skipped. Blend factors changed directly on the device bypass this cache.
  if (mode == blendMode_ || mode == -1 || !device_) return;
  using namespace gfx::blend;
  static const uint32_t table[14][2] = {{SrcAlpha, InvSrcAlpha},
                                        {One, One},
                                        {SrcAlpha, One},
                                        {SrcColor, InvSrcColor},
                                        {SrcColor, One},
                                        {Zero, SrcColor},
                                        {Zero, SrcAlpha},
                                        {Zero, InvSrcColor},
                                        {Zero, InvSrcAlpha},
                                        {InvDestColor, Zero},
                                        {SrcColor, SrcColor},
                                        {DestColor, DestColor},
                                        {InvSrcColor, InvSrcColor},
                                        {InvDestColor, InvDestColor}};
  // An unknown mode uses the first pair but is cached under its own number: 20 sets normal alpha
  // blending, and a following 0 sets the same pair again.
  const uint32_t* f = mode >= 0 && mode <= 13 ? table[mode] : table[0];
  device_->SetRenderState(gfx::RS::SrcBlend, f[0]);
  device_->SetRenderState(gfx::RS::DestBlend, f[1]);
  blendMode_ = mode;
}

// Changes the caller's array even when there is no device, so passing the same vertices twice
// transforms and tints them twice.
void TDravoScreen::DrawVertices(void* vertices, int32_t count) {
  if (!vertices || count <= 0) return;
  auto* v = static_cast<uint8_t*>(vertices);
  const double theta = double(Rotation) * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const uint32_t tint = color_;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* p = v + size_t(i) * kScreenStride;
    float x, y;
    uint32_t argb;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, p + 4, 4);
    std::memcpy(&argb, p + 16, 4);
    // Each channel is multiplied by its tint and divided by 256, rounding down: 255 with tint 128
    // gives 127, and 255 with tint 255 gives 254.
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8)
      out |= (((argb >> sh) & 255) * ((tint >> sh) & 255) / 256) << sh;
    double dx = double(x) - CenterX, dy = double(y) - CenterY;
    // Scales about the centre, then rotates, then offsets. With centre (100, 100), scale 1, no
    // offset and Rotation 90, the point (110, 100) moves to (100, 110): clockwise, as screen y
    // points down.
    float nx = float(OffsetX + CenterX + c * ScaleX * dx - s * ScaleY * dy);
    float ny = float(OffsetY + CenterY + s * ScaleX * dx + c * ScaleY * dy);
    std::memcpy(p, &nx, 4);
    std::memcpy(p + 4, &ny, 4);
    std::memcpy(p + 16, &out, 4);
  }
  if (!device_) return;
  device_->SetVertexLayout(gfx::VertexLayout::Screen);
  // After a failed reset there is no buffer, and a batch larger than the buffer cannot be
  // loaded: the draw is skipped rather than writing through a failed lock.
  if (!vertexBuffer_) return;
  int bytes = count * kScreenStride;
  if (bytes > kVertexBytes) return;
  uint8_t* dst = device_->LockVertexBuffer(vertexBuffer_, 0, bytes, true);
  if (!dst) return;
  std::memcpy(dst, v, size_t(bytes));
  device_->UnlockVertexBuffer(vertexBuffer_);
  device_->SetStreamSource(vertexBuffer_, kScreenStride);
}

void TDravoScreen::InitComponents() {
  if (device_) device_->SetTexture(0, 0); // the gamma ramp is the identity: nothing to load
  if (!ownerForm_) return;
  using K = TDravoScreenClient::TKind;
  // A copy, so a handler may add components during the pass. It holds plain pointers, so a handler
  // must not destroy a component that is still to be visited.
  std::vector<app::Component*> list = ownerForm_->Components;
  for (app::Component* c : list)
    if (auto* k = dynamic_cast<TDravoScreenClient*>(c))
      if (k->ScreenKind() == K::ImageList) k->ScreenCreateTextures();
  // A second pass, so all image lists have had their call before a font, video or input component
  // starts.
  for (app::Component* c : list)
    if (auto* k = dynamic_cast<TDravoScreenClient*>(c)) {
      K kind = k->ScreenKind();
      if (kind == K::BitmapFont || kind == K::Video || kind == K::Input) k->ScreenInit();
    }
}

void TDravoScreen::UnInitComponents() {
  // Unbinds first, so stage 0 does not hold a texture that the passes below release.
  if (device_) device_->SetTexture(0, 0);
  if (!ownerForm_) return;
  using K = TDravoScreenClient::TKind;
  std::vector<app::Component*> list = ownerForm_->Components;
  // The reverse of InitComponents: users of textures go before the image lists. Input components
  // get no call here.
  for (app::Component* c : list)
    if (auto* k = dynamic_cast<TDravoScreenClient*>(c)) {
      K kind = k->ScreenKind();
      if (kind == K::BitmapFont || kind == K::Video) k->ScreenUnInit();
    }
  for (app::Component* c : list)
    if (auto* k = dynamic_cast<TDravoScreenClient*>(c))
      if (k->ScreenKind() == K::ImageList) k->ScreenReleaseTextures();
}

void TDravoScreen::Notification(app::Component* component, TOperation operation) {
  if (operation != opInsert) return;
  auto* k = dynamic_cast<TDravoScreenClient*>(component);
  if (!k) return;
  using K = TDravoScreenClient::TKind;
  K kind = k->ScreenKind();
  // Replaces any link the component already had, so with several screens under one owner the last
  // one to notify wins. Input and other kinds are not linked here.
  if (kind == K::ImageList || kind == K::BitmapFont || kind == K::Primitives || kind == K::Video)
    k->SetDravoScreen(this);
}

void TDravoScreen::SaveStates() {
  if (!device_) return;
  for (size_t i = 0; i < 17; ++i) saved_[i] = gfx::GetState(*device_, kManaged[i].Ref);
}

void TDravoScreen::RestoreStates() {
  if (!device_) return;
  for (size_t i = 0; i < 17; ++i) gfx::SetState(*device_, kManaged[i].Ref, saved_[i]);
}

void TDravoScreen::SetDefaultStates() {
  if (!device_) return;
  for (const auto& s : kManaged) gfx::SetState(*device_, s.Ref, s.Default);
}

void TDravoScreen::Finalize() {
  // Cleared first, so IsActive is already false for the handlers called below. A second Finalize
  // finds no device and skips the release passes.
  ready_ = initialized_ = false;
  if (device_) {
    UnInitComponents();
    if (OnUnInit) OnUnInit(*this);
    if (vertexBuffer_) device_->ReleaseVertexBuffer(vertexBuffer_);
    vertexBuffer_ = 0;
    device_.reset();
  }
  direct3D_ = false;
}
