#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
class TVessa3D_Geometry;
namespace physics {
class World;
}

class TVessa3D_Physics {
public:
  physics::World* World() { return nullptr; }
  void Init(TVessa3D_Geometry*) {}
  void Update(float) {}
  void Clear() {}
};
