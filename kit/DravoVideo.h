#pragma once
// The video texture player: a video file decoded frame by frame into one texture of the
// screen's device, updated in place; the frame sits top left in a power-of-two texture padded
// with black.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "kit/DravoRenderer.h"
#include "kit/DravoScreen.h"
#include "platform/app/component.h"
#include "platform/gfx/device.h"

namespace video {
class Decoder;
}

// Open failures; the text names the file.
class EVideoError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TDravoVideo : public app::Component, public TDravoScreenClient {
public:
  explicit TDravoVideo(app::Component* owner); // takes the owner's screen, if it has one
  ~TDravoVideo() override;

  // The screen's passes and links.
  TKind ScreenKind() const override { return TKind::Video; }
  void SetDravoScreen(TDravoScreen* screen) override;
  TDravoScreen* GetDravoScreen() const override { return DravoScreen; }
  void Notification(app::Component* component, TOperation operation) override;
  void ScreenInit() override { Init(); }
  void ScreenUnInit() override { UnInit(); }

  TDravoScreen* DravoScreen = nullptr;
  bool Looped = false;
  bool PlayAudio = false; // the clip's sound is not played
  bool Transparent = false;
  uint32_t TransparentColor = 0; // a colour as 0x00BBGGRR
  std::string Filename;          // stored only
  float ScaleX = 1, ScaleY = 1;
  float CenterX = 0, CenterY = 0, Rotation = 0;

  TDravoRenderer Renderer;
  gfx::TextureId Texture = 0; // the video's texture, 0 before the first update
  bool Playing = false;
  bool Opened = false;
  int32_t FrameWidth = 0, FrameHeight = 0;
  float PowerOfTwoX = 1, PowerOfTwoY = 1; // frame size / texture size

  void Open(const std::string& fileName); // throws EVideoError
  void Play();
  void Stop();
  void Update();
  void Init();
  void UnInit();

  // 2D placement (corner 1 is X, Y).
  float X() const { return cornerX_[0]; }
  float Y() const { return cornerY_[0]; }
  int32_t Width() const;
  int32_t Height() const;
  void SetX(float value);
  void SetY(float value);
  void SetWidth(int32_t value);
  void SetHeight(int32_t value);
  float CornerX(int i) const { return cornerX_[i]; }
  float CornerY(int i) const { return cornerY_[i]; }
  int32_t Red() const { return red_; }
  int32_t Green() const { return green_; }
  int32_t Blue() const { return blue_; }
  int32_t Alpha() const { return alpha_; }
  void SetRed(int32_t value);
  void SetGreen(int32_t value);
  void SetBlue(int32_t value);
  void SetAlpha(int32_t value);
  uint32_t VertexColor(int i) const { return colors_[i]; }

  // Seconds for the pacing by presentation time; tests install their own.
  using Clock = std::function<double()>;
  static void SetClock(Clock clock);

private:
  bool EnsureTexture(gfx::Device* device);
  bool Upload(gfx::Device* device);
  void TextureFailed();
  void Repack();

  std::unique_ptr<video::Decoder> decoder_;
  gfx::Device* textureDevice_ = nullptr;
  double playStart_ = 0;
  bool framePending_ = false; // decoded, waiting for its time
  bool haveFrame_ = false;    // the decoder holds a frame
  bool copyAgain_ = false;    // the texture does not show the current frame (new, or failed)
  bool errorShown_ = false;
  float cornerX_[4] = {}, cornerY_[4] = {};
  int32_t red_ = 255, green_ = 255, blue_ = 255, alpha_ = 255;
  uint32_t colors_[4] = {};
};

// Smallest power of two not below n (1 for 0 and 1).
int32_t NextPowerOfTwo(int32_t n);
