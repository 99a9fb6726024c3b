#!/usr/bin/env bash
# Checks the export table of a Varnel.dll: exactly the five names, undecorated, with the
# ordinals 1 to 5 in the fixed order. Usage: check-exports.sh OBJDUMP DLL
# Exits 77 (skipped) when the DLL has not been built.
set -euo pipefail
objdump="$1"; dll="$2"
[ -f "$dll" ] || { echo "not built: $dll"; exit 77; }

# The export address table lists "[ordinal-base-relative index] +base[ ordinal] name"; the
# name pointer table lists the names. Take "ordinal name" pairs from the latter.
table=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[' |
        sed -E 's/^\s*\[\s*([0-9]+)\]\s+(\S+).*/\1 \2/' | sort -n)
expected=$'1 SetQueryProc\n2 SetMsgProc\n3 ErrorStr\n4 UnInstall\n5 Install'
if [ "$table" != "$expected" ]; then
  echo "export table of $dll:"; echo "$table"
  echo "expected:"; echo "$expected"
  exit 1
fi
echo "exports of $dll are right"
