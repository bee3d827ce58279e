// Pixel tests of the GL device on offscreen Mesa: known primitives, known states, probed pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "platform/gfx/gl_device.h"
#include "tests/platform/refused_draws.h"
#include "tests/support/gl_context.h"

using namespace gfx;

namespace {

// Corners given directly in target pixels, with depth in Z. Tests hand these bytes to the device
// raw, through DrawPrimitiveUP or a locked buffer, so field order and sizes have to agree with
// VertexLayout::Screen. Color is packed as 0xAARRGGBB.
struct ScreenVertex {
  float X, Y, Z, Rhw;
  uint32_t Color;
  float U, V;
};
// The buffer tests write their strides, sizes and lock offsets as multiples of 28. Padding or a
// new field would shift every vertex after the first, so the size is pinned at compile time.
static_assert(sizeof(ScreenVertex) == 28);

// Position and normal go through the transforms, unlike ScreenVertex. The normal serves lighting
// and also the coordinates generated by tci::CameraSpaceNormal.
struct MeshVertex {
  float X, Y, Z, NX, NY, NZ;
  uint32_t Color;
  float U, V;
};
static_assert(sizeof(MeshVertex) == 36);

// Carries no normal, so its tests turn lighting off. U2 and V2 are the second coordinate set,
// which a stage reads when its TexCoordIndex is 1.
struct LightmapVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V, U2, V2;
};
static_assert(sizeof(LightmapVertex) == 32);

// Gives each test its own context and a fresh 64x64 device with an open scene. Tests therefore
// start from default states and may leave states changed or textures unreleased without affecting
// the next one.
class GLDeviceTest : public testing::Test {
protected:
  void SetUp() override {
    ctx_ = std::make_unique<tarn_test::GLContext>();
    // Has to precede device creation, which builds on whatever context is current.
    TARN_REQUIRE_GL(*ctx_);
    PresentParams p;
    p.Width = 64;
    p.Height = 64;
    std::string error;
    dev = CreateGLDeviceOnCurrentContext(p, error);
    ASSERT_TRUE(dev) << error;
    // Draws outside a scene are ignored, so the scene is opened here once for all tests. A test
    // that needs it closed calls EndScene itself, and one that calls Reset begins a new scene.
    dev->BeginScene();
  }
  void TearDown() override {
    // The device goes first, while the context it was created on still exists. Leaving this to the
    // destructor would reverse the order: members are destroyed last declared first, and ctx_ is
    // declared after dev.
    dev.reset();
    ctx_.reset();
  }

  // Reads the whole back buffer back for one probe, with rows running from the top and y growing
  // downwards. Pixel (10, 2) of a 64 wide target is element 138. The width comes from the
  // read-back, so the index follows the real target size.
  uint32_t Pixel(int x, int y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(dev->ReadBackBuffer(px, w, h));
    return px[size_t(y) * size_t(w) + size_t(x)];
  }

  // A screen-space quad from (x0, y0) to (x1, y1) as a triangle strip.
  void Quad(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f) {
    // The corner order of a strip: top-left, top-right, bottom-left, bottom-right. The two
    // triangles share the diagonal from top-right to bottom-left. Texture coordinates run from 0
    // to 1 over the quad, so any bound texture is stretched across it once.
    ScreenVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                         {x1, y0, z, 1, color, 1, 0},
                         {x0, y1, z, 1, color, 0, 1},
                         {x1, y1, z, 1, color, 1, 1}};
    dev->SetVertexLayout(VertexLayout::Screen);
    dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(ScreenVertex));
  }
  // The whole target, with the half-pixel rule.
  void FullQuad(uint32_t color) { Quad(-0.5f, -0.5f, 63.5f, 63.5f, color); }

  // Fills level 0 row by row from the top and starts the list again when it runs out: one value
  // gives a plain texture, while {black, white} at 2x1 gives a black left and a white right texel.
  // Values are ARGB whatever the format, since EncodePixel converts them. The caller owns the
  // returned id.
  TextureId SolidTexture(int w, int h, const std::vector<uint32_t>& texels,
                         Format f = Format::ARGB8888) {
    TextureDesc d{w, h, f, 1, false};
    TextureId id = dev->CreateTexture(d, "test");
    // Rows are addressed through Pitch and not through the width, as a locked row may be longer
    // than its texels.
    LockedRect r;
    EXPECT_TRUE(dev->LockTexture(id, 0, r));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EncodePixel(f, r.Bits + y * r.Pitch + x * BytesPerPixel(f),
                    texels[size_t(y * w + x) % texels.size()]);
    dev->UnlockTexture(id, 0);
    return id;
  }

  std::unique_ptr<Device> dev;

private:
  std::unique_ptr<tarn_test::GLContext> ctx_;
};

// Channel-wise closeness of two ARGB values.
testing::AssertionResult Near(uint32_t got, uint32_t want, int tol = 2) {
  // Compares each of the four bytes alone, alpha included, so a difference cannot carry from one
  // channel into the next. The default tolerance of 2 absorbs rounding: 0x40 against 0x41 passes,
  // 0x40 against 0x43 fails.
  for (int sh = 0; sh < 32; sh += 8) {
    int a = int((got >> sh) & 255), b = int((want >> sh) & 255);
    if (std::abs(a - b) > tol) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "got %08X, want %08X", got, want);
      return testing::AssertionFailure() << buf;
    }
  }
  return testing::AssertionSuccess();
}

TEST_F(GLDeviceTest, ClearReadsBackOpaque) {
  dev->Clear(true, true, 0xFF000000);
  EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(63, 63), 0xFF000000u);
  // The back buffer has no alpha: even a transparent clear reads opaque.
  dev->Clear(true, false, 0x00336699);
  EXPECT_EQ(Pixel(10, 10), 0xFF336699u);
}

// Pixel n has its centre at coordinate n, so edges at 7.5 and 15.5 enclose the centres 8 to 15.
// The last four probes sit one pixel outside each side and catch a shift of half a pixel, which a
// probe in the middle would miss.
TEST_F(GLDeviceTest, ScreenQuadIsPixelExact) {
  dev->Clear(true, true, 0xFF000000);
  dev->SetRenderState(RS::Lighting, 0);
  // Pixels 8..15 in x, 4..11 in y: the quad's edges lie on half coordinates.
  Quad(7.5f, 3.5f, 15.5f, 11.5f, 0xFFFF0000);
  EXPECT_EQ(Pixel(8, 4), 0xFFFF0000u);
  EXPECT_EQ(Pixel(15, 11), 0xFFFF0000u);
  EXPECT_EQ(Pixel(7, 4), 0xFF000000u);
  EXPECT_EQ(Pixel(16, 4), 0xFF000000u);
  EXPECT_EQ(Pixel(8, 3), 0xFF000000u);
  EXPECT_EQ(Pixel(8, 12), 0xFF000000u);
}

