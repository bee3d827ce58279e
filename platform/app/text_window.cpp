/*
 * Draws a scrolling text window with a status line on top, a memo with two scroll bars in the
 * middle and a button at the bottom, using SDL's software renderer. A message hook turns mouse and
 * key input into changes of the scroll position and button state. Those changes do not draw: they
 * go through Invalidate, which queues an exposed event that comes back as a Paint message.
 * Geometry is computed afresh from the client size for both hit testing and painting, so the two
 * agree. While follow_ is set, the view stays at the last line.
 */
#include "platform/app/text_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "platform/font/font.h"

namespace app {
namespace {

constexpr int kStatusPanel = 25;
constexpr int kButtonPanel = 41;
constexpr int kButtonW = 75, kButtonH = 25, kButtonRight = 11, kButtonTop = 8;
constexpr int kBorder = 2;              // the memo's sunken edge
constexpr int kBar = 16;                // scroll bar thickness (and its arrow buttons)
constexpr int kTextInset = 1;           // left margin inside the text area
constexpr int kFontPixels = 11;         // both fonts are 11 px high (8 points at 96 dpi)
constexpr uint32_t kPaintInterval = 30; // ms; a burst of lines costs one paint
// Milliseconds after which an unanswered paint request no longer blocks a new one.
constexpr uint32_t kPendingTimeout = 1000;
constexpr int kTabColumns = 8;

struct Rgb {
  uint8_t R, G, B;
};
constexpr Rgb kFace{240, 240, 240}, kLight{255, 255, 255}, kShadow{160, 160, 160},
    kDark{105, 105, 105}, kBlack{0, 0, 0}, kWhite{255, 255, 255}, kThumb{205, 205, 205};

// Imitates the window system's own exposed event, so requested repaints and real exposures take
// the same path. The event carries the window id, not a pointer to the form.
void PushPaint(uint32_t windowId) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.timestamp = SDL_GetTicks();
  e.window.windowID = windowId;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
}

// The parameter is the window id itself packed into a pointer, so there is nothing to free or to
// keep alive until the timer fires.
Uint32 PaintTimer(Uint32, void* param) {
  // Runs on SDL's timer thread: only the (thread-safe) event queue is touched.
  PushPaint(uint32_t(reinterpret_cast<uintptr_t>(param)));
  // Zero tells SDL not to repeat the timer.
  return 0;
}

// Pixel width of a line as the text area lays it out: tabs to the next eighth column, other
// control characters take no room.
int LineWidth(const font::Face& face, const std::string& line) {
  // At least 1, because the tab step is a divisor below and a face that failed to open may have no
  // advance. With a 7 px space the step is 56: a tab at x = 20 goes to 56, and one already at 56
  // goes to 112. View::Text uses the same rule, so the measured width matches what is drawn.
  int tab = std::max(1, face.Advance(' ') * kTabColumns);
  int x = 0;
  for (char c : line) {
    if (c == '\t')
      x = (x / tab + 1) * tab;
    else if (uint8_t(c) >= 32)
      x += face.Advance(c);
  }
  return x;
}

} // namespace

// Keeps the fonts, the renderer and the glyph textures made for it. The textures belong to that
// renderer, so they are dropped together with it.
struct TextWindow::View {
  font::Face Ui, Mono;
  // Set before the fonts are opened and kept on failure, so a missing font is logged once and not
  // looked up again at every paint.
  bool FacesTried = false;
  SDL_Renderer* Renderer = nullptr;
  struct Cached {
    SDL_Texture* Tex = nullptr;
    // Made without a texture means a blank glyph, or one whose texture could not be created;
    // neither is tried again until the renderer is dropped.
    bool Made = false;
    font::Glyph Glyph; // metrics only once the texture is made
  };
  // One slot per byte value, so text is drawn byte by byte, not as multi-byte characters.
  std::array<Cached, 256> UiGlyphs, MonoGlyphs;

