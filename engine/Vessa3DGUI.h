#pragma once
// The engine's GUI: named windows (panels of the retained GUI) with buttons, bars and labels,
// clicks recorded as statuses until the next draw, and the drawing of all of it in front of a
// camera of its own, text with the texture font. Coordinates are percent of the screen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DravoGUI2.h"
#include "engine/Vessa3DCamera.h"
#include "engine/Vessa3DFont.h"

namespace app {
class Component;
}
class TVessa3D_Textures;
class TDravoScreen;
class TVessa3D_Render;

struct TVessa3D_GUIStatus {
  std::string Name;
  int32_t Status = 0;
};

// The component kinds of TVessa3D_GUIWindow::AddComponent, as scripts pass them.
enum TVessa3D_ComponentKind : uint8_t {
  ckButton = 0,
  ckCheckBox = 1,
  ckEdit = 2,
  ckBar = 3,
};

class TVessa3D_GUIWindow {
public:
  TVessa3D_GUIWindow(TDravoGUI* guiRoot, TVessa3D_Textures* textures);
  ~TVessa3D_GUIWindow();

  TDravoGUI* GUIRoot;
  TVessa3D_Textures* Textures;
  std::vector<TVessa3D_GUIStatus> Statuses;
  // How many of the first Statuses a poller has acted on. A draw clears them with the rest; after
  // a frame that drew no GUI the poller drops them itself, so that a click acts only once.
  size_t Polled = 0;
  TDravoGUIPanel* Panel = nullptr;

  void Setup(const std::string& name, const std::string& texture, float x, float y, float width,
             float height);
  // kind: a TVessa3D_ComponentKind; any other makes nothing.
  void AddComponent(uint8_t kind, const std::string& name, float x, float y, float width,
                    float height, const std::string& texture, const std::string& activeTexture);
  void AddLabel(const std::string& name, const std::string& caption, float x, float y, float size,
                uint8_t align);
  int32_t IndexOfComponent(const std::string& name) const;
  int32_t GetStatus(const std::string& name) const;
  void ComponentClick(TDravoGUIComponent* sender);
  void ClearStatus() {
    Statuses.clear();
    Polled = 0;
  }
  void GetText(const std::string& name, std::string& text) const;
  void SetText(const std::string& name, const std::string& text);
  bool GetVisible(const std::string& name) const;
  void SetVisible(const std::string& name, bool value);
  void Release();

private:
  TDravoGUIComponent* Find(const std::string& name) const;
  int32_t LoadTexture(const std::string& name) const;
};

class TVessa3D_GUI : public TDravoGUIPainter {
public:
  explicit TVessa3D_GUI(app::Component* owner);
  ~TVessa3D_GUI();

  TVessa3D_Textures* Textures = nullptr;
  TVessa3D_Render* Renderer = nullptr;
  TDravoScreen* Screen = nullptr;
  TVessa3D_Font Font;
  app::Component* Owner;
  TVessa3D_Camera Camera;
  TDravoGUI GUIRoot;
  TDravoGUIList* RootList = nullptr;
  std::vector<std::unique_ptr<TVessa3D_GUIWindow>> Windows;
  float CursorX = 0, CursorY = 0;

  void Init(TVessa3D_Textures* textures, TDravoScreen* screen, TVessa3D_Render* render);
  void Clear();
  TVessa3D_GUIWindow* AddWindow(const std::string& name, const std::string& texture, float x,
                                float y, float width, float height, bool dragable);
  void DeleteWindow(const std::string& name);
  int32_t IndexOfWindow(const std::string& name) const;
  int32_t WindowCount() const { return int32_t(Windows.size()); }
  void Render();
  void SetCursorPos(float x, float y) override;
  bool CursorInRect(float x, float y, float width, float height) const override;
  void ActivateInput();
  void ApplyCamera();
  void DrawRect(int32_t texture, float x, float y, float width, float height) override;
  void DrawBar(const TDravoBar* bar, int32_t texture, float x, float y, float width,
               float height) override;
  void DrawText(const std::string& text, uint8_t align, float x, float y, float size) override;
  float TextWidth(const std::string& text, float size) const override;
  bool HasChar(uint8_t c) const override { return Font.HasChar(c); }

  // Tests draw into a recorder instead of the renderer; null goes back to the renderer.
  void SetPainter(TVessa3D_QuadPainter* painter);

private:
  void LoadFont();
  std::unique_ptr<TVessa3D_QuadPainter> enginePainter_;
  TVessa3D_QuadPainter* painter_ = nullptr;
};
