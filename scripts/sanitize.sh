#!/usr/bin/env bash
# Builds the unit test binaries with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ (or $SANITIZE_DIR), then runs every test once, shuffled, each binary split
# into shards (gtest's GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX) so that the slow ones spread over the
# cores; the binaries with the most tests start first. The shuffle's seed is printed first; to
# repeat an order:
#   SHUFFLE_SEED=N bash scripts/sanitize.sh
# The end-to-end tests and the benchmarks are not built here. The build is at -O1 with line tables
# only: the sanitizers' reports keep their file and line, and the build takes far less time.
# After the unit tests the fuzz targets (tests/fuzz, one per reader of stored input) run for a few
# seconds each, all at once, from seeds made from the demo company; any finding fails the run.
#   sanitize.sh build    only builds;   sanitize.sh run    only runs (after a build)
#   sanitize.sh fuzz     builds the fuzz targets and runs them alone; a longer run, e.g. three
#                        minutes each with two processes per target:
#                        FUZZ_SECONDS=180 FUZZ_FORKS=2 bash scripts/sanitize.sh fuzz
# Each target's corpus grows in $dir/fuzz/corpus/<target> from run to run; an input that found
# something is kept as $dir/fuzz/artifacts/<target>-crash-... (run the target on it to see it).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${SANITIZE_DIR:-build-sanitize}
seed=${SHUFFLE_SEED:-$(((RANDOM << 15 | RANDOM) % 99999 + 1))}

# Leaks are checked at the end of each test process. The tests' forked children (a second
# workstation, a writer killed at a chosen write) leave with _exit or die by SIGKILL, so they run
# no leak check of their own and need no option. A child's finding ends the child, whose report
# shares the test's log: a run whose log holds a report fails whatever the test made of the
# child's end. Beyond the defaults: a stack frame used after its
# function returned (lambdas that capture locals), string routines that read past a terminator,
# and statics that use one another before they are made. A finding stops the process.
asan=detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-$asan}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

phase=${1:-all}

# Every fuzz target at once for FUZZ_SECONDS (5 unless told) from the seeds and the corpus kept;
# prints each target's inputs run, coverage and corpus, and fails on any finding.
fuzz() {
  local out root="$PWD" seconds=${FUZZ_SECONDS:-5} start=$SECONDS failed=0
  out="$(cd "$dir" && pwd)/fuzz"
  rm -rf "$out/seeds" "$out/logs"
  mkdir -p "$out/logs" "$out/artifacts"
  "$dir/tests/fuzz/fuzz_seeds" "$out/seeds"
  local targets=()
  mapfile -t targets < <(grep . "$dir/fuzz_targets.txt")
  for target in "${targets[@]}"; do
    local name
    name=$(basename "$target")
    name=${name#fuzz_}
    mkdir -p "$out/corpus/$name" "$out/seeds/$name"
    # New inputs go to the first folder, the corpus kept; the seeds are read only.
    (cd "$out/logs" && nice -n 10 "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -dict="$root/tests/fuzz/$name.dict" -artifact_prefix="$out/artifacts/$name-" \
       -print_final_stats=1 ${FUZZ_FORKS:+-fork=$FUZZ_FORKS} \
       "$out/corpus/$name" "$out/seeds/$name" >"$name.log" 2>&1 || touch "$name.failed") &
  done
  wait
  for target in "${targets[@]}"; do
    local name log stats
    name=$(basename "$target")
    name=${name#fuzz_}
    log="$out/logs/$name.log"
    stats=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -E 's/^#([0-9]+)[^c]*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 inputs, coverage \2 edges, \3 features, corpus \4/' || true)
    if [ -e "$out/logs/$name.failed" ] || grep -q "^SUMMARY: [A-Za-z]*Sanitizer" "$log"; then
      echo "FAILED  fuzz_$name ($stats):"
      tail -40 "$log"
      failed=1
    else
      echo "ok      fuzz_$name ($stats)"
    fi
  done
  echo "fuzz targets: $((SECONDS - start)) s, $seconds s each"
  return $failed
}

configure() {
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
        -DZEF_SANITIZE=address,undefined -DZEF_FUZZ=ON >/dev/null
}

if [ "$phase" = fuzz ]; then
  configure
  cmake --build "$dir" -j "$(nproc)" --target fuzz_targets
  fuzz
  exit $?
fi

if [ "$phase" != run ]; then
start=$SECONDS
configure
cmake --build "$dir" -j "$(nproc)" --target unit_tests fuzz_targets
echo "sanitizer build: $((SECONDS - start)) s"
fi
[ "$phase" != build ] || exit 0

echo "shuffle seed: $seed"
logs="$dir/unit-logs"
rm -rf "$logs"
mkdir -p "$logs"
start=$SECONDS
# One run: a binary's shard; its output goes to a log, shown at the end when it failed. Each
# binary runs in its own folder, as ctest runs it.
run() {
  local binary=$1 shards=$2 shard=$3
  local log="$logs/$(basename "$binary").$shard-of-$shards.log" t=$SECONDS
  if (cd "$(dirname "$binary")" &&
      GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
        "$binary" --gtest_brief=1 --gtest_shuffle --gtest_random_seed="$seed") >"$log" 2>&1 &&
     ! grep -q "^SUMMARY: [A-Za-z]*Sanitizer" "$log"; then
    echo "ok      $(basename "$binary") shard $shard of $shards ($((SECONDS - t)) s)"
  else
    echo "FAILED  $(basename "$binary") shard $shard of $shards ($((SECONDS - t)) s):" \
         "GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard $binary --gtest_shuffle" \
         "--gtest_random_seed=$seed"
    touch "$log.failed"
  fi
}
# Shards of about 12 tests each (a kill loop forks once per step, which the sanitizers make slow),
# at most two per core; the binaries with the most tests first.
queue=()
while read -r binary; do
  [ -n "$binary" ] || continue
  count=$("$binary" --gtest_list_tests | grep -c '^  ' || true)
  shards=$(((count + 11) / 12))
  ((shards >= 1)) || shards=1
  ((shards <= 2 * $(nproc))) || shards=$((2 * $(nproc)))
  queue+=("$count $binary $shards")
done <"$dir/unit_tests.txt"
# At most one run per core at once: the lock and deadline tests need their time slices.
while read -r _ binary shards; do
  for shard in $(seq 0 $((shards - 1))); do
    while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
    run "$binary" "$shards" "$shard" &
  done
done < <(printf '%s\n' "${queue[@]}" | sort -rn)
wait
echo "sanitized unit tests: $((SECONDS - start)) s, shuffle seed $seed"
failed=0
for mark in "$logs"/*.failed; do
  [ -e "$mark" ] || continue
  echo "---- ${mark%.failed}"
  cat "${mark%.failed}"
  failed=1
done
fuzz || failed=1
exit $failed
