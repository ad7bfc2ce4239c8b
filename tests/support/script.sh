# What the scripts that drive the real programs share: the failure report, steps, waiting, windows.
# The sourcing script sets T (its scratch folder) before calling fail, and PROGRAM_PID to the
# program it started before calling program_exit.

fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$T/program.log" ] || { echo "--- program output:" >&2; cat "$T/program.log" >&2; }
  exit 1
}
step() { echo "== $*"; }

# wait_until <seconds> <command...>: polls every 0.1 s.
wait_until() {
  local limit=$(($1 * 10)) i
  shift
  for ((i = 0; i < limit; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# window <title> [seconds]: the id of the first visible window with that title.
window() {
  timeout "${2:-20}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}

# program_exit <seconds>: waits for the program to end; its exit code goes to EXIT_CODE.
program_exit() {
  wait_until "$1" bash -c "! kill -0 $PROGRAM_PID" || fail "the program is still running after $1 s"
  EXIT_CODE=0
  wait "$PROGRAM_PID" || EXIT_CODE=$?
  PROGRAM_PID=""
}
