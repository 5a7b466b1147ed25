#!/bin/sh
# Starts kq on a script that shows the main window and then keeps kq busy, and checks with the probe
# that the window is painted meanwhile instead of staying black. Runs inside run_on_xvfb.sh.
set -u
program=$1
script=$2
probe=$3
"$program" "$script" &
pid=$!
"$probe" "Paint test" 60 4
status=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
