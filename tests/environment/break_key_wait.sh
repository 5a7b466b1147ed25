#!/bin/sh
# break_key_wait.sh KQ WAITING_SCRIPT SERVING_SCRIPT early|running: on a session bus of its own,
# starts a first kq without windows on SERVING_SCRIPT and a second on WAITING_SCRIPT with its windows,
# chooses the second's item that calls the first, which works on the call for long, and presses
# Control+Break as a key tool does (a press of some milliseconds). The wait must end with its
# message; the break question that follows is answered Yes, and the second kq must still end from
# its menu. "early" chooses the item while the start-up script still runs, before the frame loop has
# started; "running" once kq has started. Runs inside run_on_xvfb.sh, with or without a window manager.
set -u
if [ -z "${KQ_TEST_BUS:-}" ]; then
  KQ_TEST_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
. "$(dirname "$0")/../journeys/x11_windows.sh"
served=$(mktemp)
QT_QPA_PLATFORM=offscreen "$1" "$3" >"$served" 2>&1 &
first=$!
trap 'kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; rm -f "$served"' EXIT
for _ in $(seq 600); do grep -q serving "$served" && break; sleep 0.1; done
start_kq_with_output "$1" "$2"
require_window "Wait test" "main window"
# The pointer rests away from every window of kq: on a server without a window manager the keys
# would otherwise go to the window under it whatever has the focus.
xdotool mousemove 1270 1010
for _ in $(seq 600); do grep -q "$([ "$4" = early ] && echo ready || echo started)" "$output" && break; sleep 0.1; done
xdotool windowfocus --sync "$window" key ctrl+w
for _ in $(seq 600); do grep -q working "$served" && break; sleep 0.1; done
grep -q working "$served" || fail "the first kq did not get the call"
windows=$(visible_windows "$pid")
xdotool key ctrl+Break
question=$(wait_for_new_dialog "$pid" "$windows")
[ -n "$question" ] || fail "no question came up after Control+Break"
press_return_in "$question" "$pid" || fail "Return did not close the question"
xdotool windowfocus --sync "$window" key ctrl+q
wait_for_end "$pid" || fail "Control+Q did not end kq after the break"
grep -q "after the call" "$output" && fail "the script went on after the break"
finish_kq "The break key ended the wait for KQ.KQApp to answer RunQ7Script" closed
