/*
 * Loads mesh files from the fixture directory and checks the detail levels they produce: distance,
 * object, radius and the choice of level for a viewing distance. A missing file is reported by a
 * false result, a malformed number by a conversion error. No screen is involved, so only the
 * parsed data is examined.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMesh.h"
#include "platform/rtl/strconv.h"
#include "tests/engine/scene_support.h"

namespace {
const std::string kDir = std::string(TARN_FIXTURES) + "/scene/";
}

TEST(MeshTest, LoadsTwoLevelsWithDistancesAndRadii) {
  TVessa3DLogForm log(nullptr);
  log.DebugEnabled = true;
  Vessa3DLogForm = &log;
  TVessa3D_Mesh mesh(77);
  ASSERT_TRUE(mesh.LoadFromFile(kDir, "TwoLods.mesh"));
  Vessa3DLogForm = nullptr;
  EXPECT_EQ(mesh.FileName, "TwoLods.mesh");
  ASSERT_EQ(mesh.LODCount(), 2);
  EXPECT_EQ(mesh.LODs[0].Distance, 0);
  EXPECT_EQ(mesh.LODs[1].Distance, 500); // "Distance=" counts in any case
  EXPECT_EQ(mesh.LODs[0].Object->Name, "Near");
  EXPECT_EQ(mesh.LODs[1].Object->Name, "Far");
  // The levels' objects take over the ID given to the mesh.
  EXPECT_EQ(mesh.LODs[0].Object->ID, 77);
  EXPECT_FALSE(mesh.LODs[0].Object->Lightmapped);
  // Vertices at 0.5, 2 and 3 from the origin give 3; all within 1 give 1.
  EXPECT_EQ(mesh.LODs[0].Radius, 3.0f);
  EXPECT_EQ(mesh.LODs[1].Radius, 1.0f);
  ASSERT_FALSE(log.Memo1.empty());
  EXPECT_EQ(log.Memo1.back(), "DEBUG> Mesh loaded TwoLods.mesh");
}

TEST(MeshTest, PathsResolveWithoutRegardToCaseAndBackslashes) {
  TVessa3D_Mesh mesh(1);
  // The stored name differs in case and the directory uses backslashes, yet the file is found.
  EXPECT_TRUE(mesh.LoadFromFile(std::string(TARN_FIXTURES) + "\\SCENE\\", "twolods.MESH"));
  EXPECT_EQ(mesh.LODCount(), 2);
}

TEST(MeshTest, MissingFileChangesNothing) {
  TVessa3D_Mesh mesh(1);
  EXPECT_FALSE(mesh.LoadFromFile(kDir, "Nothing.mesh"));
  EXPECT_EQ(mesh.FileName, "");
  EXPECT_EQ(mesh.LODCount(), 0);
}

TEST(MeshTest, BlocksWithoutALevel) {
  TVessa3D_Mesh a(1);
  ASSERT_TRUE(a.LoadFromFile(kDir, "BlockBeforeDistance.mesh"));
  ASSERT_EQ(a.LODCount(), 1);
  // Only one block ends up as a level; a block met before a distance has no level to go to.
  EXPECT_EQ(a.LODs[0].Object->Name, "Kept");
  EXPECT_EQ(a.LODs[0].Object->Vertices.size(), 3u);

  TVessa3D_Mesh b(2);
  // Loading counts as a success even though no level results, so callers must be ready for
  // SelectLOD to return -1.
  ASSERT_TRUE(b.LoadFromFile(kDir, "NoDistance.mesh"));
  EXPECT_EQ(b.LODCount(), 0);
  EXPECT_EQ(b.SelectLOD(0), -1); // no level to draw, none to index
  EXPECT_EQ(b.SelectLOD(1000), -1);
}

TEST(MeshTest, MalformedNumbersRaise) {
  for (const char* name : {"Malformed.mesh", "BadDistance.mesh"}) {
    TVessa3D_Mesh mesh(1);
    EXPECT_THROW(mesh.LoadFromFile(kDir, name), rtl::ConvertError) << name;
  }
}

// The result is the last level whose distance is not greater than the given one, so a level starts
// exactly at its own distance: with 0, 100 and 300, 100 gives 1 and 299 still gives 1. Nearer than
// the first level falls back to 0, as 5 does with levels 10 and 100.
TEST(MeshTest, SelectLODTable) {
  struct Case {
    std::vector<float> levels;
    float distance;
    int32_t expected;
  } cases[] = {
      {{0, 100, 300}, 50, 0},  {{0, 100, 300}, 100, 1},
      {{0, 100, 300}, 299, 1}, {{0, 100, 300}, 1000, 2},
      {{10, 100}, 5, 0},       {{10, 100}, 100, 1},
      {{0}, 1e9f, 0},          {{0}, -5, 0},
  };
  for (const Case& c : cases) {
    TVessa3D_Mesh mesh(1);
    for (float d : c.levels) mesh.AddLOD(d);
    EXPECT_EQ(mesh.SelectLOD(c.distance), c.expected) << c.distance;
  }
}
