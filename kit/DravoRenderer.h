#pragma once
// One screen-space quad of four pre-transformed vertices with its texture coordinates, flip and
// mirror flags, colours and a rotation about a centre.
#include <cstdint>

#include "platform/gfx/device.h"

class TDravoScreen;

// The screen's 2D vertex: 28 bytes.
struct TDravoVertex2D {
  float x = 0, y = 0, z = 0, rhw = 1;
  uint32_t diffuse = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(TDravoVertex2D) == 28);

class TDravoRenderer {
public:
  TDravoRenderer();
  ~TDravoRenderer();

  bool Finished = false;
  float U[4] = {}, V[4] = {}; // the stored pairs, corner order
  bool Flip = false;          // vertical
  bool Mirror = false;        // horizontal
  gfx::Device* Device = nullptr;
  TDravoScreen* Screen = nullptr;
  // Corners: 1 top left, 2 top right, 3 bottom right, 4 bottom left.
  TDravoVertex2D Vertices[4];

  void SetScreen(TDravoScreen* screen) { Screen = screen; }
  void Init();
  void SetQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
  void SetUV(float u1, float v1, float u2, float v2, float u3, float v3, float u4, float v4);
  void SetColors(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4);
  void SetFlip(bool value);
  void SetMirror(bool value) { Mirror = value; } // takes effect at the next SetUV or SetFlip
  void Rotate(float centerX, float centerY, float angle, float scaleX, float scaleY);
  void Draw();
  void Finalize() {}

private:
  void ApplyUV();
};