  ~View() { DropRenderer(); }

  void EnsureFaces() {
    if (FacesTried) return;
    FacesTried = true;
    font::FaceRequest r;
    r.PixelHeight = kFontPixels;
    r.Family = "MS Sans Serif";
    Ui = font::Face::Open(r);
    r.Family = "Courier New";
    Mono = font::Face::Open(r);
    if (!Ui.Ok() || !Mono.Ok())
      SDL_Log("Log window font: %s", (Ui.Ok() ? Mono : Ui).ErrorText().c_str());
  }

  void DropRenderer() {
    // Textures must go before the renderer: SDL frees a renderer's textures with it, and
    // destroying them afterwards would use dead handles. Resetting the slots makes the glyphs
    // render again for a later renderer.
    for (auto* set : {&UiGlyphs, &MonoGlyphs})
      for (Cached& c : *set) {
        if (c.Tex) SDL_DestroyTexture(c.Tex);
        c = Cached{};
      }
    if (Renderer) SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
  }

  const Cached& GlyphOf(const font::Face& face, uint8_t ch) {
    // The face is recognised by its address, so callers must pass this view's own Ui or Mono, not
    // a copy. The renderer must exist by now.
    Cached& c = (&face == &Ui ? UiGlyphs : MonoGlyphs)[ch];
    if (c.Made) return c;
    c.Made = true;
    face.RenderChar(char(ch), c.Glyph);
    const font::Glyph& g = c.Glyph;
    if (g.Width > 0 && g.Height > 0) {
      // Pixels are white with the coverage as alpha, so coverage 0x80 becomes 0x80FFFFFF. The
      // colour is applied when drawing, and one texture then serves every text colour. Source rows
      // are Pitch bytes apart, while this buffer is packed to the glyph's width.
      std::vector<uint32_t> px(size_t(g.Width) * size_t(g.Height));
      for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x)
          px[size_t(y) * size_t(g.Width) + size_t(x)] =
              (uint32_t(g.Coverage[size_t(y) * size_t(g.Pitch) + size_t(x)]) << 24) | 0xFFFFFFu;
      c.Tex = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                g.Width, g.Height);
      if (c.Tex) {
        SDL_UpdateTexture(c.Tex, nullptr, px.data(), g.Width * 4);
        SDL_SetTextureBlendMode(c.Tex, SDL_BLENDMODE_BLEND);
      }
    }
    // The pixels now live in the texture; only the metrics are needed from here on.
    c.Glyph.Coverage.clear();
    c.Glyph.Coverage.shrink_to_fit();
    return c;
  }

  void Fill(const Rect& r, Rgb c) {
    if (r.W <= 0 || r.H <= 0) return;
    SDL_SetRenderDrawColor(Renderer, c.R, c.G, c.B, 255);
    SDL_Rect s{r.X, r.Y, r.W, r.H};
    SDL_RenderFillRect(Renderer, &s);
  }

  // A 1 px frame: light on the top and left, dark on the bottom and right (swap for sunken).
  void Bevel(const Rect& r, Rgb topLeft, Rgb bottomRight) {
    if (r.W <= 0 || r.H <= 0) return;
    // The bottom and right edges are drawn last, so they own the top-right and bottom-left corner
    // pixels.
    Fill({r.X, r.Y, r.W, 1}, topLeft);
    Fill({r.X, r.Y, 1, r.H}, topLeft);
    Fill({r.X, r.Bottom() - 1, r.W, 1}, bottomRight);
    Fill({r.Right() - 1, r.Y, 1, r.H}, bottomRight);
  }

  void Clip(const Rect* r) {
    if (!r) {
      SDL_RenderSetClipRect(Renderer, nullptr);
      return;
    }
    SDL_Rect s{r->X, r->Y, std::max(0, r->W), std::max(0, r->H)};
    SDL_RenderSetClipRect(Renderer, &s);
  }

  // Draws a line with its cell's top-left at (x, y); stops past maxX.
  void Text(const font::Face& face, int x, int y, const std::string& s, Rgb color, int maxX) {
    if (!face.Ok()) return;
    int ascent = face.GetMetrics().Ascent;
    int tab = std::max(1, face.Advance(' ') * kTabColumns);
    // The pen is counted from the start of the line, not from the window, so tab stops move along
    // with the text when it is scrolled sideways.
    int pen = 0;
    for (char ch : s) {
      if (x + pen > maxX) break;
      if (ch == '\t') {
        pen = (pen / tab + 1) * tab;
        continue;
      }
      if (uint8_t(ch) < 32) continue;
      const Cached& c = GlyphOf(face, uint8_t(ch));
      if (c.Tex) {
        SDL_SetTextureColorMod(c.Tex, color.R, color.G, color.B);
        // The glyph hangs from the baseline: with ascent 9 and BearingY 7 its top row lies 2 px
        // below the top of the cell.
        SDL_Rect dst{x + pen + c.Glyph.BearingX, y + ascent - c.Glyph.BearingY, c.Glyph.Width,
                     c.Glyph.Height};
        SDL_RenderCopy(Renderer, c.Tex, nullptr, &dst);
      }
      pen += c.Glyph.Advance;
    }
  }

  void Arrow(const Rect& r, int dir, bool enabled) { // dir: 0 up, 1 down, 2 left, 3 right
    Fill(r, kFace);
    Bevel(r, kLight, kShadow);
    Rgb c = enabled ? kBlack : kShadow;
    int cx = r.X + r.W / 2, cy = r.Y + r.H / 2;
    // Four strips of 1, 3, 5 and 7 px, starting at the tip, build the triangle.
    for (int i = 0; i < 4; ++i) {
      switch (dir) {
      case 0:
        Fill({cx - i, cy - 2 + i, 2 * i + 1, 1}, c);
        break;
      case 1:
        Fill({cx - i, cy + 1 - i, 2 * i + 1, 1}, c);
        break;
      case 2:
        Fill({cx - 2 + i, cy - i, 1, 2 * i + 1}, c);
        break;
      default:
        Fill({cx + 1 - i, cy - i, 1, 2 * i + 1}, c);
        break;
      }
    }
  }
};

