#!/bin/sh
# session_bus.sh FOLDER start|stop: starts the private session bus of the automation tests from
# FOLDER/session.conf and waits until it answers; stop ends the kq that holds KQ.KQApp, if any, and
# the bus. Every wait is bounded.
set -u
dir=$1
address="unix:path=$dir/bus.sock"

ask_bus() {
  timeout 5 dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus / "$@" 2>/dev/null
}

stop_pid() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
}

case $2 in
start)
  [ -f "$dir/bus.pid" ] && stop_pid "$(cat "$dir/bus.pid")"
  mkdir -p "$dir/runtime" "$dir/config"
  chmod 700 "$dir/runtime"
  rm -f "$dir/bus.sock"
  timeout 10 dbus-daemon --config-file="$dir/session.conf" --fork --print-pid >"$dir/bus.pid" || exit 1
  for _ in $(seq 100); do
    ask_bus org.freedesktop.DBus.GetId >/dev/null && exit 0
    sleep 0.1
  done
  echo "the session bus did not answer" >&2
  exit 1
  ;;
stop)
  kq=$(ask_bus org.freedesktop.DBus.GetConnectionUnixProcessID string:KQ.KQApp | awk '/uint32/ {print $2}')
  [ -n "$kq" ] && stop_pid "$kq"
  [ -f "$dir/bus.pid" ] && stop_pid "$(cat "$dir/bus.pid")"
  rm -f "$dir/bus.pid" "$dir/bus.sock"
  exit 0
  ;;
esac
exit 2
