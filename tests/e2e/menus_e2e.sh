#!/usr/bin/env bash
# The whole game loop through the menus with real mouse clicks and keys: intro, Esc, GAME, the
# shop (Next, Buy, Save into slot 1, Load shows the slot's map), Start with its loading screen,
# the level's HUD, Esc pause and Continue, P to the exit and the shop again. The game runs from a
# folder of its own, so the slot and settings files it writes start out absent. Credits and
# options come first; the options window's Close writes the settings file. Its Level1 is
# the bundled one with the exit moved far ahead (P brings it back) and a level script that keeps
# the load busy for a moment, long enough to photograph the loading screen.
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
    # A main block may take ten million steps; three of them keep the load busy.
    for (n = 1; n <= 3; n++) {
      print "{?SCRIPT"
      print "SlowStart" n
      print "levelscript"
      print "function RUN(DeltaTime: Single): Integer;"
      print "begin"
      print "  Result := 0;"
      print "end;"
      print "var i, x: Integer;"
      print "begin"
      print "  x := 0;"
      print "  for i := 1 to 9000000 do"
      print "    x := ((x * 31 + i) mod 1000003 + (x mod 7) * (i mod 11) + (x div 3) * (i mod 5) +"
      print "      (x xor i) mod 97 + (i * 13) mod 17) mod 65536;"
      print "  Log(\x27Slow start \x27 + IntToStr(x mod 1));"
      print "end."
      print "" # the line before END} is not part of the script
      print "END}"
    }
  }' "$BUILD/Maps/Level1.map" | sed 's/\r*$/\r/' >"$GAME/Maps/Level1.map"
TARN="$GAME/tarn"
SLOT="$GAME/SaveGames/Slot1.save"

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
sleep 1
wshot intro
game_geometry

press "$main" Escape
wait_log "LOG> File loaded: Maps\\Menu.map" 10
sleep 1
wshot menu

click 62 95 # CREDITS
wshot credits
click 50 72.5 # Close
click 38.5 95 # OPTIONS
click 27.5 62.5 # Det<: medium detail
wshot options
click 50 72.5 # Close writes the settings
tr -d '\r' <"$GAME/Settings.ini" 2>/dev/null >"$OUT/$NAME-settings.txt"
[ "$(cat "$OUT/$NAME-settings.txt")" = $'[TARN]\nDetail=1\nResolution=0\nFullScreen=0' ] || {
  cat "$OUT/$NAME-settings.txt"
  fail "the options window's Close did not write the settings"
}
wshot menu-again

click 15 95 # GAME
wshot shop
click 72.5 32.5 # Next>: the energy scanner
wshot shop-next
click 50 70.5 # Buy: all 10000 of the money
wshot shop-bought

click 31 76.5 # Save
wshot save
[ -e "$SLOT" ] && fail "a slot file before saving"
click 50 32.5 # Slot 1, and back to the shop
[ -f "$SLOT" ] || fail "no slot file after saving into slot 1"
wshot saved
click 50 76.5 # Load
wshot load
# "Slot 1" is centred on its button; "Slot 1 - Level1" reaches out to its right part.
before=$(bright "$OUT/$NAME-save.png" 54 30.5 9 4)
after=$(bright "$OUT/$NAME-load.png" 54 30.5 9 4)
echo "slot 1 caption, right part: $before bright pixels when saving, $after when loading"
[ "$before" -lt 5 ] && [ "$after" -gt 20 ] || fail "the load window does not show slot 1's map"
click 50 72.5 # Close: back to the shop

click 31 70.5 # Start: the loading screen, then the level
sleep 0.5
wshot loading
text=$(bright "$OUT/$NAME-loading.png" 35 72 30 6)
echo "loading screen: $text bright pixels of its label"
[ "$text" -gt 150 ] || fail "no loading screen while the level loads"
wait_log "LOG> (Script SlowStart3): Slow start 0" 30
wait_log "LOG> File loaded: Maps\\Level1.map" 20
sleep 1.5
wshot level
read -r r g b < <(mean "$OUT/$NAME-level.png" 2 2 18 8)
echo "health bar: $r $g $b"
[ "$r" -gt $((b + 30)) ] || fail "no HUD health bar in the level ($r $g $b)"

press "$main" Escape
sleep 0.7
wshot pause
click 60 56.5 # Continue
wshot continue
paused=$(bright "$OUT/$NAME-pause.png" 52 55 16 3)
resumed=$(bright "$OUT/$NAME-continue.png" 52 55 16 3)
echo "Continue caption: $paused bright pixels paused, $resumed after Continue"
[ "$paused" -gt 20 ] && [ "$resumed" -lt "$paused" ] || fail "the pause window did not come and go"

press "$main" p
wait_log "LOG> File loaded: \\Maps\\Menu.map" 10
sleep 1
wshot shop-again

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
