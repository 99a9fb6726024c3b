#!/usr/bin/env bash
# Runs one 32-bit Windows program under Wine inside the build tree's 32-bit prefix, with a
# current folder inside that prefix. The emulator CMake gives the 32-bit suite's programs, so
# ctest runs them through it. Usage: wine32-run.sh BUILD_DIR PROGRAM [ARGS...]
BUILD_DIR="$(cd "$1" && pwd)"; shift
. "$(dirname "$0")/wine32-env.sh"
prepare_wine_prefix32
cd "$WINEPREFIX/drive_c/work"
# Its error output goes to wine-errors.log of the build tree, for the reason wine-run.sh gives:
# the prefix's desktop process inherits it and may outlive the test by minutes.
exec "$WINE" "$@" 2>>"$BUILD_DIR/wine-errors.log"
