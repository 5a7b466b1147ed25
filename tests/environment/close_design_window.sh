#!/bin/sh
# Starts kq on a script that opens a form's design window and no other window, closes the design
# window through the window manager and checks that kq still runs: it ends only when the script's
# frame code, told by a file, calls Exit. Runs inside xvfb-run, with a window manager.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
program=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" "$script" "$work/" &
pid=$!
design='^(Edit)?Form[0-9]+'
window=$(wait_for_window "$design")
if [ -z "$window" ]; then
  echo "the design window did not come up"
  kill "$pid" 2>/dev/null
  exit 1
fi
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
