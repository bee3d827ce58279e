#!/usr/bin/env bash
# The intro map is the renderer's showcase: in the real window the sky fills the top, the lit
# floor the bottom, and the terrain's green shows on the horizon.
source "$(dirname "$0")/lib.sh"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
img="$OUT/$NAME-window.png"

# mean_rgb X Y W H (fractions of the window in percent) -> "r g b" in 0..255
mean_rgb() { mean "$img" "$@"; }
sky() { read -r r g b < <(mean_rgb 30 15 40 10); [ "$b" -gt $((r + 15)) ] && [ "$b" -gt 25 ]; }
lit_floor() { read -r r g b < <(mean_rgb 30 78 40 8); [ "$r" -gt 60 ] && [ "$g" -gt 60 ] && [ "$b" -gt 60 ]; }
terrain() { convert "$img" -fx "(g > b + 0.04 && g > r && g > 0.12) ? 1 : 0" -format "%[fx:int(mean * w * h)]" info:; }
scene_drawn() { sky && lit_floor && [ "$(terrain)" -gt 200 ]; }
shot_until 10 window scene_drawn
read -r r g b < <(mean_rgb 30 15 40 10)
echo "sky: $r $g $b"
[ "$b" -gt $((r + 15)) ] && [ "$b" -gt 25 ] || fail "no blue sky at the top ($r $g $b)"
read -r r g b < <(mean_rgb 30 78 40 8)
echo "floor: $r $g $b"
[ "$r" -gt 60 ] && [ "$g" -gt 60 ] && [ "$b" -gt 60 ] || fail "no lit floor at the bottom ($r $g $b)"
green=$(terrain)
echo "terrain pixels: $green"
[ "$green" -gt 200 ] || fail "no terrain on the horizon ($green green pixels)"

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
