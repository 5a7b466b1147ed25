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

# start_kq_in_work_folder PROGRAM SCRIPT: starts kq on SCRIPT with a new work folder, $work (removed
# when the test ends), and sets pid.
start_kq_in_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$1" "$2" "$work/" &
  pid=$!
}

# start_kq_with_output PROGRAM SCRIPT: starts kq on SCRIPT with what it writes going to the file
# $output, and sets pid.
start_kq_with_output() {
  output=$(mktemp)
  "$1" "$2" >"$output" 2>&1 &
  pid=$!
}

# require_window NAME WHAT: sets window to the first visible window whose title matches NAME, as
# wait_for_window finds it; when none comes up, says that WHAT did not, stops kq ($pid) and ends the
# test with 1.
require_window() {
  window=$(wait_for_window "$1")
  if [ -z "$window" ]; then
    echo "the $2 did not come up"
    kill "$pid" 2>/dev/null
    exit 1
  fi
}

# visible_windows PID: the visible windows of the process, on one line.
visible_windows() {
  echo $(xdotool search --onlyvisible --pid "$1" 2>/dev/null)
}

# describe_windows PID: each visible window of the process with its title and kind, for a failure's
# report.
describe_windows() {
  for window in $(visible_windows "$1"); do
    echo "$window \"$(xdotool getwindowname "$window" 2>/dev/null)\"$(xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | cut -d= -f2)"
  done
}

# wait_for_new_window PID BEFORE: prints a visible window of the process that is not among BEFORE
# (what visible_windows printed earlier), waiting up to 10 s; prints nothing if none comes up.
wait_for_new_window() {
  for _ in $(seq 100); do
    for found in $(visible_windows "$1"); do
      case " $2 " in *" $found "*) ;; *) echo "$found"; return 0 ;; esac
    done
    sleep 0.1
  done
  return 1
}

# wait_for_new_dialog PID BEFORE: prints a visible dialog window (a message box) of the process that is
# not among BEFORE (what visible_windows printed earlier), waiting up to 60 s; prints nothing if none
# comes up. Other windows that show meanwhile are passed over.
wait_for_new_dialog() {
  for _ in $(seq 600); do
    for found in $(visible_windows "$1"); do
      case " $2 " in *" $found "*) continue ;; esac
      if xprop -id "$found" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
        echo "$found"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# press_return_in DIALOG PID: presses Return in the dialog window until it has gone from the windows
# of the process (a key that comes before the box takes keys is pressed again); false when it is
# still there after three presses. (The box closes on the press: the release then finds no window.)
press_return_in() {
  for _ in 1 2 3; do
    xdotool key --window "$1" Return 2>/dev/null
    for _ in $(seq 50); do
      case " $(visible_windows "$2") " in *" $1 "*) ;; *) return 0 ;; esac
      sleep 0.1
    done
  done
  return 1
}

# wait_for_end PID: waits up to 30 s for the process to end; false when it still runs.
wait_for_end() {
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# fail WHAT: says WHAT went wrong, with the windows of kq ($pid) and the focus, stops kq, shows what it
# wrote ($output, as start_kq_with_output sets it) and ends the test with 1.
fail() {
  echo "$1; the windows of kq:"
  describe_windows "$pid"
  echo "the focus is on $(xdotool getwindowfocus 2>/dev/null)"
  kill -9 "$pid" 2>/dev/null
  cat "$output"
  exit 1
}

# finish_kq LINE...: once kq ($pid) has ended, shows what it wrote and ends the test with its exit
# status, or with 1 when its output lacks one of the LINEs.
finish_kq() {
  wait "$pid"
  status=$?
  cat "$output"
  for line in "$@"; do grep -q "$line" "$output" || status=1; done
  echo "kq ended with $status"
  exit $status
}
