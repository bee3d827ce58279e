#pragma once
// Menu windows as data: a window's rectangle and the components added to it in order.
// Rectangles are percent of the screen for a window, relative to the window for a component.
#include <cstdint>
#include <span>

class TVessa3D_GUIWindow;

struct MenuPart {
  enum KindOf : uint8_t {
    Button, // textured push button
    Plain,  // push button without textures: only its caption shows
    Check,  // textured check button
    Label,
  } Kind;
  const char* Name;
  float X, Y, W, H; // a label's W is its text size and H its alignment
  const char* Text; // caption or label text; null keeps the caption the GUI gives
  const char *Texture = nullptr, *ActiveTexture = nullptr; // null: the usual button textures
};

struct MenuWindow {
  const char* Name;
  const char* Texture;
  float X, Y, W, H;
  bool Dragable;
  std::span<const MenuPart> Parts;
};

// Adds the window and its parts; null when the GUI made no window.
TVessa3D_GUIWindow* BuildMenuWindow(const MenuWindow& layout);
TVessa3D_GUIWindow* FindWindow(const char* name);
