#!/bin/sh
# tavroclient_window.sh TAVROCLIENT: starts Tavroclient and reads its window as the window manager
# shows it: the title bar reads "Tavroclient", and the frame stands 32 pixels below the top of the
# screen with its right edge 32 pixels from the screen's right edge. Runs inside
# with_window_manager.sh.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
"$1" &
pid=$!
require_window '^Tavroclient$' "Tavroclient window"
screen_width=$(xwininfo -root | sed -n 's/^ *Width: //p')
# The frame around the client area from the client's place and the window manager's frame extents;
# the window takes its place again once it is framed.
frame=""
for _ in $(seq 100); do
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9]*, [0-9]*, [0-9]*, [0-9]*' | tr -d ,)
  client=$(xwininfo -id "$window" | sed -n -e 's/^ *Absolute upper-left [XY]: *//p' -e 's/^ *Width: //p' | tr '\n' ' ')
  if [ -n "$extents" ]; then
    set -- $client $extents
    frame_top=$(($2 - $6))
    right_gap=$((screen_width - ($1 + $3 + $5)))
    frame="top $frame_top, right gap $right_gap"
    [ "$frame_top" -eq 32 ] && [ "$right_gap" -eq 32 ] && break
  fi
  sleep 0.1
done
title=$(xprop -id "$window" _NET_WM_NAME | cut -d= -f2-)
kill "$pid"
wait "$pid" 2>/dev/null
status=0
if [ "$frame" != "top 32, right gap 32" ]; then
  echo "the frame stands at $frame (client x y width, frame extents left right top bottom: $client $extents)"
  status=1
fi
if [ "$title" != ' "Tavroclient"' ]; then
  echo "the title bar reads$title"
  status=1
fi
exit $status