TextWindow::TextWindow(Component* owner, std::string caption, int width, int height)
    : Form(owner, std::move(caption), width, height), view_(std::make_unique<View>()) {
  AddHook([this](Form&, Message& msg) { return HandleMessage(msg); });
}

TextWindow::~TextWindow() {
  view_.reset(); // the renderer goes before the form's window
}

// Never below 1, since VisibleLines divides by it and the paint loop advances by it.
int TextWindow::LineHeight() const {
  view_->EnsureFaces();
  return std::max(1, view_->Mono.GetMetrics().Height);
}

// Splits the client area from the outside in. At 400x300 the status panel takes rows 0 to 24, the
// button panel starts at 259 and the memo gets the 234 rows between. Inside its 2 px edge and the
// 16 px bars, the text area is 380x214 at (2, 27). In a window too short for both panels, the
// status panel keeps its height first and the memo shrinks to nothing.
TextWindow::Layout TextWindow::GetLayout() const {
  int w = std::max(0, ClientWidth()), h = std::max(0, ClientHeight());
  Layout l;
  l.StatusPanel = {0, 0, w, std::min(h, kStatusPanel)};
  l.StatusText = {6, 6, std::max(0, w - 12), std::max(0, l.StatusPanel.H - 6)};
  l.ButtonPanel = {0, std::max(l.StatusPanel.H, h - kButtonPanel), w, 0};
  l.ButtonPanel.H = h - l.ButtonPanel.Y;
  l.Button = {w - kButtonRight - kButtonW, l.ButtonPanel.Y + kButtonTop, kButtonW, kButtonH};
  l.Memo = {0, l.StatusPanel.H, w, std::max(0, l.ButtonPanel.Y - l.StatusPanel.H)};
  Rect inner{kBorder, l.Memo.Y + kBorder, std::max(0, w - 2 * kBorder),
             std::max(0, l.Memo.H - 2 * kBorder)};
  // The bars never exceed the inner area, so the text area cannot get a negative size.
  int barW = std::min(kBar, inner.W), barH = std::min(kBar, inner.H);
  l.TextArea = {inner.X, inner.Y, inner.W - barW, inner.H - barH};
  l.VScroll = {l.TextArea.Right(), inner.Y, barW, l.TextArea.H};
  l.HScroll = {inner.X, l.TextArea.Bottom(), l.TextArea.W, barH};
  return l;
}

