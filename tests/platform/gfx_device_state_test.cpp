// The state shadow's defaults, the texel codec and the recording device's switches.
#include <gtest/gtest.h>

#include "platform/gfx/null_device.h"
#include "tests/platform/refused_draws.h"

using namespace gfx;

// Nothing is set before the reads, so each value checked is what a new device's state shadow
// holds. Code that draws without setting one of these states depends on the value listed here.
TEST(GfxDefaults, StatesStartAsTheOldDeviceHadThem) {
  NullDevice d;
  struct Case {
    RS state;
    uint32_t value;
  } cases[] = {{RS::ZEnable, 1},
               {RS::ZWriteEnable, 1},
               {RS::ZFunc, cmp::LessEqual},
               {RS::AlphaBlendEnable, 0},
               {RS::AlphaTestEnable, 0},
               {RS::AlphaFunc, cmp::Always},
               {RS::AlphaRef, 0},
               {RS::BlendOp, blendop::Add},
               {RS::CullMode, cull::CCW},
               {RS::FillMode, fill::Solid},
               {RS::Lighting, 1},
               {RS::SpecularEnable, 0},
               {RS::FogEnable, 0},
               {RS::ColorVertex, 1},
               {RS::DiffuseMaterialSource, mcs::Color1},
               {RS::TextureFactor, 0xFFFFFFFF}};
  for (const auto& c : cases) EXPECT_EQ(d.GetRenderState(c.state), c.value) << StateName(c.state);
  // Stage 0 is the one stage that starts enabled. Its colour is modulated, while SelectArg1 passes
  // the texture's alpha through without multiplying it.
  EXPECT_EQ(d.GetTextureStageState(0, TSS::ColorOp), top::Modulate);
  EXPECT_EQ(d.GetTextureStageState(0, TSS::ColorArg1), ta::Texture);
  EXPECT_EQ(d.GetTextureStageState(0, TSS::AlphaOp), top::SelectArg1);
  EXPECT_EQ(d.GetTextureStageState(0, TSS::AlphaArg1), ta::Texture);
  for (int s = 1; s < MaxStages; ++s) {
    EXPECT_EQ(d.GetTextureStageState(s, TSS::ColorOp), top::Disable);
    EXPECT_EQ(d.GetTextureStageState(s, TSS::AlphaOp), top::Disable);
  }
  for (int s = 0; s < MaxStages; ++s) {
    // Stage s starts with coordinate set s, not set 0, so a second texture meant to share the
    // first set needs TexCoordIndex set to 0.
    EXPECT_EQ(d.GetTextureStageState(s, TSS::TexCoordIndex), uint32_t(s));
    EXPECT_EQ(d.GetSamplerState(s, SS::MagFilter), filter::Point);
    EXPECT_EQ(d.GetSamplerState(s, SS::MinFilter), filter::Point);
    EXPECT_EQ(d.GetSamplerState(s, SS::MipFilter), filter::None);
    EXPECT_EQ(d.GetSamplerState(s, SS::AddressU), address::Wrap);
  }
}

// Changes one thing of each kind the shadow keeps (render state, stage state, texture binding,
// light), so a kind left out of the reset shows up here.
TEST(GfxDefaults, ResetPutsEveryStateBack) {
  NullDevice d;
  d.SetRenderState(RS::ZWriteEnable, 0);
  d.SetRenderState(RS::TextureFactor, 0x12345678);
  d.SetTextureStageState(3, TSS::ColorOp, top::Add);
  TextureId t = d.CreateTexture({4, 4, Format::ARGB8888, 1, false}, "t");
  d.SetTexture(0, t);
  d.LightEnable(2, true);
  // Passing the device its own parameters keeps the size and format as they were. The test stops
  // if this fails, since the checks below mean nothing without a reset.
  ASSERT_TRUE(d.Reset(d.Params()));
  EXPECT_EQ(d.GetRenderState(RS::ZWriteEnable), 1u);
  EXPECT_EQ(d.GetRenderState(RS::TextureFactor), 0xFFFFFFFFu);
  EXPECT_EQ(d.GetTextureStageState(3, TSS::ColorOp), top::Disable);
  // Only the binding is dropped. The id stays valid, so after a reset a caller binds its textures
  // again but need not create them again.
  EXPECT_EQ(d.GetTexture(0), 0u);
  EXPECT_FALSE(d.LightEnabled(2));
  // Textures survive a reset (they live in the managed pool).
  TextureDesc desc;
  EXPECT_TRUE(d.TextureInfo(t, desc));
}

