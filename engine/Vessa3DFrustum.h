#pragma once
// The six clip planes of the current view, for culling spheres.
#include <array>

#include <glm/mat4x4.hpp>

#include "engine/Vessa3DUtils.h"

struct TVessa3D_Plane {
  float A = 0, B = 0, C = 0, D = 0;
};

class TVessa3D_Frustum {
public:
  // 0 left, 1 right, 2 bottom, 3 top, 4 near, 5 far; (A, B, C) of unit length, inside when
  // A*x + B*y + C*z + D > 0. A plane with no length (before the first projection) culls nothing.
  std::array<TVessa3D_Plane, 6> Planes{};

  // View and projection as the device takes them (row-vector floats in a GLM matrix).
  void Update(const glm::mat4& view, const glm::mat4& projection);
  bool SphereVisible(const TVec3& center, float radius) const;

private:
  // The last matrices, bit for bit, and the planes made of them: the same view comes again
  // within a frame.
  bool known_ = false;
  glm::mat4 view_{0.0f}, projection_{0.0f};
  std::array<TVessa3D_Plane, 6> planes_{};
};
