#!/usr/bin/env bash
# Checks built front-end programs: their imports are four of Windows' own DLLs only (Varnel.dll
# is bound at run time, after the DLL search is limited), and each carries an RT_MANIFEST
# resource 1 asking for administrator rights.
# Usage: check-programs.sh OBJDUMP PROGRAM...
# Exits 77 (skipped) when a program has not been built.
set -euo pipefail
objdump="$1"; shift
for program in "$@"; do
  [ -f "$program" ] || { echo "not built: $program"; exit 77; }
done
status=0
for program in "$@"; do
  name="$(basename "$program")"
  allowed="kernel32.dll msvcrt.dll user32.dll advapi32.dll"
  dump="$("$objdump" -p "$program")"
  for dll in $(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z'); do
    if ! grep -qw -- "$dll" <<<"$allowed"; then
      echo "$name imports $dll"; status=1
    fi
  done
  # The resource directory: type 0x18 (RT_MANIFEST) with the identifier 1 right under it.
  if ! grep -A2 'Entry: ID: 0x000018' <<<"$dump" | grep -q 'Entry: ID: 0x000001'; then
    echo "$name has no RT_MANIFEST resource 1"; status=1
  fi
  if ! grep -aq 'level="requireAdministrator"' "$program"; then
    echo "$name does not ask for administrator rights"; status=1
  fi
done
[ $status -eq 0 ] && echo "checked: $*"
exit $status
