# x11_windows.sh: window waits for the shell scripts that drive kq on an X server; sourced, not run.
# They poll rather than use xdotool's --sync, whose search fails outright when a window it looks at
# goes away meanwhile (a splash screen does).

# wait_for_window NAME: prints the first visible window whose title matches NAME, waiting up to 60 s;
# prints nothing if none comes up.
wait_for_window() {
  for _ in $(seq 600); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then echo "$found"; return 0; fi
    sleep 0.1
  done
  return 1
}

# wait_for_other_active_window WINDOW: prints the active window once it is not WINDOW (a dialog
# that came up over it), waiting up to 60 s; prints nothing if none does.
wait_for_other_active_window() {
  for _ in $(seq 600); do
    active=$(xdotool getactivewindow 2>/dev/null)
    if [ -n "$active" ] && [ "$active" != "$1" ]; then echo "$active"; return 0; fi
    sleep 0.1
  done
  return 1
}