// Counts whole lines only, so the last line is fully visible at the lowest scroll position. The
// minimum of 1 keeps page steps moving in a tiny window.
int TextWindow::VisibleLines() const {
  return std::max(1, GetLayout().TextArea.H / LineHeight());
}

int TextWindow::ContentWidth() const {
  if (!Lines) return 0;
  view_->EnsureFaces();
  // Only lines added since the last call are measured; a shorter list starts the measuring over. A
  // line edited in place keeps its old width here, so the cache relies on lines being appended.
  if (Lines->size() < measured_) measured_ = 0, widest_ = 0;
  for (; measured_ < Lines->size(); ++measured_)
    widest_ = std::max(widest_, LineWidth(view_->Mono, (*Lines)[measured_]));
  return widest_ + kTextInset;
}

int TextWindow::MaxTopLine() const {
  int n = Lines ? int(std::min<size_t>(Lines->size(), INT32_MAX)) : 0;
  return std::max(0, n - VisibleLines());
}

int TextWindow::MaxLeftPixel() const {
  return std::max(0, ContentWidth() - GetLayout().TextArea.W);
}

// Line count and window size can change between calls, so the scroll position is brought back into
// range before it is used. Following wins over the stored top line.
void TextWindow::Clamp() {
  int maxTop = MaxTopLine();
  if (follow_) topLine_ = maxTop;
  topLine_ = std::clamp(topLine_, 0, maxTop);
  leftPx_ = std::clamp(leftPx_, 0, MaxLeftPixel());
}

void TextWindow::ScrollLines(int delta) {
  // Applied first so that delta counts from the position really in force, including lines added
  // meanwhile.
  Clamp();
  int maxTop = MaxTopLine();
  topLine_ = std::clamp(topLine_ + delta, 0, maxTop);
  follow_ = topLine_ == maxTop;
  Invalidate();
}

void TextWindow::ScrollPixels(int deltaX) {
  leftPx_ = std::clamp(leftPx_ + deltaX, 0, MaxLeftPixel());
  Invalidate();
}

void TextWindow::Changed() {
  // A memo scrolls to a line added at its end.
  follow_ = true;
  Invalidate();
}

void TextWindow::Invalidate() {
  dirty_ = true;
  // Nothing is queued for a hidden window; the Show message invalidates again.
  if (!Visible() || !Handle()) return;
  uint32_t now = SDL_GetTicks();
  // One paint request at a time; a request lost on the way is given up after a while.
  if (paintPending_ && now - pendingSince_ < kPendingTimeout) return;
  paintPending_ = true;
  pendingSince_ = now;
  // Unsigned subtraction stays right when the tick counter wraps. A paint 10 ms ago leaves 20 ms
  // for the timer; after 30 ms or more, or if no timer can be made, the request is queued at once.
  uint32_t since = now - lastPaint_;
  uint32_t id = WindowId();
  if (since >= kPaintInterval ||
      !SDL_AddTimer(kPaintInterval - since, PaintTimer, reinterpret_cast<void*>(uintptr_t(id))))
    PushPaint(id);
}

