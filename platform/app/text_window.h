#pragma once
// A plain tool window: a status line in a top panel, a black read-only text area with white
// monospace lines and both scroll bars, and one button at the right of a bottom panel. It draws
// itself with a software renderer, lazily: only while shown, and at most once per paint interval
// however often the content changes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"

namespace app {

struct Rect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Contains(int x, int y) const { return x >= X && y >= Y && x < X + W && y < Y + H; }
  int Right() const { return X + W; }
  int Bottom() const { return Y + H; }
};

class TextWindow : public Form {
public:
  TextWindow(Component* owner, std::string caption, int width, int height);
  ~TextWindow() override;

  // What the window shows. The owner keeps both alive and calls Changed() after editing them.
  const std::vector<std::string>* Lines = nullptr;
  const std::string* Status = nullptr;
  std::string ButtonCaption = "Close";
  std::function<void()> OnButtonClick;

  // The content changed: the view follows the last line and redraws soon if shown.
  void Changed();

  // Layout of the client area, in client pixels.
  struct Layout {
    Rect StatusPanel, StatusText, Memo, TextArea, VScroll, HScroll, ButtonPanel, Button;
  };
  Layout GetLayout() const;

  int LineHeight() const;
  int VisibleLines() const; // whole lines that fit the text area
  int TopLine() const { return topLine_; }
  int LeftPixel() const { return leftPx_; }
  bool FollowsEnd() const { return follow_; }
  void ScrollLines(int delta);   // positive: towards the end
  void ScrollPixels(int deltaX); // positive: to the right
  bool NeedsPaint() const { return dirty_; }

  // Draws now (when shown and a native window exists); the lazy paths end here.
  void Paint();

private:
  bool HandleMessage(Message& msg);
  void Invalidate();
  void Clamp();
  int MaxTopLine() const;
  int MaxLeftPixel() const;
  int ContentWidth() const;
  void OnMouse(const Message& msg);

  struct View; // renderer, faces and glyph textures
  std::unique_ptr<View> view_;
  bool dirty_ = true;
  bool paintPending_ = false;
  uint32_t lastPaint_ = 0;
  uint32_t pendingSince_ = 0;
  int topLine_ = 0;
  int leftPx_ = 0;
  bool follow_ = true;
  // Widest line seen so far; lines are only ever appended, or all removed.
  mutable size_t measured_ = 0;
  mutable int widest_ = 0;
  // Mouse state: the button held down over the Close button, a scroll thumb being dragged.
  bool buttonDown_ = false;
  bool buttonHot_ = false;
  int dragBar_ = 0; // 1 vertical, 2 horizontal
  int dragGrab_ = 0;
};

} // namespace app
