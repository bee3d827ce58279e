#pragma once
// The retained GUI: a root that numbers every component and turns the screen window's messages
// into hit tests, hover, clicks, panel drags and keys; lists and panels that hold components;
// buttons, labels, bars and an edit box. Positions are percent of the back buffer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"

class TDravoScreen;
class TDravoGUI;
class TDravoGUIList;
class TDravoGUIComponent;
class TDravoBar;

// What the components draw with, and the cursor their hover look follows; the engine GUI is one.
class TDravoGUIPainter {
public:
  virtual ~TDravoGUIPainter() = default;
  virtual void DrawRect(int32_t texture, float x, float y, float width, float height) = 0;
  virtual void DrawBar(const TDravoBar* bar, int32_t texture, float x, float y, float width,
                       float height) = 0;
  virtual void DrawText(const std::string& text, uint8_t align, float x, float y, float size) = 0;
  virtual float TextWidth(const std::string& text, float size) const = 0;
  // The edit box takes only characters that can be drawn.
  virtual bool HasChar(uint8_t c) const = 0;
  virtual void SetCursorPos(float x, float y) = 0;
  virtual bool CursorInRect(float x, float y, float width, float height) const = 0;
};

struct TDravoGUIState {
  float MouseX = 0;
  float MouseY = 0;
  int32_t HoverID = -1; // 0 over nothing, -2 over a dragable panel, -1 before any move
  int32_t PressedID = 0;
  int32_t FocusedID = 0; // below 1: no component takes keys
  bool LeftButton = false;
  bool RightButton = false;
  bool MiddleButton = false;
};

using TGUINotifyEvent = std::function<void(TDravoGUIComponent* sender)>;
using TGUIMouseEvent = std::function<void(TDravoGUI* sender, uint8_t button, app::ShiftState shift,
                                          int32_t x, int32_t y)>;
using TGUIKeyEvent =
    std::function<void(TDravoGUIComponent* sender, uint16_t& key, app::ShiftState shift)>;

class TDravoGUI : public TDravoGUIState {
public:
  explicit TDravoGUI(app::Component* owner);
  ~TDravoGUI();
  TDravoGUI(const TDravoGUI&) = delete;
  TDravoGUI& operator=(const TDravoGUI&) = delete;

  std::vector<TDravoGUIList*> Lists;           // draw order
  std::vector<TDravoGUIComponent*> Components; // by id; entry 0 stands for the root
  TDravoGUIState LastState;
  bool Active = false;
  int32_t NextID = 1;
  app::Form* WindowHandle = nullptr; // the window whose messages are handled
  TDravoScreen* DravoScreen = nullptr;
  app::Component* Owner = nullptr;
  TDravoGUIPainter* Painter = nullptr; // draws the lists' rectangles and texts
  // Millisecond clock of the move throttle and double clicks; tests set their own.
  std::function<uint32_t()> Clock;

  void Activate();
  void Deactivate();
  // The application's message filter: true when the message is handled here.
  bool AppMessage(app::Form* target, app::Message& msg);
  void HitTest();
  void MouseButton(uint8_t button, bool down, bool doubleClick = false);
  void KeyInput(bool isChar, uint16_t key);
  int32_t TitleBandHit() const;
  void Draw();

  // The component with this id while it still belongs to a list; null otherwise.
  TDravoGUIComponent* LiveComponent(int32_t id) const;

private:
  friend class TDravoGUIComponent;
  friend class TDravoGUIList;
  struct OwnerLink;
  void OwnerGone();
  void RefreshScale();
  void MouseMoveTo(int32_t x, int32_t y);

  std::vector<std::unique_ptr<TDravoGUIComponent>> owned_; // components live as long as the root
  OwnerLink* ownerLink_ = nullptr;
  app::Form* hookedForm_ = nullptr;
  int hook_ = 0;
  std::function<bool(app::Form*, app::Message&)> savedFilter_;
  bool filterInstalled_ = false;
  float scaleX_ = 0, scaleY_ = 0;
  uint32_t lastMove_ = 0;
  bool movedOnce_ = false;
  bool pendingMove_ = false; // a thinned-out move not yet taken
  int32_t pendingX_ = 0, pendingY_ = 0;
  bool haveLastDown_ = false; // double-click detection
  uint32_t lastDownTime_ = 0;
  int32_t lastDownX_ = 0, lastDownY_ = 0;
};

