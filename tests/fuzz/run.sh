#!/bin/bash
# Builds the fuzz targets with clang and runs each for a while (seconds, default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_SANITIZE=ON \
  -DTARN_UNIT_ONLY=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C build-fuzz mesh_fuzz map_fuzz dds_fuzz vtx_fuzz texture_section_fuzz emitter_section_fuzz \
  script_fuzz
# The engine is never freed, and fontconfig keeps its configuration: leaks are not findings here.
export ASAN_OPTIONS=detect_leaks=0
for t in mesh map dds vtx texture_section emitter_section script; do
  dict=tests/fuzz/map.dict
  [ "$t" = script ] && dict=tests/fuzz/script.dict
  mkdir -p build-fuzz/corpus-$t
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build-fuzz/tests/fuzz/${t}_fuzz \
    -max_total_time="$secs" -max_len=4096 -dict="$dict" -artifact_prefix=build-fuzz/${t}- \
    build-fuzz/corpus-$t tests/fuzz/${t}_corpus 2>build-fuzz/${t}_fuzz.log
  tail -n 3 build-fuzz/${t}_fuzz.log
done
