/*
 * Loads a real video file through the texture list and checks that it starts playing, looped, on
 * the engine's screen. Binding it then has to yield a device texture that later binds reuse.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/Vessa3DTexture.h"
#include "engine/Vessa3DTextures.h"
#include "kit/DravoVideo.h"
#include "tests/engine/textures_fixture.h"

namespace {

class VideoTextureTest : public TexturesFixture {};

TEST_F(VideoTextureTest, AVideoTextureLoadsAndPlaysWhereverItIsBound) {
  std::filesystem::create_directories(dir_ / "Textures");
  std::filesystem::copy_file(std::string(TARN_DATA) + "/Textures/Screen.avi",
                             dir_ / "Textures" / "Screen.avi");
  // The letter case differs from the copied Screen.avi, so the lookup must ignore case.
  int32_t v = T->Load("textures\\screen.AVI");
  ASSERT_GE(v, 0);
  auto* video = static_cast<TVessa3D_VideoTexture*>(T->Get(v));
  ASSERT_EQ(video->Kind, tkVideo);
  EXPECT_TRUE(video->Loaded);
  EXPECT_TRUE(LogHas("DEBUG> Video texture loaded: textures\\screen.AVI"));
  ASSERT_NE(video->Video, nullptr);
  EXPECT_TRUE(video->Video->Looped);
  EXPECT_TRUE(video->Video->Playing);
  EXPECT_EQ(video->Video->DravoScreen, engine->Screen);
  // The first bind makes the texture; later binds hand it to the device.
  T->SetTexture(-1);
  T->SetTexture(v);
  gfx::TextureId id = video->CurrentTexture();
  EXPECT_NE(id, 0u);
  // Selecting -1 in between makes the next call a change of texture, not a repeat.
  T->SetTexture(-1);
  T->SetTexture(v);
  EXPECT_EQ(device->GetTexture(0), id);
  T->Clear();
  EXPECT_EQ(T->Count(), 0);
}

} // namespace
