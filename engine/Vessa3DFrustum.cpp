/*
 * Derives six unit-length clip planes from view and projection and tests spheres against them.
 * Update must run before SphereVisible can cull; until then the planes are zero and each sphere
 * passes.
 */
#include "engine/Vessa3DFrustum.h"

#include <cmath>
#include <cstring>

void TVessa3D_Frustum::Update(const glm::mat4& view, const glm::mat4& projection) {
  if (known_ && std::memcmp(&view, &view_, sizeof view) == 0 &&
      std::memcmp(&projection, &projection_, sizeof projection) == 0) {
    // Planes is public, so a repeated view restores it from the private copy.
    Planes = planes_;
    return;
  }
  // Row-vector View x Projection; its entry in row r, column c is m[r][c] of the GLM matrix.
  const glm::mat4 m = projection * view;
  auto plane = [&](int col, float sign) {
    TVessa3D_Plane p;
    // The w column plus or minus one clip axis: w + x > 0 is left, w - x > 0 is right.
    p.A = m[0][3] + sign * m[0][col];
    p.B = m[1][3] + sign * m[1][col];
    p.C = m[2][3] + sign * m[2][col];
    p.D = m[3][3] + sign * m[3][col];
    const float len =
        float(std::sqrt((long double)p.A * p.A + (long double)p.B * p.B + (long double)p.C * p.C));
    if (len > 0 && std::isfinite(len)) {
      p.A /= len;
      p.B /= len;
      p.C /= len;
      p.D /= len;
    } else {
      p = TVessa3D_Plane{};
    }
    return p;
  };
  Planes[0] = plane(0, 1);
  Planes[1] = plane(0, -1);
  Planes[2] = plane(1, 1);
  Planes[3] = plane(1, -1);
  Planes[4] = plane(2, 1);
  Planes[5] = plane(2, -1);
  known_ = true;
  view_ = view;
  projection_ = projection;
  planes_ = Planes;
}

bool TVessa3D_Frustum::SphereVisible(const TVec3& center, float radius) const {
  for (const TVessa3D_Plane& p : Planes) {
    if (p.A == 0 && p.B == 0 && p.C == 0) continue; // no plane yet
    long double d = (long double)p.A * center.x + (long double)p.B * center.y +
                    (long double)p.C * center.z + p.D;
    // Touching from outside counts as hidden: radius 2 at distance -2 is culled.
    if (d <= -(long double)radius) return false;
  }
  return true;
}
