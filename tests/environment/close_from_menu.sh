#!/bin/sh
# Starts kq on a script, waits for its main window, presses the shortcut of the close item and
# checks that kq ends by itself with 0. Runs inside run_on_xvfb.sh.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
program=$1
script=$2
"$program" "$script" &
pid=$!
require_window "Close test" "main window"
xdotool windowfocus --sync "$window" key --window "$window" ctrl+q
# The close item must end the program; a program that does not end fails the test's own timeout.
wait "$pid"
status=$?
echo "kq ended with $status"
exit $status
