#include "platform/app/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace app::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

std::vector<Window> lostWindows;
std::vector<Display*> watched;
bool displayLost = false;

bool X11Window(SDL_Window* window, Display*& display, Window& xid) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xid = info.info.x11.window;
  return display && xid;
}

// A destroyed window shows up as errors on its id; every other error is reported and survived.
int OnError(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) {
    if (std::find(lostWindows.begin(), lostWindows.end(), e->resourceid) == lostWindows.end())
      lostWindows.push_back(e->resourceid);
    return 0;
  }
  char text[256] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error: %s (request %d)\n", text, int(e->request_code));
  return 0;
}

int OnIOError(Display*) {
  if (!displayLost) std::fprintf(stderr, "lost the connection to the display\n");
  displayLost = true;
  return 0;
}

// Returning here (instead of exit) leaves the display unusable but the process running, so the
// game can shut down in order.
void OnIOErrorExit(Display*, void*) {
  displayLost = true;
}

} // namespace

bool WindowSize(SDL_Window* window, int& width, int& height) {
  Display* display;
  Window xid;
  if (displayLost || !X11Window(window, display, xid)) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, xid, &a) || displayLost) return false;
  width = a.width;
  height = a.height;
  return true;
}

void WatchWindow(SDL_Window* window) {
  Display* display;
  Window xid;
  if (!X11Window(window, display, xid)) return;
  if (std::find(watched.begin(), watched.end(), display) != watched.end()) return;
  watched.push_back(display);
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIOError);
  XSetIOErrorExitHandler(display, OnIOErrorExit, nullptr);
}

bool WindowLost(SDL_Window* window) {
  Display* display;
  Window xid;
  if (displayLost) return true;
  if (!X11Window(window, display, xid)) return false;
  return std::find(lostWindows.begin(), lostWindows.end(), xid) != lostWindows.end();
}

void Sync() {
  if (displayLost) return;
  for (Display* d : watched) XSync(d, False);
}

bool DisplayLost() {
  return displayLost;
}

#else

bool WindowSize(SDL_Window*, int&, int&) {
  return false;
}
void WatchWindow(SDL_Window*) {}
bool WindowLost(SDL_Window*) {
  return false;
}
void Sync() {}
bool DisplayLost() {
  return false;
}

#endif

} // namespace app::x11
