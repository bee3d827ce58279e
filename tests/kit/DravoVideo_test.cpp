/*
 * Encodes tiny clips, plays them through TDravoVideo on a null graphics device and reads texture
 * pixels back to tell which frame is showing. The fixture replaces the device factory, the message
 * box and the video clock with its own, so time moves when a test changes now, and error boxes end
 * up in a list. Further tests check the links between screen and video, and the quad that
 * TDravoRenderer turns and draws.
 */
#include <gtest/gtest.h>

#include "kit/DravoRenderer.h"
#include "kit/DravoScreen.h"
#include "kit/DravoVideo.h"
#include "platform/app/msgbox.h"
#include "platform/gfx/null_device.h"
#include "platform/video/video.h"
#include "tests/support/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

// Frame i is one flat colour: red 40 * i + 20, green 200, blue 60.
void PaintFlat(int frame, int w, int h, uint8_t* bgra, void*) {
  for (int i = 0; i < w * h; ++i) {
    bgra[i * 4 + 0] = 60;
    bgra[i * 4 + 1] = 200;
    // Steps of 40 keep neighbouring frames apart with the tolerance of 12 that lossy coding needs.
    // The byte holds up to frame 5 (220); frame 6 would wrap round to 4.
    bgra[i * 4 + 2] = uint8_t(40 * frame + 20);
    bgra[i * 4 + 3] = 255;
  }
}

class Video : public testing::Test {
protected:
  void SetUp() override {
    TDravoScreen::SetDeviceFactory([this](TDravoScreen&) {
      auto d = std::make_unique<gfx::NullDevice>();
      // A borrowed pointer: the device is handed over to the screen, so use it only while the
      // screen lives.
      device = d.get();
      return d;
    });
    app::SetMessageBoxSink([this](const app::MessageBoxRequest& r) {
      boxes.push_back(r.Caption + "|" + r.Text);
      return app::MsgResult::Ok;
    });
    TDravoVideo::SetClock([this] { return now; });
    form = std::make_unique<app::Component>(nullptr);
    screen = new TDravoScreen(form.get());
    ASSERT_EQ(screen->CreateDevice(), 0);
  }
  void TearDown() override {
    // The form goes first, while the hooks are still in place. The lambdas capture the fixture, so
    // they must be replaced before it is destroyed.
    form.reset();
    TDravoVideo::SetClock(nullptr);
    TDravoScreen::SetDeviceFactory(nullptr);
    app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
  }
  // Five frames at 10 per second; skips when the machine has no encoder for it.
  std::string Clip(int w = 40, int h = 30, int frames = 5) {
    // The name depends on the width alone, so a second clip of the same width in one test would
    // overwrite the first.
    std::string path = dir.File("clip" + std::to_string(w) + ".avi");
    std::string error;
    if (!video::WriteClip(path, "mpeg4", w, h, 10, frames, PaintFlat, nullptr, error) &&
        !video::WriteClip(path, "mjpeg", w, h, 10, frames, PaintFlat, nullptr, error))
      return "";
    return path;
  }
  uint32_t Pixel(const TDravoVideo& v, int x, int y) {
    gfx::LockedRect r;
    EXPECT_TRUE(device->LockTexture(v.Texture, 0, r));
    // Pitch is in bytes and may exceed the visible row, so the row is found before the cast and x
    // then counts whole pixels.
    uint32_t p = reinterpret_cast<const uint32_t*>(r.Bits + y * r.Pitch)[x];
    device->UnlockTexture(v.Texture, 0);
    return p;
  }
  static int RedOf(uint32_t argb) { return int(argb >> 16 & 0xFF); }

  TempDir dir{"tarn-video"};
  double now = 100.0;
  std::unique_ptr<app::Component> form;
  TDravoScreen* screen = nullptr;
  gfx::NullDevice* device = nullptr;
  std::vector<std::string> boxes;
};

TEST(VideoSizes, PowerOfTwo) {
  struct Case {
    int32_t n, p;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {240, 256}, {320, 512}, {1024, 1024}};
  for (const Case& c : cases) EXPECT_EQ(NextPowerOfTwo(c.n), c.p) << c.n;
}

