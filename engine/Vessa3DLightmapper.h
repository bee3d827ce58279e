#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
namespace app {
class Component;
}
class TVessa3D_Lights;
class TVessa3D_Geometry;
class TVessa3D_Textures;
class TDravoScreen;

class TVessa3D_Lightmapper {
public:
  explicit TVessa3D_Lightmapper(app::Component*) {}
  void Init(TVessa3D_Lights*, TVessa3D_Geometry*, TVessa3D_Textures*, TDravoScreen*) {}
  void Generate() {}
};
