/*
 * Wraps a physics world and turns the level's collidable triangles into one static collision tree.
 * Init supplies the geometry; without it the tree stays empty.
 */
#include "engine/Vessa3DPhysics.h"

#include "engine/Vessa3DGeometry.h"
#include "engine/Vessa3DLog.h"
#include "platform/physics/physics.h"
#include "platform/rtl/strconv.h"

TVessa3D_Physics::TVessa3D_Physics() : world_(std::make_unique<physics::World>()) {}

// Defined here, where physics::World is a complete type, as the unique_ptr needs to delete it.
TVessa3D_Physics::~TVessa3D_Physics() = default;

void TVessa3D_Physics::Init(TVessa3D_Geometry* geometry) {
  int version = physics::World::Version();
  Log("Initializing Newton Game Dynamics " + rtl::IntToStr(version / 100) + "." +
      rtl::IntToStr(version % 100));
  Geometry = geometry;
}

void TVessa3D_Physics::Update(float deltaTime) {
  world_->Update(deltaTime);
}

// The build comes first because it sizes the world; its body is then destroyed with the others, so
// the pointer must be reset.
void TVessa3D_Physics::Clear() {
  BuildStaticCollision();
  world_->DestroyAllBodies();
  StaticBody = nullptr;
}

void TVessa3D_Physics::BuildStaticCollision() {
  physics::TreeCollision* tree = world_->CreateTreeCollision();
  tree->BeginBuild();
  if (Geometry)
    for (const auto& object : Geometry->Objects) {
      if (!object->Collidable) continue;
      for (const TVessa3D_Triangle& t : object->Triangles) {
        if (!object->ValidTriangle(t)) continue;
        float corners[9];
        for (int k = 0; k < 3; ++k) {
          // Takes the corners in the order 2, 1, 0, which reverses the winding of the face.
          const TVec3& p = object->Vertices[t[2 - k].VertexIndex];
          corners[3 * k] = p.x;
          corners[3 * k + 1] = p.y;
          corners[3 * k + 2] = p.z;
        }
        tree->AddFace(3, corners, 12, 1);
      }
    }
  tree->EndBuild(false);
  StaticBody = world_->CreateBody(tree);
  const glm::mat4 identity(1.0f);
  if (StaticBody) StaticBody->SetMatrix(identity);
  glm::vec3 min, max;
  tree->CalculateAABB(identity, min, max);
  // Both corners move up by 10 on every axis; the box keeps its size.
  world_->SetWorldSize(min + 10.0f, max + 10.0f);
  // Released last, since the body and the bounding box are both made from the tree.
  world_->ReleaseCollision(tree);
}