namespace {
// Thumb of a scroll bar: track between the two arrow buttons; empty when nothing scrolls.
Rect Thumb(const Rect& bar, bool vertical, int pos, int maxPos, int page) {
  int len = vertical ? bar.H : bar.W;
  int track = len - 2 * kBar;
  // A track under 8 px has no room for the smallest thumb, and the clamp below needs its lower
  // limit to be no greater than its upper one.
  if (maxPos <= 0 || track < 8) return {};
  // The thumb's share of the track is the page's share of the content. For a 214 px bar with page
  // 15 and maxPos 85, the track is 182 and the thumb 182 * 15 / 100 = 27. At pos 85 it starts at
  // 155 + 16 = 171 and ends at 198, right at the arrow. The products are 64-bit because pixels
  // times line count can exceed an int.
  int thumb = std::clamp(int(int64_t(track) * page / (page + maxPos)), 8, track);
  int at = int(int64_t(track - thumb) * pos / maxPos) + kBar;
  return vertical ? Rect{bar.X, bar.Y + at, bar.W, thumb} : Rect{bar.X + at, bar.Y, thumb, bar.H};
}
} // namespace

void TextWindow::OnMouse(const Message& msg) {
  Layout l = GetLayout();
  // Also opens the fonts, through LineHeight, which the character width read below depends on.
  int page = VisibleLines();
  int pageX = std::max(1, l.TextArea.W);
  // Comes before the thumbs are computed, so the hit test uses a scroll position that is in range.
  Clamp();
  Rect vThumb = Thumb(l.VScroll, true, topLine_, MaxTopLine(), page);
  Rect hThumb = Thumb(l.HScroll, false, leftPx_, MaxLeftPixel(), pageX);
  int step = std::max(1, view_->Mono.Advance(' '));

  if (msg.Type == MsgType::MouseDown && msg.Button == 1) {
    if (l.Button.Contains(msg.X, msg.Y)) {
      // Pressing only arms the button; the click happens on release, if the mouse is still over
      // it.
      buttonDown_ = buttonHot_ = true;
      Invalidate();
    } else if (l.VScroll.Contains(msg.X, msg.Y)) {
      // Arrows are tested first, then the thumb, and what remains of the track pages towards the
      // mouse. dragGrab_ remembers where inside the thumb it was seized, so the thumb does not
      // jump when the drag starts.
      int y = msg.Y - l.VScroll.Y;
      if (y < kBar)
        ScrollLines(-1);
      else if (y >= l.VScroll.H - kBar)
        ScrollLines(1);
      else if (vThumb.Contains(msg.X, msg.Y))
        dragBar_ = 1, dragGrab_ = msg.Y - vThumb.Y;
      else
        ScrollLines(msg.Y < vThumb.Y ? -page : page);
    } else if (l.HScroll.Contains(msg.X, msg.Y)) {
      int x = msg.X - l.HScroll.X;
      if (x < kBar)
        ScrollPixels(-step);
      else if (x >= l.HScroll.W - kBar)
        ScrollPixels(step);
      else if (hThumb.Contains(msg.X, msg.Y))
        dragBar_ = 2, dragGrab_ = msg.X - hThumb.X;
      else
        ScrollPixels(msg.X < hThumb.X ? -pageX : pageX);
    }
  } else if (msg.Type == MsgType::MouseMove) {
    if (buttonDown_) {
      bool hot = l.Button.Contains(msg.X, msg.Y);
      // Repaints only when the mouse crosses the button's edge, not on every move.
      if (hot != buttonHot_) buttonHot_ = hot, Invalidate();
    } else if (dragBar_ == 1 && vThumb.H > 0) {
      int free = l.VScroll.H - 2 * kBar - vThumb.H;
      int at = msg.Y - dragGrab_ - l.VScroll.Y - kBar;
      int maxTop = MaxTopLine();
      topLine_ = free > 0 ? std::clamp(int(int64_t(at) * maxTop / free), 0, maxTop) : 0;
      // Dragging to the very end resumes following, as scrolling there does.
      follow_ = topLine_ == maxTop;
      Invalidate();
    } else if (dragBar_ == 2 && hThumb.W > 0) {
      int free = l.HScroll.W - 2 * kBar - hThumb.W;
      int at = msg.X - dragGrab_ - l.HScroll.X - kBar;
      int maxLeft = MaxLeftPixel();
      leftPx_ = free > 0 ? std::clamp(int(int64_t(at) * maxLeft / free), 0, maxLeft) : 0;
      Invalidate();
    }
  } else if (msg.Type == MsgType::MouseUp && msg.Button == 1) {
    // A drag ends wherever the button is released, even outside the bar.
    dragBar_ = 0;
    if (buttonDown_) {
      // The press state is cleared before the callback runs, so whatever the callback does finds
      // the button released.
      buttonDown_ = buttonHot_ = false;
      Invalidate();
      if (l.Button.Contains(msg.X, msg.Y) && OnButtonClick) OnButtonClick();
    }
  } else if (msg.Type == MsgType::MouseWheel) {
    // Positive wheel steps move towards the start, three lines each, or three character widths
    // sideways with Shift held.
    if (msg.Shift & ssShift)
      ScrollPixels(-msg.Wheel * 3 * step);
    else
      ScrollLines(-msg.Wheel * 3);
  }
}

