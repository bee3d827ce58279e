/*
 * Reads a mesh file into levels of detail and picks one of them by camera distance. LoadFromFile
 * opens a level at each distance line, hands the blocks that follow to that level's object, and
 * measures the radii once the whole file is read. SelectLOD searches from the last level down, so
 * it relies on distances that rise in file order.
 */
#include "engine/Vessa3DMesh.h"

#include "engine/Vessa3DLog.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

int32_t TVessa3D_Mesh::AddLOD(float distance) {
  TVessa3D_MeshLOD lod;
  lod.Object = std::make_unique<TVessa3D_Object>(ID, false);
  lod.Distance = distance;
  LODs.push_back(std::move(lod));
  return int32_t(LODs.size()) - 1;
}

void TVessa3D_Mesh::Clear() {
  for (TVessa3D_MeshLOD& lod : LODs)
    if (lod.Object) lod.Object->Clear();
  LODs.clear();
}

namespace {
constexpr size_t kMaxMeshFileBytes = size_t(32) << 20;
} // namespace

bool TVessa3D_Mesh::LoadFromFile(const std::string& path, const std::string& fileName) {
  std::string full = rtl::ResolvePath(rtl::DataFile(path, fileName));
  if (full.empty() || !rtl::FileExists(full)) return false;
  std::vector<std::string> lines;
  if (!rtl::LoadLines(full, lines, kMaxMeshFileBytes)) return false;

  int32_t current = -1;
  bool collecting = false;
  std::vector<std::string> block;
  for (const std::string& line : lines) {
    // The test ignores case, while the number is cut from the line as written, after the 9
    // characters of "distance=". Several blocks under one distance add to the same object.
    if (rtl::LowerCase(line).rfind("distance=", 0) == 0)
      current = AddLOD(TextToFixed(line.substr(9)));
    if (line == "{?MESH") collecting = true;
    if (collecting) block.push_back(line);
    if (line == "END}") {
      collecting = false;
      // A block before the first distance line belongs to no level and is dropped.
      if (current >= 0) LODs[current].Object->LoadFromText(rtl::JoinLines(block), "{?MESH");
      block.clear();
    }
  }

  FileName = fileName;
  LogDebug("Mesh loaded " + fileName);
  for (TVessa3D_MeshLOD& lod : LODs) {
    lod.Radius = 1.0f;
    for (const TVec3& v : lod.Object->Vertices) {
      float d = Vec3Distance(TVec3{}, v);
      if (d > lod.Radius) lod.Radius = d;
    }
  }
  return true;
}

int32_t TVessa3D_Mesh::SelectLOD(float distance) const {
  if (LODs.empty()) return -1;
  // With distances 0, 50 and 200, a camera at 120 fails 200 and gets level 1; at 20 it also fails
  // 50 and gets level 0 without a further comparison.
  int32_t i = int32_t(LODs.size()) - 1;
  for (;;) {
    if (distance >= LODs[i].Distance) return i;
    --i;
    if (i <= 0) return 0;
  }
}
