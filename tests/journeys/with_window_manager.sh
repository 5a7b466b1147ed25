#!/bin/sh
# with_window_manager.sh COMMAND...: runs COMMAND on the X server of DISPLAY with a window manager
# (openbox) placing and activating its windows, as on a modeller's desktop, and ends the window
# manager afterwards. Runs inside run_on_xvfb.sh.
set -u
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# The window manager takes the screen before the first window comes up.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.1
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit $status
