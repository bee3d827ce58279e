/*
 * Manages named windows of buttons, edits, bars and labels, laid out in percent of the screen and
 * drawn as textured quads at distance 50. TVessa3D_GUI owns the windows; each window makes its
 * panel and components under GUIRoot, finds them by name and records clicks in Statuses. Init has
 * to come before AddWindow, because it supplies the textures, screen, renderer and font. Render
 * applies the GUI camera and then draws GUIRoot, whose Painter is this object; the Draw methods
 * turn percentages into view units and pass them to the current quad painter.
 */
#include "engine/Vessa3DGUI.h"

#include <algorithm>

#include "engine/Vessa3DRender.h"
#include "engine/Vessa3DTextures.h"
#include "kit/DravoScreen.h"

namespace {

// The full width of 100 percent becomes 133.33 units, against 100 units of height.
constexpr float kAspect = 1.3333f; // percent of the width -> view units at distance 50

// 95 characters, from space to tilde.
std::string PrintableAscii() {
  std::string s;
  for (int c = 32; c <= 126; ++c) s += char(c);
  return s;
}

// Reads Textures and Renderer from the GUI at each call, because it is made in the constructor,
// before Init sets them. While one is null, its calls do nothing.
class EnginePainter : public TVessa3D_QuadPainter {
public:
  explicit EnginePainter(TVessa3D_GUI& gui) : gui_(gui) {}
  void SetTexture(int32_t index) override {
    if (gui_.Textures) gui_.Textures->SetTexture(index);
  }
  void DrawActorQuad(const TVec3& pos, const TVec3& rot, const TVec3& scale) override {
    if (gui_.Renderer) gui_.Renderer->DrawActorQuad(pos, rot, scale);
  }
  void DrawQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                const TVec3& scale) override {
    if (gui_.Renderer) gui_.Renderer->DrawQuad(quad, pos, rot, scale);
  }
  void DrawNextQuad(const TVessa3D_Quad& quad, const TVec3& pos, const TVec3& rot,
                    const TVec3& scale) override {
    if (gui_.Renderer) gui_.Renderer->DrawNextQuad(quad, pos, rot, scale);
  }

private:
  TVessa3D_GUI& gui_;
};

} // namespace

// ---------------------------------------------------------------- TVessa3D_GUIWindow

TVessa3D_GUIWindow::TVessa3D_GUIWindow(TDravoGUI* guiRoot, TVessa3D_Textures* textures)
    : GUIRoot(guiRoot), Textures(textures) {}

TVessa3D_GUIWindow::~TVessa3D_GUIWindow() {
  Release();
}

// Without a texture manager the result is -1, the index DrawRect and DrawBar skip.
int32_t TVessa3D_GUIWindow::LoadTexture(const std::string& name) const {
  return Textures ? Textures->Load(name) : -1;
}

// Creates the panel that AddComponent, AddLabel and the lookups need; without one they do nothing
// or report nothing found.
void TVessa3D_GUIWindow::Setup(const std::string& name, const std::string& texture, float x,
                               float y, float width, float height) {
  Panel = new TDravoGUIPanel(GUIRoot);
  Panel->TextureIndex = LoadTexture(texture);
  Panel->Name = name;
  Panel->SetX(x);
  Panel->SetY(y);
  Panel->SetWidth(width);
  Panel->SetHeight(height);
}

void TVessa3D_GUIWindow::AddComponent(uint8_t kind, const std::string& name, float x, float y,
                                      float width, float height, const std::string& texture,
                                      const std::string& activeTexture) {
  if (!Panel) return;
  TDravoGUIComponent* c = nullptr;
  switch (kind) {
  case ckButton:
  case ckCheckBox: {
    auto* b = new TDravoButton(Panel);
    if (kind == ckButton) {
      b->Caption = name;
    } else {
      // The six spaces are part of Caption: GetText returns them, and SetText replaces them along
      // with the rest.
      b->Caption = "      " + name;
      b->Centered = false;
      b->Toggle = true;
    }
    // The handler holds a plain pointer to this window, which is why Release has to clear it.
    b->OnClick = [this](TDravoGUIComponent* sender) { ComponentClick(sender); };
    c = b;
    break;
  }
  case ckEdit:
    c = new TDravoEdit(Panel);
    break;
  case ckBar:
    c = new TDravoBar(Panel);
    break;
  default:
    // An unknown kind leaves before anything has been created.
    return;
  }
  c->Name = name;
  // Callers give positions relative to the panel, but they are stored relative to the screen: x =
  // 5 in a panel at 30 becomes 35.
  c->X = x + Panel->X;
  c->Y = y + Panel->Y;
  c->Width = width;
  c->Height = height;
  c->Texture = LoadTexture(texture);
  c->ActiveTexture = LoadTexture(activeTexture);
  c->DownTexture = LoadTexture(activeTexture);
}

void TVessa3D_GUIWindow::AddLabel(const std::string& name, const std::string& caption, float x,
                                  float y, float size, uint8_t align) {
  if (!Panel) return;
  auto* l = new TDravoLabel(Panel);
  l->Name = name;
  l->Caption = caption;
  l->Align = align;
  l->X = x + Panel->X;
  l->Y = y + Panel->Y;
  // Both dimensions hold the text size, not the extent of the caption.
  l->Width = size;
  l->Height = size;
}

