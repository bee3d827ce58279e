#!/usr/bin/env bash
# Start, intro, Esc to the menu map, L for the log window, close: exit code 0.
source "$(dirname "$0")/lib.sh"

start_x
start_game
wait_log "LOG> Initializing Vessa3D v0.1 Alpha (DX9.2005)" 20
wait_log "LOG> DirectX version: " 5
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
shot_until 10 window drawn || fail "the intro is black"
shot intro

press "$main" Escape
wait_log "LOG> File loaded: Maps\\Menu.map" 10
shot menu

press "$main" l
logwin=$(window_id "Vessa3D Log") || fail "L did not show the log window"
shot log

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
