/*
 * Checks the collision world on its own, then the physics layer that builds its world from the
 * geometry, and last the list that makes actors follow others. The physics tests share a fixture
 * that ties geometry to the physics object's world; Init comes first there, and Clear then turns
 * the loaded objects into a collision tree and sizes the world by its box. Sizes and positions are
 * compared with values worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/Vessa3DAttachList.h"
#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLog.h"
#include "engine/Vessa3DNetwork.h"
#include "engine/Vessa3DPhysics.h"
#include "engine/Vessa3DTextures.h"
#include "platform/physics/physics.h"
#include "tests/engine/scene_support.h"

TEST(PhysicsWorldTest, TreeBoxAndBodies) {
  physics::World world;
  physics::TreeCollision* tree = world.CreateTreeCollision();
  tree->BeginBuild();
  // Three corners of three floats, 12 bytes apart: (1,2,3), (-4,5,6) and (7,-8,9). The box takes
  // the smallest and largest value of each axis by itself, so its corners are no corners of the
  // face.
  const float corners[] = {1, 2, 3, -4, 5, 6, 7, -8, 9};
  tree->AddFace(3, corners, 12, 1);
  tree->AddFace(2, corners, 12, 1); // not a face
  tree->AddFace(3, nullptr, 12, 1); // nothing to read
  tree->AddFace(3, corners, 4, 1);  // stride shorter than a corner
  tree->EndBuild(false);
  EXPECT_EQ(tree->FaceCount(), 1);
  glm::vec3 mn, mx;
  tree->CalculateAABB(glm::mat4(1.0f), mn, mx);
  EXPECT_EQ(mn, glm::vec3(-4, -8, 3));
  EXPECT_EQ(mx, glm::vec3(7, 5, 9));
  physics::Body* body = world.CreateBody(tree);
  ASSERT_NE(body, nullptr);
  // Releasing takes the tree off the world's list, but the body still holds it. That keeps the
  // pointer good for the checks that follow.
  world.ReleaseCollision(tree);
  EXPECT_EQ(world.CollisionCount(), 0);
  EXPECT_EQ(body->Collision()->FaceCount(), 1); // the body keeps its tree
  EXPECT_EQ(world.CreateBody(tree), nullptr);   // released: no longer the world's
  world.DestroyBody(nullptr);
  EXPECT_EQ(world.BodyCount(), 1);
  world.DestroyAllBodies();
  EXPECT_EQ(world.BodyCount(), 0);
  world.Update(0.5f);
  // Negative and NaN steps are ignored; a single NaN added to the time would stay in it for good.
  world.Update(-1);
  world.Update(std::nanf(""));
  EXPECT_DOUBLE_EQ(world.Time(), 0.5);
}

namespace {

class PhysicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Vessa3DLogForm = &log;
    // The world can be handed out before Init is called on the physics object.
    geometry.Init(ns.get(), &textures, physics.World());
  }
  // The log is a member of the fixture, so the global pointer has to be cleared before the member
  // goes.
  void TearDown() override { Vessa3DLogForm = nullptr; }

  NullScreen ns;
  TVessa3DLogForm log{nullptr};
  TVessa3D_Textures textures{""};
  TVessa3D_Geometry geometry{""};
  TVessa3D_Physics physics;
};

} // namespace

TEST_F(PhysicsTest, InitLogsTheVersion) {
  physics.Init(&geometry);
  EXPECT_EQ(physics.Geometry, &geometry);
  ASSERT_FALSE(log.Memo1.empty());
  EXPECT_EQ(log.Memo1.back(), "LOG> Initializing Newton Game Dynamics 1.0");
}

TEST_F(PhysicsTest, ClearWithEmptyGeometrySizesTheWorldFromAnEmptyTree) {
  physics.Init(&geometry);
  physics.Clear();
  // The box of an empty tree is a point at the origin, and Clear moves both corners up by 10.
  EXPECT_EQ(physics.World()->WorldMin(), glm::vec3(10, 10, 10));
  EXPECT_EQ(physics.World()->WorldMax(), glm::vec3(10, 10, 10));
  EXPECT_EQ(physics.World()->BodyCount(), 0);
  EXPECT_EQ(physics.World()->CollisionCount(), 0);
  EXPECT_EQ(physics.StaticBody, nullptr);
  physics.Update(0.016f);
}

TEST_F(PhysicsTest, ClearBuildsTheTreeFromCollidableObjectsAndShiftsTheBox) {
  physics.Init(&geometry);
  // Coordinates are in units of 1/100000. The second face names V9 where only three corners exist,
  // and it must not disturb the box.
  geometry.LoadObject(
      Section({"{?OBJECT", "vector=(-100000,0,0);(100000,200000,0);(0,0,300000);",
               "vertex=V0(0,0);V1(0,0);V2(0,0);", "vertex=V0(0,0);V1(0,0);V9(0,0);", "END}"}));
  geometry.LoadObject(Section({"{?OBJECT", "vector=(0,0,0);(5000000,0,0);(0,5000000,0);",
                               "vertex=V0(0,0);V1(0,0);V2(0,0);", "END}"}));
  // Were this object counted, its corners at 50 would push the upper end of the box to 60 in x and
  // y.
  geometry.Objects[1]->Collidable = false; // never the case in the data, but honoured
  physics.Clear();
  // The box of (-1,0,0),(1,2,0),(0,0,3), both corners up by 10.
  EXPECT_EQ(physics.World()->WorldMin(), glm::vec3(9, 10, 10));
  EXPECT_EQ(physics.World()->WorldMax(), glm::vec3(11, 12, 13));
  EXPECT_EQ(physics.World()->BodyCount(), 0);
}

TEST(AttachListTest, ChildFollowsItsParent) {
  // The text methods are stubs, as the test looks only at position and rotation.
  struct Actor : TVessa3D_DefaultActor {
    bool LoadFromString(const std::string&) override { return true; }
    void SaveToString(std::string&) override {}
  } parent, child;
  parent.Pos = MakeVec3(5, 6, 7);
  TVessa3D_Attachment a;
  a.PosOffset = MakeVec3(1, 0, 0);
  a.Child = &child;
  a.Parent = &parent;
  TVessa3D_Attachment loose; // no parent: skipped
  loose.Child = &child;
  TVessa3D_AttachList list;
  list.Update(); // empty
  // The second entry has no parent and the third is null; neither may stop the update or move the
  // child.
  list.Items = {&a, &loose, nullptr};
  list.Update();
  EXPECT_FLOAT_EQ(child.Pos.x, 6);
  EXPECT_FLOAT_EQ(child.Pos.y, 6);
  EXPECT_FLOAT_EQ(child.Pos.z, 7);
  EXPECT_EQ(child.Rot.x, 0);
  // A parent yawed a quarter turn: the offset turns with it (yaw negated in the x-z plane).
  parent.Rot = MakeVec3(1.5707964f, 0, 0);
  list.Update();
  // A quarter turn takes the offset (1,0,0) to (0,0,-1), so the child stands at (5,6,6).
  EXPECT_NEAR(child.Pos.x, 5, 1e-5);
  EXPECT_NEAR(child.Pos.z, 6, 1e-5);
  EXPECT_FLOAT_EQ(child.Rot.x, 1.5707964f);
  // The entries live on the stack here, so Clear may only forget the pointers and must not delete
  // what they point to.
  list.Clear();
  EXPECT_TRUE(list.Items.empty());
  TVessa3D_Network network;
  (void)network;
}
