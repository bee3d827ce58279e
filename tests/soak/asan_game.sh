#!/usr/bin/env bash
# The real game built with the sanitizers, as a player runs it: the intro, the main menu, the
# shop, a level, back to the menu and QUIT. Its exit code must be 0: no error, no leak.
#   tests/soak/asan_game.sh BUILD_DIR/tarn OUT_DIR
source "$(dirname "$0")/../e2e/lib.sh"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 60
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
game_geometry
press "$main" Escape
wait_log "LOG> File loaded: Maps\\Menu.map" 30
shot_until 30 menu bright_over 100 0 91 100 8 || fail "no main menu"
click 15 95 # GAME
shop_shown() { bright_over 50 21 67 14 12 "$1"; } # its Start and Save buttons
shot_until 30 shop shop_shown || fail "no shop"
click 31 70.5 # Start
wait_log "LOG> File loaded: Maps\\Level1.map" 60
shot_until 30 level drawn || fail "no level"
press "$main" p # to the level's end: back to the menu's shop
wait_log "LOG> File loaded: \\Maps\\Menu.map" 60
shot_until 30 shop-again shop_shown || fail "no shop after the level"
click 69 76.5 # Exit: the main menu
shot_until 30 menu-again bright_under 50 21 67 14 12 || fail "no main menu after the shop"
click 85.5 95 # QUIT
wait_exit 60
grep -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$LOG" && fail "sanitizer report"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
