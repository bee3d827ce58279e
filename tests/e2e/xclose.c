/* Asks a window to close as a window manager's close box does (WM_DELETE_WINDOW), or with
   --destroy destroys it from outside, as the end of an X session does. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  int destroy = argc == 3 && strcmp(argv[1], "--destroy") == 0;
  if (argc != 2 && !destroy) {
    fprintf(stderr, "usage: xclose [--destroy] WINDOW-ID\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window w = (Window)strtoul(argv[argc - 1], NULL, 0);
  if (destroy) {
    XDestroyWindow(d, w);
  } else {
    XEvent e = {0};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  XFlush(d);
  XCloseDisplay(d);
  return 0;
}