bool TextWindow::HandleMessage(Message& msg) {
  switch (msg.Type) {
  case MsgType::Paint:
    // Cleared before painting, so that a later change can queue the next request.
    paintPending_ = false;
    dirty_ = true; // an exposed window has lost its content
    Paint();
    break;
  case MsgType::Show:
  case MsgType::Resize:
    Invalidate();
    break;
  case MsgType::MouseDown:
  case MsgType::MouseUp:
  case MsgType::MouseMove:
  case MsgType::MouseWheel:
    OnMouse(msg);
    break;
  case MsgType::KeyDown: {
    int page = VisibleLines();
    bool ctrl = msg.Shift & ssCtrl;
    switch (msg.Key) {
    case vk::Up:
      ScrollLines(-1);
      break;
    case vk::Down:
      ScrollLines(1);
      break;
    case vk::Prior:
      ScrollLines(-page);
      break;
    case vk::Next:
      ScrollLines(page);
      break;
    case vk::Home:
      // One more line than the whole range, leaving it to the clamp in ScrollLines to stop at the
      // first line. Home also returns to the left edge, with or without Ctrl.
      if (ctrl) ScrollLines(-MaxTopLine() - 1);
      ScrollPixels(-leftPx_);
      break;
    case vk::End:
      // End without Ctrl does nothing here.
      if (ctrl) ScrollLines(MaxTopLine() + 1);
      break;
    default:
      break;
    }
    break;
  }
  default:
    break;
  }
  return false; // the form's own handlers still see everything
}

