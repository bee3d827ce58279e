#!/usr/bin/env bash
# The device demo in a real window under Xvfb: its saved last frame and a capture of the
# window show the blended quad, the background and the lit cube in their colours.
source "$(dirname "$0")/lib.sh"
DEMO=$(dirname "$TARN")/tools/gfx_demo
[ -x "$DEMO" ] || fail "no $DEMO"

# pixel FILE X Y -> "R G B"
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
# near FILE X Y R G B TOL
near() {
  read -r r g b < <(pixel "$1" "$2" "$3")
  for pair in "$r:$4" "$g:$5" "$b:$6"; do
    local got=${pair%%:*} want=${pair##*:}
    local d=$((got - want))
    [ ${d#-} -le "$7" ] || fail "$1 at ($2,$3) is ($r,$g,$b), want ($4,$5,$6)"
  done
}
check_frame() {
  near "$1" 40 30 128 0 32 4     # half-transparent red over the dark blue background
  near "$1" 300 220 0 0 64 2     # background
  read -r r g b < <(pixel "$1" 160 120)
  [ "$g" -gt 100 ] && [ "$b" -lt 90 ] || fail "$1: the cube's centre is ($r,$g,$b)"
}

start_x
# The screen's own screenshot of the last frame.
(cd "$(dirname "$DEMO")" && exec ./gfx_demo 60 "$OUT/$NAME-frame.bmp") >"$LOG" 2>&1 </dev/null
grep -qF "gfx_demo: done" "$LOG" || fail "the demo did not finish"
check_frame "$OUT/$NAME-frame.bmp"

# A screenshot that cannot be written is an error; the usage says the file is a BMP.
(cd "$(dirname "$DEMO")" && exec ./gfx_demo 2 /nonexistent/shot.bmp) >"$LOG" 2>&1 </dev/null &&
  fail "an unwritable screenshot ended with exit code 0"
grep -qF "could not be written to /nonexistent/shot.bmp" "$LOG" || fail "no word on the lost screenshot"
"$DEMO" --help | grep -q "usage: gfx_demo .*BMP\|BMP file" || fail "the usage does not name the format"
"$DEMO" lots >/dev/null 2>&1 && fail "a bad frame count was taken"

# What reaches the window at present.
(cd "$(dirname "$DEMO")" && exec setpriv --pdeathsig KILL ./gfx_demo 100000) >"$LOG" 2>&1 </dev/null &
GAME_PID=$!
wait_log "gfx_demo: frame 30" 30
win=$(window_id "Tarn gfx demo") || fail "no demo window"
main=$win
frame_ok() { (check_frame "$1") >/dev/null 2>&1; }
shot_until 10 window frame_ok
check_frame "$OUT/$NAME-window.png"
kill "$GAME_PID"
echo "PASS"
