#!/usr/bin/env bash
# The table-engine workload run side by side: our bench/table_bench and Harbour's DBFCDX running
# bench/harbour/table_bench.prg, in turns (ours, then Harbour's) for ROUNDS rounds, each run in a
# fresh directory of its own under one parent (so on one disk), removed after the run. Prints the
# median of each phase (and of each tag of W2) for both, and the ratio Harbour/ours: above 1 means
# ours is faster. Not part of the build or of the test command.
#
#   bench/harbour/side_by_side.sh [ROUNDS=11]
#
# OURS=path     our table_bench (default: a Release build made here in build-rel/ of this repository)
# HB_BENCH=path Harbour's program (default: built here from table_bench.prg with $HBMK2, else hbmk2)
# WORK=dir      the parent of the runs' directories (default ${TMPDIR:-/tmp})
# LOGS=dir      keeps every run's output there (default: a temporary directory, removed at the end)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
rounds=${1:-11}
work=${WORK:-${TMPDIR:-/tmp}}
hbmk2=${HBMK2:-hbmk2}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
logs=${LOGS:-$scratch/logs}
mkdir -p "$logs"

ours=${OURS:-}
if [ -z "$ours" ]; then
  cmake -S "$repo" -B "$repo/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$repo/build-rel" --target table_bench -j4 >/dev/null
  ours=$repo/build-rel/bench/table_bench
fi
hb=${HB_BENCH:-}
if [ -z "$hb" ]; then
  (cd "$scratch" && "$hbmk2" -gtcgi -q "$here/table_bench.prg" -o"$scratch/hb_table_bench" >/dev/null)
  hb=$scratch/hb_table_bench
fi

# One run: the program's output in LOG; a failed check or exit fails the whole comparison.
run() {
  local program=$1 log=$2 dir
  dir=$(mktemp -d "$work/table_bench.XXXXXX")
  if ! "$program" "$dir" >"$log" 2>&1 || ! grep -q '^all checks passed' "$log"; then
    rm -rf "$dir"
    echo "$program failed, its output:" >&2
    cat "$log" >&2
    exit 1
  fi
  rm -rf "$dir"
}

echo "load before: $(uptime)"
for i in $(seq 1 "$rounds"); do
  run "$ours" "$logs/ours.$i"
  run "$hb" "$logs/harbour.$i"
  echo "round $i of $rounds done"
done
echo "load after:  $(uptime)"

# Lines "engine phase ms" of every run: the phases, and W2's tags as W2.TAG1 and so on.
for f in "$logs"/ours.* "$logs"/harbour.*; do
  engine=${f##*/}
  engine=${engine%%.*}
  awk -v e="$engine" '
    /^(W[1-6]|H1) / { print e, $1, $2 }
    /^W2 / { for (i = 1; i < NF; ++i) if ($i ~ /^\(?TAG[123]$/) { t = $i; sub(/^\(/, "", t); print e, "W2." t, $(i + 1) } }
  ' "$f"
done >"$scratch/times"

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '\nmedians of %d rounds (ms)\n%-8s %10s %10s %14s\n' "$rounds" phase ours Harbour Harbour/ours
for phase in W1 W2 W2.TAG1 W2.TAG2 W2.TAG3 W3 W4 W5 W6 H1; do
  o=$(awk -v p="$phase" '$1 == "ours" && $2 == p { print $3 }' "$scratch/times" | median)
  h=$(awk -v p="$phase" '$1 == "harbour" && $2 == p { print $3 }' "$scratch/times" | median)
  awk -v p="$phase" -v o="$o" -v h="$h" 'BEGIN { printf "%-8s %10.1f %10.1f %14.2f\n", p, o, h, (o > 0) ? h / o : 0 }'
done
