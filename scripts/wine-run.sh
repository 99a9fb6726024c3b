#!/usr/bin/env bash
# Runs one Windows program under Wine inside the build tree's prefix, with a current folder
# inside that prefix. Used as CMake's cross-compiling emulator, so ctest runs tests through it.
# Usage: wine-run.sh BUILD_DIR PROGRAM [ARGS...]
BUILD_DIR="$(cd "$1" && pwd)"; shift
. "$(dirname "$0")/wine-env.sh"
prepare_wine_prefix
cd "$WINEPREFIX/drive_c/work"
# Every process Wine starts keeps the error output of the process that started it, and the
# prefix's desktop process (explorer.exe), which the first program to need a window or a console
# starts, lives on while other tests use the desktop. Were that a test's own error output, ctest
# would wait for the desktop to end long after the test has ended. Test programs write their
# results to the standard output; the error output (Wine's own complaints) is collected in
# wine-errors.log of the build tree.
exec "$WINE" "$@" 2>>"$BUILD_DIR/wine-errors.log"
