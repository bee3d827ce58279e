#pragma once
// The physics world the engine creates, steps every frame and, at every scene clear, builds a
// static collision tree into, sizes from it and empties again.
#include <memory>

class TVessa3D_Geometry;
namespace physics {
class Body;
class World;
} // namespace physics

class TVessa3D_Physics {
public:
  TVessa3D_Physics();
  ~TVessa3D_Physics();

  TVessa3D_Geometry* Geometry = nullptr;
  physics::Body* StaticBody = nullptr; // destroyed again in the clear that made it

  physics::World* World() { return world_.get(); }
  void Init(TVessa3D_Geometry* geometry);
  void Update(float deltaTime);
  void Clear();
  void BuildStaticCollision();

private:
  std::unique_ptr<physics::World> world_;
};
