#!/usr/bin/env bash
# The benchmark: builds the x86_64 Windows build and the host builder, then runs bench/bench.py,
# which builds its own packages and prints one table. Not part of the tests.
# Usage: scripts/bench.sh [--quick] [--runs N] [--only NAME,...] [--no-trace]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/build.sh" x86_64 >/dev/null
"$ROOT/scripts/build.sh" host >/dev/null
exec python3 "$ROOT/bench/bench.py" "$@"
