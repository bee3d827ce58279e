#pragma once
// Draws that no back end makes, run on each back end: a draw the null device records as made
// must be one the GL device makes too.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gfx/device.h"

namespace refused_draws {

struct Case {
  const char* why; // the refusal, or null for a draw that is made
  std::function<void(gfx::Device&, gfx::BufferId)> draw;
};

// Two triangles over the four corners of the screen buffer.
inline gfx::BufferId QuadIndices(gfx::Device& d) {
  static const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
  return d.CreateIndexBuffer(quad, 6, "quad indices");
}

// Each case starts in a scene, with a 4-vertex screen buffer as the stream and its layout set.
// clang-format off
inline const std::vector<Case>& Cases() {
  using namespace gfx;
  static const uint8_t verts[4 * 28] = {};
  static const std::vector<Case> cases = {
      {nullptr, [](Device& d, BufferId) { d.DrawPrimitive(Primitive::TriangleStrip, 0, 2); }},
      {nullptr, [](Device& d, BufferId) { d.DrawPrimitiveUP(Primitive::TriangleStrip, 2, verts, 28); }},
      {"outside a scene", [](Device& d, BufferId) { d.EndScene(); d.DrawPrimitive(Primitive::TriangleStrip, 0, 2); }},
      {"no primitives", [](Device& d, BufferId) { d.DrawPrimitive(Primitive::TriangleList, 0, 0); }},
      {"no primitives", [](Device& d, BufferId) { d.DrawPrimitive(Primitive::TriangleList, -1, 1); }},
      {"no stream source", [](Device& d, BufferId) { d.SetStreamSource(0, 0); d.DrawPrimitive(Primitive::TriangleList, 0, 1); }},
      {"no vertex layout", [](Device& d, BufferId) {
         d.SetStreamSource(d.CreateVertexBuffer(112, VertexLayout::None, true, "plain"), 28);
         d.SetVertexLayout(VertexLayout::None);
         d.DrawPrimitive(Primitive::TriangleList, 0, 1); }},
      {"stride shorter than a vertex", [](Device& d, BufferId b) { d.SetStreamSource(b, 20); d.DrawPrimitive(Primitive::TriangleList, 0, 1); }},
      {"past the end of the buffer", [](Device& d, BufferId) { d.DrawPrimitive(Primitive::TriangleStrip, 1, 2); }},
      {"past the end of the buffer", [](Device& d, BufferId) { d.DrawPrimitive(Primitive::TriangleList, 0, 2); }},
      {"outside a scene", [](Device& d, BufferId) { d.EndScene(); d.DrawPrimitiveUP(Primitive::TriangleStrip, 2, verts, 28); }},
      {"no primitives", [](Device& d, BufferId) { d.DrawPrimitiveUP(Primitive::TriangleStrip, 2, nullptr, 28); }},
      {"no vertex layout", [](Device& d, BufferId) { d.SetVertexLayout(VertexLayout::None); d.DrawPrimitiveUP(Primitive::TriangleStrip, 2, verts, 28); }},
      {"stride shorter than a vertex", [](Device& d, BufferId) { d.DrawPrimitiveUP(Primitive::TriangleStrip, 2, verts, 27); }},
      {nullptr, [](Device& d, BufferId) { d.DrawIndexedPrimitive(Primitive::TriangleList, QuadIndices(d), 0, 0, 2); }},
      {"outside a scene", [](Device& d, BufferId) { d.EndScene(); d.DrawIndexedPrimitive(Primitive::TriangleList, QuadIndices(d), 0, 0, 2); }},
      {"no index buffer", [](Device& d, BufferId b) { d.DrawIndexedPrimitive(Primitive::TriangleList, b, 0, 0, 2); }},
      {"past the end of the indices", [](Device& d, BufferId) { d.DrawIndexedPrimitive(Primitive::TriangleList, QuadIndices(d), 0, 3, 2); }},
      {"past the end of the buffer", [](Device& d, BufferId) { d.DrawIndexedPrimitive(Primitive::TriangleList, QuadIndices(d), 1, 0, 2); }},
  };
  return cases;
}
// clang-format on

// Runs every case on a fresh start; after(why) checks what the back end keeps of the last one.
inline void Run(gfx::Device& d, const std::function<void(const char* why)>& after = {}) {
  using namespace gfx;
  BufferId b = d.CreateVertexBuffer(4 * 28, VertexLayout::Screen, true, "quad");
  ASSERT_TRUE(b);
  int n = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << (c.why ? c.why : "drawn"));
    d.BeginScene();
    d.SetVertexLayout(VertexLayout::Screen);
    d.SetStreamSource(b, 28);
    const DeviceStats before = d.Stats();
    c.draw(d, b);
    const DeviceStats now = d.Stats();
    EXPECT_EQ(now.Draws - before.Draws, c.why ? 0 : 1);
    EXPECT_EQ(now.RefusedDraws - before.RefusedDraws, c.why ? 1 : 0);
    if (after) after(c.why);
    d.EndScene();
  }
}

} // namespace refused_draws
