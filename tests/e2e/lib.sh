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

press() { # press WINDOW KEY
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --window "$1" "$2"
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
