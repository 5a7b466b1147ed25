#!/bin/sh
# session_bus.sh start|stop FOLDER: a private session bus for tests, with its socket, process id and
# configuration (bus.conf) in FOLDER. start waits until the bus answers; stop ends the processes that
# hold a name on the bus (what it started on demand, peers a fixture started), then the bus. Every
# wait is bounded.
set -u
dir=$2
address="unix:path=$dir/bus.sock"

ask_bus() {
  timeout 5 dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus / "$@" 2>/dev/null
}

stop_pid() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
}

# The process ids of the holders of well-known names, other than the bus itself.
name_holders() {
  for name in $(ask_bus org.freedesktop.DBus.ListNames | awk -F'"' '/string "[^:]/ {print $2}'); do
    [ "$name" = org.freedesktop.DBus ] && continue
    ask_bus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" | awk '/uint32/ {print $2}'
  done | sort -u
}

case $1 in
start)
  [ -f "$dir/bus.pid" ] && stop_pid "$(cat "$dir/bus.pid")"
  mkdir -p "$dir/runtime" "$dir/config"
  chmod 700 "$dir/runtime"
  rm -f "$dir/bus.sock"
  timeout 10 dbus-daemon --config-file="$dir/bus.conf" --fork --print-pid >"$dir/bus.pid" || exit 1
  for _ in $(seq 100); do
    ask_bus org.freedesktop.DBus.GetId >/dev/null && exit 0
    sleep 0.1
  done
  echo "the session bus did not answer" >&2
  exit 1
  ;;
stop)
  for pid in $(name_holders); do stop_pid "$pid"; done
  [ -f "$dir/bus.pid" ] && stop_pid "$(cat "$dir/bus.pid")"
  rm -f "$dir/bus.pid" "$dir/bus.sock"
  exit 0
  ;;
esac
exit 2