TEST_F(Video, NothingBeforeOpen) {
  TDravoVideo v(form.get());
  EXPECT_EQ(v.DravoScreen, screen); // the owner's screen
  v.Play();
  v.Update();
  v.Stop();
  EXPECT_FALSE(v.Playing);
  EXPECT_EQ(v.Texture, 0u);
  EXPECT_THROW(v.Open(dir.File("missing.avi")), EVideoError);
  EXPECT_FALSE(v.Opened);
}

TEST_F(Video, UnloopedClipAdvancesAndKeepsItsLastFrame) {
  std::string clip = Clip();
  if (clip.empty()) GTEST_SKIP() << "no mpeg4 or mjpeg encoder in this FFmpeg";
  TDravoVideo v(form.get());
  v.Open(clip);
  EXPECT_EQ(v.FrameWidth, 40);
  EXPECT_EQ(v.FrameHeight, 30);
  v.Play();
  v.Update();
  ASSERT_NE(v.Texture, 0u);
  gfx::TextureDesc desc;
  ASSERT_TRUE(device->TextureInfo(v.Texture, desc));
  // A 40 x 30 frame goes into the next powers of two, 64 x 32, which leaves columns 40 to 63 and
  // rows 30 and 31 as padding.
  EXPECT_EQ(desc.Width, 64);
  EXPECT_EQ(desc.Height, 32);
  EXPECT_NEAR(RedOf(Pixel(v, 5, 5)), 20, 12);
  EXPECT_EQ(Pixel(v, 50, 5), 0xFF000000u); // black padding right of the frame
  EXPECT_EQ(Pixel(v, 5, 31), 0xFF000000u); // and below it
  gfx::TextureId id = v.Texture;
  // Paced: the second frame is due at 0.1 s, and one update shows at most one frame.
  now += 0.05;
  v.Update();
  EXPECT_NEAR(RedOf(Pixel(v, 5, 5)), 20, 12);
  // The clock is now 1.05 s past Play, beyond the whole 0.5 s clip, yet the next update shows
  // frame 1 (red 60) and skips nothing.
  now += 1.0;
  v.Update();
  EXPECT_NEAR(RedOf(Pixel(v, 5, 5)), 60, 12);
  for (int i = 0; i < 10; ++i) v.Update();
  EXPECT_FALSE(v.Playing);                     // the end stops an unlooped video
  EXPECT_NEAR(RedOf(Pixel(v, 5, 5)), 180, 12); // and the last frame stays
  EXPECT_EQ(v.Texture, id);                    // one texture, updated in place
  v.Update();
  EXPECT_NEAR(RedOf(Pixel(v, 5, 5)), 180, 12);
}

TEST_F(Video, LoopedClipStartsAgain) {
  std::string clip = Clip();
  if (clip.empty()) GTEST_SKIP() << "no mpeg4 or mjpeg encoder in this FFmpeg";
  TDravoVideo v(form.get());
  v.Open(clip);
  v.Looped = true;
  v.Play();
  std::vector<int> reds;
  // Updates come 0.1 s apart, one frame each at 10 per second, so the sixth, at 0.5 s, must show
  // frame 0 again.
  for (int i = 0; i < 7; ++i) {
    v.Update();
    reds.push_back(RedOf(Pixel(v, 5, 5)));
    now += 0.1;
  }
  EXPECT_TRUE(v.Playing);
  std::vector<int> expected = {20, 60, 100, 140, 180, 20, 60};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(reds[i], expected[i], 12) << i;
}

TEST_F(Video, PowerOfTwoRatios) {
  std::string clip = Clip(320, 240, 1);
  if (clip.empty()) GTEST_SKIP() << "no mpeg4 or mjpeg encoder in this FFmpeg";
  TDravoVideo v(form.get());
  v.Open(clip);
  // 320 / 512 and 240 / 256: the share of the texture that the frame covers.
  EXPECT_FLOAT_EQ(v.PowerOfTwoX, 0.625f);
  EXPECT_FLOAT_EQ(v.PowerOfTwoY, 0.9375f);
}

