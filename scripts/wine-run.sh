#!/usr/bin/env bash
# Runs one Windows program under Wine inside the build tree's prefix, with a current folder
# inside that prefix. Used as CMake's cross-compiling emulator, so ctest runs tests through it.
# Usage: wine-run.sh BUILD_DIR PROGRAM [ARGS...]
BUILD_DIR="$(cd "$1" && pwd)"; shift
. "$(dirname "$0")/wine-env.sh"
prepare_wine_prefix
cd "$WINEPREFIX/drive_c/work"
run_test_program "$@"
