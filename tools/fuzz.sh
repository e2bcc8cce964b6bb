#!/usr/bin/env bash
# Runs each fuzz target of the native build (build/native/Fuzz*) for a bounded
# time, seeded from its corpus folder tests/fuzz/corpus/<name> (FuzzParseJson:
# parse, FuzzLoadJson: load, FuzzSaveJson: save, FuzzSettings: settings,
# FuzzFilter: filter, FuzzCellEdit: celledit, FuzzSearch: search,
# FuzzMemberEdits: memberedits), and prints what it did.
#
#   tools/fuzz.sh [--merge] [seconds per target]
#
# Seconds default to QUORVEL_FUZZ_SECONDS, else 30. With --merge the inputs a
# run found that add coverage and are at most 4 KB are merged back into the
# corpus folders, to be committed with the code. A finding fails the run; its
# input is kept in build/fuzz-findings/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
merge=0
if [ "${1:-}" = "--merge" ]; then merge=1; shift; fi
seconds=${1:-${QUORVEL_FUZZ_SECONDS:-30}}
max_seed=4096

status=0
found_any=0
for target in build/native/Fuzz*; do
  [ -x "$target" ] || continue
  found_any=1
  name=$(basename "$target")
  seed=${name#Fuzz}
  seed=${seed%Json}
  corpus=tests/fuzz/corpus/${seed,,}
  mkdir -p "$corpus"
  work=$(mktemp -d)
  mkdir "$work/new"
  # New finds go to the first folder; the committed corpus is only read.
  if "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/" \
      "$work/new" "$corpus" >"$work/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
    echo "fuzz: $name ${seconds}s, ${runs:-?} runs, corpus $(ls "$corpus" | wc -l) files, $(ls "$work/new" | wc -l) new, no finding"
  else
    tail -n 40 "$work/log"
    mkdir -p build/fuzz-findings
    for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$f" ] && cp "$f" "build/fuzz-findings/$name-$(basename "$f")"
    done
    echo "fuzz: $name FAILED (inputs in build/fuzz-findings/)"
    status=1
  fi
  if [ $merge -eq 1 ] && [ $status -eq 0 ]; then
    find "$work/new" -type f -size +${max_seed}c -delete
    before=$(ls "$corpus" | wc -l)
    "$target" -set_cover_merge=1 -timeout=10 "$corpus" "$work/new" >"$work/merge.log" 2>&1 || { tail -n 20 "$work/merge.log"; status=1; }
    echo "fuzz: $name merged $(( $(ls "$corpus" | wc -l) - before )) inputs into $corpus"
  fi
  rm -rf "$work"
done
[ $found_any -eq 1 ] || { echo "fuzz: no target in build/native (tools/build.sh --native)"; exit 1; }
exit $status
