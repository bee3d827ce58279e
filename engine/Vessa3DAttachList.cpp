/*
 * Swings each child around its parent by the summed rotations, in list order.
 */
#include "engine/Vessa3DAttachList.h"

void TVessa3D_AttachList::Update() {
  const size_t count = Items.size();
  for (size_t i = 0; i < count; ++i) {
    // A parent that is itself a child needs its record earlier.
    TVessa3D_Attachment* a = Items[i];
    if (!a || !a->Child || !a->Parent) continue;
    TVec3 r, p;
    Vec3Add(a->Parent->Rot, a->RotOffset, r);
    Vec3Add(a->Parent->Pos, a->PosOffset, p);
    RotateAroundPivot(a->Parent->Pos, p, MakeVec3(-r.x, r.y, r.z), a->Child->Pos);
    Vec3Add(a->RotOffset, a->Parent->Rot, a->Child->Rot);
  }
}
