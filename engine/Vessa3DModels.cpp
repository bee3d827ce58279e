/*
 * Moves bones by a small random rotation per update and chains their world transforms from parent
 * to child. A bone reads its parent's Abs values, so UpdateBones needs parents updated first.
 */
#include "engine/Vessa3DModels.h"

#include "platform/rtl/random.h"

void TVessa3D_Bone::Update() {
  Rot.x += float(rtl::RandomReal()) * 0.004f;
  Rot.y += float(rtl::RandomReal()) * 0.004f;
  Rot.z += float(rtl::RandomReal()) * 0.004f;
  if (Parent) {
    TVec3 end;
    // The child starts at the parent's tip, its length along x turned by the parent's world
    // rotation; the child's own Pos is not used.
    Vec3Add(Parent->AbsPos, MakeVec3(Parent->Length, 0, 0), end);
    RotateAroundPivot(Parent->AbsPos, end,
                      MakeVec3(-Parent->AbsRot.x, Parent->AbsRot.y, Parent->AbsRot.z), AbsPos);
    Vec3Add(Rot, Parent->AbsRot, AbsRot);
    Vec3Mul(Scale, Parent->AbsScale, AbsScale);
  } else {
    AbsPos = Pos;
    AbsRot = Rot;
    AbsScale = Scale;
  }
}

void TVessa3D_Model::UpdateBones() {
  for (auto& bone : Bones) bone->Update();
}

void TVessa3D_Model::Clear() {
  // Parent links are cut before the bones they point to are destroyed.
  for (auto& bone : Bones) bone->Parent = nullptr;
  Bones.clear();
}

void TVessa3D_ModelList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  Models[size_t(index)]->Clear();
  Models.erase(Models.begin() + index);
}

void TVessa3D_ModelList::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}
