#include "kit/DravoVideo.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "kit/DravoScreen.h"
#include "kit/DravoUtils.h"
#include "platform/app/msgbox.h"
#include "platform/rtl/paths.h"
#include "platform/video/video.h"

namespace {
// A frame a hair early is shown now rather than one update late.
constexpr double kTimeSlack = 0.001;

TDravoVideo::Clock& ClockSlot() {
  static TDravoVideo::Clock clock;
  return clock;
}

double Now() {
  if (ClockSlot()) return ClockSlot()();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int32_t NextPowerOfTwo(int32_t n) {
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

void TDravoVideo::SetClock(Clock clock) {
  ClockSlot() = std::move(clock);
}

TDravoVideo::TDravoVideo(app::Component* owner)
    : app::Component(owner), decoder_(std::make_unique<video::Decoder>()) {
  Repack();
  // A video made for a form that already owns a screen draws on that screen.
  if (owner)
    for (app::Component* c : owner->Components)
      if (auto* screen = dynamic_cast<TDravoScreen*>(c)) Notification(screen, opInsert);
  NotifyOwnerComponents(this, opInsert);
}

TDravoVideo::~TDravoVideo() {
  NotifyOwnerComponents(this, opRemove);
  if (Texture && DravoScreen && DravoScreen->Device() == textureDevice_)
    textureDevice_->ReleaseTexture(Texture);
}

void TDravoVideo::SetDravoScreen(TDravoScreen* screen) {
  if (screen == DravoScreen) return;
  // A texture of the old screen's device is that device's business.
  Texture = 0;
  textureDevice_ = nullptr;
  DravoScreen = screen;
}

void TDravoVideo::Notification(app::Component* component, TOperation operation) {
  auto* screen = dynamic_cast<TDravoScreen*>(component);
  if (operation == opInsert && screen && !DravoScreen) SetDravoScreen(screen);
  if (operation == opRemove && component && component == static_cast<app::Component*>(DravoScreen))
    SetDravoScreen(nullptr);
}

void TDravoVideo::Open(const std::string& fileName) {
  Opened = false;
  Playing = false;
  framePending_ = false;
  haveFrame_ = false;
  std::string path = rtl::ResolvePath(fileName);
  std::string error;
  if (path.empty() || !rtl::FileExists(fileName) || !decoder_->Open(path, error))
    throw EVideoError("Unable to open video " + fileName);
  FrameWidth = decoder_->Width();
  FrameHeight = decoder_->Height();
  PowerOfTwoX = float(FrameWidth) / float(NextPowerOfTwo(FrameWidth));
  PowerOfTwoY = float(FrameHeight) / float(NextPowerOfTwo(FrameHeight));
  // A texture of another size goes; the next update makes one that fits.
  if (Texture && textureDevice_) {
    gfx::TextureDesc desc;
    if (!textureDevice_->TextureInfo(Texture, desc) || desc.Width != NextPowerOfTwo(FrameWidth) ||
        desc.Height != NextPowerOfTwo(FrameHeight)) {
      textureDevice_->ReleaseTexture(Texture);
      Texture = 0;
    }
  }
  errorShown_ = false;
  Opened = true;
}

void TDravoVideo::Play() {
  if (!Opened) return;
  Playing = true;
  playStart_ = Now();
  // Resuming shows the frames from here on in their own time.
  if (framePending_) playStart_ -= decoder_->FrameTime();
}

void TDravoVideo::Stop() {
  if (!Opened) return;
  Playing = false;
}

void TDravoVideo::Init() {
  if (!DravoScreen) return;
  Renderer.SetScreen(DravoScreen);
  Renderer.Init();
}

void TDravoVideo::UnInit() {
  Renderer.Finalize();
}

bool TDravoVideo::EnsureTexture(gfx::Device* device) {
  if (Texture && device == textureDevice_) {
    gfx::TextureDesc desc;
    if (device->TextureInfo(Texture, desc)) return true;
  }
  Texture = 0; // the old device is gone, or lost the texture
  gfx::TextureDesc desc;
  desc.Width = NextPowerOfTwo(FrameWidth);
  desc.Height = NextPowerOfTwo(FrameHeight);
  desc.Fmt = gfx::Format::ARGB8888;
  desc.Levels = 1;
  gfx::TextureId id = device->CreateTexture(desc, "video " + Filename);
  if (!id) return false;
  gfx::LockedRect rect;
  if (!device->LockTexture(id, 0, rect)) {
    device->ReleaseTexture(id);
    return false;
  }
  // Black padding (opaque, or transparent when black is the key).
  uint32_t black = 0xFF000000u;
  if (Transparent && (ColorToARGBAlpha(TransparentColor, 0) & 0xFFFFFFu) == 0) black = 0;
  for (int y = 0; y < desc.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rect.Bits + size_t(y) * size_t(rect.Pitch));
    for (int x = 0; x < desc.Width; ++x) row[x] = black;
  }
  device->UnlockTexture(id, 0);
  Texture = id;
  textureDevice_ = device;
  copyAgain_ = true;
  return true;
}

bool TDravoVideo::Upload(gfx::Device* device) {
  gfx::LockedRect rect;
  if (!device->LockTexture(Texture, 0, rect)) return false;
  const std::vector<uint8_t>& px = decoder_->Pixels();
  // The key colour as the pixels store it (B, G, R in memory = 0x..RRGGBB).
  uint32_t key = ColorToARGBAlpha(TransparentColor, 0) & 0xFFFFFFu;
  for (int y = 0; y < FrameHeight; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(rect.Bits + size_t(y) * size_t(rect.Pitch));
    const uint8_t* src = px.data() + size_t(y) * size_t(FrameWidth) * 4;
    std::memcpy(dst, src, size_t(FrameWidth) * 4);
    if (Transparent)
      for (int x = 0; x < FrameWidth; ++x)
        if ((dst[x] & 0xFFFFFFu) == key) dst[x] = 0;
  }
  device->UnlockTexture(Texture, 0);
  copyAgain_ = false;
  return true;
}

void TDravoVideo::TextureFailed() {
  copyAgain_ = true;
  // Once per video, not at every update.
  if (!errorShown_) {
    errorShown_ = true;
    app::ShowMessageBox("Error", "Error creating video texture", app::MsgKind::Error);
  }
  Stop();
}

void TDravoVideo::Update() {
  if (!Opened) return;
  gfx::Device* device = DravoScreen ? DravoScreen->Device() : nullptr;
  if (!device) return;
  if (!EnsureTexture(device)) {
    TextureFailed();
    return;
  }
  if (!Playing) {
    // A stopped video keeps copying its frame: after a failed texture the next update that
    // succeeds shows the picture again instead of a blank texture.
    if (!copyAgain_) return;
    if (!haveFrame_) haveFrame_ = decoder_->NextFrame();
    if (haveFrame_ && !Upload(device)) TextureFailed();
    return;
  }
  // At most one frame per update, each when its presentation time has come.
  double elapsed = Now() - playStart_;
  if (!framePending_) {
    if (decoder_->NextFrame()) {
      framePending_ = true;
      haveFrame_ = true;
    } else if (Looped && decoder_->Rewind() && decoder_->NextFrame()) {
      playStart_ = Now();
      elapsed = 0;
      framePending_ = true;
    } else {
      Stop(); // the last frame stays
      return;
    }
  }
  if (decoder_->FrameTime() > elapsed + kTimeSlack) return;
  framePending_ = false;
  if (!Upload(device)) TextureFailed();
}

// ---------------------------------------------------------------- 2D placement

int32_t TDravoVideo::Width() const {
  return int32_t(std::lround(cornerX_[1] - cornerX_[0]));
}

int32_t TDravoVideo::Height() const {
  return int32_t(std::lround(cornerY_[2] - cornerY_[1]));
}

void TDravoVideo::SetX(float value) {
  float w = float(Width());
  cornerX_[0] = value;
  cornerX_[1] = cornerX_[2] = value + w;
  cornerX_[3] = value;
}

void TDravoVideo::SetY(float value) {
  float h = float(Height());
  cornerY_[0] = value;
  cornerY_[1] = value;
  cornerY_[2] = cornerY_[3] = value + h;
}

void TDravoVideo::SetWidth(int32_t value) {
  cornerX_[1] = cornerX_[2] = cornerX_[0] + float(value);
}

void TDravoVideo::SetHeight(int32_t value) {
  cornerY_[2] = cornerY_[3] = cornerY_[0] + float(value);
}

void TDravoVideo::Repack() {
  uint32_t c = MakeARGB(uint8_t(red_), uint8_t(green_), uint8_t(blue_), uint8_t(alpha_));
  for (uint32_t& v : colors_) v = c;
}

void TDravoVideo::SetRed(int32_t value) {
  red_ = value;
  Repack();
}

void TDravoVideo::SetGreen(int32_t value) {
  green_ = value;
  Repack();
}

void TDravoVideo::SetBlue(int32_t value) {
  blue_ = value;
  Repack();
}

void TDravoVideo::SetAlpha(int32_t value) {
  alpha_ = value;
  Repack();
}
