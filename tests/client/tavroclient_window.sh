#!/bin/sh
# tavroclient_window.sh TAVROCLIENT: starts Tavroclient and reads its window as the window manager
# shows it: the title bar reads "Tavroclient" and, as a dialog border has, shows neither a minimise
# nor a maximise button; the frame stands 32 pixels below the top of the screen with its right edge 32 pixels from
# the screen's right edge. Runs inside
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
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
hints=$(xprop -id "$window" _MOTIF_WM_HINTS)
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
# The form asks for a dialog border: the window asks for neither button (Motif decoration bits 0x20
# and 0x40, function bits 0x8 and 0x10) and the window manager offers no maximise. (Openbox keeps
# minimising possible through its menus whatever a window asks.)
decorations=$(echo "$hints" | sed -n 's/.*= *0x[0-9a-f]*, *\(0x[0-9a-f]*\), *\(0x[0-9a-f]*\).*/\1 \2/p')
set -- $decorations
if [ $# -ne 2 ] || [ $(( $1 & 0x18 )) -ne 0 ] || [ $(( $2 & 0x60 )) -ne 0 ]; then
  echo "the window asks for minimise or maximise: $hints"
  status=1
fi
case "$actions" in
  *MAXIMIZE*)
    echo "the window manager offers to maximise it: $actions"
    status=1 ;;
  *_NET_WM_ACTION_CLOSE*) ;;
  *)
    echo "the window manager offers no close: $actions"
    status=1 ;;
esac
exit $status
