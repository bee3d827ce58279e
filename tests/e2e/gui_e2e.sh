#!/usr/bin/env bash
# A menu map whose script makes a window with a button: a real mouse click on it reaches the
# script through the GUI.
source "$(dirname "$0")/lib.sh"

start_x
private_game ButtonMenu.map
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
press "$main" Escape
wait_log "Menu script started" 10
ticks_pass 1 # the button has been drawn: the GUI hit-tests what it drew

# The button sits in the middle of the client area.
read -r w h < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }')
xdotool mousemove --window "$main" $((w / 2 - 20)) $((h / 2 - 5))
sleep 0.2
xdotool mousemove --window "$main" $((w / 2)) $((h / 2))
sleep 0.2
shot hover
xdotool click --window "$main" 1
wait_log "Menu button pressed: Start" 5
shot clicked

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
