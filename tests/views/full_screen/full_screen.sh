#!/bin/sh
# full_screen.sh KQ APP KIND HOST: kq runs APP, which opens a KIND view (2D or 3D) in the window titled
# HOST, with "StartFullscreen" of that view's settings on. Checks what the modeller sees: one window
# "KQ Fullscreen KIND engine" over the whole screen in front of all others, the view's window HOST
# minimised meanwhile, and Escape giving the view back to HOST. Runs inside run_on_xvfb.sh, with a
# window manager, with XDG_CONFIG_HOME a settings folder of the test's own.
set -u
. "$(dirname "$0")/../../journeys/x11_windows.sh"
kind=$3
host_title=$4
width=$(xwininfo -root | awk '/Width:/ {print $2}')
height=$(xwininfo -root | awk '/Height:/ {print $2}')
settings="$XDG_CONFIG_HOME/Brelmont Korvantile Velastro"
mkdir -p "$settings"
printf '[%s]\nStartFullscreen=true\nFullscreenX=%s\nFullscreenY=%s\nFullscreenColorDepth=24\nFullscreenFreq=0\n' \
  "$kind" "$width" "$height" >"$settings/Korvantile Velastro 6.0.ini"
status=0
fail() {
  echo "$1"
  status=1
}
# state WINDOW: the window manager's state of a window (Normal, Iconic).
state() {
  xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $3}'
}
# full_screen_windows: the visible full-screen windows of the view.
full_screen_windows() {
  xdotool search --onlyvisible --name "^KQ Fullscreen $kind engine" 2>/dev/null
}
# place: where the full-screen window lies (x, y, width, height).
place() {
  xwininfo -id "$window" | awk '/Absolute upper-left X:|Absolute upper-left Y:|Width:|Height:/ {print $NF}' | tr '\n' ' '
}
# top: the window the window manager stacks in front of all others.
top() {
  xprop -root _NET_CLIENT_LIST_STACKING | awk -F', ' '{print $NF}'
}
# settle COMMAND...: runs COMMAND until it succeeds, for up to 10 s: the window manager takes its
# time to place, stack and minimise windows.
settle() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
covers_screen() { [ "$(place)" = "0 0 $width $height " ]; }
in_front() { [ "$(printf '0x%x' "$window")" = "$(top)" ]; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$window")"; }
host_is() { [ "$(state "$host")" = "$1" ]; }
no_full_screen_window() { [ -z "$(full_screen_windows)" ]; }

start_kq_in_work_folder "$1" "$2"
require_window "^KQ Fullscreen $kind engine" "full-screen window"
sleep 2 # a second view would have come up meanwhile
count=$(full_screen_windows | wc -l)
[ "$count" = 1 ] || fail "$count full-screen windows"
settle covers_screen || fail "the full-screen window lies at $(place), not over the screen of $width x $height"
settle in_front || fail "the full-screen window is not in front: $(describe_windows "$pid")"
settle active || fail "the full-screen window does not have the keyboard"
host=$(xdotool search --name "^$host_title" 2>/dev/null | head -n 1)
[ -n "$host" ] || fail "no window $host_title"
settle host_is Iconic || fail "$host_title is not minimised while in full screen"

xdotool key Escape
settle no_full_screen_window || fail "Escape leaves a full-screen window: $(describe_windows "$pid")"
settle host_is Normal || fail "$host_title did not come back after Escape"

touch "$work/go"
wait "$pid"
ended=$?
[ "$ended" = 0 ] || fail "kq ended with $ended"
exit $status
