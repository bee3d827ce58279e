#!/usr/bin/env bash
# Alt+Enter with no window manager: nobody makes the window fill the screen, so it keeps its
# size, and the desktop-sized back buffer must still be scaled into it whole. The log window
# takes the focus when shown and, with nobody else to do it, must give it back when closed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fullscreen_steps.sh"

start_x
run_fullscreen_steps "" "log away"
