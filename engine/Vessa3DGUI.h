#pragma once
// Placeholder: the operations the engine calls; the part's own work fills it in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Placeholder window: what the script API calls.
class TVessa3D_GUIWindow {
public:
  std::string Name;
  void AddComponent(uint8_t, const std::string&, float, float, float, float, const std::string&,
                    const std::string&) {}
  int32_t GetStatus(const std::string&) const { return 0; }
  void SetText(const std::string&, const std::string&) {}
  void GetText(const std::string&, std::string& text) const { text.clear(); }
  void SetVisible(const std::string&, bool) {}
  bool GetVisible(const std::string&) const { return false; }
};

class TVessa3D_GUI {
public:
  explicit TVessa3D_GUI(app::Component*) {}
  TDravoGUI GUIRoot;
  std::vector<std::unique_ptr<TVessa3D_GUIWindow>> Windows;
  void AddWindow(const std::string& name, const std::string&, float, float, float, float, bool) {
    Windows.push_back(std::make_unique<TVessa3D_GUIWindow>());
    Windows.back()->Name = name;
  }
  void DeleteWindow(const std::string& name) {
    int32_t i = IndexOfWindow(name);
    if (i >= 0) Windows.erase(Windows.begin() + i);
  }
  int32_t IndexOfWindow(const std::string& name) const {
    for (int32_t i = int32_t(Windows.size()) - 1; i >= 0; --i)
      if (Windows[i]->Name == name) return i;
    return -1;
  }
  void Init(TVessa3D_Textures*, TDravoScreen*, TVessa3D_Render*) {}
  void Render() {}
  void Clear() {}
  void ActivateInput() {}
  void SetCursorPos(float, float) {}
};
