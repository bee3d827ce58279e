#!/usr/bin/env bash
# The main window asks to stand at the screen's top-left corner: without a window manager to
# decide otherwise, that is where it comes up.
source "$(dirname "$0")/lib.sh"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
at=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  END { print x, y }')
echo "window at $at"
[ "$at" = "0 0" ] || fail "the window stands at $at, not at 0 0"

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
