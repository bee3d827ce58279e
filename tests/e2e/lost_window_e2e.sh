#!/usr/bin/env bash
# A window destroyed from outside is a close: the game shuts down in order and exits 0, with no
# X error ending it. A display that goes away (as at the end of an X session, also together
# with a quit request) ends it with exit code 0 too, with nothing waiting for the lost server.
source "$(dirname "$0")/lib.sh"

for how in destroy-window kill-display quit-and-kill-display; do
  start_x
  start_game
  wait_log "LOG> File loaded: Maps\\Intro.map" 20
  main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
  sleep 1
  if [ "$how" = destroy-window ]; then
    "$XCLOSE" --destroy "$main"
  elif [ "$how" = kill-display ]; then
    press "$main" l # the log window open too: nothing may wait for the server to hide it
    window_id "Vessa3D Log" >/dev/null || fail "$how: no log window"
    kill "$XVFB_PID"
  else
    kill "$GAME_PID" "$XVFB_PID" # a quit request and the end of the display at once
  fi
  wait_exit 20
  echo "$how: exit code $EXIT_CODE"
  [ "$EXIT_CODE" -eq 0 ] || fail "$how: exit code $EXIT_CODE"
  ! grep -q "X Error of failed request" "$LOG" || fail "$how: an X error reached Xlib's handler"
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
done
echo "PASS"
