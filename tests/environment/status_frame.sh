#!/bin/sh
# Starts kq on a script that shows the status window of a long task and checks that the window
# manager gives it a frame without a title bar (no system buttons): its frame is as thick at the top
# as at the bottom. Then lets the script end kq. Runs inside xvfb-run, with a window manager.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
program=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" "$script" "$work/" &
pid=$!
window=$(wait_for_window '^Status')
if [ -z "$window" ]; then
  echo "the status window did not come up"
  kill "$pid" 2>/dev/null
  exit 1
fi
extents=""
for _ in $(seq 100); do
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9]*, [0-9]*, [0-9]*, [0-9]*')
  [ -n "$extents" ] && break
  sleep 0.1
done
touch "$work/go"
wait "$pid"
echo "frame (left, right, top, bottom): $extents"
top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
bottom=$(echo "$extents" | cut -d, -f4 | tr -d ' ')
if [ -z "$top" ] || [ "$top" != "$bottom" ]; then
  echo "the status window has a title bar"
  exit 1
fi
