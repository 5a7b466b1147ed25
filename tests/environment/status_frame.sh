#!/bin/sh
# Starts kq on a script that shows the status window of a long task and checks that the window
# manager gives it a title bar, where "Status" is seen: its frame is thicker at the top than at the
# bottom. Then lets the script end kq. Runs inside run_on_xvfb.sh, with a window manager.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
start_kq_in_work_folder "$1" "$2"
require_window '^Status' "status window"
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
if [ -z "$top" ] || [ "$top" -le "$bottom" ]; then
  echo "the status window has no title bar"
  exit 1
fi

