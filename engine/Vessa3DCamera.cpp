/*
 * Computes the view and projection matrices, keeps the projection, and sends both to the device if
 * there is one. Without a screen or device the matrices and the frustum are still updated.
 */
#include "engine/Vessa3DCamera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "kit/DravoScreen.h"

TVessa3D_Camera::TVessa3D_Camera() : Frustum(std::make_unique<TVessa3D_Frustum>()) {}

glm::mat4 TVessa3D_Camera::ViewMatrix() {
  // Rotation is ignored here. Position and Target must differ and not lie on one vertical line, or
  // the matrix has no valid axes.
  if (Mode == 1) {
    Up = MakeVec3(0, 1, 0);
    return glm::lookAtLH(glm::vec3(Position.x, Position.y, Position.z),
                         glm::vec3(Target.x, Target.y, Target.z), glm::vec3(Up.x, Up.y, Up.z));
  }
  // Row-vector R x T (rotate, then move) is T * R here; the view is its inverse.
  const glm::mat4 r = glm::eulerAngleYXZ(Rotation.x, Rotation.y, Rotation.z);
  const glm::mat4 t =
      glm::translate(glm::mat4(1.0f), glm::vec3(Position.x, Position.y, Position.z));
  return glm::inverse(t * r);
}

glm::mat4 TVessa3D_Camera::ProjectionMatrix() const {
  // 90 degrees becomes about 1.5708.
  const float fov = float((long double)FOV * (3.14159265358979323846264338327950288L / 180.0L));
  return glm::perspectiveLH_ZO(fov, Width / Height, Near, Far);
}

void TVessa3D_Camera::ApplyView(TDravoScreen* screen) {
  const glm::mat4 view = ViewMatrix();
  gfx::Device* dev = screen ? screen->Device() : nullptr;
  if (dev) dev->SetTransform(gfx::Transform::View, view);
  // Projection is what the last ApplyProjection stored, so a new FOV counts only after that call.
  Frustum->Update(view, Projection);
  if (dev) dev->SetTransform(gfx::Transform::World, glm::mat4(1.0f));
}

void TVessa3D_Camera::ApplyProjection(TDravoScreen* screen) {
  Projection = ProjectionMatrix();
  gfx::Device* dev = screen ? screen->Device() : nullptr;
  if (dev) dev->SetTransform(gfx::Transform::Projection, Projection);
}
