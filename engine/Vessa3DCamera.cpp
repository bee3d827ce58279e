/*
 * Turns the camera's fields into view and projection matrices and hands them to the screen's
 * device. Each matrix is cached under a bitwise copy of its inputs, so changing a field is enough
 * to get a rebuild. Without a screen or device the matrices and frustum are still updated.
 */
#include "engine/Vessa3DCamera.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "kit/DravoScreen.h"

TVessa3D_Camera::TVessa3D_Camera() : Frustum(std::make_unique<TVessa3D_Frustum>()) {}

TVessa3D_Camera::ViewKey TVessa3D_Camera::ViewInputs() const {
  const float f[9] = {Position.x, Position.y, Position.z, Rotation.x, Rotation.y,
                      Rotation.z, Target.x,   Target.y,   Target.z};
  ViewKey k{};
  // Comparing bits rather than floats lets a NaN field match itself; 0 and -0 differ, which costs
  // just a rebuild.
  std::memcpy(k.data(), f, sizeof f);
  k[9] = Mode;
  return k;
}

glm::mat4 TVessa3D_Camera::ViewMatrix() {
  // Up can stay out of the key: mode 1 resets it here and mode 0 never reads it.
  if (Mode == 1) Up = MakeVec3(0, 1, 0);
  const ViewKey key = ViewInputs();
  if (viewKnown_ && key == viewKey_) return view_;
  if (Mode == 1) {
    view_ = glm::lookAtLH(glm::vec3(Position.x, Position.y, Position.z),
                          glm::vec3(Target.x, Target.y, Target.z), glm::vec3(Up.x, Up.y, Up.z));
  } else {
    // Row-vector R x T (rotate, then move) is T * R here; the view is its inverse.
    const glm::mat4 r = glm::eulerAngleYXZ(Rotation.x, Rotation.y, Rotation.z);
    const glm::mat4 t =
        glm::translate(glm::mat4(1.0f), glm::vec3(Position.x, Position.y, Position.z));
    view_ = glm::inverse(t * r);
  }
  viewKnown_ = true;
  viewKey_ = key;
  return view_;
}

TVessa3D_Camera::ProjectionKey TVessa3D_Camera::ProjectionInputs() const {
  const float f[5] = {FOV, Width, Height, Near, Far};
  ProjectionKey k{};
  std::memcpy(k.data(), f, sizeof f);
  return k;
}

glm::mat4 TVessa3D_Camera::ProjectionMatrix() const {
  const ProjectionKey key = ProjectionInputs();
  if (projectionKnown_ && key == projectionKey_) return projection_;
  // The default FOV of 90 becomes about 1.5708 radians.
  const float fov = float((long double)FOV * (3.14159265358979323846264338327950288L / 180.0L));
  projection_ = glm::perspectiveLH_ZO(fov, Width / Height, Near, Far);
  projectionKnown_ = true;
  projectionKey_ = key;
  return projection_;
}

void TVessa3D_Camera::ApplyView(TDravoScreen* screen) {
  const glm::mat4 view = ViewMatrix();
  gfx::Device* dev = screen ? screen->Device() : nullptr;
  if (dev) dev->SetTransform(gfx::Transform::View, view);
  // Culling uses Projection as the last ApplyProjection left it, so changed FOV or clip distances
  // reach the frustum only in a later ApplyView.
  Frustum->Update(view, Projection);
  if (dev) dev->SetTransform(gfx::Transform::World, glm::mat4(1.0f));
}

void TVessa3D_Camera::ApplyProjection(TDravoScreen* screen) {
  Projection = ProjectionMatrix();
  gfx::Device* dev = screen ? screen->Device() : nullptr;
  if (dev) dev->SetTransform(gfx::Transform::Projection, Projection);
}
