#pragma once
// The viewer: position, rotation, field of view and clip distances, turned into the device's
// view and projection transforms, with the frustum of the current view.
#include <array>
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>

#include "engine/Vessa3DFrustum.h"
#include "engine/Vessa3DUtils.h"

class TDravoScreen;

class TVessa3D_Camera {
public:
  TVessa3D_Camera();

  glm::mat4 Projection{0.0f}; // zero until the first ApplyProjection
  TVec3 Up;
  std::unique_ptr<TVessa3D_Frustum> Frustum;
  TVec3 Position;
  TVec3 Rotation; // radians: x yaw, y pitch, z roll
  TVec3 Target;
  float Width = 800.0f; // with Height only the aspect ratio, always 4:3
  float Height = 600.0f;
  float FOV = 90.0f; // vertical, degrees
  float Near = 1.0f;
  float Far = 50000.0f;
  uint8_t Mode = 0; // 0: position and rotation; 1: position towards Target

  // The view matrix of the current fields (row-vector floats in a GLM matrix).
  glm::mat4 ViewMatrix();
  glm::mat4 ProjectionMatrix() const;
  void ApplyView(TDravoScreen* screen);
  void ApplyProjection(TDravoScreen* screen);

private:
  // The fields the last view was made of, bit for bit, and that view: a frame applies the same
  // view more than once, and the GUI's camera never moves.
  using ViewKey = std::array<uint32_t, 10>;
  ViewKey ViewInputs() const;
  bool viewKnown_ = false;
  ViewKey viewKey_{};
  glm::mat4 view_{1.0f};
  // The same for the projection, applied every frame with fields that seldom change.
  using ProjectionKey = std::array<uint32_t, 5>;
  ProjectionKey ProjectionInputs() const;
  mutable bool projectionKnown_ = false;
  mutable ProjectionKey projectionKey_{};
  mutable glm::mat4 projection_{0.0f};
};
