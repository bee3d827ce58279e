# Shared by the end-to-end scripts: a private Xvfb, the game started from its folder, waits on
# its log, real key presses and screenshots.
set -u
TARN=$1
OUT=$2
NAME=$(basename "$0" .sh)
mkdir -p "$OUT"
LOG="$OUT/$NAME.log"
XCLOSE=$(dirname "$TARN")/tests/xclose

fail() {
  echo "FAIL: $*"
  echo "--- game log ---"
  cat "$LOG" 2>/dev/null | tail -40
  exit 1
}

start_x() {
  exec 5< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$OUT/$NAME.xvfb.log")
  XVFB_PID=$!
  read -r -t 20 num <&5 || fail "Xvfb did not start"
  export DISPLAY=":$num"
  trap 'kill $GAME_PID $XVFB_PID 2>/dev/null' EXIT
}

start_game() {
  (cd "$(dirname "$TARN")" && exec ./tarn) >"$LOG" 2>&1 </dev/null &
  GAME_PID=$!
}

# wait_log TEXT SECONDS
wait_log() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    grep -qF -- "$1" "$LOG" && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for: $1"
    sleep 0.1
  done
  fail "no log line: $1"
}

# window_id TITLE
window_id() {
  local i id
  for ((i = 0; i < 100; i++)); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# press WINDOW KEY: a real key press and release (XTEST) once the window has the focus, as from
# the keyboard. With --window, xdotool picks XTEST or a sent event for each half by who has the
# focus at that moment: a key whose press opens a window that takes the focus stayed down in the
# server (its release was sent to the old window) and repeated.
press() {
  if xdotool windowfocus --sync "$1" 2>/dev/null; then
    xdotool key "$2"
  else
    xdotool windowfocus "$1"
    xdotool key --window "$1" "$2"
  fi
}

shot() { import -window root "$OUT/$NAME-$1.png"; }

# wait_exit SECONDS -> sets EXIT_CODE
wait_exit() {
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"
      EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
  fail "the game did not end"
}

# private_game MAP: the game in a folder of its own whose menu map is tests/e2e/fixtures/MAP,
# for tests that need a menu with one button whatever the game's own menu shows. The program is
# copied (it finds its data beside its real path); the data folders are linked.
private_game() {
  local src dir data d m
  src=$(dirname "$TARN")
  dir="$OUT/$NAME-game"
  data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../data" && pwd)"
  rm -rf "$dir"
  mkdir -p "$dir/Maps" "$dir/SaveGames"
  cp "$TARN" "$dir/tarn"
  for d in "$data"/*; do
    d=$(basename "$d")
    case $d in Maps | SaveGames) ;; *) ln -s "$src/$d" "$dir/$d" ;; esac
  done
  for m in "$src"/Maps/*; do ln -s "$m" "$dir/Maps/"; done
  ln -sf "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/fixtures/$1" "$dir/Maps/Menu.map"
  TARN="$dir/tarn"
}

# Helpers on the game's window "$main" (set by the caller), in percent of the window.
# game_geometry: W and H of the window
game_geometry() {
  read -r W H < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }')
}
wshot() { import -window "$main" "$OUT/$NAME-$1.png" || fail "no screenshot $1"; }

# click X Y: a left click at percent of the window, after two moves so that the GUI's thinned
# hit test has seen the final position; the pause after it keeps two clicks of one button from
# making a double click.
click() {
  local x y
  x=$(awk -v p="$1" -v w="$W" 'BEGIN { printf "%d", p * w / 100 }')
  y=$(awk -v p="$2" -v h="$H" 'BEGIN { printf "%d", p * h / 100 }')
  xdotool mousemove --window "$main" $((x - 4)) $((y - 4))
  sleep 0.15
  xdotool mousemove --window "$main" "$x" "$y"
  sleep 0.15
  xdotool click --window "$main" 1
  sleep 0.7
}
# region IMAGE X Y W H: the crop geometry of a region given in percent of the image
region() {
  identify -format "%w %h" "$1" |
    awk -v x="$2" -v y="$3" -v cw="$4" -v ch="$5" \
      '{ printf "%dx%d+%d+%d", $1 * cw / 100, $2 * ch / 100, $1 * x / 100, $2 * y / 100 }'
}
# bright IMAGE X Y W H: pixels of the region that are near white (text)
bright() {
  convert "$1" -crop "$(region "$@")" +repage -fx "(r > 0.75 && g > 0.75 && b > 0.75) ? 1 : 0" \
    -format "%[fx:int(mean * w * h)]" info:
}

# mean IMAGE X Y W H -> "r g b" of the region
mean() {
  convert "$1" -crop "$(region "$@")" +repage \
    -format "%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]" info:
}
