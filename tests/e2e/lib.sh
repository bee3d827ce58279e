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

# Waits are for things that must happen. On a loaded machine (CI can run at a load of 20 with
# steal time) they take several times as long as here; a generous limit costs only a failing run.
SLACK=3

# until_ok SECONDS COMMAND...: COMMAND polled until it succeeds (0) or the time is up (1).
until_ok() {
  local end=$((SECONDS + $1 * SLACK))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# What a script started is ended on every way out: a failure, the end, a signal. Each program
# also dies with the script should that be killed outright (setpriv's parent-death signal).
GAME_PID="" WM_PID="" XVFB_PID=""
running() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }
# stop PID...: a quit request, then a kill for whatever still runs a few seconds later (a hung
# or spinning program does not act on the request).
stop() {
  local p
  for p; do running "$p" && kill -TERM "$p" 2>/dev/null; done
  for p; do until_ok 2 ended "$p" || kill -KILL "$p" 2>/dev/null; done
  for p; do [ -n "$p" ] && wait "$p" 2>/dev/null; done
  return 0
}
# cleanup: also between the rounds of a script that starts X more than once.
cleanup() {
  [ -n "$HOLD_PID" ] && { touch "$HOLD_FLAG.release"; stop "$HOLD_PID"; }
  HOLD_PID=""
  stop "$GAME_PID"
  stop "$WM_PID" "$XVFB_PID"
  GAME_PID="" WM_PID="" XVFB_PID=""
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

x_answers() { xdpyinfo >/dev/null 2>&1; }
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wm_settled() { ended "$WM_PID" || wm_up; }

# try_x [wm]: one start of a private X server (and window manager); X_ERROR tells what failed.
try_x() {
  local num
  # No reset when the last client leaves: a client connecting during one can be turned away.
  exec 5< <(exec setpriv --pdeathsig KILL Xvfb -displayfd 1 -noreset -screen 0 1024x768x24 \
    -nolisten tcp 2>>"$OUT/$NAME.xvfb.log")
  XVFB_PID=$!
  X_ERROR="Xvfb did not start"
  read -r -t $((20 * SLACK)) num <&5 || return 1
  export DISPLAY=":$num"
  until_ok 10 x_answers || return 1
  [ "${1:-}" = wm ] || return 0
  X_ERROR="the window manager did not start"
  setpriv --pdeathsig KILL openbox >>"$OUT/$NAME.wm.log" 2>&1 &
  WM_PID=$!
  until_ok 10 wm_settled
  running "$WM_PID" && wm_up
}

# start_x [wm]: a private Xvfb, with openbox on it for "wm". Servers started at the same moment
# can take each other's display: one that does not answer, or whose window manager does not come
# up, is replaced by a fresh one.
start_x() {
  local try
  for try in 1 2 3; do
    try_x "$@" && return 0
    echo "start_x: $X_ERROR (attempt $try)" | tee -a "$OUT/$NAME.xvfb.log"
    stop "$WM_PID" "$XVFB_PID"
    WM_PID="" XVFB_PID=""
    sleep 1
  done
  fail "$X_ERROR"
}

start_game() {
  (cd "$(dirname "$TARN")" && exec setpriv --pdeathsig KILL ./tarn) >"$LOG" 2>&1 </dev/null &
  GAME_PID=$!
}

# wait_log TEXT SECONDS
wait_log() {
  local end=$((SECONDS + $2 * SLACK))
  until grep -qF -- "$1" "$LOG"; do
    running "$GAME_PID" || fail "the game ended while waiting for: $1"
    ((SECONDS < end)) || fail "no log line: $1"
    sleep 0.1
  done
}

# window_id TITLE
window_id() {
  local end=$((SECONDS + 10 * SLACK)) id
  while :; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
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
  local end=$((SECONDS + $1 * SLACK))
  while running "$GAME_PID"; do
    ((SECONDS < end)) || fail "the game did not end"
    sleep 0.1
  done
  wait "$GAME_PID"
  EXIT_CODE=$?
  GAME_PID=""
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

# ticks_pass N: with the ButtonMenu.map fixture, its script has logged N more ticks (25 frames
# each) since the call: the game has handled everything it was sent before, whether or not it
# draws.
ticks() { grep -cF "(Script MenuScript): Tick" "$LOG"; }
ticks_at_least() { [ "$(ticks)" -ge "$1" ]; }
ticks_pass() {
  local want=$(($(ticks) + $1))
  until_ok 20 ticks_at_least "$want" || fail "the game ran no frames (ticks $(ticks), waited for $want)"
}

# Helpers on the game's window "$main" (set by the caller), in percent of the window.
# game_geometry: W and H of the window
game_geometry() {
  read -r W H < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }')
}
wshot() { import -window "$main" "$OUT/$NAME-$1.png" || fail "no screenshot $1"; }

# click X Y: a left click at percent of the window, after two moves so that the GUI's thinned
# hit test has seen the final position. Clicks are kept apart by more than the double-click
# time, so that two clicks of one button never make a double click; what a click does is
# waited for by the caller.
LAST_CLICK=0
click() {
  local x y
  x=$(awk -v p="$1" -v w="$W" 'BEGIN { printf "%d", p * w / 100 }')
  y=$(awk -v p="$2" -v h="$H" 'BEGIN { printf "%d", p * h / 100 }')
  until awk -v t="$LAST_CLICK" -v now="$(date +%s.%N)" 'BEGIN { exit !(now - t > 0.7) }'; do
    sleep 0.05
  done
  xdotool mousemove --window "$main" $((x - 4)) $((y - 4))
  sleep 0.15
  xdotool mousemove --window "$main" "$x" "$y"
  sleep 0.15
  xdotool click --window "$main" 1
  LAST_CLICK=$(date +%s.%N)
}

# shot_until SECONDS NAME TEST...: the window photographed as NAME until TEST, given the shot's
# path as its last argument, holds (0), or the time is up (1). The caller's own check follows.
shot_until() {
  local end=$((SECONDS + $1 * SLACK)) img="$OUT/$NAME-$2.png" name=$2
  shift 2
  while :; do
    wshot "$name"
    "$@" "$img" && return 0
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
# Tests for shot_until, the image last.
bright_over() { [ "$(bright "$6" "$2" "$3" "$4" "$5")" -gt "$1" ]; }   # MIN X Y W H
bright_under() { [ "$(bright "$6" "$2" "$3" "$4" "$5")" -lt "$1" ]; }  # MAX X Y W H
drawn() { # the window shows a picture, not its cleared black
  local r g b
  read -r r g b < <(mean "$1" 0 0 100 100)
  [ $((r + g + b)) -gt 60 ]
}

# hold_at FUNCTION: gdb takes hold of the game at its next call of FUNCTION and keeps it there
# until release; held waits for that call. A picture taken while held is provably one of the
# moment the game is in FUNCTION.
HOLD_PID=""
hold_at() {
  HOLD_LOG="$OUT/$NAME.hold.log" HOLD_FLAG="$OUT/$NAME.hold"
  rm -f "$HOLD_FLAG".*
  gdb -p "$GAME_PID" -batch -nx -ex "set pagination off" -ex "handle all nostop noprint pass" \
    -ex "break $1" -ex "shell touch $HOLD_FLAG.armed" -ex continue \
    -ex "shell touch $HOLD_FLAG.hit" -ex "bt 6" \
    -ex "shell until [ -e $HOLD_FLAG.release ]; do sleep 0.05; done" -ex detach \
    </dev/null >"$HOLD_LOG" 2>&1 &
  HOLD_PID=$!
  until_ok 60 test -e "$HOLD_FLAG.armed" || fail "gdb did not take hold of the game"
}
held() {
  until_ok "$1" test -e "$HOLD_FLAG.hit" || fail "the game never called the function held"
}
release() {
  touch "$HOLD_FLAG.release"
  until_ok 30 ended "$HOLD_PID" || fail "gdb did not let the game go"
  wait "$HOLD_PID"
  HOLD_PID=""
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
