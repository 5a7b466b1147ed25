#!/bin/sh
# browser_keys.sh KQ SCRIPT PEER_STATE: on an X server without a window manager, works the OPC
# browser from the keyboard as a person does, with no window asked for the focus in between: Server
# > Connect To.. cancelled, then aimed at a port where nobody listens (its error box closed with
# Return), then at the test server (PEER_STATE/ports). After each, Alt+F must open the browser's File
# menu. Then Control+Q in the main window ends kq. Runs inside run_on_xvfb.sh.
set -u
. "$(dirname "$0")/../../journeys/x11_windows.sh"
endpoint="opc.tcp://127.0.0.1:$(cut -d' ' -f1 "$3/ports")"
start_kq_with_output "$1" "$2"
# Both windows are looked up before any menu comes and goes: a search of xdotool fails outright when
# a window it looks at goes away meanwhile.
require_window "Browser keys" "main window"
main=$window
require_window "OPC Browser" "OPC browser"
browser=$window
# The pointer rests away from every window of kq: on a server without a window manager the keys
# would otherwise go to the window under it whatever has the focus.
xdotool mousemove 1270 1010
for _ in $(seq 600); do grep -q ready "$output" && break; sleep 0.1; done
xdotool windowfocus --sync "$browser"

# open_connect_dialog: Alt+S, C in the browser; sets dialog to the connection dialog.
open_connect_dialog() {
  windows=$(visible_windows "$pid")
  xdotool key alt+s
  [ -n "$(wait_for_new_window "$pid" "$windows")" ] || fail "Alt+S opened no menu"
  xdotool key c
  dialog=$(wait_for_new_dialog "$pid" "$windows")
  [ -n "$dialog" ] || fail "Connect To.. opened no dialog"
}

# connect_to ENDPOINT: types the service name (below the computer name) and presses Connect.
connect_to() {
  open_connect_dialog
  xdotool key Tab
  xdotool type "$1"
  xdotool key Return
}

# wait_until_gone WINDOW: waits up to 10 s until WINDOW is no longer among kq's visible windows: keys
# pressed before would still go to it.
wait_until_gone() {
  for _ in $(seq 100); do
    case " $(visible_windows "$pid") " in *" $1 "*) sleep 0.1 ;; *) return 0 ;; esac
  done
}

# file_menu_opens WHEN: Alt+F opens the File menu (a new window of kq), which Escape closes again.
file_menu_opens() {
  windows=$(visible_windows "$pid")
  xdotool key alt+f
  menu=$(wait_for_new_window "$pid" "$windows")
  [ -n "$menu" ] || fail "Alt+F opened no menu $1"
  xdotool key Escape
  wait_until_gone "$menu"
}

open_connect_dialog
xdotool key Escape
wait_until_gone "$dialog"
file_menu_opens "after the connection dialog was cancelled"

windows=$(visible_windows "$pid")
connect_to "opc.tcp://127.0.0.1:1"
error=$(wait_for_new_dialog "$pid" "$windows $dialog")
[ -n "$error" ] || fail "a connection that fails showed no error"
# Return on the keyboard, as a person closes the box (a key sent to the box's window alone would
# leave its release to nobody).
xdotool key Return
wait_until_gone "$error"
file_menu_opens "after the error box of a failed connection closed"

connect_to "$endpoint"
connected=
for _ in $(seq 300); do
  connected=$(xdotool search --onlyvisible --name "OPC Browser. Connected to $endpoint" 2>/dev/null)
  [ -n "$connected" ] && break
  sleep 0.1
done
[ -n "$connected" ] || fail "the browser did not connect to $endpoint"
file_menu_opens "after the browser connected"

xdotool windowfocus --sync "$main" key ctrl+q
wait_for_end "$pid" || fail "Control+Q did not end kq"
finish_kq "closed from the keyboard"
