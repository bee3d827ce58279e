#!/usr/bin/env bash
# Alt+Enter under a window manager, which really makes the window fill the 1024x768 screen and
# gives it back its frame afterwards.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fullscreen_steps.sh"

start_x wm
run_fullscreen_steps "0 0 1024 768" "log away"
