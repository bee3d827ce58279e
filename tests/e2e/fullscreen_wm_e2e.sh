#!/usr/bin/env bash
# Alt+Enter under a window manager, which really makes the window fill the 1024x768 screen and
# gives it back its frame afterwards.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/fullscreen_steps.sh"

start_x
openbox >"$OUT/$NAME.wm.log" 2>&1 &
WM_PID=$!
trap 'kill $GAME_PID $WM_PID $XVFB_PID 2>/dev/null' EXIT
for ((i = 0; i < 50; i++)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "the window manager did not start"
run_fullscreen_steps "0 0 1024 768" "log away"
