#!/usr/bin/env bash
# The display going away ends the game within a few seconds with exit code 0 and one line on
# standard error, and leaves nothing of it running, at any moment: while it runs with the log
# window open, while a frame waits for the server's answer, while it sends requests (no
# SIGPIPE), while the log window closes and while the game shuts down. For the last three the
# game is held (gdb) where Xlib writes requests or waits for an event of the server, the server
# is killed there, and the game goes on.
source "$(dirname "$0")/lib.sh"

private_game ButtonMenu.map # a copy of its own: what is left of this game can be told apart
GAME_EXE=$(readlink -f "$TARN")
GAME_PID="" XVFB_PID="" GDB_PID=""

# Called on every way out (lib.sh's trap), and after each case: a server left stopped would
# keep a quit request for ever.
cleanup() {
  [ -n "$GDB_PID" ] && kill -KILL "$GDB_PID" 2>/dev/null
  [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null
  if [ -n "$XVFB_PID" ]; then
    kill -CONT "$XVFB_PID" 2>/dev/null
    kill -KILL "$XVFB_PID" 2>/dev/null
  fi
  wait 2>/dev/null
  GDB_PID="" GAME_PID="" XVFB_PID=""
}

# held_at [FUNCTION] AT COMMAND...: gdb holds the game at its next call of AT (once it has
# entered FUNCTION, when given); COMMAND makes the game get there. The server is killed while
# the game is held, then gdb lets it go. (A command sent while gdb still holds the game at
# attaching waits for it in the game's queue.)
held_at() {
  local gdblog="$OUT/$NAME.gdb.log" held="$OUT/$NAME.held" i first=()
  [ "$1" != - ] && first=(-ex "break $1" -ex "shell touch $held" -ex continue -ex delete)
  local at=$2
  shift 2
  # Until the server has ended (a zombie, or reaped), and its end of the socket is closed.
  local gone="until [ ! -e /proc/$XVFB_PID ] || grep -q ') Z' /proc/$XVFB_PID/stat; do sleep 0.05; done"
  rm -f "$held"
  gdb -p "$GAME_PID" -batch -nx -ex "set pagination off" -ex "handle all nostop noprint pass" \
    "${first[@]}" -ex "break $at" -ex "shell touch $held" -ex continue -ex "bt 8" \
    -ex "shell kill -KILL $XVFB_PID; $gone" -ex detach </dev/null >"$gdblog" 2>&1 &
  GDB_PID=$!
  for ((i = 0; i < 600; i++)); do
    [ -e "$held" ] && break
    sleep 0.1
  done
  [ -e "$held" ] || fail "$how: gdb did not take hold of the game"
  "$@"
  until_ok 30 ended "$GDB_PID" || fail "$how: gdb did not let the game go"
  wait "$GDB_PID"
  GDB_PID=""
  grep -q "hit Breakpoint [0-9]*, .*$at" "$gdblog" || fail "$how: the game never called $at there"
}

for how in log-open frame sending log-closing shutdown; do
  echo "case $how"
  start_x
  start_game
  wait_log "LOG> File loaded: Maps\\Intro.map" 20
  main=$(window_id ".T.A.R.N.") || fail "$how: no window titled .T.A.R.N."
  press "$main" l
  logw=$(window_id "Vessa3D Log") || fail "$how: no log window"
  sleep 0.5
  case $how in
  log-open) kill -KILL "$XVFB_PID" ;;
  frame)
    # A stopped server answers nothing: the game soon waits in a frame for its answer.
    kill -STOP "$XVFB_PID"
    sleep 1
    kill -KILL "$XVFB_PID"
    ;;
  sending)
    # Each frame writes requests: one meets the socket the server has closed.
    held_at - writev true
    grep -q "in xcb_writev" "$OUT/$NAME.gdb.log" || fail "$how: the write held was not one of Xlib's"
    ;;
  log-closing) held_at app::Form::Hide XIfEvent "$XCLOSE" "$logw" ;;
  shutdown) held_at app::Application::Finalize XIfEvent "$XCLOSE" "$main" ;;
  esac
  until_ok 5 ended "$GAME_PID" || fail "$how: the game did not end within 5 seconds"
  wait "$GAME_PID"
  code=$?
  GAME_PID=""
  echo "$how: exit code $code"
  [ "$code" -eq 0 ] || fail "$how: exit code $code"
  [ "$(grep -cx "lost the connection to the display" "$LOG")" -eq 1 ] ||
    fail "$how: not one line on the lost display"
  ! grep -qE "X Error of failed request|XIO: " "$LOG" || fail "$how: Xlib's own handler ran"
  for p in /proc/[0-9]*; do
    [ "$(readlink -f "$p/exe" 2>/dev/null)" = "$GAME_EXE" ] && fail "$how: process ${p#/proc/} of the game is left"
  done
  cleanup
done
echo "PASS"
