/*
 * Builds a textured quad in screen coordinates and draws it through the screen's 2D path. Init
 * needs a screen with a live device and fills in defaults; the setters then change corners,
 * texture pairs and colours, Rotate turns the corners, and Draw sends them off.
 */
#include "kit/DravoRenderer.h"

#include <cmath>

#include "kit/DravoScreen.h"
#include "kit/DravoUtils.h"

TDravoRenderer::TDravoRenderer() {
  for (TDravoVertex2D& v : Vertices) {
    v.z = 0;
    v.rhw = 1.0f;
  }
}

TDravoRenderer::~TDravoRenderer() {
  Finished = true;
}

void TDravoRenderer::Init() {
  if (!Screen || !Screen->Device()) return;
  // Borrowed from the screen, so Init must run again once the screen has made a new device.
  Device = Screen->Device();
  SetFlip(false);
  SetMirror(false);
  SetQuad(0, 0, 100, 0, 100, 100, 0, 100);
  SetUV(0, 0, 1, 0, 1, 1, 0, 1);
  uint32_t white = ColorToARGB(0xFFFFFFFFu);
  SetColors(white, white, white, white);
}

void TDravoRenderer::SetQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4) {
  // Half a pixel more on the right and bottom edges, so the quad covers its last pixels.
  Vertices[0].x = x1;
  Vertices[0].y = y1;
  Vertices[1].x = x2 + 0.5f;
  Vertices[1].y = y2;
  Vertices[2].x = x3 + 0.5f;
  Vertices[2].y = y3 + 0.5f;
  Vertices[3].x = x4;
  Vertices[3].y = y4 + 0.5f;
}

void TDravoRenderer::SetUV(float u1, float v1, float u2, float v2, float u3, float v3, float u4,
                           float v4) {
  U[0] = u1, V[0] = v1, U[1] = u2, V[1] = v2, U[2] = u3, V[2] = v3, U[3] = u4, V[3] = v4;
  ApplyUV();
}

void TDravoRenderer::ApplyUV() {
  // Which stored pair each corner takes.
  static constexpr int kPlain[4] = {0, 1, 2, 3}, kFlip[4] = {3, 2, 1, 0}, kMirror[4] = {1, 0, 3, 2},
                       kBoth[4] = {2, 3, 0, 1};
  // With Flip alone, corner 0 takes stored pair 3 and corner 1 takes pair 2, which swaps top and
  // bottom. The stored pairs stay as they are, so the flags can be switched back.
  const int* map = Flip && Mirror ? kBoth : Flip ? kFlip : Mirror ? kMirror : kPlain;
  for (int i = 0; i < 4; ++i) {
    Vertices[i].u = U[map[i]];
    Vertices[i].v = V[map[i]];
  }
}

void TDravoRenderer::SetColors(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
  Vertices[0].diffuse = c1;
  Vertices[1].diffuse = c2;
  Vertices[2].diffuse = c3;
  Vertices[3].diffuse = c4;
}

void TDravoRenderer::SetFlip(bool value) {
  Flip = value;
  ApplyUV();
}

// Scales first, then turns by degrees. With centre 0,0, scale 1 and angle 90, the point 10,0 moves
// to 0,10. It works on the current corners, so repeated calls add up until SetQuad.
void TDravoRenderer::Rotate(float centerX, float centerY, float angle, float scaleX, float scaleY) {
  double t = double(angle) * M_PI / 180.0;
  double c = std::cos(t), s = std::sin(t);
  for (TDravoVertex2D& v : Vertices) {
    double dx = double(v.x) - centerX, dy = double(v.y) - centerY;
    v.x = float(centerX + c * scaleX * dx - s * scaleY * dy);
    v.y = float(centerY + s * scaleX * dx + c * scaleY * dy);
  }
}

void TDravoRenderer::Draw() {
  // Corners and colours are altered by each draw, so set both again before the next one.
  if (!Screen || !Device) return;
  // The screen's 2D path moves the corners in place and loads them into its buffer.
  Screen->DrawVertices(Vertices, 4);
  Device->DrawPrimitive(gfx::Primitive::TriangleFan, 0, 2);
}
