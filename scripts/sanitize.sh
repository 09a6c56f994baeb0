#!/usr/bin/env bash
# Builds the unit test binaries with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ (or $SANITIZE_DIR), then runs each binary twice as one process: in its own
# order, and shuffled. The shuffled runs share one seed, printed first; to repeat an order:
#   SHUFFLE_SEED=N bash scripts/sanitize.sh
# The end-to-end tests and the benchmarks are not built here.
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

start=$SECONDS
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DZEF_SANITIZE=address,undefined >/dev/null
cmake --build "$dir" -j "$(nproc)" --target unit_tests
echo "sanitizer build: $((SECONDS - start)) s"

echo "shuffle seed: $seed"
logs="$dir/unit-logs"
rm -rf "$logs"
mkdir -p "$logs"
start=$SECONDS
# One run: binary and a label; its output goes to a log, shown at the end when it failed. Each
# binary runs in its own folder, as ctest runs it.
run() {
  local binary=$1 label=$2
  shift 2
  local log="$logs/$(basename "$binary").$label.log" t=$SECONDS
  if (cd "$(dirname "$binary")" && "$binary" --gtest_brief=1 "$@") >"$log" 2>&1 &&
     ! grep -q "^SUMMARY: [A-Za-z]*Sanitizer" "$log"; then
    echo "ok      $(basename "$binary") $label ($((SECONDS - t)) s)"
  else
    echo "FAILED  $(basename "$binary") $label ($((SECONDS - t)) s): $binary $*"
    touch "$log.failed"
  fi
}
# At most one run per core at once: the lock and deadline tests need their time slices.
while read -r binary; do
  [ -n "$binary" ] || continue
  for mode in whole shuffled; do
    while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
    if [ $mode = whole ]; then
      run "$binary" whole &
    else
      run "$binary" shuffled --gtest_shuffle --gtest_random_seed="$seed" &
    fi
  done
done <"$dir/unit_tests.txt"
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
