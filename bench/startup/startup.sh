#!/bin/sh
# Start-up bench: time from exec to the first presented frame of tarn under Xvfb, beside the
# anchor (a window that presents one cleared frame) run alternately in the same session, and
# the peak resident memory of tarn over the first 20 s of the intro.
#   bench/startup/startup.sh BUILD_DIR [RUNS]
set -eu
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/probe.so" "$here/startup_probe.c" -ldl
cc -O2 -o "$work/anchor" "$here/anchor_window.c" $(pkg-config --cflags --libs sdl2 epoxy)

first_frame() { # program; prints ms to the first presented frame
  xvfb-run -a sh -c 'T=$(date +%s%N); cd "$1"; TARN_PROBE_T0=$T TARN_PROBE_SECONDS=0 LD_PRELOAD="$2" "$3"' \
    sh "$build" "$work/probe.so" "$1" 2>&1 | sed -n 's/^probe: first frame presented after \([0-9.]*\) ms$/\1/p'
}
stats() { # median and range of the numbers on stdin
  sort -n | awk '{v[NR]=$1} END {printf "median %.0f ms (range %.0f-%.0f, %d runs)", v[int((NR+1)/2)], v[1], v[NR], NR}'
}

: >"$work/tarn.txt"
: >"$work/anchor.txt"
i=0
while [ "$i" -lt "$runs" ]; do
  first_frame "$build/tarn" >>"$work/tarn.txt"
  first_frame "$work/anchor" >>"$work/anchor.txt"
  i=$((i + 1))
done
echo "first frame, tarn:   $(stats <"$work/tarn.txt")"
echo "first frame, anchor: $(stats <"$work/anchor.txt")"
peak=$(xvfb-run -a sh -c 'cd "$1"; TARN_PROBE_SECONDS=20 LD_PRELOAD="$2" /usr/bin/time -v ./tarn' sh "$build" "$work/probe.so" 2>&1 |
  sed -n 's/^.*Maximum resident set size (kbytes): \([0-9]*\)$/\1/p')
echo "peak resident memory over 20 s of the intro: $((peak / 1024)) MB"
