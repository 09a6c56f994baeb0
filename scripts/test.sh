#!/usr/bin/env bash
# Builds everything and runs every test (unit, screen and end-to-end); then the unit tests again,
# built with clang++ under the address and undefined-behaviour sanitizers, in their own and in a
# shuffled order (scripts/sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/build.sh
echo "build: $((SECONDS - start)) s"
start=$SECONDS
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)")
echo "tests: $((SECONDS - start)) s"
bash scripts/sanitize.sh
