#pragma once
// The scrolling camera: a view target moving along +x at the scroll speed, the engine camera
// eased toward it, the level's view switch points, and the on-screen window and play areas.
#include <cstdint>
#include <vector>

#include "engine/Vessa3DUtils.h"

struct TViewSwitch {
  uint8_t Mode = 0; // 0 top-down, 1 side view
  TVec3 Position;
  bool Done = false;
};

class TTARN_Camera {
public:
  float BlendTime = 0;
  TVec3 TargetPos;
  TVec3 TargetRot;
  std::vector<TViewSwitch> Switches;

  void AddSwitch(const TVec3& pos, uint8_t mode);
  void ClearSwitches() { Switches.clear(); }
  void Update(float deltaTime, float speed);
  void GetTarget(TVec3& pos, TVec3& rot, float& blendTime) const;
  void SetTarget(const TVec3& pos, const TVec3& rot, float blendTime);
  bool IsInView(const TVec3& pos, float margin) const;
  void GetPlayArea(uint8_t mode, TVec3& extents) const;
  void Reset();
};
