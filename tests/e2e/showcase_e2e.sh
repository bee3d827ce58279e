#!/usr/bin/env bash
# The intro map is the renderer's showcase: in the real window the sky fills the top, the lit
# floor the bottom, and the terrain's green shows on the horizon.
source "$(dirname "$0")/lib.sh"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
sleep 2
img="$OUT/$NAME-window.png"
import -window "$main" "$img" || fail "no screenshot of the window"
read -r w h < <(identify -format "%w %h" "$img")

# mean_rgb X Y W H (fractions of the window in percent) -> "r g b" in 0..255
mean_rgb() {
  convert "$img" -crop "$((w * $3 / 100))x$((h * $4 / 100))+$((w * $1 / 100))+$((h * $2 / 100))" \
    +repage -format "%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]" info:
}
read -r r g b < <(mean_rgb 30 15 40 10)
echo "sky: $r $g $b"
[ "$b" -gt $((r + 15)) ] && [ "$b" -gt 25 ] || fail "no blue sky at the top ($r $g $b)"
read -r r g b < <(mean_rgb 30 78 40 8)
echo "floor: $r $g $b"
[ "$r" -gt 60 ] && [ "$g" -gt 60 ] && [ "$b" -gt 60 ] || fail "no lit floor at the bottom ($r $g $b)"
green=$(convert "$img" -fx "(g > b + 0.04 && g > r && g > 0.12) ? 1 : 0" -format "%[fx:int(mean * w * h)]" info:)
echo "terrain pixels: $green"
[ "$green" -gt 200 ] || fail "no terrain on the horizon ($green green pixels)"

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
