#!/bin/bash
# The committed data/ against its generators: every generator writes into a fresh folder, in the
# order of the demo_data target, and the result must equal data/ file for file, byte for byte.
# usage: regenerate_data.sh TOOL_FOLDER SOURCE_FOLDER
set -u
tools=$1
src=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/tarn-regen-XXXXXX")
trap 'rm -rf "$out"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

[ -d "$src/data" ] || fail "no data folder at $src/data"
for tool in make_demo_data make_game_data make_levels make_sounds; do
  "$tools/$tool" "$out/data" >"$out/$tool.log" 2>&1 || {
    cat "$out/$tool.log"
    fail "$tool failed"
  }
done
# The GUI script reads the sky make_levels wrote there.
sh "$src/tools/make_gui_textures.sh" "$out/data" >"$out/gui.log" 2>&1 || {
  cat "$out/gui.log"
  fail "make_gui_textures.sh failed"
}

# Files in data/ that no generator writes: the markers that keep empty folders, and the demo
# script, written by hand (its own test runs it).
keep='(^|/)\.keep$|^Scripts/Demo\.pas$'
list() { (cd "$1" && find . -type f | sed 's|^\./||' | grep -Ev "$keep" | LC_ALL=C sort); }
list "$src/data" >"$out/committed.txt"
list "$out/data" >"$out/generated.txt"
missing=$(LC_ALL=C comm -23 "$out/committed.txt" "$out/generated.txt")
extra=$(LC_ALL=C comm -13 "$out/committed.txt" "$out/generated.txt")
differ=0
while read -r f; do
  cmp -s "$src/data/$f" "$out/data/$f" || {
    echo "differs: data/$f"
    differ=$((differ + 1))
  }
done < <(LC_ALL=C comm -12 "$out/committed.txt" "$out/generated.txt")
[ -z "$missing" ] || echo "in data/ but written by no generator:" $missing
[ -z "$extra" ] || echo "written by a generator but not in data/:" $extra
echo "$(wc -l <"$out/generated.txt") files generated, $differ differ"
[ -z "$missing" ] && [ -z "$extra" ] && [ "$differ" -eq 0 ] || fail "data/ and its generators disagree"
echo "PASS"
