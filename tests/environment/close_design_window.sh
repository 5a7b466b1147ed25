#!/bin/sh
# Starts kq on a script that opens a form's design window and no other window, closes the design
# window through the window manager and checks that kq still runs: it ends only when the script's
# frame code, told by a file, calls Exit. Runs inside run_on_xvfb.sh, with a window manager.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
start_kq_in_work_folder "$1" "$2"
design='^(Edit)?Form[0-9]+'
require_window "$design" "design window"
# The window manager's close: what the title bar's close button does.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "$design" >/dev/null 2>&1 || break
  sleep 0.1
done
touch "$work/go"
# A program that does not end fails the test's own timeout.
wait "$pid"
status=$?
echo "kq ended with $status"
if [ ! -f "$work/done" ]; then
  echo "kq ended when the design window was closed"
  exit 1
fi
exit $status
