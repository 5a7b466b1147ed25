#!/bin/sh
# Starts kq on keyboard_after_box.app on an X server without a window manager (as a kiosk panel runs
# it), opens a message box from the keyboard and closes it, then types Alt+F and Control+Q on the
# keyboard itself, as a person does, with no window asked for the focus: the File menu must open and
# kq must end. Runs inside run_on_xvfb.sh.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
start_kq_with_output "$1" "$2"
require_window "Keyboard test" "main window"
# The pointer rests away from every window of kq: on a server without a window manager the keys
# would otherwise go to the window under it whatever has the focus.
xdotool mousemove 1270 1010
for _ in $(seq 100); do grep -q ready "$output" && break; sleep 0.1; done
xdotool windowfocus --sync "$window"
windows=$(visible_windows "$pid")
xdotool key ctrl+m
box=$(wait_for_new_dialog "$pid" "$windows")
[ -n "$box" ] || fail "Control+M opened no box"
# Return goes to the box itself.
press_return_in "$box" "$pid" || fail "Return did not close the box"
# Alt+F opens the File menu: a new window of kq.
windows=$(visible_windows "$pid")
xdotool key alt+f
[ -n "$(wait_for_new_window "$pid" "$windows")" ] || fail "Alt+F opened no menu after the box closed"
xdotool key Escape
sleep 0.2
xdotool key ctrl+q
wait_for_end "$pid" || fail "Control+Q did not end kq after the box closed"
finish_kq "closed from the keyboard"
