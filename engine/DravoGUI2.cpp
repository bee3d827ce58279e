#include "engine/DravoGUI2.h"

#include <algorithm>
#include <cmath>

#include "kit/DravoScreen.h"

namespace {

// Rounds half to even, as the GUI's hit tests always have.
int32_t RoundEven(float v) {
  // nearbyint follows the current rounding mode, which by default takes halves to the even number:
  // 2.5 gives 2 and 3.5 gives 4.
  return int32_t(std::nearbyint(v));
}

// Double clicks: a second left press within this time and distance of the first.
constexpr uint32_t kDoubleClickMs = 500;
// Checked for x and y separately, and the limit itself still counts.
constexpr int32_t kDoubleClickPx = 2;
constexpr uint32_t kMoveThrottleMs = 10;

// Code points of a UTF-8 text; broken sequences are skipped.
std::vector<uint32_t> CodePoints(const std::string& s) {
  // For each lead byte n is the number of continuation bytes to follow, or -1 for a byte that
  // cannot start a sequence.
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    uint8_t c = uint8_t(s[i]);
    int n = c < 0x80             ? 0
            : (c & 0xE0) == 0xC0 ? 1
            : (c & 0xF0) == 0xE0 ? 2
            : (c & 0xF8) == 0xF0 ? 3
                                 : -1;
    // Also catches a sequence cut off by the end of the text, before the loop below could read
    // past it.
    if (n < 0 || i + size_t(n) >= s.size()) {
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for n = 1, 0x0F for 2, 0x07 for 3. C3
    // A4 gives 3, then (3 << 6) | 0x24 = 228.
    uint32_t cp = n == 0 ? c : uint32_t(c & (0x3F >> n));
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      uint8_t cc = uint8_t(s[i + size_t(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // After a broken sequence only one byte is skipped, so a valid character right behind a stray
    // lead byte is still read.
    i += ok ? size_t(n) + 1 : 1;
    if (ok) out.push_back(cp);
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------- TDravoGUI

// Lives among the owner's components, so the root learns when the owner goes first.
struct TDravoGUI::OwnerLink : app::Component {
  OwnerLink(app::Component* owner, TDravoGUI* root) : app::Component(owner), Root(root) {}
  ~OwnerLink() override {
    if (Root) Root->OwnerGone();
  }
  // Set to null by the root's destructor before it deletes the link, so OwnerGone runs only when
  // the owner goes first.
  TDravoGUI* Root;
};

TDravoGUI::TDravoGUI(app::Component* owner) : Owner(owner) {
  // LiveComponent uses an id directly as an index into Components and refuses 0, so this slot
  // stays empty.
  Components.push_back(nullptr); // the root's own entry
  Clock = [] { return app::Milliseconds(); };
  if (owner) ownerLink_ = new OwnerLink(owner, this);
}

// Lists go first: each one clears the List pointer of its components, so the component destructors
// run by owned_.clear() do not reach into a deleted list.
TDravoGUI::~TDravoGUI() {
  while (!Lists.empty()) delete Lists.back(); // each leaves Lists
  if (Active) Deactivate();
  owned_.clear();
  if (ownerLink_) {
    ownerLink_->Root = nullptr;
    delete ownerLink_;
  }
}

// The message filter stays in place; a later Deactivate still restores the saved one, but finds no
// form to unhook.
void TDravoGUI::OwnerGone() {
  // The owner is tearing down: its hooks are no longer there to remove.
  ownerLink_ = nullptr;
  hookedForm_ = nullptr;
  hook_ = 0;
  Owner = nullptr;
}

void TDravoGUI::RefreshScale() {
  if (!DravoScreen) return;
  // Pixels per GUI unit, where 100 units span the screen: a width of 800 gives 8.
  scaleX_ = float(DravoScreen->Width) * 0.01f;
  scaleY_ = float(DravoScreen->Height) * 0.01f;
  // The back buffer is scaled into the window, so mouse pixels are the window's: a window whose
  // client area differs from the back buffer would otherwise press what is drawn elsewhere.
  app::Form* window = DravoScreen->Window();
  if (window && scaleX_ > 0 && scaleY_ > 0 && window->ClientWidth() > 0 &&
      window->ClientHeight() > 0) {
    scaleX_ = float(window->ClientWidth()) * 0.01f;
    scaleY_ = float(window->ClientHeight()) * 0.01f;
  }
}

// A second call installs nothing again; it only renews the window, its focus and the scale.
void TDravoGUI::Activate() {
  if (!DravoScreen) return;
  if (!Active) {
    savedFilter_ = app::App().OnMessage;
    filterInstalled_ = true;
    // Captured by value, so the filter can still pass messages on after savedFilter_ has been
    // cleared.
    auto previous = savedFilter_;
    app::App().OnMessage = [this, previous](app::Form* f, app::Message& m) {
      if (AppMessage(f, m)) return true;
      return previous ? previous(f, m) : false;
    };
    // The owner's window procedure passes everything on unchanged.
    hookedForm_ = dynamic_cast<app::Form*>(Owner);
    if (hookedForm_) hook_ = hookedForm_->AddHook([](app::Form&, app::Message&) { return false; });
    Active = true;
  }
  WindowHandle = DravoScreen->Window();
  if (WindowHandle && WindowHandle->Handle() && WindowHandle->Visible() && !WindowHandle->Focused())
    WindowHandle->BringToFront();
  RefreshScale();
}

// May be called when nothing is installed: each step checks its own flag or pointer.
void TDravoGUI::Deactivate() {
  if (filterInstalled_) app::App().OnMessage = savedFilter_;
  savedFilter_ = nullptr;
  filterInstalled_ = false;
  if (hookedForm_ && hook_) hookedForm_->RemoveHook(hook_);
  hookedForm_ = nullptr;
  hook_ = 0;
  Active = false;
}

void TDravoGUI::MouseMoveTo(int32_t x, int32_t y) {
  LastState = *this;
  // A back buffer of no width (a minimised window) maps every position to 0.
  MouseX = scaleX_ > 0 ? float(x) / scaleX_ : 0.0f;
  MouseY = scaleY_ > 0 ? float(y) / scaleY_ : 0.0f;
  // A move taken here never reaches the window, which feeds the hover look the rest.
  if (Painter) Painter->SetCursorPos(MouseX, MouseY);
  HoverID = 0;
  HitTest();
}

// Returning true ends the message here; false hands it to the earlier filter. Messages for other
// windows are passed by.
bool TDravoGUI::AppMessage(app::Form* target, app::Message& msg) {
  if (!target || target != WindowHandle) return false;
  using app::MsgType;
  // A thinned-out move is taken before a button, so the press lands where the mouse is.
  auto flushMove = [&] {
    if (!pendingMove_) return;
    pendingMove_ = false;
    lastMove_ = Clock();
    MouseMoveTo(pendingX_, pendingY_);
  };
  switch (msg.Type) {
  case MsgType::MouseMove: {
    uint32_t now = Clock();
    // The unsigned difference stays right when the millisecond counter wraps. A move 4 ms after
    // the last one is only stored, and a later one overwrites it; the next button event takes it
    // up through flushMove.
    if (movedOnce_ && now - lastMove_ < kMoveThrottleMs) {
      pendingMove_ = true;
      pendingX_ = msg.X;
      pendingY_ = msg.Y;
      return false; // the window gets it
    }
    movedOnce_ = true;
    pendingMove_ = false;
    lastMove_ = now;
    MouseMoveTo(msg.X, msg.Y);
    return true;
  }
  case MsgType::MouseDown:
  case MsgType::MouseUp: {
    bool down = msg.Type == MsgType::MouseDown;
    if (msg.Button < 1 || msg.Button > 3) return false;
    flushMove();
    LastState = *this;
    if (msg.Button == 1) {
      if (down) {
        uint32_t now = Clock();
        // Both limits are inclusive: presses at 1000 ms on (10, 10) and at 1500 ms on (12, 8) make
        // a double click.
        bool dbl = haveLastDown_ && now - lastDownTime_ <= kDoubleClickMs &&
                   std::abs(msg.X - lastDownX_) <= kDoubleClickPx &&
                   std::abs(msg.Y - lastDownY_) <= kDoubleClickPx;
        LeftButton = true;
        if (dbl) {
          haveLastDown_ = false; // a third press starts over
          MouseButton(0, true, true);
        } else {
          haveLastDown_ = true;
          lastDownTime_ = now;
          lastDownX_ = msg.X;
          lastDownY_ = msg.Y;
          // Remembered so that the release can tell whether it happens on the same component,
          // which is what makes a click.
          PressedID = HoverID;
          MouseButton(0, true);
        }
      } else {
        LeftButton = false;
        MouseButton(0, false);
        // Only after MouseButton, which still compares PressedID with HoverID to recognise the
        // click.
        PressedID = -1;
      }
    } else if (msg.Button == 2) {
      RightButton = down;
      MouseButton(1, down);
    } else {
      MiddleButton = down;
      MouseButton(2, down);
    }
    return true;
  }
  case MsgType::Char:
    if (msg.System) return false; // typed with Alt: a system key, not text
    // KeyInput takes a 16-bit key, so larger code points are dropped here instead of being cut
    // down to a different character.
    for (uint32_t cp : CodePoints(msg.Text))
      if (cp <= 0xFFFF) KeyInput(true, uint16_t(cp));
    return true;
  case MsgType::KeyDown:
    if (msg.System) return false; // Alt+key (Alt+Enter toggles full screen): never the GUI's
    KeyInput(false, msg.Key);
    // Keys that type a control character, which text input does not report.
    if (msg.Key == app::vk::Back || msg.Key == app::vk::Tab || msg.Key == app::vk::Return ||
        msg.Key == app::vk::Escape)
      KeyInput(true, msg.Key);
    return false; // the window sees every key-down as well
  default:
    return false;
  }
}

void TDravoGUI::HitTest() {
  RefreshScale();
  // Walks a copy, as the handlers called on the way may delete or reorder lists; a list is used
  // only if it is still registered.
  for (TDravoGUIList* l : std::vector<TDravoGUIList*>(Lists))
    if (std::find(Lists.begin(), Lists.end(), l) != Lists.end()) l->HitTest();
}

// Gives null for an id out of range, an empty slot or a component whose list has been destroyed.
TDravoGUIComponent* TDravoGUI::LiveComponent(int32_t id) const {
  if (id < 1 || id >= int32_t(Components.size())) return nullptr;
  TDravoGUIComponent* c = Components[id];
  return c && c->List ? c : nullptr;
}

void TDravoGUI::MouseButton(uint8_t button, bool down, bool doubleClick) {
  if (Lists.empty() || HoverID == 0) return;
  // Any button event over something first drops the drag of every panel. This is how releasing the
  // left button ends a drag, since the branch further down calls EndDrag only for the other
  // buttons.
  for (TDravoGUIList* l : Lists)
    if (auto* p = dynamic_cast<TDravoGUIPanel*>(l)) p->DragX = -1;
  app::ShiftState shift = 0;
  if (LeftButton) shift |= app::ssLeft;
  if (RightButton) shift |= app::ssRight;
  if (MiddleButton) shift |= app::ssMiddle;
  if (HoverID > 0) {
    // A component whose window is gone takes no input.
    TDravoGUIComponent* c = LiveComponent(HoverID);
    if (!c) return;
    int32_t x = RoundEven(MouseX), y = RoundEven(MouseY);
    if (doubleClick) {
      c->DblClick();
    } else if (down) {
      if (c->OnMouseDown) c->OnMouseDown(this, button, shift, x, y);
    } else if (button == 0 && HoverID == PressedID) {
      // A left release on the pressed component becomes a click in place of OnMouseUp. Other
      // releases go to OnMouseUp.
      c->Click();
    } else if (c->OnMouseUp) {
      c->OnMouseUp(this, button, shift, x, y);
    }
  } else if (HoverID == -2) {
    int32_t i = TitleBandHit();
    if (i < 0 || doubleClick) return;
    // The cast holds because TitleBandHit returns only indices of panels.
    auto* p = static_cast<TDravoGUIPanel*>(Lists[i]);
    if (down) {
      if (!p->Dragged()) p->StartDrag();
    } else if (button != 0) {
      p->EndDrag();
    }
  }
}

void TDravoGUI::KeyInput(bool isChar, uint16_t key) {
  if (FocusedID < 1) return;
  TDravoGUIComponent* c = LiveComponent(FocusedID);
  // Keys go only to a component of a live and enabled list; a hidden one still takes them.
  if (!c || !c->List->Enabled) return;
  // KeyPress takes the key by reference, so a handler may replace it for the code that runs after
  // it in the component.
  c->KeyPress(isChar, key, 0);
}

// The loop does not stop at the first match, so of overlapping panels the topmost is returned, or
// -1 for none. Borders do not count: with Y = 10 and TitleHeight = 4 the mouse must be between 10
// and 14.
int32_t TDravoGUI::TitleBandHit() const {
  int32_t found = -1;
  for (size_t i = 0; i < Lists.size(); ++i) {
    auto* p = dynamic_cast<TDravoGUIPanel*>(Lists[i]);
    if (!p || !p->Dragable || !p->Visible || !p->Enabled) continue;
    if (p->X < MouseX && MouseX < p->X + p->Width && p->Y < MouseY &&
        MouseY < p->Y + p->TitleHeight)
      found = int32_t(i);
  }
  return found;
}

void TDravoGUI::Draw() {
  for (TDravoGUIList* l : std::vector<TDravoGUIList*>(Lists)) l->Draw();
}

// ---------------------------------------------------------------- TDravoGUIList

TDravoGUIList::TDravoGUIList(TDravoGUI* gui) : GUI(gui) {
  // Added at the end, so a new list starts on top.
  GUI->Lists.push_back(this);
}

TDravoGUIList::~TDravoGUIList() {
  // Its components stay with the root, detached: no input reaches them any more.
  for (TDravoGUIComponent* c : Components) c->List = nullptr;
  auto& lists = GUI->Lists;
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
}

void TDravoGUIList::AddComponent(TDravoGUIComponent* c) {
  Components.push_back(c);
}

// Does nothing for an id that is not in the list.
void TDravoGUIList::RemoveComponent(int32_t id) {
  for (size_t i = Components.size(); i-- > 0;)
    if (Components[i]->Id == id) {
      Components.erase(Components.begin() + long(i));
      return;
    }
}

// Each id must be matched by one entry pushed to GUI->Components, or ids and indices drift apart.
int32_t TDravoGUIList::TakeID() {
  return GUI->NextID++;
}

void TDravoGUIList::BringToFront() {
  auto& lists = GUI->Lists;
  auto it = std::find(lists.begin(), lists.end(), this);
  if (it == lists.end()) return;
  lists.erase(it);
  lists.push_back(this);
}

// Components are tested in order and each hit overwrites HoverID, so the last of several
// overlapping ones keeps it, though all of them get MouseMove. Edges are rounded first and then
// count as inside: X = 10.5 with Width = 5 covers 10 to 16.
void TDravoGUIList::HitTest() {
  if (!Enabled || !Visible) return;
  int32_t px = RoundEven(GUI->MouseX), py = RoundEven(GUI->MouseY);
  for (TDravoGUIComponent* c : std::vector<TDravoGUIComponent*>(Components)) {
    if (!c->Visible || !c->Enabled) continue;
    int32_t l = RoundEven(c->X), t = RoundEven(c->Y);
    int32_t r = RoundEven(c->X + c->Width), b = RoundEven(c->Y + c->Height);
    if (l <= px && px <= r && t <= py && py <= b) {
      GUI->HoverID = c->Id;
      c->MouseMove();
      if (GUI->LastState.HoverID != c->Id) c->MouseEnter();
    } else if (GUI->LastState.HoverID == c->Id) {
      c->MouseLeave();
    }
  }
}

void TDravoGUIList::Draw() {
  if (!Visible) return;
  for (TDravoGUIComponent* c : std::vector<TDravoGUIComponent*>(Components))
    if (c->Visible) c->Draw();
}

// ---------------------------------------------------------------- TDravoGUIPanel

TDravoGUIPanel::TDravoGUIPanel(TDravoGUI* gui) : TDravoGUIList(gui) {}

// The panel claims the mouse with -2 before its components are tested, so a component under the
// mouse replaces it. The -2 also hides components of lists below the panel.
void TDravoGUIPanel::HitTest() {
  // A hidden or disabled panel is no drag handle either.
  if (Dragable && Enabled && Visible && X < GUI->MouseX && GUI->MouseX < X + Width &&
      Y < GUI->MouseY && GUI->MouseY < Y + Height)
    GUI->HoverID = -2;
  TDravoGUIList::HitTest();
}

// The left and top edges are checked last and win when the component is too large: in a panel at
// 10 of width 20, a component of width 30 goes to 0 and then back to 10.
void TDravoGUIPanel::Clamp(TDravoGUIComponent* c) const {
  if (c->X + c->Width > X + Width) c->X = X + Width - c->Width;
  if (c->X < X) c->X = X;
  if (c->Y + c->Height > Y + Height) c->Y = Y + Height - c->Height;
  if (c->Y < Y) c->Y = Y;
}

// Takes X and Y as relative to the panel and makes them absolute; moving, hit tests and drawing
// all use the absolute values.
void TDravoGUIPanel::AddComponent(TDravoGUIComponent* c) {
  Components.push_back(c);
  c->X += X;
  c->Y += Y;
  Clamp(c);
}

void TDravoGUIPanel::ClampComponents() {
  for (TDravoGUIComponent* c : Components) Clamp(c);
}

void TDravoGUIPanel::SetX(float v) {
  // Needs the old X for the difference, so it comes before the assignment: going from 10 to 25
  // moves each component by 15.
  MoveComponents(v - X, 0);
  X = v;
}

void TDravoGUIPanel::SetY(float v) {
  MoveComponents(0, v - Y);
  Y = v;
}

void TDravoGUIPanel::SetWidth(float v) {
  Width = v;
  ClampComponents();
}

void TDravoGUIPanel::SetHeight(float v) {
  Height = v;
  ClampComponents();
}

void TDravoGUIPanel::MoveComponents(float dx, float dy) {
  for (TDravoGUIComponent* c : Components) {
    c->X += dx;
    c->Y += dy;
  }
}

// Stores where in the panel it was gripped. Gripped at 23 with X = 20, DragX is 3, and with the
// mouse at 40 Draw puts the panel at 37.
void TDravoGUIPanel::StartDrag() {
  DragX = GUI->MouseX - X;
  DragY = GUI->MouseY - Y;
  BringToFront();
}

void TDravoGUIPanel::EndDrag() {
  DragX = -1;
  DragY = -1;
}

void TDravoGUIPanel::Draw() {
  if (Dragged()) {
    OldX = X;
    OldY = Y;
    X = GUI->MouseX - DragX;
    Y = GUI->MouseY - DragY;
    MoveComponents(X - OldX, Y - OldY);
  }
  if (TextureIndex != -1 && Visible && GUI->Painter)
    GUI->Painter->DrawRect(TextureIndex, X, Y, Width, Height);
  TDravoGUIList::Draw();
}

// ---------------------------------------------------------------- components

TDravoGUIComponent::TDravoGUIComponent(TDravoGUIList* list) : List(list), GUI(list->GUI) {
  // The root takes ownership at once, so a component has to be created with new and must not be
  // deleted by its creator.
  GUI->owned_.emplace_back(this);
  List->AddComponent(this);
  Id = List->TakeID();
  GUI->Components.push_back(this);
}

// List is null when the list was destroyed first, and there is then nothing to leave.
TDravoGUIComponent::~TDravoGUIComponent() {
  if (List) List->RemoveComponent(Id);
}

void TDravoGUIComponent::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TDravoGUIComponent::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TDravoGUIComponent::Click() {
  if (OnClick) OnClick(this);
}

void TDravoGUIComponent::KeyPress(bool, uint16_t& key, app::ShiftState shift) {
  if (OnKeyPress) OnKeyPress(this, key, shift);
}

void TDravoGUIComponent::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

TDravoButton::TDravoButton(TDravoGUIList* list)
    : TDravoGUIComponent(list), Caption(std::to_string(Id)) {}

// OnClick runs before Checked is toggled and so sees the old state. A button that ends up checked
// in a group of 0 or more unchecks the others of that group in the same list.
void TDravoButton::Click() {
  TDravoGUIComponent::Click();
  GUI->FocusedID = Id;
  if (Toggle) Checked = !Checked;
  if (Checked && Group > -1 && List)
    for (TDravoGUIComponent* c : List->Components) {
      auto* b = dynamic_cast<TDravoButton*>(c);
      if (b && b != this && b->Group == Group) b->Checked = false;
    }
}

void TDravoButton::KeyPress(bool isChar, uint16_t& key, app::ShiftState shift) {
  TDravoGUIComponent::KeyPress(isChar, key, shift);
  // Return or Space. Only the key-down counts, as the same stroke also arrives as a character and
  // would click twice.
  if (!isChar && (key == 13 || key == 32)) Click();
}

void TDravoButton::Draw() {
  TDravoGUIPainter* g = GUI->Painter;
  if (!g) return;
  int32_t tex = Checked                                ? DownTexture
                : g->CursorInRect(X, Y, Width, Height) ? ActiveTexture
                                                       : Texture;
  g->DrawRect(tex, X, Y, Width, Height);
  if (Caption.empty()) return;
  if (Centered)
    g->DrawText(Caption, 3, X + Width * 0.5f, Y + Height * 0.5f, 3);
  else
    g->DrawText(Caption, 0, X, Y, 3);
}

void TDravoLabel::Draw() {
  if (GUI->Painter) GUI->Painter->DrawText(Caption, Align, X, Y, Height);
}

void TDravoBar::Draw() {
  TDravoGUIPainter* g = GUI->Painter;
  if (!g) return;
  g->DrawRect(Texture, X, Y, Width, Height);
  g->DrawBar(this, ActiveTexture, X, Y, Width, Height);
}

// ---------------------------------------------------------------- TDravoEdit

namespace {
bool IsCapital(uint16_t c) {
  return (c >= 'A' && c <= 'Z') || c == 196 || c == 214 || c == 220 || c == 209;
}
bool IsSmall(uint16_t c) {
  return (c >= 'a' && c <= 'z') || c == 228 || c == 246 || c == 252 || c == 241;
}
// Small letters lie 32 above their capitals, in the four extra pairs as well: 228 - 32 = 196.
uint16_t ToUpper(uint16_t c) {
  if (c >= 'a' && c <= 'z') return uint16_t(c - 32);
  switch (c) {
  case 228:
    return 196;
  case 246:
    return 214;
  case 252:
    return 220;
  case 241:
    return 209;
  default:
    return c;
  }
}
uint16_t ToLower(uint16_t c) {
  if (c >= 'A' && c <= 'Z') return uint16_t(c + 32);
  switch (c) {
  case 196:
    return 228;
  case 214:
    return 246;
  case 220:
    return 252;
  case 209:
    return 241;
  default:
    return c;
  }
}
} // namespace

void TDravoEdit::Click() {
  TDravoGUIComponent::Click();
  GUI->FocusedID = Id;
}

void TDravoEdit::KeyPress(bool isChar, uint16_t& key, app::ShiftState shift) {
  TDravoGUIComponent::KeyPress(isChar, key, shift);
  if (ReadOnly) return;
  int32_t len = int32_t(Text.size());
  CaretPos = std::clamp(CaretPos, 0, len);
  if (!isChar) {
    switch (key) {
    case 35:
      CaretPos = len;
      break;
    case 36:
      CaretPos = 0;
      break;
    case 37:
      CaretPos = std::max(CaretPos, 1) - 1;
      break;
    case 39:
      CaretPos = std::min(CaretPos + 1, len);
      break;
    case 46:
      if (CaretPos < len && len > 0) Text.erase(size_t(CaretPos), 1);
      break;
    default:
      break;
    }
    return;
  }
  if (key == 8) {
    if (CaretPos > 0) {
      Text.erase(size_t(CaretPos - 1), 1);
      --CaretPos;
    }
    return;
  }
  if (key == 13) return;
  if (MaxLength >= 0 && len >= MaxLength) return;
  uint16_t c = key;
  if (CharFilter == 4) c = ToUpper(c);
  if (CharFilter == 5) c = ToLower(c);
  if (CharFilter == 1 && !IsCapital(c)) return;
  if (CharFilter == 2 && !IsSmall(c)) return;
  if (CharFilter == 3 && !(c >= '0' && c <= '9')) return;
  if (c > 255 || !GUI->Painter || !GUI->Painter->HasChar(uint8_t(c))) return;
  Text.insert(Text.begin() + CaretPos, char(uint8_t(c)));
  ++CaretPos;
}

void TDravoEdit::Draw() {
  TDravoGUIPainter* g = GUI->Painter;
  if (!g) return;
  bool focused = GUI->FocusedID == Id;
  g->DrawRect(Checked || focused ? DownTexture : Texture, X, Y, Width, Height);
  g->DrawText(Text, 2, X + 1, Y + Height / 2, 0.2f);
  if (ShowCaret && focused) {
    int32_t n = std::clamp(CaretPos, 0, int32_t(Text.size()));
    g->DrawText(CaretText, 2, X + 1 + g->TextWidth(Text.substr(0, size_t(n)), 0.2f), Y + Height / 2,
                0.2f);
  }
}
