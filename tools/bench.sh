#!/usr/bin/env bash
# Runs the benchmarks: makes the data files (build/bench-data, kept between
# runs), builds, then runs the Windows benchmarks under Wine and the native
# ones. Figures are ratios to RapidJSON's DOM parse of the same bytes.
#   tools/bench.sh [--large] [GTEST_FILTER]
# --large adds the 300 MB file. GEN_JSON names the generator (default: the
# shared tools folder beside the checkout).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
large=0; filter='*'
for arg in "$@"; do
  case "$arg" in
    --large) large=1 ;;
    *) filter=$arg ;;
  esac
done
gen=${GEN_JSON:-$root/../shared/tools/gen-json}
[ -f "$gen" ] || { echo "bench: generator not found: $gen (set GEN_JSON)" >&2; exit 1; }
data=$root/build/bench-data
mkdir -p "$data"
make() { # name shape n
  [ -s "$data/$1" ] && return 0
  echo "bench: making $1"
  python3 "$gen" "$2" "$3" "$data/$1.tmp" && mv "$data/$1.tmp" "$data/$1"
}
make objects-70000.json objects 70000
make objects-100000.json objects 100000
make objects-700000.json objects 700000
make wide-200000.json wide 200000
make numbers-1000000.json numbers 1000000
make objects-700000.jsonl jsonl 700000
if [ ! -s "$data/numbers-1000000.jsonl" ]; then
  echo "bench: making numbers-1000000.jsonl"
  python3 -c 'import sys
with open(sys.argv[1], "w", newline="") as f:
    for i in range(1000000): f.write("%d\n" % (i * 7919 % 1000003) if i % 2 else "%d.%d\n" % (i, i % 97))' \
    "$data/numbers-1000000.jsonl"
fi
if [ ! -s "$data/string-50mb.json" ]; then
  echo "bench: making string-50mb.json"
  # One string of 50 MB: words, digits and non-ASCII letters, no escapes.
  python3 -c 'import sys
piece = "lorem ipsum 0123456789 dolor sit amet Z\u00fcrich \u6771\u4eac Reykjav\u00edk "
data = piece.encode("utf-8")
n = 50 * 1000 * 1000 // len(data)
with open(sys.argv[1], "wb") as f: f.write(b"\"" + data * n + b"\"")' "$data/string-50mb.json"
fi
[ $large -eq 1 ] && make objects-2100000.json objects 2100000

tools/setup.sh
tools/build.sh --native >/dev/null
. tools/xenv.sh
trap xenv_stop EXIT
xenv_start --own
windata=$(wine winepath -w "$data" | tr -d '\r')
echo "== Windows (64-bit, under Wine)"
# Each benchmark in a process of its own: its memory figures and the state of
# the memory it meets are then its own, not left over from the ones before.
tests=$(WINEDEBUG=-all wine build/x64/quorvel_bench.exe --gtest_list_tests --gtest_filter="$filter" | tr -d '\r' |
  awk '/^[^ ]/ { suite = $1 } /^  [^ ]/ { print suite $1 }')
for test in $tests; do
  QUORVEL_BENCH_DATA=$windata WINEDEBUG=-all wine build/x64/quorvel_bench.exe --gtest_filter="$test" --gtest_brief=1 || true
done
echo "== native"
QUORVEL_BENCH_DATA=$data build/native/quorvel_bench_native --gtest_filter="$filter" || true