TEST_F(Video, TextureFailureBoxOnce) {
  std::string clip = Clip();
  if (clip.empty()) GTEST_SKIP() << "no mpeg4 or mjpeg encoder in this FFmpeg";
  TDravoVideo v(form.get());
  v.Open(clip);
  v.Play();
  device->FailCreateTexture = true;
  for (int i = 0; i < 5; ++i) {
    v.Update();
    // A failed texture stops the video, so Play starts it again for another failure in the next
    // round; the box must still come up just once.
    v.Play();
  }
  EXPECT_EQ(boxes, std::vector<std::string>{"Error|Error creating video texture"});
  EXPECT_EQ(v.Texture, 0u);
  // A later update that succeeds makes the texture.
  device->FailCreateTexture = false;
  v.Update();
  EXPECT_NE(v.Texture, 0u);
}

TEST_F(Video, StoppedByAFailedTextureTheNextUpdateCopiesTheFrameAgain) {
  std::string clip = Clip();
  if (clip.empty()) GTEST_SKIP() << "no mpeg4 or mjpeg encoder in this FFmpeg";
  TDravoVideo v(form.get());
  v.Open(clip);
  v.Play();
  device->FailCreateTexture = true;
  v.Update();
  EXPECT_FALSE(v.Playing);
  device->FailCreateTexture = false;
  v.Update(); // no Play: the video stays stopped, and still shows its frame
  ASSERT_NE(v.Texture, 0u);
  EXPECT_FALSE(v.Playing);
  // Red 20 is frame 0: the frame from the failed update was kept, not skipped.
  EXPECT_NEAR(RedOf(Pixel(v, 5, 5)), 20, 12);
  EXPECT_EQ(Pixel(v, 5, 5) >> 24, 0xFFu);
}

TEST_F(Video, KeyColourBecomesTransparent) {
  std::string clip = Clip();
  if (clip.empty()) GTEST_SKIP() << "no mpeg4 or mjpeg encoder in this FFmpeg";
  TDravoVideo v(form.get());
  v.Open(clip);
  v.Transparent = true;
  v.TransparentColor = 0x000000; // black: the padding is see-through too
  v.Play();
  v.Update();
  // A match clears the whole pixel, alpha included. The padding is exact black, untouched by the
  // coding, so it matches.
  EXPECT_EQ(Pixel(v, 50, 5), 0u);
  EXPECT_EQ(Pixel(v, 5, 5) >> 24, 0xFFu);
}

TEST_F(Video, ScreenLinks) {
  TDravoVideo v(nullptr);
  EXPECT_EQ(v.DravoScreen, nullptr);
  // Without an owner there is no screen to find, so the link is made by announcing the screen by
  // hand.
  v.Notification(screen, opInsert);
  EXPECT_EQ(v.DravoScreen, screen);
  v.Init(); // sets up the quad on the screen's device
  EXPECT_EQ(v.Renderer.Device, device);
  v.Notification(screen, opRemove);
  EXPECT_EQ(v.DravoScreen, nullptr);
}

TEST_F(Video, TheScreenLinksAndInitialisesItsVideos) {
  auto* v = new TDravoVideo(form.get());
  EXPECT_EQ(v->DravoScreen, screen);
  EXPECT_EQ(v->Renderer.Device, nullptr);
  screen->InitComponents();
  EXPECT_EQ(v->Renderer.Device, device);
  // The right edge at 100 gets an extra half pixel, as in the SetQuad test below.
  EXPECT_FLOAT_EQ(v->Renderer.Vertices[1].x, 100.5f);
  // Freeing the screen unlinks it.
  delete screen;
  screen = nullptr;
  EXPECT_EQ(v->DravoScreen, nullptr);
  v->Update(); // no screen: nothing
}

TEST_F(Video, Placement) {
  TDravoVideo v(nullptr);
  v.SetWidth(100);
  v.SetHeight(50);
  // Moving keeps the size: the right corners 1 and 2 go to 10 + 100 = 110, the left corner 3 to
  // 10.
  v.SetX(10);
  EXPECT_FLOAT_EQ(v.CornerX(1), 110);
  EXPECT_FLOAT_EQ(v.CornerX(2), 110);
  EXPECT_FLOAT_EQ(v.CornerX(3), 10);
  EXPECT_EQ(v.Width(), 100);
  v.SetY(-5);
  EXPECT_FLOAT_EQ(v.CornerY(2), 45);
  EXPECT_EQ(v.Height(), 50);
  EXPECT_EQ(v.VertexColor(0), 0xFFFFFFFFu);
  v.SetRed(0x12);
  v.SetAlpha(0x80);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.VertexColor(i), 0x8012FFFFu);
}

