#!/bin/sh
# Start-up bench: time from exec to the first presented frame of tarn under Xvfb, beside the
# anchor (a window that presents one cleared frame) run alternately in the same session, and
# the peak resident memory of tarn over the first 20 s of the intro. Given a second build (an
# older tree, say), its tarn takes its turn in the same alternation, so both face the same load.
#   bench/startup/startup.sh BUILD_DIR [RUNS] [OTHER_BUILD_DIR]
set -eu
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-7}
other=
[ $# -ge 3 ] && other=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/probe.so" "$here/startup_probe.c" -ldl
cc -O2 -o "$work/anchor" "$here/anchor_window.c" $(pkg-config --cflags --libs sdl2 epoxy)

first_frame() { # folder program; prints ms to the first presented frame
  xvfb-run -a sh -c 'T=$(date +%s%N); cd "$1"; TARN_PROBE_T0=$T TARN_PROBE_SECONDS=0 LD_PRELOAD="$2" "$3"' \
    sh "$1" "$work/probe.so" "$2" 2>&1 | sed -n 's/^probe: first frame presented after \([0-9.]*\) ms$/\1/p'
}
peak_memory() { # folder; prints MB
  kb=$(xvfb-run -a sh -c 'cd "$1"; TARN_PROBE_SECONDS=20 LD_PRELOAD="$2" /usr/bin/time -v ./tarn' sh "$1" "$work/probe.so" 2>&1 |
    sed -n 's/^.*Maximum resident set size (kbytes): \([0-9]*\)$/\1/p')
  echo $((kb / 1024))
}
stats() { # median and range of the numbers on stdin
  sort -n | awk '{v[NR]=$1} END {printf "median %.0f ms (range %.0f-%.0f, %d runs)", v[int((NR+1)/2)], v[1], v[NR], NR}'
}

: >"$work/tarn.txt"
: >"$work/anchor.txt"
: >"$work/other.txt"
i=0
while [ "$i" -lt "$runs" ]; do
  first_frame "$build" "$build/tarn" >>"$work/tarn.txt"
  first_frame "$build" "$work/anchor" >>"$work/anchor.txt"
  [ -n "$other" ] && first_frame "$other" "$other/tarn" >>"$work/other.txt"
  i=$((i + 1))
done
echo "first frame, tarn:   $(stats <"$work/tarn.txt")"
[ -n "$other" ] && echo "first frame, other:  $(stats <"$work/other.txt")  ($other)"
echo "first frame, anchor: $(stats <"$work/anchor.txt")"
echo "peak resident memory over 20 s of the intro, tarn:  $(peak_memory "$build") MB"
[ -n "$other" ] && echo "peak resident memory over 20 s of the intro, other: $(peak_memory "$other") MB"
exit 0
