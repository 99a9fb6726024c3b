#!/usr/bin/env bash
# Configures and builds one target: x86_64 or i686 (Windows, cross-compiled) or host (the
# package builder for Linux). Usage: scripts/build.sh TARGET [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TARGET="${1:?target: x86_64, i686 or host}"
BUILD_DIR="${2:-$ROOT/build/$TARGET}"
case "$TARGET" in
  x86_64|i686) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$TARGET.cmake") ;;
  host) toolchain=() ;;
  *) echo "unknown target $TARGET" >&2; exit 2 ;;
esac
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" >/dev/null
fi
cmake --build "$BUILD_DIR"
