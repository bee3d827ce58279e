#!/usr/bin/env bash
# A real mouse click on the main menu's CREDITS button, drawn over the menu map, reaches the GUI:
# the credits window opens in the middle of the screen.
source "$(dirname "$0")/lib.sh"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
press "$main" Escape
wait_log "Menu script started" 10
sleep 0.5

# CREDITS sits at 49..75 % across and 91..99 % down the client area.
read -r w h < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }')
xdotool mousemove --window "$main" $((w * 60 / 100)) $((h * 94 / 100))
sleep 0.2
xdotool mousemove --window "$main" $((w * 62 / 100)) $((h * 95 / 100))
sleep 0.2
shot hover
img="$OUT/$NAME-centre.png"
centre() { # mean brightness and blue minus red of the middle of the window, 0..255
  import -window "$main" "$img" || fail "no screenshot of the window"
  convert "$img" -crop "$((w / 5))x$((h / 5))+$((w * 2 / 5))+$((h * 2 / 5))" +repage \
    -format "%[fx:int(255*mean)] %[fx:int(255*(mean.b-mean.r))]" info:
}
read -r before _ < <(centre)
xdotool click --window "$main" 1
sleep 1
shot clicked
read -r after blue < <(centre)
echo "centre before: $before, after: $after (blue over red $blue)"
# The credits window is a dark blue plate over the dusk scene.
[ "$after" -lt "$before" ] && [ "$blue" -gt 0 ] || fail "no credits window after the click"

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
