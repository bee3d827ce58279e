#pragma once
// Bone models for the debug bone view: a chain of bones with a slow random drift. Nothing in the
// game creates one; the engine only keeps and clears the list.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Vessa3DDefaultActor.h"

class TVessa3D_Bone : public TVessa3D_DefaultActor {
public:
  float Length = 0; // along the local x axis
  TVessa3D_Bone* Parent = nullptr;
  std::vector<std::pair<int32_t, float>> Weights; // vertex index, weight
  TVec3 AbsPos;
  TVec3 AbsRot; // radians
  TVec3 AbsScale;

  // Bones have no line form.
  bool LoadFromString(const std::string&) override { return false; }
  void SaveToString(std::string&) override {}
  // Drifts the rotation, then takes the world transform from the parent's end.
  void Update();
};

class TVessa3D_Model : public TVessa3D_DefaultActor {
public:
  std::vector<std::unique_ptr<TVessa3D_Bone>> Bones; // parents before children

  bool LoadFromString(const std::string&) override { return false; }
  void SaveToString(std::string&) override {}
  int32_t BoneCount() const { return int32_t(Bones.size()); }
  void UpdateBones();
  void Clear();
};

class TVessa3D_ModelList {
public:
  std::vector<std::unique_ptr<TVessa3D_Model>> Models;
  int32_t Count() const { return int32_t(Models.size()); }
  void Delete(int32_t index); // an index out of range does nothing
  void Clear();
};
