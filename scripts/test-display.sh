# Sourced by the test runners: one virtual display of 1024 by 768 for the whole run, which the
# test programs that open windows share (scripts/display-run.sh). Started once, before the
# prefix's wineserver, and stopped after it, so that Wine's desktop process never outlives it.
# A display that a caller already named in VARNEL_TEST_DISPLAY is used as it is.
TEST_DISPLAY_PID=

start_test_display() {
  [ -z "${VARNEL_TEST_DISPLAY:-}" ] || return 0
  local numberFile
  numberFile=$(mktemp)
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$numberFile" >/dev/null 2>&1 &
  TEST_DISPLAY_PID=$!
  # Up to 30 seconds: on a busy machine the server may take a while to come up.
  for _ in $(seq 300); do [ -s "$numberFile" ] && break; sleep 0.1; done
  if [ -s "$numberFile" ]; then
    export VARNEL_TEST_DISPLAY=":$(cat "$numberFile")"
  else
    echo "the virtual display did not start; each test that opens windows starts its own" >&2
    kill "$TEST_DISPLAY_PID" 2>/dev/null || true
    TEST_DISPLAY_PID=
  fi
  rm -f "$numberFile"
}

stop_test_display() {
  [ -n "$TEST_DISPLAY_PID" ] || return 0
  kill "$TEST_DISPLAY_PID" 2>/dev/null || true
  wait "$TEST_DISPLAY_PID" 2>/dev/null || true
  TEST_DISPLAY_PID=
  unset VARNEL_TEST_DISPLAY
}
