#!/usr/bin/env bash
# A termination request ends the game, whatever it is doing: with a message box up (the box's
# own process goes too, also when the game is killed outright or its window is closed) and
# inside a script that keeps the frame from ending. The time each end took is printed.
source "$(dirname "$0")/lib.sh"

GAME=$TARN
start_x

# game_with MENU_MAP: the game on a menu map of tests/e2e/fixtures, past its intro.
game_with() {
  TARN=$GAME
  private_game "$1"
  start_game
  wait_log "LOG> File loaded: Maps\\Intro.map" 20
  main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
  press "$main" Escape
}
# Windows named as the game: its own and the box's.
game_windows() { xwininfo -root -children | grep -c '"\.T\.A\.R\.N\."'; }
box_up() {
  BOX=$(pgrep -P "$GAME_PID" | head -n 1)
  [ -n "$BOX" ] && [ "$(game_windows)" -ge 2 ]
}
no_windows() { [ "$(game_windows)" -eq 0 ]; }
# ends SIGNAL|close: sends it (or closes the game's window) and waits for the game's end;
# ELAPSED in milliseconds.
ends() {
  local t0
  t0=$(date +%s%N)
  if [ "$1" = close ]; then "$XCLOSE" "$main"; else kill "-$1" "$GAME_PID"; fi
  until_ok 10 ended "$GAME_PID" || fail "the game did not end on $1"
  ELAPSED=$((($(date +%s%N) - t0) / 1000000))
  wait "$GAME_PID" 2>/dev/null
  EXIT_CODE=$?
  GAME_PID=""
}

for sig in TERM KILL close; do
  game_with NotAMap.map # the menu map is refused with a box
  until_ok 20 box_up || fail "no message box"
  ends "$sig"
  until_ok 5 ended "$BOX" || fail "the box outlived the game ($sig)"
  until_ok 5 no_windows || fail "a window outlived the game ($sig)"
  echo "box up, $sig: the game and its box ended after $ELAPSED ms"
  [ "$sig" = KILL ] || [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after $sig"
done

game_with HungScript.map # a RUN that loops over a missing map
wait_log "ERROR> Unable to find file Maps\\Missing.map" 20
ends TERM
echo "hung script, TERM: the game ended after $ELAPSED ms"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
