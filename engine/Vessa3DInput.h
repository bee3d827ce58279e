#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
namespace app {
class Component;
}

class TVessa3D_Input {
public:
  explicit TVessa3D_Input(app::Component*) {}
  void Init() {}
  void Update() {}
};
