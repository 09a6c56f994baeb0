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
results=$(mktemp)
trap 'rm -f "$sanitizeLog" "$results"' EXIT
nice -n 19 bash scripts/sanitize.sh build >"$sanitizeLog" 2>&1 &
sanitizeBuild=$!
start=$SECONDS
testsOk=1
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --output-junit "$results") || testsOk=0
echo "tests: $((SECONDS - start)) s"
# A skipped test passes the run: each is named, with the reason its output gives (its line
# "SKIPPED: ...", or its last line).
python3 - "$results" <<'PY' || true
import sys
import xml.etree.ElementTree as ET
try:
    cases = ET.parse(sys.argv[1]).getroot().iter('testcase')
except (OSError, ET.ParseError):
    sys.exit(0)
skipped = []
for case in cases:
    if case.get('status') != 'skipped' and case.find('skipped') is None:
        continue
    out = (case.findtext('system-out') or '').strip().splitlines()
    why = next((l for l in out if l.startswith('SKIPPED')), out[-1] if out else 'no reason given')
    skipped.append('  %s: %s' % (case.get('name'), why))
print('skipped tests: %d' % len(skipped))
print('\n'.join(skipped)) if skipped else None
PY
start=$SECONDS
buildOk=1
wait "$sanitizeBuild" || buildOk=0
echo "waited for the sanitizer build: $((SECONDS - start)) s"
cat "$sanitizeLog"
((buildOk)) || { echo "the sanitizer build failed"; exit 1; }
((testsOk)) || exit 1
bash scripts/sanitize.sh run
