#!/usr/bin/env bash
# Runs the 32-bit suite (tests/i686) against the i686 build: its programs and libraries under
# Wine's 32-bit loader, on this 64-bit machine under qemu's user-mode emulation, in a 32-bit
# prefix of its own inside the build tree (build/i686/wineprefix, drive Z: mapping that tree
# only). Builds build/i686 and the host package builder when needed; ctest's summary is the last
# line printed. Usage: scripts/test32.sh [ctest arguments...]   (build tree: $BUILD_DIR_32)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR_32:-$ROOT/build/i686}"
SUITE_DIR="$BUILD_DIR/tests/i686"
suite_selected() { (cd "$SUITE_DIR" && ctest -N "$@") | grep -E '^ *Test +#' >/dev/null; }

# A run that selects none of the suite costs nothing, not even a build; the suite's own folder
# in the build tree tells whether the list of its tests can be read yet.
if [ -f "$SUITE_DIR/CTestTestfile.cmake" ] && ! suite_selected "$@"; then
  echo "32-bit suite: no test selected"
  exit 0
fi
"$ROOT/scripts/build.sh" i686 "$BUILD_DIR" >/dev/null
"$ROOT/scripts/build.sh" host >/dev/null
if ! suite_selected "$@"; then
  echo "32-bit suite: no test selected"
  exit 0
fi
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
SUITE_DIR="$BUILD_DIR/tests/i686"
. "$ROOT/scripts/wine32-env.sh"
. "$ROOT/scripts/test-display.sh"
cd "$SUITE_DIR"
start_test_display
trap stop_test_display EXIT
prepare_wine_prefix32
start_wineserver32
trap 'stop_wineserver; stop_test_display' EXIT
set +e
ctest --output-on-failure "$@" 2>&1 | tee "$SUITE_DIR/ctest.log"
status=${PIPESTATUS[0]}
summary=$(grep -E '^[0-9]+% tests passed' "$SUITE_DIR/ctest.log" | tail -n 1)
echo
echo "${summary:-ctest ran no tests}"
exit "$status"
