#!/usr/bin/env bash
# The main menu's hover look follows the real pointer, moved slowly (every move far enough apart
# for the GUI to take it) and fast (most moves thinned out and left to the window), back and
# forth between GAME and QUIT and off both.
source "$(dirname "$0")/lib.sh"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
press "$main" Escape
wait_log "LOG> File loaded: Maps\\Menu.map" 10
game_geometry

# Button centres in percent: GAME and QUIT, and a spot off every button.
GAME_AT="15 95" QUIT_AT="85.5 95" OFF_AT="50 50"
PX=50 PY=50 # where the pointer is
# glide STEP_SECONDS X Y: the pointer in 24 steps from where it is to X Y, one xdotool run so
# that steps without a pause arrive microseconds apart
glide() {
  local args=() i x y
  for ((i = 1; i <= 24; i++)); do
    x=$(awk -v a="$PX" -v b="$2" -v i=$i -v w="$W" 'BEGIN { printf "%d", (a + (b - a) * i / 24) * w / 100 }')
    y=$(awk -v a="$PY" -v b="$3" -v i=$i -v h="$H" 'BEGIN { printf "%d", (a + (b - a) * i / 24) * h / 100 }')
    args+=(mousemove --window "$main" "$x" "$y")
    [ "$1" = 0 ] || args+=(sleep "$1")
  done
  xdotool "${args[@]}"
  PX=$2 PY=$3
}

# The mean brightness of a button's left end, which its caption does not reach.
level() { mean "$OUT/$NAME-now.png" "$1" 92 3 6 | awk '{ print $1 + $2 + $3 }'; }
SHOTS=0
# looks GAME_LIT QUIT_LIT: the last frame shows each button lit (1) or not (0)
looks() {
  import -window "$main" "$OUT/$NAME-now.png" 2>/dev/null || return 1
  SHOTS=$((SHOTS + 1))
  local g q
  g=$(level 3) q=$(level 73.5)
  [ $((g > GAME_DARK + 30)) = "$1" ] && [ $((q > QUIT_DARK + 30)) = "$2" ]
}

# Off both buttons first: their unlit look, once the menu is drawn.
glide 0 $OFF_AT
menu_drawn() {
  import -window "$main" "$OUT/$NAME-now.png" 2>/dev/null || return 1
  GAME_DARK=$(level 3) QUIT_DARK=$(level 73.5)
  ((GAME_DARK > 0 && QUIT_DARK > 0))
}
until_ok 10 menu_drawn || fail "the menu's buttons are not drawn"
cp "$OUT/$NAME-now.png" "$OUT/$NAME-off.png"
echo "unlit levels: GAME $GAME_DARK, QUIT $QUIT_DARK"

# step NAME SPEED TARGET GAME_LIT QUIT_LIT
step() {
  glide "$2" $3
  until_ok 5 looks "$4" "$5" || fail "$1: GAME lit $4 and QUIT lit $5 expected," \
    "levels $(level 3) and $(level 73.5)"
  cp "$OUT/$NAME-now.png" "$OUT/$NAME-$1.png"
}
step fast-to-game 0 "$GAME_AT" 1 0
step slow-to-quit 0.03 "$QUIT_AT" 0 1
step fast-to-game-again 0 "$GAME_AT" 1 0
step slow-off 0.03 "$OFF_AT" 0 0
step slow-to-game 0.03 "$GAME_AT" 1 0
step fast-to-quit 0 "$QUIT_AT" 0 1
step fast-off 0 "$OFF_AT" 0 0
echo "$SHOTS frames looked at"

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
