#!/usr/bin/env bash
# Builds the 64-bit Windows build, then runs every test under Wine through ctest, with a
# persistent wineserver for the length of the run. ctest's summary is the last line printed.
# Usage: scripts/test.sh [ctest arguments...]   (build tree: $BUILD_DIR, default build/x86_64)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build/x86_64}"
"$ROOT/scripts/build.sh" x86_64 "$BUILD_DIR" >/dev/null
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
. "$ROOT/scripts/wine-env.sh"
prepare_wine_prefix
start_wineserver
trap stop_wineserver EXIT
cd "$BUILD_DIR"
# ctest prints its summary before the lists of failed and skipped tests; it is repeated last, so
# that the closing line always tells the outcome.
set +e
ctest --output-on-failure -j2 "$@" 2>&1 | tee "$BUILD_DIR/ctest.log"
status=${PIPESTATUS[0]}
summary=$(grep -E '^[0-9]+% tests passed' "$BUILD_DIR/ctest.log" | tail -n 1)
echo
echo "${summary:-ctest ran no tests}"
exit "$status"