// The clear happens while the scene is open and the read-back after it has closed, so black shows
// that the white quad alone was dropped.
TEST_F(GLDeviceTest, DrawsOutsideASceneDoNothing) {
  dev->Clear(true, true, 0xFF000000);
  dev->EndScene();
  FullQuad(0xFFFFFFFF);
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
}

// The scene opened by SetUp is closed first, so Run receives a device that is outside a scene.
TEST_F(GLDeviceTest, RefusesWhatTheNullDeviceMarksRefused) {
  dev->EndScene();
  refused_draws::Run(*dev);
}

// Sets no stage state, so it also pins the defaults: stage 0 multiplies texture by vertex colour.
// Red, for instance, is 128 * 128 / 255 = 64, or 0x40.
TEST_F(GLDeviceTest, ModulateTextureAndVertexColour) {
  dev->Clear(true, true, 0xFF000000);
  TextureId t = SolidTexture(2, 2, {0xFF80FF40});
  dev->SetTexture(0, t);
  FullQuad(0xFF8080FF);
  // (0x80*0x80, 0xFF*0x80, 0x40*0xFF) / 255
  EXPECT_TRUE(Near(Pixel(20, 20), 0xFF408040));
}

// No SetTexture call comes before the draw, and the colour has to arrive unchanged instead of
// being multiplied by black.
TEST_F(GLDeviceTest, StageWithoutTextureEndsTheCascade) {
  dev->Clear(true, true, 0xFF000000);
  // Stage 0 modulates with a texture that is not there: the vertex colour passes.
  FullQuad(0xFF204060);
  EXPECT_TRUE(Near(Pixel(3, 3), 0xFF204060));
}

// Each row feeds one operation with plain inputs and a hand-computed result. AddSigned adds and
// takes away a half: 0x80 + 0x40 - 0x80 is about 0x40. BlendDiffuseAlpha weighs by the vertex
// alpha 0x80: red 255 * 128 / 255 = 0x80 and blue 255 * 127 / 255 = 0x7F.
TEST_F(GLDeviceTest, CombinerOperations) {
  struct Case {
    uint32_t op, arg1, arg2;
    uint32_t tex, diffuse, factor, want;
  } cases[] = {
      {top::SelectArg1, ta::Texture, ta::Diffuse, 0xFF102030, 0xFFFFFFFF, 0, 0xFF102030},
      {top::SelectArg2, ta::Texture, ta::Diffuse, 0xFF102030, 0xFF405060, 0, 0xFF405060},
      {top::Add, ta::Texture, ta::Diffuse, 0xFF102030, 0xFF405060, 0, 0xFF507090},
      {top::Subtract, ta::Texture, ta::Diffuse, 0xFF806040, 0xFF102030, 0, 0xFF704010},
      {top::Modulate2x, ta::Texture, ta::Diffuse, 0xFF808080, 0xFF404040, 0, 0xFF404040},
      {top::AddSigned, ta::Texture, ta::Diffuse, 0xFF808080, 0xFF404040, 0, 0xFF414141},
      {top::SelectArg1, ta::TFactor, ta::Diffuse, 0xFF000000, 0xFF000000, 0xFF336699, 0xFF336699},
      {top::SelectArg1, ta::Texture | ta::Complement, ta::Diffuse, 0xFF102030, 0, 0, 0xFFEFDFCF},
      {top::BlendDiffuseAlpha, ta::Texture, ta::TFactor, 0xFFFF0000, 0x800000FF, 0xFF0000FF,
       0xFF80007F},
  };
  // Every state that differs between rows is set again on each pass, so no row depends on the one
  // before it and rows can be added or reordered.
  for (const auto& c : cases) {
    dev->Clear(true, true, 0xFF000000);
    TextureId t = SolidTexture(1, 1, {c.tex});
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, TSS::ColorOp, c.op);
    dev->SetTextureStageState(0, TSS::ColorArg1, c.arg1);
    dev->SetTextureStageState(0, TSS::ColorArg2, c.arg2);
    dev->SetRenderState(RS::TextureFactor, c.factor);
    FullQuad(c.diffuse);
    EXPECT_TRUE(Near(Pixel(30, 30), c.want)) << "op " << c.op;
    dev->ReleaseTexture(t);
  }
}

// The operation maps each channel c from 0..1 to 2c - 1, multiplies texel by factor, sums the
// three products and clamps the sum to 0..1. ColorArg1 is left at its default, the texture. The
// loop recomputes the same sum on the CPU for each texel.
TEST_F(GLDeviceTest, GreyscaleDotProduct) {
  // The screen's greyscale set-up: dot product of the texel with $9B9BFF9B.
  dev->SetRenderState(RS::TextureFactor, 0x9B9BFF9B);
  dev->SetTextureStageState(0, TSS::ColorOp, top::DotProduct3);
  dev->SetTextureStageState(0, TSS::ColorArg2, ta::TFactor);
  struct Case {
    uint32_t texel;
  } cases[] = {{0xFFFFFFFF}, {0xFF000000}, {0xFF00FF00}, {0xFFC0C0C0}, {0xFFFF0000}};
  for (const auto& c : cases) {
    dev->Clear(true, true, 0xFF000000);
    TextureId t = SolidTexture(1, 1, {c.texel});
    dev->SetTexture(0, t);
    FullQuad(0xFFFFFFFF);
    // For 0xC0C0C0 each channel becomes 0.506, and the factor's channels are 0.216, 1 and 0.216.
    // The sum is 0.506 * 1.431 = 0.724, which gives grey 185. White sums to 1.43 and clamps to
    // 255; pure red sums to -1 and clamps to 0.
    auto ch = [&](int sh) { return (float((c.texel >> sh) & 255) / 255.0f) * 2.0f - 1.0f; };
    float f[3] = {155 / 255.0f * 2 - 1, 1.0f, 155 / 255.0f * 2 - 1};
    float d = ch(16) * f[0] + ch(8) * f[1] + ch(0) * f[2];
    d = std::fmin(std::fmax(d, 0.0f), 1.0f);
    uint32_t g = uint32_t(d * 255.0f + 0.5f);
    uint32_t want = 0xFF000000u | g << 16 | g << 8 | g;
    EXPECT_TRUE(Near(Pixel(1, 1), want, 3)) << std::hex << c.texel;
    uint32_t p = Pixel(1, 1);
    // The level may be off by the tolerance of 3, but one scalar fills all channels, so red and
    // blue have to match exactly.
    EXPECT_EQ((p >> 16) & 255, p & 255); // grey: equal channels
    dev->ReleaseTexture(t);
  }
}

