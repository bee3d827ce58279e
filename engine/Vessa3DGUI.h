#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <cstdint>

namespace app {
class Component;
}
class TVessa3D_Textures;
class TDravoScreen;
class TVessa3D_Render;

class TDravoGUI {
public:
  int32_t FocusedID = -1;
  void Activate() {}
};

class TVessa3D_GUI {
public:
  explicit TVessa3D_GUI(app::Component*) {}
  TDravoGUI GUIRoot;
  void Init(TVessa3D_Textures*, TDravoScreen*, TVessa3D_Render*) {}
  void Render() {}
  void Clear() {}
  void ActivateInput() {}
  void SetCursorPos(float, float) {}
};