// Lost refuses a reset and NotReset allows it, so a caller has to wait for the status to change
// before trying.
TEST(GfxDevice, ResetFailsWhileLostAndSucceedsWhenResettable) {
  NullDevice d;
  d.Status = DeviceStatus::Lost;
  EXPECT_FALSE(d.Reset(d.Params()));
  d.Status = DeviceStatus::NotReset;
  EXPECT_TRUE(d.Reset(d.Params()));
  // The test never sets Ok itself: the successful reset moved the status there.
  EXPECT_EQ(d.TestCooperativeLevel(), DeviceStatus::Ok);
  // The switch wins even when the status is Ok, which lets a test fail a reset on a healthy
  // device.
  d.FailReset = true;
  EXPECT_FALSE(d.Reset(d.Params()));
}

// Each call reports failure in its own way: creation returns id 0, a texture lock and GetCaps
// return false, and a vertex buffer lock returns null.
TEST(GfxDevice, FailureSwitches) {
  NullDevice d;
  d.FailCreateTexture = true;
  EXPECT_EQ(d.CreateTexture({4, 4, Format::ARGB8888, 1, false}, "t"), 0u);
  d.FailCreateBuffer = true;
  EXPECT_EQ(d.CreateVertexBuffer(64, VertexLayout::Screen, true, "b"), 0u);
  // Both switches go off so that a real texture and buffer exist. The lock failures below then
  // come from FailLock and not from a bad id.
  d.FailCreateTexture = d.FailCreateBuffer = false;
  TextureId t = d.CreateTexture({4, 4, Format::ARGB8888, 1, false}, "t");
  BufferId b = d.CreateVertexBuffer(64, VertexLayout::Screen, true, "b");
  d.FailLock = true;
  LockedRect r;
  EXPECT_FALSE(d.LockTexture(t, 0, r));
  EXPECT_EQ(d.LockVertexBuffer(b, 0, 0, false), nullptr);
  d.FailCaps = true;
  Caps caps;
  EXPECT_FALSE(d.GetCaps(caps));
}

TEST(GfxDevice, TexturesHaveTheirMipChainAndPitch) {
  NullDevice d;
  // Zero levels asks for the full chain. The longer side sets its length: 64, 32, 16, 8, 4, 2, 1
  // makes 7, while the shorter side stays at 1 once it gets there.
  TextureId t = d.CreateTexture({64, 16, Format::RGB888, 0, false}, "t");
  TextureDesc desc;
  ASSERT_TRUE(d.TextureInfo(t, desc));
  EXPECT_EQ(desc.Levels, 7); // 64x16 down to 1x1
  LockedRect r;
  ASSERT_TRUE(d.LockTexture(t, 2, r));
  // Level 2 of 64x16 is 16x4, and RGB888 takes 3 bytes a texel, so a row is 48 bytes with no
  // padding.
  EXPECT_EQ(r.Pitch, 16 * 3);
  // Levels count from 0, so the last of the 7 is level 6.
  EXPECT_FALSE(d.LockTexture(t, 7, r));
  EXPECT_EQ(d.CreateTexture({0, 16, Format::ARGB8888, 1, false}, "bad"), 0u);
  EXPECT_EQ(d.CreateTexture({8193, 16, Format::ARGB8888, 1, false}, "bad"), 0u);
}

// The arguments are an offset and a size in bytes, and a size of 0 means everything from the
// offset to the end.
TEST(GfxDevice, VertexBufferLocksStayInside) {
  NullDevice d;
  BufferId b = d.CreateVertexBuffer(100, VertexLayout::Screen, true, "b");
  EXPECT_NE(d.LockVertexBuffer(b, 0, 100, false), nullptr);
  EXPECT_NE(d.LockVertexBuffer(b, 50, 0, false), nullptr); // the rest
  // 50 + 51 is 101, one byte more than the buffer has.
  EXPECT_EQ(d.LockVertexBuffer(b, 50, 51, false), nullptr);
  EXPECT_EQ(d.LockVertexBuffer(b, -1, 10, false), nullptr);
  // Size 0 does not excuse an offset that already lies beyond the end.
  EXPECT_EQ(d.LockVertexBuffer(b, 101, 0, false), nullptr);
  // The sum does not fit a signed 32-bit int: wrapped, it would be -32 and pass a plain "end <=
  // 100" test. The bounds check must hold without relying on that sum.
  EXPECT_EQ(d.LockVertexBuffer(b, 0x7FFFFFF0, 0x7FFFFFF0, false), nullptr);
}

