#!/usr/bin/env bash
# The table-engine workload run side by side: our bench/table_bench and Harbour's DBFCDX running
# bench/harbour/table_bench.prg, in turns (ours, then Harbour's) for ROUNDS rounds, each run in a
# fresh directory of its own under one parent (so on one disk), removed after the run. Prints, for
# each round, the load average before it, W0 of both (the machine's speed canary: the records
# drawn, no table touched) and each phase's ratio Harbour/ours; then per phase (and per tag of W2)
# both medians and the median of the rounds' ratios with their spread [lowest-highest]. Above 1
# means ours is faster. The ratio of one round compares two runs minutes apart at most, so it keeps
# what a load that changes between rounds would blur in the medians. Not part of the build or of
# the test command.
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

phases="W0 W1 W2 W2.TAG1 W2.TAG2 W2.TAG3 W3 W4 W5 W6 H1"
# Lines "engine round phase ms" of a run: the phases, and W2's tags as W2.TAG1 and so on.
times() {
  awk -v e="$1" -v r="$2" '
    /^(W[0-6]|H1) / { print e, r, $1, $2 }
    /^W2 / { for (i = 1; i < NF; ++i) if ($i ~ /^\(?TAG[123]$/) { t = $i; sub(/^\(/, "", t); print e, r, "W2." t, $(i + 1) } }
  ' "$3"
}
: >"$scratch/times"
for i in $(seq 1 "$rounds"); do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  run "$ours" "$logs/ours.$i"
  run "$hb" "$logs/harbour.$i"
  times ours "$i" "$logs/ours.$i" >>"$scratch/times"
  times harbour "$i" "$logs/harbour.$i" >>"$scratch/times"
  # The round's line: the load average before it, both W0s, each phase's ratio Harbour/ours.
  awk -v r="$i" -v n="$rounds" -v load="$load" -v phases="$phases" '
    $2 == r { t[$1 " " $3] = $4 }
    END {
      printf "round %d of %d: load %s; W0 ours %.0f ms, Harbour %.0f ms; Harbour/ours", r, n, load, t["ours W0"], t["harbour W0"]
      k = split(phases, p, " ")
      for (j = 2; j <= k; ++j) if (p[j] !~ /\./) printf " %s %.2f", p[j], (t["ours " p[j]] > 0) ? t["harbour " p[j]] / t["ours " p[j]] : 0
      printf "\n"
    }' "$scratch/times"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Per phase: the median time of each engine, the median of the rounds' ratios and their spread.
printf '\n%d rounds: medians (ms), and Harbour/ours of the rounds: median [lowest-highest]\n' "$rounds"
printf '%-8s %10s %10s   %s\n' phase ours Harbour Harbour/ours
for phase in $phases; do
  awk -v p="$phase" '
    function median(a, n,   i, j, x) {
      for (i = 2; i <= n; ++i) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
      return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $3 == p { t[$1 " " $2] = $4; if ($1 == "ours") rounds[$2] = 1 }
    END {
      no = nh = nr = 0
      for (r in rounds) {
        o[++no] = t["ours " r]; h[++nh] = t["harbour " r]
        if (t["ours " r] > 0) { q[++nr] = t["harbour " r] / t["ours " r] }
      }
      if (!no) exit
      lo = hi = q[1]
      for (i = 2; i <= nr; ++i) { if (q[i] < lo) lo = q[i]; if (q[i] > hi) hi = q[i] }
      printf "%-8s %10.1f %10.1f   %.2f [%.2f-%.2f]\n", p, median(o, no), median(h, nh), median(q, nr), lo, hi
    }' "$scratch/times"
done
