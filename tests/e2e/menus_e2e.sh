#!/usr/bin/env bash
# The whole game loop through the menus with real mouse clicks and keys: intro, Esc, GAME, the
# shop (Next, Buy, Save into slot 1, Load shows the slot's map), Start with its loading screen,
# the level's HUD, Esc pause and Continue, P to the exit and the shop again. The game runs from a
# folder of its own, so the slot and settings files it writes start out absent. Credits and
# options come first; the options window's Close writes the settings file. Its Level1 is
# the bundled one with the exit moved far ahead (P brings it back) and a level script that logs
# from its main block. The loading screen is photographed while gdb holds the game at the start
# of the level's load.
source "$(dirname "$0")/lib.sh"

BUILD=$(cd "$(dirname "$TARN")" && pwd)
GAME="$OUT/$NAME-game"
rm -rf "$GAME"
mkdir -p "$GAME/Maps" "$GAME/SaveGames"
ln "$BUILD/tarn" "$GAME/tarn" 2>/dev/null || cp "$BUILD/tarn" "$GAME/tarn"
for d in Music Scripts Sounds System Textures meshes; do
  [ -e "$BUILD/$d" ] && ln -s "$BUILD/$d" "$GAME/$d"
done
for m in "$BUILD"/Maps/*; do ln -s "$m" "$GAME/Maps/"; done
rm "$GAME/Maps/Level1.map"
awk '
  /^\{\?DUMMYS/ { inDummys = 1 }
  inDummys && tolower($0) ~ /tarn_game=exit/ { next }
  inDummys && /^END\}/ {
    print "dummy=Exit;pos=(2000000000,0,0);type=3;vars=TARN_Game=exit||NextMap=Level1||;"
    inDummys = 0; placed = 1
  }
  { print }
  END {
    if (!placed) {
      print "{?DUMMYS"
      print "dummy=Exit;pos=(2000000000,0,0);type=3;vars=TARN_Game=exit||NextMap=Level1||;"
      print "END}"
    }
    print "{?SCRIPT"
    print "LoadCheck"
    print "levelscript"
    print "function RUN(DeltaTime: Single): Integer;"
    print "begin"
    print "  Result := 0;"
    print "end;"
    print "begin"
    print "  Log(\x27Level script ran\x27);"
    print "end."
    print "" # the line before END} is not part of the script
    print "END}"
  }' "$BUILD/Maps/Level1.map" | sed 's/\r*$/\r/' >"$GAME/Maps/Level1.map"
TARN="$GAME/tarn"
SLOT="$GAME/SaveGames/Slot1.save"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
shot_until 10 intro drawn || fail "the intro is black"
game_geometry

press "$main" Escape
wait_log "LOG> File loaded: Maps\\Menu.map" 10
shot_until 10 menu bright_over 100 0 91 100 8 || fail "no main menu buttons"

# The menu windows' texts: the credits' lines and the options' labels left of the menu's
# flying ship, the shop's buttons.
text_shown() { bright_over 100 32 25 26 20 "$1"; }
text_gone() { bright_under 20 32 25 26 20 "$1"; }
credits_shown() { text_shown "$1"; }
options_shown() { text_shown "$1"; }
shop_shown() { bright_over 50 21 67 14 12 "$1"; } # its Start and Save buttons
settings_written() {
  tr -d '\r' <"$GAME/Settings.ini" 2>/dev/null >"$OUT/$NAME-settings.txt"
  [ "$(cat "$OUT/$NAME-settings.txt")" = $'[TARN]\nDetail=1\nResolution=0\nFullScreen=0' ]
}

click 62 95 # CREDITS
shot_until 10 credits credits_shown || fail "no credits window"
click 50 72.5 # Close
shot_until 10 credits-closed text_gone || fail "the credits window did not close"
click 38.5 95 # OPTIONS
shot_until 10 options-opened options_shown || fail "no options window"
click 27.5 62.5 # Det<: medium detail
wshot options
click 50 72.5 # Close writes the settings
until_ok 10 settings_written || {
  cat "$OUT/$NAME-settings.txt"
  fail "the options window's Close did not write the settings"
}
shot_until 10 menu-again text_gone || fail "the options window did not close"

click 15 95 # GAME
shot_until 10 shop shop_shown || fail "no shop window"
click 72.5 32.5 # Next>: the energy scanner
wshot shop-next
click 50 70.5 # Buy: all 10000 of the money
wshot shop-bought

# The slot windows' buttons: "Slot 1" to "Slot 5" down the middle, with the shop gone.
slots_shown() { bright_over 100 45 28 10 40 "$1" && ! shop_shown "$1"; }
slot1_named() { slots_shown "$1" && bright_over 20 54 30.5 9 4 "$1"; }

click 31 76.5 # Save
shot_until 10 save slots_shown || fail "no save window"
[ -e "$SLOT" ] && fail "a slot file before saving"
click 50 32.5 # Slot 1, and back to the shop
until_ok 10 test -f "$SLOT" || fail "no slot file after saving into slot 1"
shot_until 10 saved shop_shown || fail "no shop after saving"
click 50 76.5 # Load
shot_until 10 load slot1_named
# "Slot 1" is centred on its button; "Slot 1 - Level1" reaches out to its right part.
before=$(bright "$OUT/$NAME-save.png" 54 30.5 9 4)
after=$(bright "$OUT/$NAME-load.png" 54 30.5 9 4)
echo "slot 1 caption, right part: $before bright pixels when saving, $after when loading"
[ "$before" -lt 5 ] && [ "$after" -gt 20 ] || fail "the load window does not show slot 1's map"
click 50 72.5 # Close: back to the shop
shot_until 10 shop-loaded shop_shown || fail "no shop after the load window"

# The game is held as the level's load starts: the loading screen must be up by then.
hold_at TVessa3D_Engine::LoadMap
click 31 70.5 # Start: the loading screen, then the level
held 30
wshot loading
release
text=$(bright "$OUT/$NAME-loading.png" 35 72 30 6)
echo "loading screen: $text bright pixels of its label"
[ "$text" -gt 150 ] || fail "no loading screen while the level loads"
wait_log "LOG> (Script LoadCheck): Level script ran" 30
wait_log "LOG> File loaded: Maps\\Level1.map" 20
health_bar() {
  read -r r g b < <(mean "$1" 2 2 18 8)
  [ "$r" -gt $((b + 30)) ]
}
shot_until 10 level health_bar
read -r r g b < <(mean "$OUT/$NAME-level.png" 2 2 18 8)
echo "health bar: $r $g $b"
[ "$r" -gt $((b + 30)) ] || fail "no HUD health bar in the level ($r $g $b)"

press "$main" Escape
shot_until 10 pause bright_over 20 52 55 16 3
click 60 56.5 # Continue
paused=$(bright "$OUT/$NAME-pause.png" 52 55 16 3)
shot_until 10 continue bright_under "$paused" 52 55 16 3
paused=$(bright "$OUT/$NAME-pause.png" 52 55 16 3)
resumed=$(bright "$OUT/$NAME-continue.png" 52 55 16 3)
echo "Continue caption: $paused bright pixels paused, $resumed after Continue"
[ "$paused" -gt 20 ] && [ "$resumed" -lt "$paused" ] || fail "the pause window did not come and go"

press "$main" p
wait_log "LOG> File loaded: \\Maps\\Menu.map" 10
shot_until 10 shop-again shop_shown || fail "no shop after the level's exit"

# The slot holds the Part's keys in order, with the shop's changes.
tr -d '\r' <"$SLOT" >"$OUT/$NAME-slot1.txt"
expected=$'[SaveGame]\nMap=Maps\\Level1.map\nHealth=75\nMoney=0\nItem-4=75\nItem-3=1\nItem-2=0\nItem-1=1\nItem0=1\nItem1=0\nItem2=0\nItem3=0'
[ "$(cat "$OUT/$NAME-slot1.txt")" = "$expected" ] || {
  cat "$OUT/$NAME-slot1.txt"
  fail "the slot file differs"
}

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
