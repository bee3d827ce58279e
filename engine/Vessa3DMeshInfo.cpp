/*
 * Converts a placed mesh to and from one line of "key=value;" pairs, and derives its world matrix
 * and culling radius from the placement. Loading a line stores only names and placement; the mesh
 * and texture indices are not resolved here.
 */
#include "engine/Vessa3DMeshInfo.h"

#include "engine/Vessa3DMesh.h"

TVessa3D_MeshInfo::TVessa3D_MeshInfo(const std::string& name, int32_t id) {
  Name = name;
  ID = id;
  Pos = MakeVec3(0, 0, 0);
  Rot = MakeVec3(0, 0, 0);
  Scale = MakeVec3(1, 1, 1);
}

bool TVessa3D_MeshInfo::LoadFromString(const std::string& s) {
  ForEachActorPair(s, [&](const std::string& key, const std::string& value) {
    // A pair taken by ReadCommonPair ends this callback only, and the next pair is still read.
    if (ReadCommonPair("mesh", key, value)) return;
    if (key == "meshfile")
      MeshFile = value;
    else if (key == "texture")
      TextureName = value;
  });
  return true;
}

void TVessa3D_MeshInfo::SaveToString(std::string& s) {
  std::string pos, rot, scale;
  Vec3ToText(pos, Pos.x, Pos.y, Pos.z);
  Vec3ToText(rot, Rot.x, Rot.y, Rot.z);
  Vec3ToText(scale, Scale.x, Scale.y, Scale.z);
  s = "Mesh=" + Name + ";MeshFile=" + MeshFile + ";Texture=" + TextureName + ";Pos=" + pos +
      ";Rot=" + rot + ";Scale=" + scale + ";";
}

void TVessa3D_MeshInfo::GetWorldMatrix(glm::mat4& m) const {
  // A custom matrix replaces the placement entirely: Pos, Rot and Scale then have no effect on the
  // result.
  if (UseCustomMatrix)
    m = CustomMatrix;
  else
    BuildWorldMatrix(Pos, Rot, Scale, m);
}

float TVessa3D_MeshInfo::CullRadius(int32_t level) const {
  if (MeshIndex == -1 || !Mesh) return 0;
  if (level < 0 || level >= Mesh->LODCount()) return 0;
  // The largest axis scale is used so that the sphere covers a stretched mesh: radius 2 with scale
  // (1, 3, 2) gives 2 * 3 * 1.5 = 9.
  float s = Scale.x;
  if (Scale.y > s) s = Scale.y;
  if (Scale.z > s) s = Scale.z;
  return Mesh->LODs[level].Radius * s * 1.5f;
}

void TVessa3D_MeshInfo::UpdateReady(TDravoScreen*, const TVessa3D_Texture* texture,
                                    const TVessa3D_Mesh* mesh) {
  Ready = texture != nullptr && mesh != nullptr;
}
