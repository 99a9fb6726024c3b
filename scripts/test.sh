#!/usr/bin/env bash
# Runs both suites: every test of the 64-bit Windows build under Wine through ctest, with a
# persistent wineserver and one virtual display for the length of the run, then the 32-bit
# suite against the i686 build (scripts/test32.sh), which shares that display. The closing line
# is ctest's summary over both.
# Usage: scripts/test.sh [ctest arguments...]   (build tree: $BUILD_DIR, default build/x86_64)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build/x86_64}"
"$ROOT/scripts/build.sh" x86_64 "$BUILD_DIR" >/dev/null
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
. "$ROOT/scripts/wine-env.sh"
. "$ROOT/scripts/test-display.sh"
start_test_display
trap stop_test_display EXIT
prepare_wine_prefix
start_wineserver
trap 'stop_wineserver; stop_test_display' EXIT
cd "$BUILD_DIR"
# ctest prints its summary before the lists of failed and skipped tests; it is repeated last, so
# that the closing line always tells the outcome.
set +e
ctest --output-on-failure -j2 "$@" 2>&1 | tee "$BUILD_DIR/ctest.log"
status=${PIPESTATUS[0]}
summary=$(grep -E '^[0-9]+% tests passed' "$BUILD_DIR/ctest.log" | tail -n 1)
stop_wineserver
trap stop_test_display EXIT

echo
echo "== 32-bit suite"
"$ROOT/scripts/test32.sh" "$@" 2>&1 | tee "$BUILD_DIR/ctest32.log"
status32=${PIPESTATUS[0]}
summary32=$(grep -E '^[0-9]+% tests passed' "$BUILD_DIR/ctest32.log" | tail -n 1)
# test32.sh ends with its own summary, or a failure of its own before any test ran.
[ "$status32" -eq 0 ] || [ -n "$summary32" ] || summary32="0% tests passed, 1 tests failed out of 1"

# "P% tests passed, F tests failed out of T" over both suites.
combined() {
  local passed=0 failed=0 total=0 line f t
  for line in "$@"; do
    [ -n "$line" ] || continue
    f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+)$/\1/' <<<"$line")
    t=$(sed -E 's/.* tests failed out of ([0-9]+)$/\1/' <<<"$line")
    failed=$((failed + f)); total=$((total + t))
  done
  [ "$total" -gt 0 ] || { echo "ctest ran no tests"; return; }
  passed=$((total - failed))
  echo "$((passed * 100 / total))% tests passed, $failed tests failed out of $total"
}
echo
echo "64-bit suite: ${summary:-no tests}"
echo "32-bit suite: ${summary32:-no tests}"
combined "$summary" "$summary32"
[ "$status" -eq 0 ] && [ "$status32" -eq 0 ]
