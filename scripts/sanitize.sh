#!/usr/bin/env bash
# Builds the unit test binaries with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ (or $SANITIZE_DIR), then runs every test once, shuffled, each binary split
# into shards (gtest's GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX) so that the slow ones spread over the
# cores; the binaries with the most tests start first. The shuffle's seed is printed first; to
# repeat an order:
#   SHUFFLE_SEED=N bash scripts/sanitize.sh
# The end-to-end tests and the benchmarks are not built here. The build is at -O1 with line tables
# only: the sanitizers' reports keep their file and line, and the build takes far less time.
#   sanitize.sh build    only builds;   sanitize.sh run    only runs (after a build)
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

if [ "$phase" != run ]; then
start=$SECONDS
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
      -DZEF_SANITIZE=address,undefined >/dev/null
cmake --build "$dir" -j "$(nproc)" --target unit_tests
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
exit $failed
