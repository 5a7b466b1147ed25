#!/bin/sh
# Starts or stops the OPC UA test server: peer.sh start SERVER_DIR STATE_DIR PORT | peer.sh stop STATE_DIR
# The server listens on 127.0.0.1 only; start waits (at most 90 s) until it says it is ready.
set -eu
case "$1" in
start)
  server_dir=$2 state=$3 port=$4
  mkdir -p "$state"
  [ -f "$state/pid" ] && kill "$(cat "$state/pid")" 2>/dev/null || true
  if [ ! -d "$server_dir/node_modules/node-opcua" ]; then
    echo "node-opcua is missing in $server_dir: run scripts/install-deps.sh" >&2
    exit 1
  fi
  : > "$state/log"
  setsid node "$server_dir/server.js" "$port" "$state" > "$state/log" 2>&1 < /dev/null &
  echo $! > "$state/pid"
  for _ in $(seq 1 900); do
    grep -q '^ready' "$state/log" && exit 0
    kill -0 "$(cat "$state/pid")" 2>/dev/null || { cat "$state/log" >&2; exit 1; }
    sleep 0.1
  done
  echo "the OPC UA test server did not start" >&2
  exit 1
  ;;
stop)
  state=$2
  [ -f "$state/pid" ] && kill "$(cat "$state/pid")" 2>/dev/null || true
  rm -f "$state/pid"
  ;;
esac
