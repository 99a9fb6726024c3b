#!/usr/bin/env bash
# Builds the native fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)
# and runs each on its seed corpus for the given number of seconds (default 60). New inputs go
# to build/fuzz/corpus/<target>, the repository's seeds stay as they are; a finding stops the
# run with a non-zero exit code and leaves the input in build/fuzz/findings.
# Usage: scripts/fuzz.sh [seconds] [target...]   (targets: script package)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${1:-60}"
shift || true
if [ $# -gt 0 ]; then TARGETS=("$@"); else TARGETS=(script package); fi
BUILD_DIR="$ROOT/build/fuzz"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$ROOT/fuzz" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" --target "${TARGETS[@]/%/_fuzzer}" >/dev/null

mkdir -p "$BUILD_DIR/findings"
for target in "${TARGETS[@]}"; do
  work="$BUILD_DIR/corpus/$target"
  mkdir -p "$work"
  dict=()
  [ -f "$ROOT/fuzz/$target.dict" ] && dict=(-dict="$ROOT/fuzz/$target.dict")
  echo "fuzzing $target for $SECONDS_EACH s"
  "$BUILD_DIR/${target}_fuzzer" "$work" "$ROOT/fuzz/corpus/$target" "${dict[@]}" \
    -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$BUILD_DIR/findings/$target-" 2>"$BUILD_DIR/$target.log" \
    || { tail -n 60 "$BUILD_DIR/$target.log" >&2; echo "fuzz target $target found a fault" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units|^Done' "$BUILD_DIR/$target.log" || true
done
