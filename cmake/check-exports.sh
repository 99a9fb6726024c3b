#!/usr/bin/env bash
# Checks the export table of a built DLL: exactly the given names, undecorated, with the given
# ordinals. The build passes the DLL's own export list. Usage: check-exports.sh OBJDUMP DLL
# "ORDINAL NAME"...   Exits 77 (skipped) when the DLL has not been built.
set -euo pipefail
objdump="$1"; dll="$2"; shift 2
[ -f "$dll" ] || { echo "not built: $dll"; exit 77; }

# The name pointer table lists "[index] name", where the index counts from the ordinal base.
dump=$("$objdump" -p "$dll")
base=$(sed -n 's/^Export Address Table -- Ordinal Base \([0-9]*\).*/\1/p' <<<"$dump")
table=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
        sed -n -E 's/^\s*\[\s*([0-9]+)\]\s+(\S+).*/\1 \2/p' |
        while read -r index name; do echo "$((index + base)) $name"; done | sort -n)
expected=$(printf '%s\n' "$@" | sort -n)
if [ "$table" != "$expected" ]; then
  echo "export table of $dll:"; echo "$table"
  echo "expected:"; echo "$expected"
  exit 1
fi
echo "exports of $dll are right"