// Alpha is taken straight from the vertex colour, so the two quads differ by one step around the
// reference: 0x7F fails and 0x80, being equal, passes under GreaterEqual. Blending stays off, so
// the passing half is plain white. The halves meet at 31.5, between pixels 31 and 32.
TEST_F(GLDeviceTest, AlphaTest) {
  dev->SetTextureStageState(0, TSS::AlphaOp, top::SelectArg2);
  dev->SetTextureStageState(0, TSS::AlphaArg2, ta::Diffuse);
  dev->SetRenderState(RS::AlphaTestEnable, 1);
  dev->SetRenderState(RS::AlphaRef, 0x80);
  dev->SetRenderState(RS::AlphaFunc, cmp::GreaterEqual);
  dev->Clear(true, true, 0xFF000000);
  Quad(-0.5f, -0.5f, 31.5f, 63.5f, 0x7FFFFFFF); // below the reference: discarded
  Quad(31.5f, -0.5f, 63.5f, 63.5f, 0x80FFFFFF); // passes
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(Pixel(40, 10), 0xFFFFFFFFu);
}

// Works out source * source factor + background * destination factor on the CPU for each pair and
// compares it with the drawn pixel. With SrcAlpha and InvSrcAlpha, red is 0.502 * 0.502 + 0.251 *
// 0.498 = 0.377, or 96.
TEST_F(GLDeviceTest, BlendModesOnAKnownBackground) {
  // Background (0x40, 0x80, 0xC0); source colour (0x80, 0x40, 0xFF) with alpha 0x80.
  const float bg[3] = {0x40 / 255.f, 0x80 / 255.f, 0xC0 / 255.f};
  const float src[3] = {0x80 / 255.f, 0x40 / 255.f, 1.0f};
  const float sa = 0x80 / 255.f;
  struct Case {
    uint32_t s, d;
  } cases[] = {{blend::SrcAlpha, blend::InvSrcAlpha},
               {blend::One, blend::One},
               {blend::SrcAlpha, blend::One},
               {blend::SrcColor, blend::InvSrcColor},
               {blend::Zero, blend::SrcColor},
               {blend::Zero, blend::InvSrcAlpha},
               {blend::InvDestColor, blend::Zero},
               {blend::DestColor, blend::DestColor},
               {blend::InvSrcColor, blend::InvSrcColor},
               {blend::DestAlpha, blend::Zero},
               {blend::InvDestColor, blend::InvDestColor}};
  // The CPU side of the blend factors, one channel at a time. A factor missing from the switch
  // falls through to 0, so a new pair in the table may need a new case here too.
  auto factor = [&](uint32_t f, int c) -> float {
    switch (f) {
    case blend::Zero:
      return 0;
    case blend::One:
      return 1;
    case blend::SrcColor:
      return src[c];
    case blend::InvSrcColor:
      return 1 - src[c];
    case blend::SrcAlpha:
      return sa;
    case blend::InvSrcAlpha:
      return 1 - sa;
    case blend::DestColor:
      return bg[c];
    case blend::InvDestColor:
      return 1 - bg[c];
    case blend::DestAlpha:
      return 1; // the back buffer has no alpha
    }
    return 0;
  };
  // Without these two states the alpha of 0x80 in the quad's colour would depend on the stage's
  // default alpha operation before it reached the blender.
  dev->SetTextureStageState(0, TSS::AlphaOp, top::SelectArg2);
  dev->SetTextureStageState(0, TSS::AlphaArg2, ta::Diffuse);
  for (const auto& c : cases) {
    dev->SetRenderState(RS::AlphaBlendEnable, 0);
    dev->Clear(true, true, 0xFF4080C0);
    dev->SetRenderState(RS::AlphaBlendEnable, 1);
    dev->SetRenderState(RS::SrcBlend, c.s);
    dev->SetRenderState(RS::DestBlend, c.d);
    FullQuad(0x808040FF);
    uint32_t want = 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
      float v = src[ch] * factor(c.s, ch) + bg[ch] * factor(c.d, ch);
      // The sum can exceed 1 and the target saturates: One with One gives blue 1 + 0.753, which is
      // stored as 255.
      v = std::fmin(std::fmax(v, 0.0f), 1.0f);
      // Channel 0 is red and belongs in bits 16 to 23, so the shifts run 16, 8, 0.
      want |= uint32_t(v * 255 + 0.5f) << (16 - 8 * ch);
    }
    EXPECT_TRUE(Near(Pixel(32, 32), want)) << "blend " << c.s << "/" << c.d;
  }
}

// Uses the default depth states first: testing and writing are on, and the smaller z wins. Each
// later part changes one state and starts from a clear that resets both colour and depth, so
// depths from the part before play no role.
TEST_F(GLDeviceTest, DepthTestAndWrite) {
  dev->Clear(true, true, 0xFF000000);
  Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFF0000FF, 0.3f);
  Quad(-0.5f, -0.5f, 31.5f, 63.5f, 0xFFFF0000, 0.6f); // behind: hidden
  Quad(31.5f, -0.5f, 63.5f, 63.5f, 0xFF00FF00, 0.1f); // in front
  EXPECT_EQ(Pixel(10, 10), 0xFF0000FFu);
  EXPECT_EQ(Pixel(40, 10), 0xFF00FF00u);
  // Without depth writes, a nearer quad does not hide a later farther one.
  dev->Clear(true, true, 0xFF000000);
  dev->SetRenderState(RS::ZWriteEnable, 0);
  Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFF0000FF, 0.1f);
  // The quad at 0.1 left the cleared depth in place, so this one at 0.6 is still nearer than
  // anything stored.
  Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFF0000, 0.6f);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  // Depth test off.
  dev->SetRenderState(RS::ZWriteEnable, 1);
  dev->Clear(true, true, 0xFF000000);
  Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFF0000FF, 0.1f);
  dev->SetRenderState(RS::ZEnable, 0);
  Quad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFF0000, 0.9f);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
}

