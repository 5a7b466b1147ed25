#!/bin/bash
# Starts or stops the private session bus of the com link tests: session_bus.sh start|stop DIR.
# The bus listens on DIR/socket, reads DIR/bus.conf and keeps its process id in DIR/pid.
set -euo pipefail
dir=$2
case $1 in
start)
  if [ -f "$dir/pid" ]; then kill "$(cat "$dir/pid")" 2>/dev/null || true; fi
  rm -f "$dir/socket" "$dir/pid"
  timeout 20 dbus-daemon --config-file="$dir/bus.conf" --fork --print-pid=3 3>"$dir/pid"
  for _ in $(seq 1 100); do
    [ -S "$dir/socket" ] && exit 0
    sleep 0.1
  done
  echo "the session bus did not come up" >&2
  exit 1
  ;;
stop)
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null
  rm -f "$dir/pid"
  ;;
esac
