/*
 * Checks the list that places mesh instances in a scene, the instance records themselves, and the
 * geometry object that owns such a list beside its static objects. Adding an instance loads its
 * mesh file, or reuses the mesh already loaded under that name, and stores the mesh's index in the
 * instance. Init must hand over the screen, textures and physics world before anything is added.
 * The device's buffer count shows whether meshes and objects release what they built, and the log
 * form's memo shows what was loaded or refused.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DMeshList.h"
#include "engine/Vessa3DTextures.h"
#include "platform/physics/physics.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strconv.h"
#include "tests/engine/scene_support.h"

// The screen keeps one vertex buffer of its own for the 2D path.
constexpr int kScreenBuffers = 1;

namespace {

class MeshListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The "Mesh loaded" lines are written at debug level, so the tests that count them need it
    // switched on.
    log.DebugEnabled = true;
    Vessa3DLogForm = &log;
    list.Init(ns.get(), &textures, &world);
  }
  // The log form is a member of the fixture and dies with it, so the global pointer is taken away
  // first.
  void TearDown() override { Vessa3DLogForm = nullptr; }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : log.Memo1) n += l == line;
    return n;
  }

  // Order matters here: members are destroyed in reverse, so the list goes first, while the
  // screen, textures and world it was given in Init still exist.
  NullScreen ns;
  TVessa3DLogForm log{nullptr};
  TVessa3D_Textures textures{std::string(TARN_FIXTURES) + "/scene/"};
  physics::World world;
  TVessa3D_MeshList list{std::string(TARN_FIXTURES) + "/scene/"};
};

} // namespace

TEST_F(MeshListTest, InstancesShareOneMeshPerExactFileName) {
  int32_t a = list.AddMeshInfo("A", "", "TwoLods.mesh");
  int32_t b = list.AddMeshInfo("B", "", "TwoLods.mesh");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  ASSERT_EQ(list.Meshes.size(), 1u);
  EXPECT_EQ(list.Infos[0]->MeshIndex, 0);
  EXPECT_EQ(list.Infos[1]->MeshIndex, 0);
  // A single log line shows that the second instance did not read the file again.
  EXPECT_EQ(LogCount("DEBUG> Mesh loaded TwoLods.mesh"), 1);
  // Every level is built at once.
  for (const auto& lod : list.Meshes[0]->LODs) EXPECT_TRUE(lod.Object->Built);
  EXPECT_NE(list.Infos[0]->ID, list.Infos[1]->ID);
  // IDs are drawn from 0 to 9999998.
  EXPECT_GE(list.Infos[0]->ID, 0);
  EXPECT_LT(list.Infos[0]->ID, 9999999);

  // Another letter case is another file name: loaded again.
  list.AddMeshInfo("C", "", "twolods.mesh");
  EXPECT_EQ(list.Meshes.size(), 2u);
  EXPECT_EQ(list.Infos[2]->MeshIndex, 1);
}

TEST_F(MeshListTest, MissingMeshOrTextureLeavesTheInstanceNotReady) {
  int32_t i = list.AddMeshInfo("Ghost", "Textures\\None.jpg", "Meshes\\None.mesh");
  const TVessa3D_MeshInfo& info = *list.Infos[i];
  // The instance is still added and its index is valid; only its links to mesh and texture stay at
  // -1, and without a mesh the cull radius is 0.
  EXPECT_EQ(info.MeshIndex, -1);
  EXPECT_EQ(info.TextureIndex, -1);
  EXPECT_FALSE(info.Ready);
  EXPECT_TRUE(list.Meshes.empty());
  EXPECT_EQ(info.CullRadius(0), 0);

  int32_t j = list.AddMeshInfo("NoTexture", "Textures\\None.jpg", "TwoLods.mesh");
  list.Infos[j]->TextureIndex = 0; // the caller assigns one later: readiness stays
  EXPECT_FALSE(list.Infos[j]->Ready);
}

TEST_F(MeshListTest, DeleteMovesLaterInstancesDownAndKeepsTheirIDs) {
  std::vector<int32_t> ids;
  for (int k = 0; k < 5; ++k) {
    int32_t i = list.AddMeshInfo("M" + rtl::IntToStr(k), "", "TwoLods.mesh");
    ids.push_back(list.Infos[i]->ID);
  }
  list.Infos[4]->PhysicsBody = nullptr;
  list.DeleteInfo(2);
  ASSERT_EQ(list.InfoCount(), 4);
  // Instance 3 is now at 2 and instance 4 at 3. Callers must therefore keep IDs and look the index
  // up again after a delete.
  EXPECT_EQ(list.IndexOfInfoID(ids[3]), 2);
  EXPECT_EQ(list.IndexOfInfoID(ids[4]), 3);
  EXPECT_EQ(list.IndexOfInfoID(ids[2]), -1);
  EXPECT_EQ(list.IndexOfInfoName("M4"), 3);
  EXPECT_EQ(list.IndexOfInfoName("m4"), -1);
  EXPECT_EQ(list.Meshes.size(), 1u); // the mesh stays loaded
  // Out of range does nothing.
  list.DeleteInfo(-1);
  // Four instances are left with indexes 0 to 3, so 4 is the first one out of range.
  list.DeleteInfo(4);
  list.DeleteInfo(1000);
  EXPECT_EQ(list.InfoCount(), 4);
}

TEST_F(MeshListTest, DeleteDestroysThePhysicsBody) {
  int32_t i = list.AddMeshInfo("Body", "", "TwoLods.mesh");
  physics::TreeCollision* tree = world.CreateTreeCollision();
  list.Infos[i]->PhysicsBody = world.CreateBody(tree);
  world.ReleaseCollision(tree);
  // One body must exist here, or the zero after the delete would prove nothing.
  ASSERT_EQ(world.BodyCount(), 1);
  list.DeleteInfo(i);
  EXPECT_EQ(world.BodyCount(), 0);
}

TEST_F(MeshListTest, CullRadiusUsesTheLargestScale) {
  int32_t i = list.AddMeshInfo("R", "", "TwoLods.mesh");
  TVessa3D_MeshInfo& info = *list.Infos[i];
  list.Meshes[0]->LODs[0].Radius = 10;
  info.Scale = MakeVec3(2, 1, 3);
  // The radius is the level's radius times the largest scale factor times 1.5: 10 * 3 * 1.5 = 45.
  // Below, level 1 gives 1 * 1 * 1.5 = 1.5 and 1 * 4 * 1.5 = 6.
  EXPECT_FLOAT_EQ(info.CullRadius(0), 45);
  info.Scale = MakeVec3(1, 1, 1);
  EXPECT_FLOAT_EQ(info.CullRadius(1), 1.5f); // level radius 1.0
  info.Scale = MakeVec3(4, 2, 3);
  EXPECT_FLOAT_EQ(info.CullRadius(1), 6);
  EXPECT_EQ(info.CullRadius(2), 0); // no such level
  EXPECT_EQ(info.CullRadius(-1), 0);
}

TEST_F(MeshListTest, MapSectionPlacesOneInstancePerLine) {
  // Numbers in the text are whole and stand for hundred-thousandths: 100000 is read as 1 and
  // 314159 as 3.14159. Keys match in any case, and the empty line between the two instances places
  // nothing.
  list.LoadFromMapSection(
      Section({"{?MESHLIST",
               "mesh=Rock1;meshfile=TwoLods.mesh;texture=Textures\\Rock.jpg;pos=(100000,0,-100000);"
               "rot=(0,0,0);scale=(100000,100000,100000);",
               "", "MESH=Rock2;meshfile=TwoLods.mesh;rot=(0,314159,0);pos=(1,2,3)", "END}"}));
  ASSERT_EQ(list.InfoCount(), 2);
  const TVessa3D_MeshInfo& a = *list.Infos[0];
  EXPECT_EQ(a.Name, "Rock1");
  EXPECT_EQ(a.MeshFile, "TwoLods.mesh");
  EXPECT_EQ(a.TextureName, "Textures\\Rock.jpg");
  EXPECT_EQ(a.Pos.x, 1);
  EXPECT_EQ(a.Pos.z, -1);
  const TVessa3D_MeshInfo& b = *list.Infos[1];
  EXPECT_EQ(b.Name, "Rock2");
  EXPECT_FLOAT_EQ(b.Rot.y, 3.14159f);
  EXPECT_EQ(b.Pos.x, 0); // its pair has no ";": creation defaults
  EXPECT_EQ(b.Scale.y, 1);

  list.LoadFromMapSection(Section({"{?MESHLIST", "END}"}));
  list.LoadFromMapSection("");
  EXPECT_EQ(list.InfoCount(), 2);
  // An empty number inside a pair is an error that reaches the caller; it is not replaced by a
  // default.
  EXPECT_THROW(list.LoadFromMapSection(Section({"{?MESHLIST", "mesh=X;pos=(1,,2);", "END}"})),
               rtl::ConvertError);
}

TEST_F(MeshListTest, MalformedMeshOutsideAMapLoadLogsAndGivesAnEmptyMesh) {
  int32_t i = -1;
  ASSERT_NO_THROW(i = list.AddMeshInfo("Spawned", "", "Malformed.mesh"));
  // The failed load leaves this instance without a mesh, but the empty mesh stays in the list
  // under its file name, so the next instance with that name gets index 0.
  EXPECT_EQ(list.Infos[i]->MeshIndex, -1);
  EXPECT_FALSE(list.Infos[i]->Ready);
  ASSERT_EQ(list.Meshes.size(), 1u);
  EXPECT_EQ(list.Meshes[0]->LODCount(), 0);
  // Which of the two bad numbers is met first is left open; the sum asks for exactly one message
  // of either kind.
  EXPECT_EQ(LogCount("ERROR> Error in mesh file Malformed.mesh: '' is not a valid integer value") +
                LogCount("ERROR> Error in mesh file Malformed.mesh: 'three' is not a valid "
                         "integer value"),
            1);
  // The next spawn finds the empty mesh and reads nothing again.
  int32_t j = list.AddMeshInfo("Again", "", "Malformed.mesh");
  EXPECT_EQ(list.Infos[j]->MeshIndex, 0);
  EXPECT_EQ(list.Infos[j]->CullRadius(0), 0);
  EXPECT_EQ(list.Meshes.size(), 1u);
}

TEST_F(MeshListTest, BadIndexMeshBuildsWithoutTheBrokenTriangle) {
  int32_t i = list.AddMeshInfo("Bad", "", "BadIndex.mesh");
  // The mesh is kept and indexed although its level ends up without a buffer.
  ASSERT_EQ(list.Infos[i]->MeshIndex, 0);
  EXPECT_FALSE(list.Meshes[0]->LODs[0].Object->Built);
}

TEST_F(MeshListTest, ClearRemovesInstancesAndMeshes) {
  list.AddMeshInfo("A", "", "TwoLods.mesh");
  list.AddMeshInfo("B", "", "NoDistance.mesh");
  // Shows that the meshes really hold device buffers, so that the drop back to the screen's own
  // one after Clear means something.
  EXPECT_GT(ns.device->BufferCount(), kScreenBuffers);
  list.Clear();
  EXPECT_EQ(list.InfoCount(), 0);
  EXPECT_TRUE(list.Meshes.empty());
  EXPECT_EQ(ns.device->BufferCount(), kScreenBuffers);
  // Clearing an empty list must be harmless.
  list.Clear();
}

TEST_F(MeshListTest, WorldMatrixScalesRotatesThenMoves) {
  TVessa3D_MeshInfo info("W", 1);
  info.Pos = MakeVec3(10, 20, 30);
  info.Rot = MakeVec3(1.5707963f, 0, 0); // a quarter yaw
  info.Scale = MakeVec3(2, 2, 2);
  glm::mat4 m;
  info.GetWorldMatrix(m);
  // Row-vector: (1,0,0) scaled to (2,0,0), yawed to (0,0,-2), moved to (10,20,28).
  glm::vec4 p = m * glm::vec4(1, 0, 0, 1);
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 20, 1e-5);
  EXPECT_NEAR(p.z, 28, 1e-5);
  // The floats as the row-vector matrix holds them: translation in the fourth row.
  EXPECT_FLOAT_EQ(m[3][0], 10);
  EXPECT_FLOAT_EQ(m[3][2], 30);
  EXPECT_NEAR(m[0][2], -2, 1e-6); // row 1 = image of x: (0, 0, -2)
  // With this flag set the custom matrix is returned as it is, and position, rotation and scale no
  // longer count.
  info.UseCustomMatrix = true;
  info.CustomMatrix = glm::mat4(3.0f);
  info.GetWorldMatrix(m);
  EXPECT_EQ(m, glm::mat4(3.0f));
}

TEST_F(MeshListTest, InfoActorLine) {
  TVessa3D_MeshInfo info("Old", 5);
  EXPECT_TRUE(info.LoadFromString("mesh=New;meshfile=A.mesh;texture=T.jpg;pos=(100000,0,0);"
                                  "scale=(200000,200000,200000);"));
  std::string s;
  info.SaveToString(s);
  // Saving writes all six keys, including the rotation the input never gave, and multiplies the
  // values back: a scale of 2 becomes 200000.
  EXPECT_EQ(s, "Mesh=New;MeshFile=A.mesh;Texture=T.jpg;Pos=(100000,0,0);Rot=(0,0,0);"
               "Scale=(200000,200000,200000);");
}

TEST(GeometryTest, ObjectSectionsGiveStaticObjectsWithTexturesResolvedLater) {
  NullScreen ns;
  TVessa3D_Textures textures{std::string(TARN_FIXTURES) + "/scene/"};
  physics::World world;
  TVessa3D_Geometry g(std::string(TARN_FIXTURES) + "/scene/");
  g.Init(ns.get(), &textures, &world);
  EXPECT_EQ(g.MeshList->Screen, ns.get());
  EXPECT_EQ(g.MeshList->PhysicsWorld, &world);
  const std::string text = Section({"{?OBJECT", "object=Floor", "texture=Textures\\Floor.jpg",
                                    "lightmap=Lm0", "vector=(0,0,0);(100000,0,0);(0,100000,0);",
                                    "vertex=V0(0,0);V1(0,0);V2(0,0);", "END}"});
  g.LoadObject(text);
  // The same section loaded twice makes two objects. Names need not be unique; the IDs tell them
  // apart.
  g.LoadObject(text);
  ASSERT_EQ(g.ObjectCount(), 2);
  EXPECT_NE(g.Objects[0]->ID, g.Objects[1]->ID);
  EXPECT_EQ(g.IndexOfObjectID(g.Objects[1]->ID), 1);
  EXPECT_EQ(g.IndexOfObjectID(-5), -1);
  const TVessa3D_Object& o = *g.Objects[0];
  EXPECT_EQ(o.Name, "Floor");
  EXPECT_TRUE(o.Lightmapped);
  EXPECT_TRUE(o.Built);
  EXPECT_EQ(o.TextureIndex, -1);
  // Loading an object only stores its texture names. This separate call turns them into indexes,
  // and a file that can't be found leaves -1.
  g.LoadObjectTextures();
  EXPECT_EQ(o.TextureIndex, -1); // no such file
  EXPECT_EQ(o.LightmapIndex, -1);

  int32_t id = g.AddObject("Named");
  EXPECT_EQ(g.Objects[g.IndexOfObjectID(id)]->Name, "Named");
  g.MeshList->AddMeshInfo("I", "", "TwoLods.mesh");
  // Clearing the geometry also empties its mesh list, so the buffers of both kinds are gone.
  g.Clear();
  EXPECT_EQ(g.ObjectCount(), 0);
  EXPECT_EQ(g.MeshList->InfoCount(), 0);
  EXPECT_EQ(ns.device->BufferCount(), kScreenBuffers);
}
