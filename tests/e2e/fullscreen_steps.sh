# Shared by fullscreen_e2e.sh (no window manager: the window keeps its size) and
# fullscreen_wm_e2e.sh (a window manager makes it fill the screen). Alt+Enter twice must give
# back the same window and picture, the picture must always fill the window unclipped, clicks
# must reach the button under the mouse, and Alt+Enter must never press the focused button.
# Needs lib.sh sourced and X started.

geometry() { # -> "x y w h" of the game window as the server has it
  xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

window_shot() { # window_shot NAME: the window's own pixels
  import -window "$main" "$OUT/$NAME-$1.png" || fail "no screenshot of the window"
}

# differs A B -> RMSE in 0..1 of two window shots, both reduced to a thumbnail
differs() {
  convert "$OUT/$NAME-$1.png" -resize '40x30!' "$OUT/$NAME-a.png"
  convert "$OUT/$NAME-$2.png" -resize '40x30!' "$OUT/$NAME-b.png"
  compare -metric RMSE "$OUT/$NAME-a.png" "$OUT/$NAME-b.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}

same_picture() { # same_picture A B: the same scene, scaled alike
  local d
  d=$(differs "$1" "$2")
  echo "picture $1 vs $2: $d"
  awk -v d="$d" 'BEGIN { exit !(d < 0.08) }' || fail "the picture of $2 is not that of $1 ($d)"
}

presses() { grep -c "Menu button pressed: Start" "$LOG"; }
pressed() { [ "$(presses)" -ge "$1" ]; }

click_button() { # click the middle of the window (the menu's button) and expect press N
  local w h i
  read -r _ _ w h < <(geometry)
  xdotool mousemove --window "$main" $((w / 2 - 20)) $((h / 2 - 5))
  sleep 0.2
  xdotool mousemove --window "$main" $((w / 2)) $((h / 2))
  sleep 0.2
  xdotool click --window "$main" 1
  until_ok 3 pressed "$1" || fail "the click on the button in the middle of the ${w}x$h window did not press it"
}

# alt_enter PRESSES GEOMETRY: Alt+Enter, then the window at GEOMETRY and the game past the key
# (two ticks) with PRESSES presses of the button still.
alt_enter() {
  # Real key events (XTEST): keys sent to a window skip the server's keyboard state, which SDL
  # reads back when the window gains the focus, and Alt could be lost on the way.
  xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
  ticks_pass 1 # the game has seen the focus
  xdotool key alt+Return
  ticks_pass 2
  until_ok 10 at_geometry "$2" || :
  [ "$(presses)" -eq "$1" ] || fail "Alt+Enter pressed the focused button"
}
at_geometry() { [ "$(geometry)" = "$1" ]; }

# comes_back SHOT: the full-screen picture is drawn again once the game has the focus back (it
# takes its device back first: give it a few seconds).
comes_back() {
  local end=$((SECONDS + 5 * SLACK))
  while :; do
    window_shot "$1"
    awk -v d="$(differs 2-full "$1")" 'BEGIN { exit !(d < 0.08) }' && break
    ((SECONDS < end)) || break
    sleep 0.2
  done
  same_picture 2-full "$1"
}

# run_fullscreen_steps EXPECTED-FULL-GEOMETRY ("" = unchanged) [STEPS]: with "log" in STEPS, the
# log window is opened over the full-screen game and closed again; with "away", another program
# takes the focus for a while.
run_fullscreen_steps() {
  private_game ButtonMenu.map # a menu with one button in the middle, which logs its presses
  start_game
  wait_log "LOG> File loaded: Maps\\Intro.map" 20
  main=$(window_id ".T.A.R.N.") || fail "no window titled .T.A.R.N."
  press "$main" Escape
  wait_log "Menu script started" 10
  ticks_pass 1
  # No sound card here: one line of the game's own, none of the sound library's.
  ! grep -E "^(ALSA lib|AL lib)" "$LOG" || fail "the sound library's lines reached the terminal"
  [ "$(grep -c "no audio device" "$LOG")" -le 1 ] || fail "more than one line on the missing sound device"
  windowed=$(geometry)
  echo "windowed: $windowed"
  click_button 1 # the button now has the focus: Enter would press it
  window_shot 1-windowed

  alt_enter 1 "${1:-$windowed}"
  full=$(geometry)
  echo "full screen: $full"
  [ "$full" = "${1:-$windowed}" ] || fail "full screen window is $full, expected ${1:-$windowed}"
  window_shot 2-full
  same_picture 1-windowed 2-full
  click_button 2

  # The log window over the full-screen game: once closed, none of its pixels stay.
  if [[ " ${2:-} " == *" log "* ]]; then
    press "$main" l
    logw=$(window_id "Vessa3D Log") || fail "no log window"
    "$XCLOSE" "$logw"
    comes_back 3-log-closed
  fi

  # Another program takes the focus: the game leaves it there and stops drawing until the user
  # comes back to it.
  if [[ " ${2:-} " == *" away "* ]]; then
    xmessage -geometry 300x100+40+40 "another program" 2>/dev/null &
    local other_pid=$!
    other=$(window_id xmessage) || fail "no window of the other program"
    xdotool windowfocus --sync "$other" 2>/dev/null || xdotool windowfocus "$other"
    ticks_pass 2 # the game has seen the focus go
    window_shot 3-away
    ticks_pass 4 # frames run, none drawn
    window_shot 3-away-later
    [ "$(xdotool getwindowfocus)" = "$other" ] || fail "the game took the focus from another program"
    [ "$(compare -metric AE "$OUT/$NAME-3-away.png" "$OUT/$NAME-3-away-later.png" null: 2>&1)" = 0 ] ||
      fail "the full-screen game kept drawing without the focus"
    xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
    kill "$other_pid"
    comes_back 3-back
  fi

  alt_enter 2 "$windowed"
  back=$(geometry)
  echo "windowed again: $back"
  [ "$back" = "$windowed" ] || fail "back from full screen the window is $back, not $windowed"
  window_shot 4-windowed-again
  same_picture 1-windowed 4-windowed-again
  click_button 3
  shot screen

  "$XCLOSE" "$main"
  wait_exit 10
  [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
  echo "PASS"
}
