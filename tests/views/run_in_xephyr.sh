#!/bin/sh
# Runs a command on a nested X server, Xephyr, of 1024 x 768 pixels, started inside the display the
# caller has (run_on_xvfb.sh): unlike Xvfb it offers screen modes of other sizes through RandR.
# Usage: run_in_xephyr.sh XEPHYR COMMAND [ARGUMENTS...]
xephyr="$1"
shift
state="$(mktemp -d "${TMPDIR:-/tmp}/kq_xephyr.XXXXXX")"
"$xephyr" -displayfd 3 -screen 1024x768 -ac -nolisten tcp -br 3>"$state/display" >"$state/log" 2>&1 &
server=$!
waited=0
while [ ! -s "$state/display" ] && [ "$waited" -lt 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
if [ ! -s "$state/display" ]; then
  echo "Xephyr did not start:" >&2
  cat "$state/log" >&2
  kill "$server" 2>/dev/null
  rm -rf "$state"
  exit 1
fi
DISPLAY=":$(cat "$state/display")" "$@"
result=$?
kill "$server"
wait "$server" 2>/dev/null
rm -rf "$state"
exit "$result"
