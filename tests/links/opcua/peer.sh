#!/bin/sh
# Starts, stops or kills an OPC UA test server:
#   peer.sh start SERVER_DIR STATE_DIR [PORT] | peer.sh stop STATE_DIR | peer.sh kill STATE_DIR
# The server listens on 127.0.0.1 only, at PORT or, without one, at a free port it chooses; it writes
# its ports into STATE_DIR/ports. Start waits (at most 90 s) until it says it is ready. Stop asks it to
# shut down (SIGTERM) and waits (at most 10 s) until it has, then kills it. Kill kills it at once, as
# a crash ends it.
set -eu
case "$1" in
start)
  server_dir=$2 state=$3 port=${4:-}
  mkdir -p "$state"
  [ -f "$state/pid" ] && kill "$(cat "$state/pid")" 2>/dev/null || true
  if [ ! -d "$server_dir/node_modules/node-opcua" ]; then
    echo "node-opcua is missing in $server_dir: run scripts/install-deps.sh" >&2
    exit 1
  fi
  rm -f "$state/ports"
  : > "$state/log"
  setsid node "$server_dir/server.js" "$state" $port > "$state/log" 2>&1 < /dev/null &
  echo $! > "$state/pid"
  for _ in $(seq 1 900); do
    grep -q '^ready' "$state/log" && exit 0
    kill -0 "$(cat "$state/pid")" 2>/dev/null || { cat "$state/log" >&2; exit 1; }
    sleep 0.1
  done
  echo "the OPC UA test server did not start" >&2
  exit 1
  ;;
stop|kill)
  state=$2
  if [ -f "$state/pid" ]; then
    pid=$(cat "$state/pid")
    kill "$([ "$1" = kill ] && echo -9 || echo -15)" "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$state/pid" "$state/ports"
  ;;
esac