// Searches from the end, so among equal names the highest index wins.
int32_t TVessa3D_GUIWindow::IndexOfComponent(const std::string& name) const {
  if (!Panel) return -1;
  for (size_t i = Panel->Components.size(); i-- > 0;)
    if (Panel->Components[i]->Name == name) return int32_t(i);
  return -1;
}

TDravoGUIComponent* TVessa3D_GUIWindow::Find(const std::string& name) const {
  int32_t i = IndexOfComponent(name);
  return i == -1 ? nullptr : Panel->Components[size_t(i)];
}

// Gives 1 after a recorded click. The 0 covers both no click and an unknown name.
int32_t TVessa3D_GUIWindow::GetStatus(const std::string& name) const {
  for (size_t i = Statuses.size(); i-- > 0;)
    if (Statuses[i].Name == name) return Statuses[i].Status;
  return 0;
}

void TVessa3D_GUIWindow::ComponentClick(TDravoGUIComponent* sender) {
  Statuses.push_back({sender->Name, 1});
}

void TVessa3D_GUIWindow::GetText(const std::string& name, std::string& text) const {
  text.clear();
  TDravoGUIComponent* c = Find(name);
  // dynamic_cast of a null pointer gives null, so an unknown name passes through all three tests
  // and text stays empty.
  if (auto* b = dynamic_cast<TDravoButton*>(c)) text = b->Caption;
  if (auto* l = dynamic_cast<TDravoLabel*>(c)) text = l->Caption;
  if (auto* e = dynamic_cast<TDravoEdit*>(c)) text = e->Text;
}

void TVessa3D_GUIWindow::SetText(const std::string& name, const std::string& text) {
  TDravoGUIComponent* c = Find(name);
  if (auto* b = dynamic_cast<TDravoButton*>(c)) b->Caption = text;
  if (auto* l = dynamic_cast<TDravoLabel*>(c)) l->Caption = text;
  if (auto* e = dynamic_cast<TDravoEdit*>(c)) e->Text = text;
}

// An empty name means the panel itself, here and in SetVisible. An unknown component counts as not
// visible.
bool TVessa3D_GUIWindow::GetVisible(const std::string& name) const {
  if (!Panel) return false;
  if (name.empty()) return Panel->Visible;
  TDravoGUIComponent* c = Find(name);
  return c && c->Visible;
}

void TVessa3D_GUIWindow::SetVisible(const std::string& name, bool value) {
  if (!Panel) return;
  if (name.empty()) {
    Panel->Visible = value;
    return;
  }
  if (TDravoGUIComponent* c = Find(name)) c->Visible = value;
}

// Also runs again from the destructor after Clear or DeleteWindow, so it must leave Panel null and
// accept that state.
void TVessa3D_GUIWindow::Release() {
  Statuses.clear();
  if (!Panel) return;
  // The components stay with the root, detached, so no late click reaches this window.
  for (TDravoGUIComponent* c : Panel->Components) {
    c->List = nullptr;
    c->OnClick = nullptr;
  }
  // Emptied before the delete, so the panel's destructor finds no components in its list.
  Panel->Components.clear();
  delete Panel;
  Panel = nullptr;
}

// ---------------------------------------------------------------- TVessa3D_GUI

TVessa3D_GUI::TVessa3D_GUI(app::Component* owner) : Owner(owner), GUIRoot(owner) {
  enginePainter_ = std::make_unique<EnginePainter>(*this);
  painter_ = enginePainter_.get();
  Font.Painter = painter_;
  GUIRoot.Painter = this;
}

TVessa3D_GUI::~TVessa3D_GUI() {
  // Done in the body, while GUIRoot still exists, because releasing a window writes to components
  // that belong to the root.
  Windows.clear();
}

// A null painter returns to the engine's own. The font gets the same one, so text and rectangles
// go to one place. A painter passed in is not owned and must outlive its use here.
void TVessa3D_GUI::SetPainter(TVessa3D_QuadPainter* painter) {
  painter_ = painter ? painter : enginePainter_.get();
  Font.Painter = painter_;
}

void TVessa3D_GUI::LoadFont() {
  // Size 24 in bold gives a 512 atlas with an em of 32 pixels, unless the width limit is below
  // 512.
  Font.Load("Arial", PrintableAscii(), 24, 1);
}

void TVessa3D_GUI::Init(TVessa3D_Textures* textures, TDravoScreen* screen,
                        TVessa3D_Render* render) {
  Textures = textures;
  Screen = screen;
  Renderer = render;
  GUIRoot.DravoScreen = screen;
  // Must precede LoadFont: without the manager the font gets no texture index.
  Font.SetTextures(textures);
  LoadFont();
  RootList = new TDravoGUIList(&GUIRoot);
  RootList->Name = "GUIList";
  RootList->BringToFront();
}

void TVessa3D_GUI::Clear() {
  for (auto& w : Windows) w->Release();
  Windows.clear();
  // The request is unchanged, so a finished atlas is not rasterised again; it is only registered
  // anew if the texture manager has dropped it.
  LoadFont();
}

