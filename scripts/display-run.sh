#!/usr/bin/env bash
# Runs a command that opens windows on a virtual display of 1024 by 768. Used as the emulator of
# the test programs that open windows.
#
# Under scripts/test.sh every such program shares the one display the run started and named in
# VARNEL_TEST_DISPLAY. Wine's desktop process of a prefix connects to the display of the program
# that made it; a display that ended with its program would end that desktop process while other
# tests start programs, and a start that meets it fails. Without a shared display (ctest run by
# hand) each program gets a virtual display of its own.
# Usage: display-run.sh COMMAND [ARGS...]
if [ -n "${VARNEL_TEST_DISPLAY:-}" ]; then
  export DISPLAY="$VARNEL_TEST_DISPLAY"
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