class TDravoGUIList {
public:
  explicit TDravoGUIList(TDravoGUI* gui);
  virtual ~TDravoGUIList();
  TDravoGUIList(const TDravoGUIList&) = delete;
  TDravoGUIList& operator=(const TDravoGUIList&) = delete;

  std::vector<TDravoGUIComponent*> Components; // not owned
  std::string Name;
  TDravoGUI* GUI;
  bool Enabled = true;
  bool Visible = true;

  virtual void HitTest();
  virtual void AddComponent(TDravoGUIComponent* c);
  virtual void Draw();
  void RemoveComponent(int32_t id);
  int32_t TakeID();
  void BringToFront();
};

class TDravoGUIPanel : public TDravoGUIList {
public:
  explicit TDravoGUIPanel(TDravoGUI* gui);

  float X = 1, Y = 1, Width = 10, Height = 10;
  bool Dragable = false;
  float DragX = -1, DragY = -1; // mouse offset from the corner while dragged
  float OldX = 0, OldY = 0;
  float TitleHeight = 10, TitleWidth = 10;
  int32_t TextureIndex = -1;

  void HitTest() override;
  void AddComponent(TDravoGUIComponent* c) override;
  void Draw() override;
  void SetX(float v);
  void SetY(float v);
  void SetWidth(float v);
  void SetHeight(float v);
  void MoveComponents(float dx, float dy);
  void ClampComponents();
  void StartDrag();
  void EndDrag();
  bool Dragged() const { return DragX > -1; }

private:
  void Clamp(TDravoGUIComponent* c) const;
};

class TDravoGUIComponent {
public:
  // Joins the list and the root, which keeps it until the root goes.
  explicit TDravoGUIComponent(TDravoGUIList* list);
  virtual ~TDravoGUIComponent();
  TDravoGUIComponent(const TDravoGUIComponent&) = delete;
  TDravoGUIComponent& operator=(const TDravoGUIComponent&) = delete;

  int32_t Id = 0;
  TDravoGUIList* List; // null once its list is gone
  TDravoGUI* GUI;
  std::string Name;
  bool Visible = true;
  bool Enabled = true;
  float X = 0, Y = 0, Width = 20, Height = 15;
  bool Checked = false;
  TGUINotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
  TGUIMouseEvent OnMouseDown, OnMouseUp;
  TGUIKeyEvent OnKeyPress;
  int32_t Texture = -1, ActiveTexture = -1, DownTexture = -1;

  virtual void DblClick();
  virtual void MouseEnter();
  virtual void Click();
  virtual void KeyPress(bool isChar, uint16_t& key, app::ShiftState shift);
  virtual void MouseMove() {}
  virtual void MouseLeave();
  virtual void Draw() {}
};

class TDravoButton : public TDravoGUIComponent {
public:
  explicit TDravoButton(TDravoGUIList* list);
  std::string Caption;
  bool Centered = true;
  bool Toggle = false;
  int32_t Group = -1;
  void Click() override;
  void KeyPress(bool isChar, uint16_t& key, app::ShiftState shift) override;
  void Draw() override;
};

class TDravoLabel : public TDravoGUIComponent {
public:
  explicit TDravoLabel(TDravoGUIList* list) : TDravoGUIComponent(list) {}
  std::string Caption = "Label";
  uint8_t Align = 0;
  void Draw() override;
};

class TDravoBar : public TDravoGUIComponent {
public:
  explicit TDravoBar(TDravoGUIList* list) : TDravoGUIComponent(list) {}
  float Position = 0; // percent filled
  void Draw() override;
};

// Single-line edit box; it accepts the characters of the engine GUI's font.
class TDravoEdit : public TDravoGUIComponent {
public:
  explicit TDravoEdit(TDravoGUIList* list) : TDravoGUIComponent(list) {}
  int32_t MaxLength = -1;
  bool ReadOnly = false;
  uint8_t CharFilter = 0; // 1 capitals, 2 small letters, 3 digits, 4 to upper, 5 to lower
  std::string Text;       // Windows-1252 bytes
  int32_t CaretPos = 0;
  std::string CaretText = "_";
  bool ShowCaret = true;
  void Click() override;
  void KeyPress(bool isChar, uint16_t& key, app::ShiftState shift) override;
  void Draw() override;
};
