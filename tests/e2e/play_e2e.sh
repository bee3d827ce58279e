#!/usr/bin/env bash
# A player's first minute: the intro, the main menu, GAME and the shop, Start, then Level1 with
# fire held: shots on screen, an enemy killed (the money on the HUD changes), the health bonus
# it drops collected (the health bar fills up by a quarter), the pause window, and the window
# closed.
source "$(dirname "$0")/lib.sh"
rm -f "$OUT/$NAME"-*.png

start_x
start_game
wait_log "LOG> File loaded: Maps\\Intro.map" 20
main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
game_geometry
shot_until 10 intro drawn
read -r r g b < <(mean "$OUT/$NAME-intro.png" 0 0 100 100)
echo "intro: mean $r $g $b"
[ $((r + g + b)) -gt 60 ] || fail "the intro is black"

press "$main" Escape
wait_log "LOG> File loaded: Maps\\Menu.map" 10
shot_until 10 menu bright_over 100 0 91 100 8
text=$(bright "$OUT/$NAME-menu.png" 0 91 100 8)
echo "menu: $text bright pixels in the button row"
[ "$text" -gt 100 ] || fail "no main menu buttons"

click 15 95 # GAME
shot_until 10 shop bright_over 300 20 20 60 60
text=$(bright "$OUT/$NAME-shop.png" 20 20 60 60)
[ "$text" -gt 300 ] || fail "no shop window ($text)"
click 31 70.5 # Start
wait_log "LOG> File loaded: Maps\\Level1.map" 20

# health IMAGE: the filled share of the health bar in percent, read across its middle. The fill
# is red to green, the empty part dark and the frame grey.
health() {
  convert "$1" -crop "$(region "$1" 1 4 20 4)" +repage -fx "max(r, g) - b > 0.25 ? 1 : 0" \
    -format "%[fx:int(100 * mean + 0.5)]" info:
}
health_shown() { [ "$(health "$1")" -ge 72 ]; }
shot_until 10 level-start health_shown
lowest=$(health "$OUT/$NAME-level-start.png")
echo "health bar at the start: $lowest"
[ "$lowest" -ge 72 ] && [ "$lowest" -le 78 ] || fail "the health bar does not show the start's 75 ($lowest)"

# Fire held for the first half minute of the level.
xdotool windowfocus "$main" 2>/dev/null
xdotool keydown --window "$main" space
# The player's shots are cyan and green.
shot_pixels() {
  convert "$1" -crop "$(region "$1" 45 20 55 60)" +repage \
    -fx "(g > 0.6 && b > 0.5 && r < 0.5) || (g > 0.7 && r < 0.45 && b < 0.45) ? 1 : 0" \
    -format "%[fx:int(mean * w * h)]" info:
}
shots_seen() { [ "$(shot_pixels "$1")" -gt 20 ]; }
shot_until 10 firing shots_seen
shots=$(shot_pixels "$OUT/$NAME-firing.png")
echo "firing: $shots shot pixels ahead of the ship"
[ "$shots" -gt 20 ] || fail "no shots on screen while firing"

# Watched for the first half minute of the level (longer on a slow machine).
money_changed=0
healed=0
i=0
end=$((SECONDS + 34 * SLACK))
while ((SECONDS < end)); do
  i=$((i + 1))
  sleep 0.3
  wshot "level-$i"
  if [ $money_changed -eq 0 ]; then
    crop() { convert "$1" -crop "$(region "$1" 40 1 20 5)" +repage "$2"; }
    crop "$OUT/$NAME-level-start.png" "$OUT/$NAME-money-0.png"
    crop "$OUT/$NAME-level-$i.png" "$OUT/$NAME-money-1.png"
    d=$(compare -metric AE -fuzz 20% "$OUT/$NAME-money-0.png" "$OUT/$NAME-money-1.png" null: 2>&1)
    [ "${d%%.*}" -gt 15 ] && { money_changed=$i; echo "money label changed at shot $i ($d pixels)"; }
  fi
  # Enemy fire takes 5 a hit, a random number of times before the bonus is reached; the bonus
  # gives 25. Nothing else raises the health in a level, so a rise of 15 over the lowest bar
  # seen is the bonus, even with two hits taken in the same second.
  bar=$(health "$OUT/$NAME-level-$i.png")
  [ "$bar" -lt "$lowest" ] && lowest=$bar
  if [ $healed -eq 0 ] && [ $((bar - lowest)) -ge 15 ]; then
    healed=$i
    echo "health bar up from $lowest to $bar at shot $i"
  fi
  [ $money_changed -gt 0 ] && [ $healed -gt 0 ] && break
done
xdotool keyup --window "$main" space
[ $money_changed -gt 0 ] || fail "no enemy was killed: the money never changed"
[ $healed -gt 0 ] || fail "the health bonus was never collected"

press "$main" Escape
shot_until 10 pause bright_over 50 20 40 60 20
paused=$(bright "$OUT/$NAME-pause.png" 20 40 60 20)
echo "pause window: $paused bright pixels"
[ "$paused" -gt 50 ] || fail "no pause window"

"$XCLOSE" "$main"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
