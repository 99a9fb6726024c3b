#!/usr/bin/env bash
# Configures and builds one target: x86_64 or i686 (Windows, cross-compiled) or host (the
# package builder for Linux). Usage: scripts/build.sh TARGET [BUILD_DIR]
# Build options from the environment, passed to CMake when set (CI sets the first):
#   VARNEL_WERROR=ON        warnings are errors
#   VARNEL_BUILD_TESTS=OFF  the deliverables and their static checks only, no test programs
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TARGET="${1:?target: x86_64, i686 or host}"
BUILD_DIR="${2:-$ROOT/build/$TARGET}"
case "$TARGET" in
  x86_64|i686) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$TARGET.cmake") ;;
  host) toolchain=() ;;
  *) echo "unknown target $TARGET" >&2; exit 2 ;;
esac
options=()
for option in VARNEL_WERROR VARNEL_BUILD_TESTS; do
  [ -n "${!option:-}" ] && options+=("-D$option=${!option}")
done
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ ${#options[@]} -gt 0 ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" "${options[@]}" >/dev/null
fi
cmake --build "$BUILD_DIR"