void TextWindow::Paint() {
  if (!Visible() || !Handle()) return;
  View& v = *view_;
  v.EnsureFaces();
  // The renderer is made at the first paint, since the native window may not exist when the object
  // is constructed. After a failure the next Paint message tries again.
  if (!v.Renderer) {
    // The plain X11 framebuffer: SDL's default would present the window surface through a GL
    // renderer, whose context would fight the game window's GL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    v.Renderer = SDL_CreateRenderer(Handle(), -1, SDL_RENDERER_SOFTWARE);
    if (!v.Renderer) {
      SDL_Log("Log window: no renderer: %s", SDL_GetError());
      dirty_ = false;
      return;
    }
  }
  dirty_ = false;
  lastPaint_ = SDL_GetTicks();
  Clamp();
  Layout l = GetLayout();
  v.Clip(nullptr);
  SDL_SetRenderDrawColor(v.Renderer, kFace.R, kFace.G, kFace.B, 255);
  SDL_RenderClear(v.Renderer);

  // Status panel (raised) and its label.
  v.Bevel(l.StatusPanel, kLight, kShadow);
  v.Clip(&l.StatusText);
  if (Status) v.Text(v.Ui, l.StatusText.X, l.StatusText.Y, *Status, kBlack, l.StatusText.Right());
  v.Clip(nullptr);

  // Memo: sunken edge, black field, the visible lines.
  v.Bevel(l.Memo, kShadow, kLight);
  // A second frame one pixel further in completes the edge; together they fill the kBorder pixels
  // that the layout reserves.
  v.Bevel({l.Memo.X + 1, l.Memo.Y + 1, l.Memo.W - 2, l.Memo.H - 2}, kDark, kFace);
  v.Fill(l.TextArea, kBlack);
  if (Lines) {
    v.Clip(&l.TextArea);
    int lh = LineHeight();
    // Drawing runs until the area is full, so a partial line may show at the bottom, cut off by
    // the clip rectangle.
    int y = l.TextArea.Y;
    for (size_t i = size_t(topLine_); i < Lines->size() && y < l.TextArea.Bottom(); ++i, y += lh)
      v.Text(v.Mono, l.TextArea.X + kTextInset - leftPx_, y, (*Lines)[i], kWhite,
             l.TextArea.Right());
    v.Clip(nullptr);
  }

  // Scroll bars, always shown (greyed when there is nothing to scroll), and their corner.
  int page = VisibleLines();
  Rect vThumb = Thumb(l.VScroll, true, topLine_, MaxTopLine(), page);
  Rect hThumb = Thumb(l.HScroll, false, leftPx_, MaxLeftPixel(), std::max(1, l.TextArea.W));
  // A bar too short for both arrow buttons is left out altogether.
  if (l.VScroll.W > 0 && l.VScroll.H >= 2 * kBar) {
    v.Fill(l.VScroll, kFace);
    v.Arrow({l.VScroll.X, l.VScroll.Y, kBar, kBar}, 0, vThumb.H > 0);
    v.Arrow({l.VScroll.X, l.VScroll.Bottom() - kBar, kBar, kBar}, 1, vThumb.H > 0);
    if (vThumb.H > 0) {
      v.Fill(vThumb, kThumb);
      v.Bevel(vThumb, kLight, kShadow);
    }
  }
  if (l.HScroll.H > 0 && l.HScroll.W >= 2 * kBar) {
    v.Fill(l.HScroll, kFace);
    v.Arrow({l.HScroll.X, l.HScroll.Y, kBar, kBar}, 2, hThumb.W > 0);
    v.Arrow({l.HScroll.Right() - kBar, l.HScroll.Y, kBar, kBar}, 3, hThumb.W > 0);
    if (hThumb.W > 0) {
      v.Fill(hThumb, kThumb);
      v.Bevel(hThumb, kLight, kShadow);
    }
  }

  // Bottom panel and its button.
  v.Bevel(l.ButtonPanel, kLight, kShadow);
  // The button looks pressed only while it is held and the mouse is over it; sliding off shows it
  // released.
  bool pressed = buttonDown_ && buttonHot_;
  v.Fill(l.Button, kFace);
  v.Bevel(l.Button, pressed ? kDark : kLight, pressed ? kLight : kDark);
  v.Bevel({l.Button.X + 1, l.Button.Y + 1, l.Button.W - 2, l.Button.H - 2},
          pressed ? kShadow : kFace, pressed ? kFace : kShadow);
  if (v.Ui.Ok()) {
    int tw = v.Ui.TextWidth(ButtonCaption), th = v.Ui.TextHeight();
    // The caption moves one pixel down and right with the pressed button.
    int off = pressed ? 1 : 0;
    v.Clip(&l.Button);
    v.Text(v.Ui, l.Button.X + (l.Button.W - tw) / 2 + off, l.Button.Y + (l.Button.H - th) / 2 + off,
           ButtonCaption, kBlack, l.Button.Right());
    v.Clip(nullptr);
  }
  SDL_RenderPresent(v.Renderer);
}

} // namespace app
