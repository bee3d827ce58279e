#!/bin/bash
# Builds the fuzz targets with clang and runs each for a while; prints the executions and the
# crashes, timeouts and out-of-memory stops of each. Not part of `make test`.
#   tests/fuzz/run.sh [seconds per target, default 60] [target ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
shift || true
all=(mesh map dds vtx texture_section emitter_section script effect ini script_section media font)
targets=("${@:-${all[@]}}")
[ $# -eq 0 ] && targets=("${all[@]}")

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_SANITIZE=ON \
  -DTARN_UNIT_ONLY=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C build-fuzz -j4 "${targets[@]/%/_fuzz}" >/dev/null

# The engine lives as long as the process, and fontconfig keeps its configuration: leaks are
# not findings here.
export ASAN_OPTIONS=detect_leaks=0
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
status=0
for t in "${targets[@]}"; do
  dict=tests/fuzz/map.dict
  case $t in script | script_section) dict=tests/fuzz/script.dict ;; esac
  args=(-dict="$dict")
  case $t in ini | media | font | effect) args=() ;; esac
  maxlen=4096
  [ "$t" = media ] && maxlen=65536
  out=build-fuzz/findings-$t
  mkdir -p build-fuzz/corpus-$t "$out"
  seeds=()
  [ -d tests/fuzz/${t}_corpus ] && seeds=(tests/fuzz/${t}_corpus)
  set +e
  build-fuzz/tests/fuzz/${t}_fuzz -max_total_time="$secs" -max_len=$maxlen -timeout=10 \
    -rss_limit_mb=2048 "${args[@]}" -artifact_prefix="$out/" build-fuzz/corpus-$t "${seeds[@]}" \
    >build-fuzz/${t}_fuzz.log 2>&1
  set -e
  execs=$(grep -oE '^Done [0-9]+ runs|^#[0-9]+' build-fuzz/${t}_fuzz.log | tail -n 1 | grep -oE '[0-9]+')
  crashes=$(find "$out" -name 'crash-*' | wc -l)
  timeouts=$(find "$out" -name 'timeout-*' | wc -l)
  ooms=$(find "$out" -name 'oom-*' -o -name 'leak-*' | wc -l)
  printf '%-16s %10s executions in %ss, %s crashes, %s timeouts, %s out of memory\n' \
    "$t" "${execs:-0}" "$secs" "$crashes" "$timeouts" "$ooms"
  [ $((crashes + timeouts + ooms)) -eq 0 ] || status=1
done
exit $status