// An indexed draw reads only inside its buffers: one that would read past either draws nothing.
TEST(GfxDevice, IndexedDrawsStayInside) {
  NullDevice d;
  // Eight corners of 36 bytes, 288 in all: two quads of four corners each.
  BufferId vb = d.CreateVertexBuffer(8 * 36, VertexLayout::Mesh, true, "v");
  const uint16_t quads[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
  BufferId ib = d.CreateIndexBuffer(quads, 12, "i");
  ASSERT_NE(ib, 0u);
  // Vertex and index buffers must not share an id, or a draw given the wrong kind could not be
  // told from a good one.
  EXPECT_NE(ib, vb);
  ASSERT_NE(d.IndexData(ib), nullptr);
  EXPECT_EQ(d.IndexData(ib)->at(7), 5);
  EXPECT_EQ(d.CreateIndexBuffer(quads, 0, "empty"), 0u);
  EXPECT_EQ(d.CreateIndexBuffer(nullptr, 3, "none"), 0u);
  d.SetStreamSource(vb, 36);
  d.SetVertexLayout(VertexLayout::Mesh);
  d.BeginScene();
  struct Case {
    // Triangle k reads indices start + 3k to start + 3k + 2, and base is added to each index read.
    // Both steps have a limit: start 7 with two triangles needs 13 of the 12 indices, and base 1
    // on the second quad turns index 7 into corner 8, where 7 is the last.
    int base, start, count;
    BufferId indices;
    bool drawn;
  } cases[] = {
      {0, 0, 4, ib, true},   // both quads
      {4, 0, 2, ib, true},   // the first quad's pattern on the second quad's corners
      {4, 0, 3, ib, false},  // its next triangle reaches corner 9 of 8
      {0, 6, 2, ib, true},   // the second quad through its own indices
      {1, 6, 2, ib, false},  // corner 8
      {0, 7, 2, ib, false},  // past the last index
      {-1, 0, 1, ib, false}, // a negative base
      {0, -3, 1, ib, false}, // a negative start
      {0, 0, 0, ib, false},  // nothing to draw
      {0, 0, 1, vb, false},  // a vertex buffer is no index buffer
      {0, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that Draws[0] is this case's draw.
    d.Draws.clear();
    // The counters run on across the cases, so each case compares them with a copy taken just
    // before its draw.
    const DeviceStats before = d.Stats();
    d.DrawIndexedPrimitive(Primitive::TriangleList, c.indices, c.base, c.start, c.count);
    EXPECT_EQ(d.Stats().Draws - before.Draws, c.drawn ? 1 : 0) << c.base << " " << c.start;
    EXPECT_EQ(d.Stats().RefusedDraws - before.RefusedDraws, c.drawn ? 0 : 1);
    ASSERT_EQ(d.Draws.size(), 1u); // refused draws are kept too, with their reason
    EXPECT_EQ(d.Draws[0].Refused == nullptr, c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(d.Draws[0].Indices, c.indices);
    EXPECT_EQ(d.Draws[0].StartVertex, c.base);
    EXPECT_EQ(d.Draws[0].StartIndex, c.start);
    EXPECT_EQ(d.Draws[0].PrimitiveCount, c.count);
  }
  // A stride wider than the layout reads further: two quads of corners no longer fit.
  d.SetStreamSource(vb, 72);
  const int drawn = d.Stats().Draws;
  d.DrawIndexedPrimitive(Primitive::TriangleList, ib, 0, 0, 2);
  EXPECT_EQ(d.Stats().Draws, drawn + 1); // corners 0..3 end at byte 252
  // The second quad needs corner 7, which would end at 7 * 72 + 36 = 540, far past the 288 bytes.
  d.DrawIndexedPrimitive(Primitive::TriangleList, ib, 0, 0, 4);
  EXPECT_EQ(d.Stats().Draws, drawn + 1);
  d.ReleaseIndexBuffer(ib);
  EXPECT_EQ(d.IndexData(ib), nullptr);
  // A released id is refused with the same reason as an id that never named an index buffer.
  d.DrawIndexedPrimitive(Primitive::TriangleList, ib, 0, 0, 1);
  EXPECT_EQ(d.Stats().Draws, drawn + 1);
  EXPECT_STREQ(d.Draws.back().Refused, "no index buffer");
}

TEST(GfxDevice, ReleasedResourcesAreGoneAndLateNumbersAreFound) {
  // Lookups of a released number find nothing, of any kind, also when the number is reused as
  // a stream or texture; numbers past the first 65536 are found as well.
  NullDevice d;
  // The loop below makes 65540 buffers, and a recording device would keep a call line for each.
  d.Record = false;
  const TextureId t = d.CreateTexture({4, 4}, "t");
  const BufferId vb = d.CreateVertexBuffer(36, VertexLayout::Mesh, false, "v");
  const uint16_t one[1] = {0};
  const BufferId ib = d.CreateIndexBuffer(one, 1, "i");
  d.ReleaseTexture(t);
  d.ReleaseVertexBuffer(vb);
  d.ReleaseIndexBuffer(ib);
  // Binding a released id leaves the stage empty, so no dead id comes back from GetTexture.
  d.SetTexture(0, t);
  EXPECT_EQ(d.GetTexture(0), 0u);
  EXPECT_EQ(d.TextureBytes(t, 0), nullptr);
  EXPECT_EQ(d.BufferBytes(vb), nullptr);
  EXPECT_EQ(d.IndexData(ib), nullptr);
  d.ReleaseVertexBuffer(ib); // the wrong kind leaves the other alone
  d.ReleaseIndexBuffer(vb);
  BufferId late = 0;
  for (int k = 0; k < 65540; ++k) late = d.CreateIndexBuffer(one, 1, "");
  // Confirms that the loop really got past 65536; without that the lookups below would prove
  // nothing about late numbers.
  ASSERT_GT(late.Value, 65536u);
  ASSERT_NE(d.IndexData(late), nullptr);
  const BufferId lateVb = d.CreateVertexBuffer(36, VertexLayout::Mesh, false, "late");
  ASSERT_NE(d.BufferBytes(lateVb), nullptr);
  d.SetStreamSource(lateVb, 36);
  EXPECT_EQ(d.StreamSource(), lateVb);
  d.ReleaseIndexBuffer(late);
  EXPECT_EQ(d.IndexData(late), nullptr);
  d.ReleaseVertexBuffer(lateVb);
  EXPECT_EQ(d.BufferBytes(lateVb), nullptr);
}

// Lists take 3 vertices a triangle or 2 a line. Strips and fans take 2 to begin with and 1 for
// each triangle, so two triangles need 4.
TEST(GfxDevice, VertexCounts) {
  EXPECT_EQ(VertexCount(Primitive::TriangleList, 2), 6);
  EXPECT_EQ(VertexCount(Primitive::TriangleStrip, 2), 4);
  EXPECT_EQ(VertexCount(Primitive::TriangleFan, 2), 4);
  EXPECT_EQ(VertexCount(Primitive::LineList, 3), 6);
  EXPECT_EQ(VertexCount(Primitive::TriangleList, 0), 0);
}

TEST(GfxPixels, EncodeAndDecodeEachFormat) {
  struct Case {
    Format f;
    // Colours go in and come out as 0xAARRGGBB, while the bytes are stored lowest first. In
    // ARGB4444, 0xF0102030 keeps the high half of each channel, giving 0xF123, stored as 23 F1.
    // Decoding repeats each half, so 1 becomes 0x11. Formats without alpha decode as opaque, even
    // XRGB8888, whose fourth byte still holds 0x80.
    uint32_t in;
    std::vector<uint8_t> bytes;
    uint32_t out;
  } cases[] = {
      {Format::ARGB8888, 0x80112233, {0x33, 0x22, 0x11, 0x80}, 0x80112233},
      {Format::XRGB8888, 0x80112233, {0x33, 0x22, 0x11, 0x80}, 0xFF112233},
      {Format::RGB888, 0x80112233, {0x33, 0x22, 0x11}, 0xFF112233},
      {Format::RGB565, 0x00FFFFFF, {0xFF, 0xFF}, 0xFFFFFFFF},
      {Format::RGB565, 0xFFF80000, {0x00, 0xF8}, 0xFFFF0000},
      {Format::ARGB4444, 0x00FFFFFF, {0xFF, 0x0F}, 0x00FFFFFF},
      {Format::ARGB4444, 0xF0102030, {0x23, 0xF1}, 0xFF112233},
      {Format::ARGB1555, 0x80FF0000, {0x00, 0xFC}, 0xFFFF0000},
  };
  for (const auto& c : cases) {
    uint8_t t[4] = {0, 0, 0, 0};
    EncodePixel(c.f, t, c.in);
    // Checks just the bytes the format owns; t has room for the widest, 4 bytes.
    for (size_t i = 0; i < c.bytes.size(); ++i)
      EXPECT_EQ(t[i], c.bytes[i]) << "format " << int(c.f) << " byte " << i;
    EXPECT_EQ(DecodePixel(c.f, t), c.out) << "format " << int(c.f);
  }
}

TEST(GfxDevice, RecordsCallsAndClientDraws) {
  NullDevice d;
  d.SetRenderState(RS::SrcBlend, blend::One);
  d.SetVertexLayout(VertexLayout::Screen);
  // A strip of 2 triangles has 4 vertices, and a Screen vertex is 28 bytes.
  uint8_t v[4 * 28] = {};
  d.DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, 28);
  // The log writes the state by name but its value as a number, so tests that match log text
  // depend on both forms.
  EXPECT_EQ(d.CountCalls("SetRenderState(SrcBlend, 2)"), 1);
  ASSERT_EQ(d.Draws.size(), 1u);
  EXPECT_EQ(d.Draws[0].Vertices.size(), 4u * 28u);
  EXPECT_FALSE(d.Draws[0].InScene);
  // Outside a scene: kept, and marked as no back end would draw it.
  EXPECT_STREQ(d.Draws[0].Refused, "outside a scene");
  // A refused draw is in the Draws list but not in the Draws counter, so the two differ by the
  // refusals.
  EXPECT_EQ(d.Stats().Draws, 0);
  EXPECT_EQ(d.Stats().RefusedDraws, 1);
  EXPECT_EQ(d.CountCalls("DrawPrimitiveUP refused: outside a scene"), 1);
}

TEST(GfxDevice, NullDeviceRefusesWhatNoBackEndDraws) {
  NullDevice d;
  // Run calls back after each case, while the newest entry in Draws is still that case's draw.
  refused_draws::Run(d, [&](const char* why) {
    // Guards back(), which must not be called on an empty vector. A failure leaves only this
    // callback, and Run goes on with the next case.
    ASSERT_FALSE(d.Draws.empty());
    if (why)
      EXPECT_STREQ(d.Draws.back().Refused, why);
    else
      EXPECT_EQ(d.Draws.back().Refused, nullptr);
  });
}

TEST(GfxDevice, CallLogNamesResourcesByTheirLabels) {
  NullDevice d;
  TextureId t = d.CreateTexture(TextureDesc{4, 2}, "Textures/Sky.jpg");
  BufferId b = d.CreateVertexBuffer(56, VertexLayout::Screen, true, "2D quads");
  d.ReleaseTexture(t);
  d.ReleaseVertexBuffer(b);
  // Ids are taken from the handles, so the test does not fix how they are numbered. The release
  // lines show that the device remembers each label until then.
  const std::vector<std::string> want = {
      "CreateTexture(4x2, Textures/Sky.jpg)",
      "CreateVertexBuffer(56, 2D quads)",
      "ReleaseTexture(" + std::to_string(t.Value) + ", Textures/Sky.jpg)",
      "ReleaseVertexBuffer(" + std::to_string(b.Value) + ", 2D quads)",
  };
  EXPECT_EQ(d.Calls, want);
}

TEST(GfxDevice, ScreenshotAtPresentOnce) {
  NullDevice d(PresentParams{4, 2, false, false, true, Format::XRGB8888});
  d.Clear(true, false, 0xFF102030);
  int calls = 0;
  d.RequestScreenshot([&](const std::vector<uint32_t>& px, int w, int h) {
    ++calls;
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(px[0], 0xFF102030u);
  });
  d.Present();
  // The second Present finds no request left: one request gives one picture, and a caller that
  // wants another must ask again.
  d.Present();
  EXPECT_EQ(calls, 1);
}

// A null device that does not record keeps its state and counts, not a growing call list.
TEST(GfxDevice, QuietNullDeviceKeepsNoCallList) {
  NullDevice d;
  d.Record = false;
  d.SetVertexLayout(VertexLayout::Screen);
  const uint8_t v[3 * 28] = {};
  for (int k = 0; k < 100; ++k) {
    // Without an open scene the draw would be refused, and the count of 100 below would stay at 0.
    d.BeginScene();
    d.SetRenderState(RS::ZEnable, 0);
    d.DrawPrimitiveUP(Primitive::TriangleList, 1, v, 28);
    d.EndScene();
    d.Present();
  }
  EXPECT_TRUE(d.Calls.empty());
  EXPECT_TRUE(d.Draws.empty());
  EXPECT_EQ(d.Stats().Draws, 100u);
  EXPECT_EQ(d.Presents, 100);
  EXPECT_EQ(d.GetRenderState(RS::ZEnable), 0u);
}