// The returned pointer belongs to Windows and is valid until DeleteWindow or Clear removes it.
// Names are not checked for duplicates; lookups find the newest window.
TVessa3D_GUIWindow* TVessa3D_GUI::AddWindow(const std::string& name, const std::string& texture,
                                            float x, float y, float width, float height,
                                            bool dragable) {
  Windows.push_back(std::make_unique<TVessa3D_GUIWindow>(&GUIRoot, Textures));
  TVessa3D_GUIWindow* w = Windows.back().get();
  w->Setup(name, texture, x, y, width, height);
  w->Panel->Dragable = dragable;
  return w;
}

void TVessa3D_GUI::DeleteWindow(const std::string& name) {
  int32_t i = IndexOfWindow(name);
  if (i == -1) return;
  Windows[size_t(i)]->Release();
  Windows.erase(Windows.begin() + i);
}

int32_t TVessa3D_GUI::IndexOfWindow(const std::string& name) const {
  for (size_t i = Windows.size(); i-- > 0;)
    if (Windows[i]->Panel && Windows[i]->Panel->Name == name) return int32_t(i);
  return -1;
}

void TVessa3D_GUI::Render() {
  for (auto& w : Windows) w->ClearStatus();
  gfx::Device* dev = Screen ? Screen->Device() : nullptr;
  if (dev) dev->Clear(false, true, 0);
  // The Draw methods assume this view, so it has to be set before GUIRoot draws.
  ApplyCamera();
  uint32_t zwrite = 1;
  if (dev) {
    // Depth writes are off while the GUI draws, and the earlier setting is put back afterwards.
    // MipFilter is not put back here.
    zwrite = dev->GetRenderState(gfx::RS::ZWriteEnable);
    dev->SetRenderState(gfx::RS::ZWriteEnable, 0);
    dev->SetSamplerState(0, gfx::SS::MipFilter, gfx::filter::None);
  }
  GUIRoot.Draw();
  if (dev) dev->SetRenderState(gfx::RS::ZWriteEnable, zwrite);
}

void TVessa3D_GUI::SetCursorPos(float x, float y) {
  CursorX = x;
  CursorY = y;
}

bool TVessa3D_GUI::CursorInRect(float x, float y, float width, float height) const {
  // Strict on all sides: a cursor exactly on an edge is outside, and a rectangle without area
  // contains nothing.
  return x < CursorX && CursorX < x + width && y < CursorY && CursorY < y + height;
}

void TVessa3D_GUI::ActivateInput() {
  GUIRoot.Activate();
}

void TVessa3D_GUI::ApplyCamera() {
  Camera.ApplyView(Screen);
  Camera.ApplyProjection(Screen);
}

void TVessa3D_GUI::DrawRect(int32_t texture, float x, float y, float width, float height) {
  if (texture == -1) return;
  painter_->SetTexture(texture);
  // The unit quad is centred on its position, so the rectangle's middle is passed and y is
  // flipped. A rectangle at 0, 0 of 100 by 100 lands at the view's centre, 133.33 by 100 units.
  painter_->DrawActorQuad(TVec3{(x - 50 + width / 2) * kAspect, -(y - 50 + height / 2), 50},
                          TVec3{0, 0, 0}, TVec3{width * kAspect, height, 1});
}

void TVessa3D_GUI::DrawBar(const TDravoBar* bar, int32_t texture, float x, float y, float width,
                           float height) {
  if (texture == -1 || !bar) return;
  painter_->SetTexture(texture);
  // Position is a percentage. Corners and U are both cut at p, so the texture is cropped rather
  // than squeezed: Position 25 on a width of 40 shows the left quarter, 10 wide.
  float p = bar->Position / 100;
  TVessa3D_Quad q;
  q.Corners[0] = TVec3{p, 0, 0};
  q.Corners[1] = TVec3{p, -1, 0};
  q.Corners[2] = TVec3{0, 0, 0};
  q.Corners[3] = TVec3{0, -1, 0};
  const float u[4] = {p, p, 0, 0}, v[4] = {0, 1, 0, 1};
  std::copy(u, u + 4, q.U);
  std::copy(v, v + 4, q.V);
  // These corners hang down and right from the origin, so the top-left corner is passed, not the
  // middle.
  painter_->DrawQuad(q, TVec3{(x - 50) * kAspect, -(y - 50), 50}, TVec3{0, 0, 0},
                     TVec3{width * kAspect, height, 1});
}

void TVessa3D_GUI::DrawText(const std::string& text, uint8_t align, float x, float y, float size) {
  // Align 1 centres across, 2 centres down and 3 does both; other values keep x and y as the top
  // left. Text 20 wide centred at x = 50 starts at 40.
  if (align == 1 || align == 3) x -= TextWidth(text, size) * 0.5f;
  if (align == 2 || align == 3) y -= size * 0.5f;
  Font.DrawText(text, x, y, size, kAspect);
}

float TVessa3D_GUI::TextWidth(const std::string& text, float size) const {
  return Font.TextWidth(text, size);
}
