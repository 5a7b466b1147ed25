#!/bin/sh
# Starts kq on interact_keys.app, types into Interact a statement with an unknown word and runs it
# with F5: its error brings the error tracer forward. Typing goes on, on the keyboard itself as a
# person types, with no window asked for the focus: a statement that traces a line and then Exit,
# each run with F5, must reach Interact, so kq traces the line and ends. Runs inside
# with_window_manager.sh.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
start_kq_with_output "$1" "$2"
fail() {
  echo "$1; the windows of kq:"
  describe_windows "$pid"
  echo "the focus is on $(xdotool getwindowfocus 2>/dev/null)"
  kill -9 "$pid" 2>/dev/null
  cat "$output"
  exit 1
}
require_window "^Interact" "Interact window"
for _ in $(seq 100); do grep -q ready "$output" && break; sleep 0.1; done
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool type --delay 50 "NoSuchWord"
xdotool key F5
tracer=$(wait_for_window "^Error Tracer")
[ -n "$tracer" ] || fail "the unknown word brought no error tracer forward"
# The window manager gives the focus to a window it maps as it maps it: once the tracer is up, a
# tracer that takes the keyboard has taken it.
sleep 1
xdotool key ctrl+a
xdotool type --delay 50 "Trace([typed on])"
xdotool key F5
for _ in $(seq 100); do grep -q "typed on" "$output" && break; sleep 0.1; done
grep -q "typed on" "$output" || fail "the keys typed after the error did not reach Interact"
xdotool key ctrl+a
xdotool type --delay 50 "Exit"
xdotool key F5
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Exit typed into Interact did not end kq"
wait "$pid"
status=$?
cat "$output"
echo "kq ended with $status"
exit $status
