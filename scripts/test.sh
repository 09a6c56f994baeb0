#!/usr/bin/env bash
# Builds everything and runs every test (unit, screen and end-to-end); then the unit tests again,
# built with clang++ under the address and undefined-behaviour sanitizers, shuffled
# (scripts/sanitize.sh). The sanitizer build runs beside the plain tests at the lowest priority,
# so that the tests' lock and deadline waits keep their time slices.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/build.sh
echo "build: $((SECONDS - start)) s"
sanitizeLog=$(mktemp)
trap 'rm -f "$sanitizeLog"' EXIT
nice -n 19 bash scripts/sanitize.sh build >"$sanitizeLog" 2>&1 &
sanitizeBuild=$!
start=$SECONDS
testsOk=1
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)") || testsOk=0
echo "tests: $((SECONDS - start)) s"
start=$SECONDS
buildOk=1
wait "$sanitizeBuild" || buildOk=0
echo "waited for the sanitizer build: $((SECONDS - start)) s"
cat "$sanitizeLog"
((buildOk)) || { echo "the sanitizer build failed"; exit 1; }
((testsOk)) || exit 1
bash scripts/sanitize.sh run
