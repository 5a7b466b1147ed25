#!/bin/sh
# Starts kq on break_key.app, starts its loop without end from the menu, holds Control+Break down as a
# user does and answers the question that follows with its default button (Yes: stop), then closes
# kq from the menu. A loop that Control+Break does not stop keeps kq from ending. Runs inside
# with_window_manager.sh.
set -u
program=$1
script=$2
output=$(mktemp)
"$program" "$script" >"$output" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Break test" | head -n 1)
if [ -z "$window" ]; then
  echo "the main window did not come up"
  kill "$pid" 2>/dev/null
  exit 1
fi
xdotool windowfocus --sync "$window" key --window "$window" ctrl+l
for _ in $(seq 100); do grep -q looping "$output" && break; sleep 0.1; done
sleep 0.5
xdotool keydown ctrl+Pause
sleep 0.2
xdotool keyup ctrl+Pause
sleep 1
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$window" key --window "$window" ctrl+q
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "kq is still busy with the loop"
  kill -9 "$pid"
  cat "$output"
  exit 1
fi
wait "$pid"
status=$?
cat "$output"
grep -q "counted 1" "$output" || status=1
echo "kq ended with $status"
exit $status
