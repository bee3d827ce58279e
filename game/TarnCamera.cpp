/*
 * Scrolls the view target along +x, brings the engine camera after it and then fires the view
 * switches it has passed. The camera takes the target's x exactly in every case, while y, z and
 * rotation are eased or, with a negative BlendTime, set at once. Update needs Engine, and a game
 * object whenever a switch fires.
 */
#include "game/TarnCamera.h"

#include "engine/Vessa3DEngine.h"
#include "game/TarnGame.h"

void TTARN_Camera::AddSwitch(const TVec3& pos, uint8_t mode) {
  Switches.push_back(TViewSwitch{mode, pos, false});
}

namespace {
// Each frame closes the fraction 1/k of the remaining gap.
float Ease(float v, float target, float k) {
  return v - (v - target) / k;
}
} // namespace

void TTARN_Camera::Update(float deltaTime, float speed) {
  TVessa3D_Camera& cam = *Engine->Camera;
  TargetPos.x += speed * deltaTime;
  if (BlendTime < 0) {
    cam.Rotation = TargetRot;
    cam.Position = TargetPos;
  } else if (deltaTime > 0) {
    // With BlendTime 1 and deltaTime 0.02, k is 50, so a gap of 100 shrinks to 98 this frame.
    float k = BlendTime / deltaTime;
    cam.Position.x = TargetPos.x;
    cam.Position.y = Ease(cam.Position.y, TargetPos.y, k);
    cam.Position.z = Ease(cam.Position.z, TargetPos.z, k);
    cam.Rotation.x = Ease(cam.Rotation.x, TargetRot.x, k);
    cam.Rotation.y = Ease(cam.Rotation.y, TargetRot.y, k);
    cam.Rotation.z = Ease(cam.Rotation.z, TargetRot.z, k);
  } else {
    cam.Position.x = TargetPos.x; // no time passed: nothing to ease (k would be infinite)
  }
  // SetViewMode does not touch the array, so indexes stay valid while switches fire.
  for (size_t i = 0; i < Switches.size(); ++i) {
    // A switch exactly at the camera's x waits until the camera is beyond it.
    if (Switches[i].Done || !(Switches[i].Position.x < cam.Position.x)) continue;
    Switches[i].Done = true;
    TheGame()->SetViewMode(Switches[i].Mode);
  }
}

void TTARN_Camera::GetTarget(TVec3& pos, TVec3& rot, float& blendTime) const {
  pos = TargetPos;
  rot = TargetRot;
  blendTime = BlendTime;
}

void TTARN_Camera::SetTarget(const TVec3& pos, const TVec3& rot, float blendTime) {
  TargetPos = pos;
  TargetRot = rot;
  BlendTime = blendTime;
}

bool TTARN_Camera::IsInView(const TVec3& pos, float margin) const {
  float camX = Engine->Camera->Position.x;
  // The window reaches further back than ahead: with the camera at x 1000 and margin 0, pos.x must
  // lie strictly between 360 and 1320.
  return camX - 640 - margin < pos.x && pos.x < camX + 320 + margin;
}

void TTARN_Camera::GetPlayArea(uint8_t mode, TVec3& extents) const {
  // Any other mode leaves extents as the caller passed it.
  if (mode == 0)
    extents = MakeVec3(230, 270, 290);
  else if (mode == 1)
    extents = MakeVec3(270, 230, 290);
}

// Moves target and camera together, so no old gap is left to ease; Switches and their Done flags
// stay.
void TTARN_Camera::Reset() {
  BlendTime = 1;
  TargetPos = MakeVec3(0, 0, -250);
  TargetRot = MakeVec3(0, 0, 0);
  Engine->Camera->Position = TargetPos;
  Engine->Camera->Rotation = TargetRot;
}
