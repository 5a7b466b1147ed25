#!/bin/sh
# Starts kq on break_key.app, starts its loop without end from the menu, holds Control+Break down as a
# user does and answers the question that follows with its default button (Yes: stop), then closes
# kq from the menu. A loop that Control+Break does not stop keeps kq from ending. Runs inside
# with_window_manager.sh.
set -u
. "$(dirname "$0")/../journeys/x11_windows.sh"
start_kq_with_output "$1" "$2"
require_window "Break test" "main window"
xdotool windowfocus --sync "$window" key --window "$window" ctrl+l
for _ in $(seq 100); do grep -q looping "$output" && break; sleep 0.1; done
sleep 0.5
windows=$(visible_windows "$pid")
xdotool keydown ctrl+Pause
sleep 0.2
xdotool keyup ctrl+Pause
# The question comes up when the loop next looks at the break count: on a loaded machine that can take
# seconds, and a Return sent before it would go to the main window instead.
question=$(wait_for_new_dialog "$pid" "$windows")
if [ -z "$question" ]; then
  echo "no question came up after Control+Break; the windows of kq:"
  describe_windows "$pid"
  kill -9 "$pid"
  cat "$output"
  exit 1
fi
# Return goes to the question itself, whichever window has the focus.
press_return_in "$question" "$pid"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+q
if ! wait_for_end "$pid"; then
  echo "kq is still busy with the loop; its windows:"
  describe_windows "$pid"
  kill -9 "$pid"
  cat "$output"
  exit 1
fi
finish_kq "counted 1"