// A cull mode names the winding that is removed, so cull::CCW keeps the clockwise triangle. Both
// triangles have the same three corners, and swapping the last two reverses the winding, so pixel
// (5, 5) lies inside either one.
TEST_F(GLDeviceTest, CullModesFollowScreenWinding) {
  // Clockwise on screen (y down): top-left, top-right, bottom-left.
  ScreenVertex cw[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                        {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                        {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  ScreenVertex ccw[3] = {cw[0], cw[2], cw[1]};
  struct Case {
    uint32_t mode;
    bool cwShown, ccwShown;
  } cases[] = {{cull::None, true, true}, {cull::CCW, true, false}, {cull::CW, false, true}};
  dev->SetVertexLayout(VertexLayout::Screen);
  for (const auto& c : cases) {
    dev->SetRenderState(RS::CullMode, c.mode);
    dev->Clear(true, true, 0xFF000000);
    dev->DrawPrimitiveUP(Primitive::TriangleList, 1, cw, sizeof(ScreenVertex));
    EXPECT_EQ(Pixel(5, 5) == 0xFFFFFFFFu, c.cwShown) << "mode " << c.mode;
    dev->Clear(true, true, 0xFF000000);
    dev->DrawPrimitiveUP(Primitive::TriangleList, 1, ccw, sizeof(ScreenVertex));
    EXPECT_EQ(Pixel(5, 5) == 0xFFFFFFFFu, c.ccwShown) << "mode " << c.mode;
  }
}

// The shared diagonal of the strip is drawn too and follows x + y = 63, which is why the inside
// probe has to keep clear of it.
TEST_F(GLDeviceTest, WireframeLeavesTheInsideEmpty) {
  dev->Clear(true, true, 0xFF000000);
  dev->SetRenderState(RS::FillMode, fill::Wireframe);
  Quad(7.5f, 7.5f, 55.5f, 55.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(20, 40), 0xFF000000u); // inside, away from the diagonal
  int lit = 0;
  // The edge lies at y = 7.5, halfway between two rows, and may be rasterised into either, so a
  // column counts if one of them is lit. The edge is 48 pixels long, and the limit of 40 leaves
  // room for its ends.
  for (int x = 0; x < 64; ++x) lit += Pixel(x, 8) == 0xFFFFFFFFu || Pixel(x, 7) == 0xFFFFFFFFu;
  EXPECT_GT(lit, 40); // the top edge
}

// The fan's triangles meet on the diagonal from top-left to bottom-right. Pixel (60, 2) lies in
// the first and (2, 60) in the second, so both have to be drawn. The line runs through the centres
// of row 20, and the probe two rows below shows that it stays thin.
TEST_F(GLDeviceTest, TriangleFanAndLineList) {
  dev->Clear(true, true, 0xFF000000);
  ScreenVertex fan[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                         {63.5f, -0.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                         {63.5f, 63.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                         {-0.5f, 63.5f, 0.5f, 1, 0xFF00FF00, 0, 0}};
  dev->SetVertexLayout(VertexLayout::Screen);
  dev->DrawPrimitiveUP(Primitive::TriangleFan, 2, fan, sizeof(ScreenVertex));
  EXPECT_EQ(Pixel(2, 60), 0xFF00FF00u);
  EXPECT_EQ(Pixel(60, 2), 0xFF00FF00u);
  dev->Clear(true, true, 0xFF000000);
  ScreenVertex line[2] = {{0.0f, 20.0f, 0.5f, 1, 0xFFFF0000, 0, 0},
                          {63.0f, 20.0f, 0.5f, 1, 0xFFFF0000, 0, 0}};
  dev->DrawPrimitiveUP(Primitive::LineList, 1, line, sizeof(ScreenVertex));
  EXPECT_EQ(Pixel(30, 20), 0xFFFF0000u);
  EXPECT_EQ(Pixel(30, 22), 0xFF000000u);
}

TEST_F(GLDeviceTest, LitVertexWithPointLightAndAmbient) {
  // A quad facing the camera at z = 10 (left-handed, looking down +z); a point light in front.
  glm::mat4 proj = glm::perspectiveLH_ZO(glm::radians(60.0f), 1.0f, 1.0f, 100.0f);
  dev->SetTransform(Transform::Projection, proj);
  dev->SetTransform(Transform::View, glm::mat4(1.0f));
  dev->SetTransform(Transform::World, glm::mat4(1.0f));
  MeshVertex v[4] = {{-5, 5, 10, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                     {5, 5, 10, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                     {-5, -5, 10, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                     {5, -5, 10, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
  dev->SetRenderState(RS::CullMode, cull::None);
  dev->SetRenderState(RS::Lighting, 1);
  dev->SetRenderState(RS::Ambient, 0xFF202020);
  Material m;
  // Ambient reflection of 1 lets the ambient state through unscaled. The expected values below
  // build on that 0x20.
  m.Ambient[0] = m.Ambient[1] = m.Ambient[2] = 1;
  dev->SetMaterial(m);
  dev->SetVertexLayout(VertexLayout::Mesh);

  // Ambient only: 0x20 everywhere.
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  EXPECT_TRUE(Near(Pixel(32, 32), 0xFF202020));

  // A red light of colour 0..255 scale at distance 5 straight in front: 255 / 5 saturates,
  // then each vertex is clamped to 1 before interpolation.
  Light l;
  l.Diffuse[0] = 255;
  l.Diffuse[1] = 0;
  l.Diffuse[2] = 0;
  l.Position[0] = 0;
  l.Position[1] = 0;
  l.Position[2] = 5;
  l.Range = 100;
  dev->SetLight(0, l);
  // The light stays enabled through the later SetLight calls, which change its values but not its
  // switch.
  dev->LightEnable(0, true);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  EXPECT_TRUE(Near(Pixel(32, 32), 0xFFFF2020));

  // A weak light: colour 1 at corner distance sqrt(75) reaches 1/d * N.L at the corners.
  l.Diffuse[0] = 1;
  dev->SetLight(0, l);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  uint32_t p = Pixel(32, 32);
  // Corners at (5, 5, 10) are 5 away from the light on each axis, so d = 8.66 and N.L = 0.577. The
  // light adds 0.577 / 8.66 = 0.067, or 17, to the ambient 32, giving 49. Lighting each pixel
  // instead would give 32 + 51 at the middle, so this also pins lighting per vertex.
  float d = std::sqrt(75.0f), nl = 5.0f / d;
  int want = int((0x20 / 255.0f + nl / d) * 255.0f + 0.5f); // every corner is alike
  EXPECT_NEAR(int((p >> 16) & 255), want, 3);
  EXPECT_NEAR(int(p & 255), 0x20, 2);

  // The material's diffuse colour instead of the vertex's: half the light's red.
  m.Diffuse[0] = 0.5f;
  dev->SetMaterial(m);
  // Turns the white vertex colour off as the source of the diffuse colour, so the material's 0.5
  // applies: the light now adds 8.5 to the ambient 32. It is switched back on before the range
  // check.
  dev->SetRenderState(RS::ColorVertex, 0);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  p = Pixel(32, 32);
  want = int((0x20 / 255.0f + 0.5f * nl / d) * 255.0f + 0.5f);
  EXPECT_NEAR(int((p >> 16) & 255), want, 3);
  EXPECT_NEAR(int(p & 255), 0x20, 2);
  dev->SetRenderState(RS::ColorVertex, 1);

  // Out of range: only ambient.
  l.Range = 2;
  dev->SetLight(0, l);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  EXPECT_TRUE(Near(Pixel(32, 32), 0xFF202020));
}

// Both sets are constant over the quad and aim at texel centres, 0.25 and 0.75 of a texture two
// texels wide, so the result can be compared exactly. No transform is set, and corners at -1 and 1
// fill the target. TexCoordIndex is the one state changed between the draws.
TEST_F(GLDeviceTest, SecondCoordinateSet) {
  // A 2x1 texture, left black, right white; set 0 points at the left texel, set 1 the right.
  TextureId t = SolidTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  LightmapVertex v[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
                         {1, 1, 0.5f, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
                         {-1, -1, 0.5f, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
                         {1, -1, 0.5f, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f}};
  dev->SetRenderState(RS::Lighting, 0);
  dev->SetRenderState(RS::CullMode, cull::None);
  dev->SetVertexLayout(VertexLayout::Lightmap);
  dev->SetTexture(0, t);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(LightmapVertex));
  EXPECT_EQ(Pixel(32, 32), 0xFF000000u);
  dev->SetTextureStageState(0, TSS::TexCoordIndex, 1);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(LightmapVertex));
  EXPECT_EQ(Pixel(32, 32), 0xFFFFFFFFu);
}

// Set 1 stays at 0.75, on the coloured right texel of the lightmap. Stage 0 passes on 0x80, and
// stage 1 makes red 2 * 128 * 128 / 255 = 128.5 and green 2 * 128 * 64 / 255 = 64.
TEST_F(GLDeviceTest, LightmapStageModulatesTwiceWithTheSecondSet) {
  // The renderer's static geometry: stage 0 texture x diffuse on set 0, stage 1 the lightmap
  // on set 1 with modulate 2x.
  TextureId surface = SolidTexture(1, 1, {0xFF808080});
  TextureId lightmap = SolidTexture(2, 1, {0xFF000000, 0xFF8040FF});
  LightmapVertex v[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0, 0.75f, 0.5f},
                         {1, 1, 0.5f, 0xFFFFFFFF, 1, 0, 0.75f, 0.5f},
                         {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1, 0.75f, 0.5f},
                         {1, -1, 0.5f, 0xFFFFFFFF, 1, 1, 0.75f, 0.5f}};
  dev->SetRenderState(RS::Lighting, 0);
  dev->SetRenderState(RS::CullMode, cull::None);
  dev->SetVertexLayout(VertexLayout::Lightmap);
  dev->SetTexture(0, surface);
  dev->SetTexture(1, lightmap);
  dev->SetTextureStageState(1, TSS::ColorOp, top::Modulate2x);
  dev->SetTextureStageState(1, TSS::ColorArg1, ta::Texture);
  dev->SetTextureStageState(1, TSS::ColorArg2, ta::Current);
  dev->SetTextureStageState(1, TSS::TexCoordIndex, 1);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(LightmapVertex));
  // 2 x 0x80 x (0x80, 0x40, 0xFF) / 255, blue clamped.
  EXPECT_TRUE(Near(Pixel(32, 32), 0xFF8140FF));
  // Without the lightmap bound, stage 1 ends the cascade: the surface shows alone.
  dev->SetTexture(1, 0);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(LightmapVertex));
  EXPECT_TRUE(Near(Pixel(32, 32), 0xFF808080));
}

TEST_F(GLDeviceTest, TempRegisterAndLerp) {
  // Stage 0 puts the texture in temp; stage 1 lerps diffuse and factor by temp.
  TextureId t = SolidTexture(1, 1, {0xFF404040});
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
  dev->SetTextureStageState(0, TSS::ResultArg, ta::Temp);
  // The lerp yields arg0 * arg1 + (1 - arg0) * arg2, here 0.25 * white + 0.75 * black. Stage 1 has
  // no texture bound but names none in its arguments, so it still has to run.
  dev->SetTextureStageState(1, TSS::ColorOp, top::Lerp);
  dev->SetTextureStageState(1, TSS::ColorArg0, ta::Temp);
  dev->SetTextureStageState(1, TSS::ColorArg1, ta::TFactor);
  dev->SetTextureStageState(1, TSS::ColorArg2, ta::Diffuse);
  dev->SetTextureStageState(1, TSS::AlphaOp, top::SelectArg1);
  dev->SetTextureStageState(1, TSS::AlphaArg1, ta::Diffuse);
  dev->SetRenderState(RS::TextureFactor, 0xFFFFFFFF);
  dev->Clear(true, true, 0xFF000000);
  FullQuad(0xFF000000);
  // 0x40/255 of white over black.
  EXPECT_TRUE(Near(Pixel(9, 9), 0xFF404040));
}

// World and view are left alone, so the normal reaches camera space unchanged and its x and y
// serve as u and v. The vertices' own coordinates are all (0, 0) and would pick black, so red can
// come only from the normal.
TEST_F(GLDeviceTest, CameraSpaceNormalAsCoordinates) {
  // A 2x2 texture; the camera-space normal (0.75, 0.25) picks its top-right texel.
  TextureId t = SolidTexture(2, 2, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  glm::mat4 proj = glm::perspectiveLH_ZO(glm::radians(60.0f), 1.0f, 1.0f, 100.0f);
  dev->SetTransform(Transform::Projection, proj);
  MeshVertex v[4] = {{-5, 5, 10, 0.75f, 0.25f, 0, 0xFFFFFFFF, 0, 0},
                     {5, 5, 10, 0.75f, 0.25f, 0, 0xFFFFFFFF, 0, 0},
                     {-5, -5, 10, 0.75f, 0.25f, 0, 0xFFFFFFFF, 0, 0},
                     {5, -5, 10, 0.75f, 0.25f, 0, 0xFFFFFFFF, 0, 0}};
  dev->SetRenderState(RS::Lighting, 0);
  dev->SetRenderState(RS::CullMode, cull::None);
  dev->SetVertexLayout(VertexLayout::Mesh);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
  dev->SetTextureStageState(0, TSS::TexCoordIndex, tci::CameraSpaceNormal);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  EXPECT_EQ(Pixel(32, 32), 0xFFFF0000u);
  // The same through set 0, whose uv (0, 0) is the top-left texel.
  dev->SetTextureStageState(0, TSS::TexCoordIndex, 0);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
  EXPECT_EQ(Pixel(32, 32), 0xFF000000u);
}

TEST_F(GLDeviceTest, MipLevelsWrittenOrMadeFromLevelZero) {
  // A white 64x64 texture shrunk onto 4x4 pixels with point mip filtering.
  auto draw = [&](TextureId t) {
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
    dev->SetSamplerState(0, SS::MipFilter, filter::Point);
    dev->Clear(true, true, 0xFF000000);
    Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
    return Pixel(1, 1);
  };
  // A level count of 0 asks for the full chain, down to 1x1. Only level 0 is written here.
  TextureId made = dev->CreateTexture({64, 64, Format::ARGB8888, 0, false}, "made");
  LockedRect r;
  ASSERT_TRUE(dev->LockTexture(made, 0, r));
  std::memset(r.Bits, 0xFF, size_t(r.Pitch) * 64);
  dev->UnlockTexture(made, 0);
  EXPECT_EQ(draw(made), 0xFFFFFFFFu); // the untouched levels were made from level 0

  TextureId own = dev->CreateTexture({64, 64, Format::ARGB8888, 0, false}, "own");
  ASSERT_TRUE(dev->LockTexture(own, 0, r));
  std::memset(r.Bits, 0xFF, size_t(r.Pitch) * 64);
  dev->UnlockTexture(own, 0);
  // The actual number of levels is read back from the device, since the texture was created with
  // 0.
  TextureDesc desc;
  ASSERT_TRUE(dev->TextureInfo(own, desc));
  for (int l = 1; l < desc.Levels; ++l) {
    ASSERT_TRUE(dev->LockTexture(own, l, r));
    // Each level halves the height, but never below one row. The inner loop covers the whole
    // pitch, so any padding is filled as well.
    int h = std::max(1, 64 >> l);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < r.Pitch / 4; ++x)
        EncodePixel(Format::ARGB8888, r.Bits + y * r.Pitch + x * 4, 0xFFFF0000);
    dev->UnlockTexture(own, l);
  }
  // Level 0 is white and the others are red, so white here would mean that the written levels had
  // been replaced by ones made from level 0.
  EXPECT_EQ(draw(own), 0xFFFF0000u); // the file's own levels are kept
}

// Each texel covers 32 pixels, and the point-sampled edge falls at 31.5. With linear filtering the
// ramp runs between the texel centres, near pixels 15.5 and 47.5, and pixel 32 should be about
// half grey. The wide bounds allow for differences in filter precision.
TEST_F(GLDeviceTest, FiltersNoneAndLinear) {
  // 2x1 black/white, stretched over the target: point sampling gives a hard edge,
  // linear a ramp.
  TextureId t = SolidTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  dev->SetTexture(0, t);
  dev->SetSamplerState(0, SS::AddressU, address::Clamp);
  dev->SetSamplerState(0, SS::MagFilter, filter::None);
  dev->SetSamplerState(0, SS::MinFilter, filter::None);
  dev->Clear(true, true, 0xFF000000);
  FullQuad(0xFFFFFFFF);
  EXPECT_EQ(Pixel(30, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(33, 5), 0xFFFFFFFFu);
  dev->SetSamplerState(0, SS::MagFilter, filter::Linear);
  dev->SetSamplerState(0, SS::MinFilter, filter::Linear);
  dev->Clear(true, true, 0xFF000000);
  FullQuad(0xFFFFFFFF);
  uint32_t mid = Pixel(32, 5) & 255;
  EXPECT_GT(mid, 90u);
  EXPECT_LT(mid, 165u);
  EXPECT_LT(Pixel(20, 5) & 255, mid);
  EXPECT_GT(Pixel(44, 5) & 255, mid);
}

// The texels use channel values that the narrow formats can hold, such as 0xF8 for five bits of
// red, which has to expand to 0xFF. The width of 3 gives rows of 9 or 6 bytes, not multiples of
// four, so a wrong row alignment in the upload would shift the texels.
TEST_F(GLDeviceTest, TextureFormatsUpload) {
  struct Case {
    Format f;
    uint32_t texel, want;
  } cases[] = {
      {Format::ARGB8888, 0xFF123456, 0xFF123456}, {Format::XRGB8888, 0x00123456, 0xFF123456},
      {Format::RGB888, 0xFF123456, 0xFF123456},   {Format::RGB565, 0xFFF80000, 0xFFFF0000},
      {Format::ARGB4444, 0xFF00FF00, 0xFF00FF00}, {Format::ARGB1555, 0xFF0000FF, 0xFF0000FF}};
  for (const auto& c : cases) {
    TextureId t = SolidTexture(3, 3, {c.texel}, c.f);
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
    dev->Clear(true, true, 0xFF000000);
    FullQuad(0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(10, 10), c.want)) << int(c.f);
    dev->ReleaseTexture(t);
  }
}

// The first draw makes sure the blue texel has been uploaded. The texture stays bound through the
// second lock, so the change has to arrive without another SetTexture. Both quads lie at depth
// 0.5, and the second shows because equal depth passes.
TEST_F(GLDeviceTest, LockedTexelsReachTheNextDraw) {
  TextureId t = SolidTexture(1, 1, {0xFF0000FF});
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
  FullQuad(0xFFFFFFFF);
  EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
  LockedRect r;
  ASSERT_TRUE(dev->LockTexture(t, 0, r));
  EncodePixel(Format::ARGB8888, r.Bits, 0xFF00FF00);
  dev->UnlockTexture(t, 0);
  FullQuad(0xFFFFFFFF);
  EXPECT_EQ(Pixel(1, 1), 0xFF00FF00u);
}

TEST_F(GLDeviceTest, VertexBufferDraw) {
  BufferId b = dev->CreateVertexBuffer(4 * 28, VertexLayout::Screen, true, "quad");
  // Offset and size of 0 lock the whole buffer, and all four corners are written through the
  // returned pointer. The lock has to be released before the draw.
  auto* v = reinterpret_cast<ScreenVertex*>(dev->LockVertexBuffer(b, 0, 0, true));
  ASSERT_TRUE(v);
  v[0] = {-0.5f, -0.5f, 0.5f, 1, 0xFF00FFFF, 0, 0};
  v[1] = {63.5f, -0.5f, 0.5f, 1, 0xFF00FFFF, 0, 0};
  v[2] = {-0.5f, 63.5f, 0.5f, 1, 0xFF00FFFF, 0, 0};
  v[3] = {63.5f, 63.5f, 0.5f, 1, 0xFF00FFFF, 0, 0};
  dev->UnlockVertexBuffer(b);
  dev->SetVertexLayout(VertexLayout::Screen);
  dev->SetStreamSource(b, 28);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitive(Primitive::TriangleStrip, 0, 2);
  EXPECT_EQ(Pixel(40, 40), 0xFF00FFFFu);
  // A draw past the end of the buffer is refused.
  dev->Clear(true, true, 0xFF000000);
  // Two strip triangles read four vertices, so starting at 1 would need vertex 4 of a buffer that
  // ends at 3. The whole draw is dropped, not just the triangle that runs over.
  dev->DrawPrimitive(Primitive::TriangleStrip, 1, 2);
  EXPECT_EQ(Pixel(40, 40), 0xFF000000u);
}

// A static buffer whose corners repeat is drawn through an index: ranges, strips and a changed
// buffer read the corners as written.
TEST_F(GLDeviceTest, StaticBufferWithRepeatedCornersDrawsAsWritten) {
  // Writes a rectangle as two separate triangles, a b d and b e d. Of its six vertices b and d
  // appear twice, which leaves four distinct corners.
  auto quad = [](ScreenVertex* v, float x0, float x1, uint32_t c) {
    ScreenVertex a{x0, -0.5f, 0.5f, 1, c, 0, 0}, b{x1, -0.5f, 0.5f, 1, c, 0, 0},
        d{x0, 63.5f, 0.5f, 1, c, 0, 0}, e{x1, 63.5f, 0.5f, 1, c, 0, 0};
    ScreenVertex list[6] = {a, b, d, b, e, d};
    std::memcpy(v, list, sizeof(list));
  };
  BufferId b = dev->CreateVertexBuffer(12 * 28, VertexLayout::Screen, false, "quads");
  auto* v = reinterpret_cast<ScreenVertex*>(dev->LockVertexBuffer(b, 0, 0, false));
  quad(v, -0.5f, 31.5f, 0xFFFF0000);
  quad(v + 6, 31.5f, 63.5f, 0xFF0000FF);
  dev->UnlockVertexBuffer(b);
  dev->SetVertexLayout(VertexLayout::Screen);
  dev->SetStreamSource(b, 28);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitive(Primitive::TriangleList, 0, 4);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(50, 50), 0xFF0000FFu);
  dev->Clear(true, true, 0xFF000000);
  // The start counts vertices and not triangles: 6 skips the two triangles of the first quad.
  dev->DrawPrimitive(Primitive::TriangleList, 6, 2); // the second quad only
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(Pixel(50, 50), 0xFF0000FFu);
  // Corners 1 to 4 as a strip: a, b... of the first quad span its whole rectangle.
  dev->Clear(true, true, 0xFF000000);
  // Vertices 0 to 3 are a, b, d, b. The second triangle repeats b and has no area, so the probe at
  // (20, 5) lies in the first.
  dev->DrawPrimitive(Primitive::TriangleStrip, 0, 2);
  EXPECT_EQ(Pixel(20, 5), 0xFFFF0000u);
  // A changed corner reaches the next draw.
  v = reinterpret_cast<ScreenVertex*>(dev->LockVertexBuffer(b, 6 * 28, 6 * 28, false));
  quad(v, 31.5f, 63.5f, 0xFF00FF00);
  dev->UnlockVertexBuffer(b);
  dev->Clear(true, true, 0xFF000000);
  dev->DrawPrimitive(Primitive::TriangleList, 0, 4);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(50, 50), 0xFF00FF00u);
}

// Indexed draws: the shared pattern of one quad drawn on the corners of each quad in turn, and
// a draw that would read past the corners draws nothing.
TEST_F(GLDeviceTest, IndexedDrawWithABaseVertex) {
  BufferId b = dev->CreateVertexBuffer(8 * 28, VertexLayout::Screen, true, "corners");
  auto* v = reinterpret_cast<ScreenVertex*>(dev->LockVertexBuffer(b, 0, 0, true));
  ASSERT_TRUE(v);
  auto strip = [](ScreenVertex* q, float x0, float x1, uint32_t c) {
    q[0] = {x0, -0.5f, 0.5f, 1, c, 0, 0};
    q[1] = {x1, -0.5f, 0.5f, 1, c, 0, 0};
    q[2] = {x0, 63.5f, 0.5f, 1, c, 0, 0};
    q[3] = {x1, 63.5f, 0.5f, 1, c, 0, 0};
  };
  strip(v, -0.5f, 31.5f, 0xFFFF0000);
  strip(v + 4, 31.5f, 63.5f, 0xFF0000FF);
  dev->UnlockVertexBuffer(b);
  const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  BufferId ib = dev->CreateIndexBuffer(quad, 6, "quad");
  ASSERT_NE(ib, 0u);
  dev->SetVertexLayout(VertexLayout::Screen);
  dev->SetStreamSource(b, 28);
  dev->Clear(true, true, 0xFF000000);
  // The base vertex 4 is added to each index, so 0 to 3 read corners 4 to 7. The next draw uses
  // base 0 without a clear between, so both quads have to be visible after it.
  dev->DrawIndexedPrimitive(Primitive::TriangleList, ib, 4, 0, 2);
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(Pixel(50, 50), 0xFF0000FFu);
  dev->DrawIndexedPrimitive(Primitive::TriangleList, ib, 0, 0, 2);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(50, 50), 0xFF0000FFu);
  // A plain draw between two indexed ones leaves the index binding as the next one needs it.
  dev->Clear(true, true, 0xFF000000);
  // Its pixels are cleared away at once. The draw matters for the bindings it leaves behind.
  dev->DrawPrimitive(Primitive::TriangleStrip, 4, 2);
  dev->Clear(true, true, 0xFF000000);
  // The largest index is 3, and 5 + 3 = 8 is one past the last corner, 7.
  dev->DrawIndexedPrimitive(Primitive::TriangleList, ib, 5, 0, 2); // corner 8 of 8
  EXPECT_EQ(Pixel(50, 50), 0xFF000000u);
  dev->DrawIndexedPrimitive(Primitive::TriangleList, ib, 0, 0, 2);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  dev->ReleaseIndexBuffer(ib);
  dev->Clear(true, true, 0xFF000000);
  // The id is used after its release on purpose: the draw has to be ignored, and the target stays
  // black.
  dev->DrawIndexedPrimitive(Primitive::TriangleList, ib, 0, 0, 2);
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
}

// The clear fills whichever target is set, so magenta goes into the texture. Target 0 is the back
// buffer again, and the switch comes before the texture is sampled. Clearing to black in between
// means that magenta can reach the probe only through the texture.
TEST_F(GLDeviceTest, RenderTargetTextureIsDrawnAndSampled) {
  TextureDesc d{16, 16, Format::ARGB8888, 1, true};
  TextureId rt = dev->CreateTexture(d, "target");
  ASSERT_TRUE(dev->SetRenderTarget(rt));
  dev->Clear(true, true, 0xFFFF00FF);
  ASSERT_TRUE(dev->SetRenderTarget(0));
  dev->Clear(true, true, 0xFF000000);
  dev->SetTexture(0, rt);
  dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
  FullQuad(0xFFFFFFFF);
  EXPECT_EQ(Pixel(20, 20), 0xFFFF00FFu);
}

// Programs are compiled at the first draw that needs them and then kept. Vertex colour is data and
// needs no new one. The alpha test does, but once: on, off and on again adds a single program.
TEST_F(GLDeviceTest, EachStateKeyCompilesOnce) {
  int before = dev->Stats().ProgramsCompiled;
  FullQuad(0xFFFFFFFF);
  FullQuad(0xFF00FF00);
  int afterOne = dev->Stats().ProgramsCompiled;
  EXPECT_EQ(afterOne, before + 1);
  dev->SetRenderState(RS::AlphaTestEnable, 1);
  FullQuad(0xFFFFFFFF);
  dev->SetRenderState(RS::AlphaTestEnable, 0);
  FullQuad(0xFFFFFFFF);
  dev->SetRenderState(RS::AlphaTestEnable, 1);
  FullQuad(0xFFFFFFFF);
  EXPECT_EQ(dev->Stats().ProgramsCompiled, afterOne + 1);
}

TEST_F(GLDeviceTest, StatesNoProgramReadsCompileNothing) {
  // Unlit: the material sources and normalisation change nothing drawn, so no new program.
  TextureId t = SolidTexture(2, 2, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  glm::mat4 proj = glm::perspectiveLH_ZO(glm::radians(60.0f), 1.0f, 1.0f, 100.0f);
  dev->SetTransform(Transform::Projection, proj);
  MeshVertex v[4] = {{-5, 5, 10, 0.3f, 0.1f, 0, 0xFFFFFFFF, 0.75f, 0.25f},
                     {5, 5, 10, 0.3f, 0.1f, 0, 0xFFFFFFFF, 0.75f, 0.25f},
                     {-5, -5, 10, 0.3f, 0.1f, 0, 0xFFFFFFFF, 0.75f, 0.25f},
                     {5, -5, 10, 0.3f, 0.1f, 0, 0xFFFFFFFF, 0.75f, 0.25f}};
  dev->SetRenderState(RS::Lighting, 0);
  dev->SetRenderState(RS::CullMode, cull::None);
  dev->SetVertexLayout(VertexLayout::Mesh);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
  // Compilation happens at draw time, so a state change has to be followed by a draw before the
  // program count means anything.
  auto draw = [&] {
    dev->Clear(true, true, 0xFF000000);
    dev->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(MeshVertex));
    return Pixel(32, 32);
  };
  EXPECT_EQ(draw(), 0xFFFF0000u); // uv (0.75, 0.25): the top-right texel
  int compiled = dev->Stats().ProgramsCompiled;
  dev->SetRenderState(RS::NormalizeNormals, 1);
  EXPECT_EQ(draw(), 0xFFFF0000u);
  dev->SetRenderState(RS::ColorVertex, 0);
  dev->SetRenderState(RS::DiffuseMaterialSource, mcs::Material);
  dev->SetRenderState(RS::AmbientMaterialSource, mcs::Color1);
  EXPECT_EQ(draw(), 0xFFFF0000u);
  EXPECT_EQ(dev->Stats().ProgramsCompiled, compiled);

  // Coordinates made from the normal do read its normalisation: (0.3, 0.1) is the top-left
  // texel, normalised (0.95, 0.32) the top-right one.
  dev->SetTextureStageState(0, TSS::TexCoordIndex, tci::CameraSpaceNormal);
  // NormalizeNormals is still on from above. The length of (0.3, 0.1) is 0.316, so dividing by it
  // moves u across the middle of the texture while v stays in the top row. Switching it off below
  // brings u back to 0.3, on the black texel.
  EXPECT_EQ(draw(), 0xFFFF0000u);
  dev->SetRenderState(RS::NormalizeNormals, 0);
  EXPECT_EQ(draw(), 0xFF000000u);
}

// Texture contents survive a reset but bindings do not, so t is valid afterwards and has to be
// bound again. The changed depth write state shows that states return to their defaults.
TEST_F(GLDeviceTest, ResetRestoresDefaultsAndKeepsTextures) {
  TextureId t = SolidTexture(1, 1, {0xFF0000FF});
  dev->SetRenderState(RS::ZWriteEnable, 0);
  PresentParams p = dev->Params();
  p.Width = 32;
  p.Height = 32;
  ASSERT_TRUE(dev->Reset(p));
  EXPECT_EQ(dev->GetRenderState(RS::ZWriteEnable), 1u);
  EXPECT_EQ(dev->GetTexture(0), 0u);
  // The scene opened in SetUp does not carry over the reset, so the quad needs a new one.
  dev->BeginScene();
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, TSS::ColorOp, top::SelectArg1);
  Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(dev->ReadBackBuffer(px, w, h));
  EXPECT_EQ(w, 32);
  // The last pixel of the new target, at (31, 31): the quad has to fill it to the corner.
  EXPECT_EQ(px[size_t(31 * 32 + 31)], 0xFF0000FFu);
}

TEST_F(GLDeviceTest, ScreenshotAtPresent) {
  dev->Clear(true, true, 0xFF112233);
  std::vector<uint32_t> shot;
  // The callback receives a reference, so it copies the pixels out for the checks after Present.
  // It captures shot by reference, and shot has to outlive the Present call that delivers the
  // image.
  dev->RequestScreenshot([&](const std::vector<uint32_t>& px, int, int) { shot = px; });
  dev->EndScene();
  dev->Present();
  ASSERT_EQ(shot.size(), size_t(64 * 64));
  EXPECT_EQ(shot[100], 0xFF112233u);
}

} // namespace
