# A throwaway virtual X server for the end-to-end test and the start-up benchmark.
# xvfb_start sets DISPLAY; the server picks a display number that no other server holds.
XVFB_PID=""
XVFB_DIR=""

xvfb_start() {
  XVFB_DIR="$(mktemp -d /tmp/dorvos-xvfb.XXXXXX)"
  # -displayfd: the server tries numbers until one is free and writes the one it took.
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    9>"$XVFB_DIR/display" >"$XVFB_DIR/log" 2>&1 </dev/null &
  XVFB_PID=$!
  local i
  for i in $(seq 100); do
    if [ -s "$XVFB_DIR/display" ]; then
      export DISPLAY=":$(head -1 "$XVFB_DIR/display")"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start:" >&2
  cat "$XVFB_DIR/log" >&2 || true
  xvfb_stop
  return 1
}

xvfb_stop() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
  [ -z "$XVFB_DIR" ] || rm -rf "$XVFB_DIR"
  XVFB_DIR=""
}
