#!/bin/sh
# Starts kq on a script that shows a window (the main window, or the one whose name begins with the
# fourth argument) and then keeps kq busy, and checks with the probe that the window is painted
# meanwhile instead of staying black. Runs inside run_on_xvfb.sh.
set -u
program=$1
script=$2
probe=$3
window=${4:-Paint test}
"$program" "$script" &
pid=$!
"$probe" "$window" 60 4
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
