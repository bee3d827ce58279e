#pragma once
// Shared by the GUI tests: a fake glyph source, a recording painter and a GUI on a screen
// window with no native window, fed with injected messages and a fake clock.
#include <memory>
#include <string>
#include <vector>

#include "engine/Vessa3DGUI.h"
#include "kit/DravoScreen.h"

// Every character: a cell of Cx x Cy (Cx per character when set), filled with Cover.
class FakeGlyphs : public TVessa3D_GlyphSource {
public:
  struct Stats {
    int Opens = 0;
    int32_t PixelHeight = 0;
    bool Bold = false, Italic = false;
  };
  explicit FakeGlyphs(Stats* stats) : stats_(stats) {}
  int32_t Cx = 10, Cy = 20;
  int32_t CxOf[256] = {};
  uint8_t CoverOf[256] = {};
  int32_t Overhang = 0; // drawn past the cell's right edge
  bool Fail = false;

  bool Open(const std::string&, int32_t pixelHeight, bool bold, bool italic, bool, bool,
            bool) override {
    if (stats_) {
      ++stats_->Opens;
      stats_->PixelHeight = pixelHeight;
      stats_->Bold = bold;
      stats_->Italic = italic;
    }
    return !Fail;
  }
  void Extent(uint8_t c, int32_t& cx, int32_t& cy) override {
    cx = CxOf[c] ? CxOf[c] : Cx;
    cy = Cy;
  }
  void Draw(uint8_t c, int32_t x, int32_t y, uint8_t* s, int32_t w, int32_t h) override {
    int32_t cx, cy;
    Extent(c, cx, cy);
    uint8_t cover = CoverOf[c] ? CoverOf[c] : 0xFF;
    if (cover == 1) return; // draws nothing
    for (int32_t yy = y; yy < y + cy && yy < h; ++yy)
      for (int32_t xx = x; xx < x + cx + Overhang && xx < w; ++xx) s[yy * w + xx] = cover;
  }

private:
  Stats* stats_;
};

struct PaintCall {
  char Kind; // 'T' texture, 'A' actor quad, 'Q' quad
  int32_t Texture = 0;
  TVec3 Pos, Scale;
  TVessa3D_Quad Quad;
};

class RecordingPainter : public TVessa3D_QuadPainter {
public:
  std::vector<PaintCall> Calls;
  void SetTexture(int32_t index) override { Calls.push_back({'T', index, {}, {}, {}}); }
  void DrawActorQuad(const TVec3& pos, const TVec3&, const TVec3& scale) override {
    Calls.push_back({'A', 0, pos, scale, {}});
  }
  void DrawQuad(const TVessa3D_Quad& q, const TVec3& pos, const TVec3&,
                const TVec3& scale) override {
    Calls.push_back({'Q', 0, pos, scale, q});
  }
  int Count(char kind) const {
    int n = 0;
    for (const PaintCall& c : Calls) n += c.Kind == kind;
    return n;
  }
};

struct GuiRig {
  app::Form form{nullptr, "main", 800, 600};
  app::Form other{nullptr, "log", 200, 200};
  TDravoScreen* screen = new TDravoScreen(&form);
  std::unique_ptr<TVessa3D_GUI> gui;
  RecordingPainter painter;
  uint32_t now = 1000;
  std::vector<app::MsgType> windowSaw; // what reached the window's own handlers

  GuiRig() {
    TVessa3D_Font::SetGlyphSourceFactory([] { return std::make_unique<FakeGlyphs>(nullptr); });
    screen->SetWindow(&form);
    screen->Width = 800;
    screen->Height = 600;
    gui = std::make_unique<TVessa3D_GUI>(&form);
    gui->SetPainter(&painter);
    gui->Init(nullptr, screen, nullptr);
    gui->GUIRoot.Clock = [this] { return now; };
    form.OnMouseMove = [this](app::Form&, app::ShiftState, int, int) {
      windowSaw.push_back(app::MsgType::MouseMove);
    };
    form.OnKeyDown = [this](app::Form&, uint16_t&, app::ShiftState) {
      windowSaw.push_back(app::MsgType::KeyDown);
    };
    form.OnMessage = [this](app::Form&, const app::Message& m) { windowSaw.push_back(m.Type); };
    gui->ActivateInput();
  }
  ~GuiRig() {
    gui.reset();
    TVessa3D_Font::SetGlyphSourceFactory(nullptr);
  }

  // As the application routes a message: its filter first, then the window.
  bool Send(app::Message m, app::Form* to = nullptr) {
    app::Form* target = to ? to : &form;
    if (app::App().OnMessage && app::App().OnMessage(target, m)) return true;
    target->Dispatch(m);
    return false;
  }
  // Positions in percent of the 800 x 600 window.
  bool Move(float px, float py, uint32_t advanceMs = 20) {
    now += advanceMs;
    app::Message m;
    m.Type = app::MsgType::MouseMove;
    m.X = int(px * 8);
    m.Y = int(py * 6);
    return Send(m);
  }
  bool Button(int button, bool down, float px = -1, float py = -1, uint32_t advanceMs = 100) {
    now += advanceMs;
    app::Message m;
    m.Type = down ? app::MsgType::MouseDown : app::MsgType::MouseUp;
    m.Button = button;
    m.X = px < 0 ? int(gui->GUIRoot.MouseX * 8) : int(px * 8);
    m.Y = py < 0 ? int(gui->GUIRoot.MouseY * 6) : int(py * 6);
    return Send(m);
  }
  void Click(float px, float py) {
    Move(px, py);
    Button(1, true);
    Button(1, false);
  }
  bool Key(uint16_t vk) {
    app::Message m;
    m.Type = app::MsgType::KeyDown;
    m.Key = vk;
    return Send(m);
  }
  bool Text(const std::string& s) {
    app::Message m;
    m.Type = app::MsgType::Char;
    m.Text = s;
    return Send(m);
  }
};
