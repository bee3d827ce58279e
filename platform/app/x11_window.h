#pragma once
// What SDL does not tell about an X11 window: its real size, and whether the server destroyed
// it or the connection broke (Xlib's default handlers would end the process instead).
struct SDL_Window;

namespace app::x11 {

// The window's size as the server has it; false when the window is not an X11 one.
bool WindowSize(SDL_Window* window, int& width, int& height);
// Replaces Xlib's fatal handlers for the window's display; once per display.
void WatchWindow(SDL_Window* window);
// True once the server reported the window gone (BadWindow or BadDrawable on it).
bool WindowLost(SDL_Window* window);
// Waits for the server to answer every request sent so far, so that their errors reach the
// handlers above (SDL puts Xlib's fatal ones back when it closes the display).
void Sync();
// True once the connection to the display broke.
bool DisplayLost();

} // namespace app::x11