TEST(Renderer, QuadUVsAndRotation) {
  TDravoRenderer r;
  r.SetQuad(0, 0, 100, 0, 100, 100, 0, 100);
  const float xy[4][2] = {{0, 0}, {100.5f, 0}, {100.5f, 100.5f}, {0, 100.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(r.Vertices[i].x, xy[i][0]);
    EXPECT_FLOAT_EQ(r.Vertices[i].y, xy[i][1]);
    EXPECT_FLOAT_EQ(r.Vertices[i].rhw, 1);
  }
  // Pair i has u = i + 1, so each corner shows which pair it took.
  struct Case {
    bool flip, mirror;
    int pairs[4];
  } cases[] = {{false, false, {1, 2, 3, 4}},
               {true, false, {4, 3, 2, 1}},
               {false, true, {2, 1, 4, 3}},
               {true, true, {3, 4, 1, 2}}};
  for (const Case& c : cases) {
    // Both flags are set before SetUV, which applies them when it stores the pairs. Mirror swaps
    // left and right (2 1 4 3), flip swaps top and bottom (4 3 2 1), and both together give 3 4 1
    // 2.
    r.SetMirror(c.mirror);
    r.SetFlip(c.flip);
    r.SetUV(1, 0, 2, 0, 3, 0, 4, 0);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(r.Vertices[i].u, c.pairs[i]) << c.flip << c.mirror;
  }
  // The mirror alone waits for the next SetUV or SetFlip.
  r.SetMirror(false);
  r.SetFlip(false);
  r.SetMirror(true);
  EXPECT_FLOAT_EQ(r.Vertices[0].u, 1);
  r.SetFlip(false);
  EXPECT_FLOAT_EQ(r.Vertices[0].u, 2);

  r.SetQuad(10, 0, 10, 0, 10, 0, 10, 0);
  // Corner 0 at (10, 0) is doubled to (20, 0), and a quarter turn about the origin takes it to (0,
  // 20).
  r.Rotate(0, 0, 90, 2, 1);
  EXPECT_NEAR(r.Vertices[0].x, 0, 1e-4);
  EXPECT_NEAR(r.Vertices[0].y, 20, 1e-4);
}

TEST_F(Video, RendererDrawsAFanOfTwoTrianglesThroughTheScreen) {
  TDravoRenderer r;
  r.Draw(); // no screen yet: nothing
  r.SetScreen(screen);
  r.Init();
  screen->OffsetX = 5; // the screen's 2D path moves the corners
  size_t before = device->Draws.size();
  r.Draw();
  ASSERT_EQ(device->Draws.size(), before + 1);
  const auto& d = device->Draws.back();
  EXPECT_EQ(d.Type, gfx::Primitive::TriangleFan);
  EXPECT_EQ(d.PrimitiveCount, 2);
  EXPECT_EQ(d.Layout, gfx::VertexLayout::Screen);
  EXPECT_NE(d.Stream, 0u);
  // Draw leaves the shifted corner in Vertices: 0 + 5.
  EXPECT_FLOAT_EQ(r.Vertices[0].x, 5);
}

} // namespace

namespace {

TEST_F(Video, DemoClipPlays) {
  TDravoVideo v(form.get());
  v.Open(std::string(TARN_DATA) + "/Textures/Screen.avi");
  EXPECT_EQ(v.FrameWidth, 64);
  EXPECT_EQ(v.FrameHeight, 64);
  v.Looped = true;
  v.Play();
  // Sixty steps of 1/12 s cover 5 s of playing.
  for (int i = 0; i < 60; ++i) {
    v.Update();
    now += 1.0 / 12;
  }
  EXPECT_TRUE(v.Playing);
  EXPECT_NE(v.Texture, 0u);
}

} // namespace
