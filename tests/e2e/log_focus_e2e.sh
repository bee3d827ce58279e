#!/usr/bin/env bash
# The log window closed while it has the focus gives the focus back to the game; closed while
# another program has it, it leaves the focus there. With and without a window manager; without
# one, a click on the log window's Close button does not give it the focus, and the click's
# fresh time would let the game take the focus if it asked for it.
source "$(dirname "$0")/lib.sh"
private_game ButtonMenu.map # its menu script ticks: the game has handled what it was sent

OTHER_PID=""
cleanup() { # on every way out (lib.sh's trap), and after each run
  stop "$OTHER_PID" "$GAME_PID"
  stop "$WM_PID" "$XVFB_PID"
  OTHER_PID="" GAME_PID="" WM_PID="" XVFB_PID=""
}

open_log() { # -> LOGW, the shown log window
  press "$main" l
  LOGW=$(window_id "Vessa3D Log") || fail "$wm: no log window"
  ticks_pass 1
}

log_hidden() { [ -z "$(xdotool search --onlyvisible --name "^Vessa3D Log\$" 2>/dev/null)" ]; }

close_log() { # close_log [click]: by the window's close box, or by a click on its button
  local w h
  if [ "${1:-}" = click ]; then
    read -r w h < <(xdotool getwindowgeometry "$LOGW" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }')
    xdotool mousemove --window "$LOGW" $((w - 49)) $((h - 21))
    sleep 0.2 # the move apart from the click, as a hand makes them
    xdotool click 1
  else
    "$XCLOSE" "$LOGW"
  fi
  until_ok 5 log_hidden || fail "$wm: the log window did not close"
  ticks_pass 2 # whatever takes the focus has taken it now
}

for wm in none openbox; do
  if [ "$wm" = openbox ]; then start_x wm; else start_x; fi
  start_game
  wait_log "LOG> File loaded: Maps\\Intro.map" 20
  main=$(window_id ".T.A.R.N.") || fail "$wm: no window titled .T.A.R.N."
  press "$main" Escape
  wait_log "Menu script started" 10

  open_log
  close_log
  [ "$(xdotool getwindowfocus)" = "$main" ] || fail "$wm: the log window closed did not give the focus back"

  open_log
  setpriv --pdeathsig KILL xmessage -geometry 300x100+40+40 "another program" 2>/dev/null &
  OTHER_PID=$!
  other=$(window_id xmessage) || fail "$wm: no window of the other program"
  xdotool windowfocus --sync "$other" 2>/dev/null || xdotool windowfocus "$other"
  ticks_pass 1
  if [ "$wm" = none ]; then close_log click; else close_log; fi
  [ "$(xdotool getwindowfocus)" = "$other" ] || fail "$wm: the game took the focus from another program"

  "$XCLOSE" "$main"
  wait_exit 10
  [ "$EXIT_CODE" -eq 0 ] || fail "$wm: exit code $EXIT_CODE"
  echo "$wm: PASS"
  cleanup
done
echo "PASS"
