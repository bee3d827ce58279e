#include "platform/app/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <signal.h>
#include <unistd.h>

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

// Never returns: once Xlib has seen the connection break, each later call returns at once
// without its answer, and a loop waiting for an event (as SDL's do) would spin for ever. Standard
// error is unbuffered; standard output is flushed in case a line is still in it.
[[noreturn]] void EndProcess() {
  std::fputs("lost the connection to the display\n", stderr);
  std::fflush(stdout);
  _exit(0);
}

int OnIOError(Display*) {
  EndProcess();
}

// Only reached should another handler than ours have taken over the one above and returned.
void OnIOErrorExit(Display*, void*) {
  EndProcess();
}

} // namespace

void WatchErrors() {
  XSetErrorHandler(OnError);
}

void WatchDisplay() {
  XSetIOErrorHandler(OnIOError);
  // A request written after the server has gone must fail as a broken connection, which ends
  // the process as above, and not kill it with SIGPIPE; a choice of the caller's is kept.
  struct sigaction old;
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

bool WindowSize(SDL_Window* window, int& width, int& height) {
  Display* display;
  Window xid;
  if (!X11Window(window, display, xid)) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, xid, &a)) return false;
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
  if (!X11Window(window, display, xid)) return false;
  return std::find(lostWindows.begin(), lostWindows.end(), xid) != lostWindows.end();
}

bool HasFocus(SDL_Window* window, bool& focused) {
  Display* display;
  Window xid;
  if (!X11Window(window, display, xid)) return false;
  Window focus = None;
  int revertTo;
  XGetInputFocus(display, &focus, &revertTo);
  focused = focus == xid;
  return true;
}

void Sync() {
  for (Display* d : watched) XSync(d, False);
}

#else

void WatchErrors() {}
void WatchDisplay() {}
bool WindowSize(SDL_Window*, int&, int&) {
  return false;
}
void WatchWindow(SDL_Window*) {}
bool WindowLost(SDL_Window*) {
  return false;
}
bool HasFocus(SDL_Window*, bool&) {
  return false;
}
void Sync() {}

#endif

} // namespace app::x11
