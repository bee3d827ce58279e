#pragma once
// What SDL does not tell about an X11 window: its real size, who has the keyboard focus, and
// whether the server destroyed it. A broken connection to the display ends the process (Xlib's
// default handlers would end it with an error, or leave it waiting for the lost server).
struct SDL_Window;

namespace app::x11 {

// From the moment SDL has opened the display, a lost connection ends the process at once with
// exit code 0 and one line on standard error, wherever Xlib notices it: every later call would
// fail, and SDL's waits for an event of the server would never end. What must outlive the
// process is written when it changes, never at shutdown. A write to a closed pipe or socket
// fails from then on instead of raising SIGPIPE.
void WatchDisplay();
// Before SDL starts: errors on a destroyed window are noted, not fatal. SDL keeps the handler it
// finds and puts it back when it closes its connections, whose last errors (a wake-up sent to a
// window the server has just destroyed) would otherwise reach Xlib's fatal handler.
void WatchErrors();
// The window's size as the server has it; false when the window is not an X11 one.
bool WindowSize(SDL_Window* window, int& width, int& height);
// Replaces Xlib's error handlers for the window's display; once per display.
void WatchWindow(SDL_Window* window);
// True once the server reported the window gone (BadWindow or BadDrawable on it).
bool WindowLost(SDL_Window* window);
// Asks the server whether its keyboard focus is on the window now (SDL's focus flags follow
// the server's events with a delay); false, with nothing asked, when it is not an X11 window.
bool HasFocus(SDL_Window* window, bool& focused);
// Waits for the server to answer every request sent so far, so that their errors reach the
// handlers above (SDL puts Xlib's fatal ones back when it closes the display).
void Sync();

} // namespace app::x11
