#!/usr/bin/env bash
# repeat.sh N [--hog] [BUILD]: the end-to-end and pixel tests (ctest labels e2e and gl) N times
# in BUILD (default build/), at JOBS jobs (default: all cores), and each test's passes out of N.
# With --hog a busy loop runs on every core for as long as the runs last: a test whose verdict
# depends on the machine's speed fails there. The last run's logs stay in BUILD/e2e-out.
set -u
runs=${1:?usage: repeat.sh N [--hog] [BUILD]}
shift
hog=0
if [ "${1:-}" = --hog ]; then
  hog=1
  shift
fi
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd) || exit 2
jobs=${JOBS:-$(nproc)}
out="$build/repeat"
mkdir -p "$out"

hogs=()
stop_hogs() {
  local p
  for p in "${hogs[@]}"; do kill "$p" 2>/dev/null; done
  wait "${hogs[@]}" 2>/dev/null
  hogs=()
}
trap stop_hogs EXIT
trap 'exit 130' INT TERM
if [ $hog -eq 1 ]; then
  # Bounded even should this script be killed outright: two hours at most.
  for ((c = 0; c < $(nproc); c++)); do
    timeout 7200 sh -c 'while :; do :; done' &
    hogs+=($!)
  done
fi

declare -A passed seen
for ((i = 1; i <= runs; i++)); do
  start=$SECONDS
  (cd "$build" && ctest -L 'e2e|gl' -j "$jobs" --output-on-failure) >"$out/run-$i.log" 2>&1
  while read -r name verdict; do
    seen[$name]=1
    [ "$verdict" = Passed ] && passed[$name]=$((${passed[$name]:-0} + 1))
  done < <(sed -nE 's/.*Test +#[0-9]+: ([^ ]+) \.+[ *]*([A-Za-z]+).*/\1 \2/p' "$out/run-$i.log")
  echo "run $i of $runs: $((SECONDS - start)) s, $(grep -o '[0-9]* tests failed' "$out/run-$i.log")"
  # A failed run keeps its pictures and logs.
  grep -q '[1-9][0-9]* tests failed' "$out/run-$i.log" && cp -r "$build/e2e-out" "$out/run-$i-out"
done

echo "passes of $runs runs (jobs $jobs, hog $([ $hog -eq 1 ] && echo on || echo off)):"
all=0
for name in $(printf '%s\n' "${!seen[@]}" | sort); do
  n=${passed[$name]:-0}
  [ "$n" -eq "$runs" ] || all=1
  printf '  %-40s %d/%d\n' "$name" "$n" "$runs"
done
exit $all
