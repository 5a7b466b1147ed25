#!/bin/sh
# Starts or stops the OPC UA servers of the secure connection tests (server/secure_server.js):
#   secure_peer.sh start SERVER_DIR STATE_DIR | secure_peer.sh stop STATE_DIR
# They listen on 127.0.0.1 at free ports, which they write to STATE_DIR/<name>.port (secure, open
# and lds, the discovery server); start waits (at most 90 s) until they say they are ready.
set -eu
case "$1" in
start)
  server_dir=$2 state=$3
  mkdir -p "$state"
  [ -f "$state/pid" ] && kill "$(cat "$state/pid")" 2>/dev/null || true
  if [ ! -d "$server_dir/node_modules/node-opcua" ]; then
    echo "node-opcua is missing in $server_dir: run scripts/install-deps.sh" >&2
    exit 1
  fi
  rm -f "$state"/*.port
  setsid node "$server_dir/secure_server.js" "$state" > "$state/log" 2>&1 < /dev/null &
  echo $! > "$state/pid"
  for _ in $(seq 1 900); do
    grep -q '^ready' "$state/log" && exit 0
    kill -0 "$(cat "$state/pid")" 2>/dev/null || { cat "$state/log" >&2; exit 1; }
    sleep 0.1
  done
  echo "the secure OPC UA test servers did not start" >&2
  exit 1
  ;;
stop)
  state=$2
  [ -f "$state/pid" ] && kill "$(cat "$state/pid")" 2>/dev/null || true
  rm -f "$state/pid"
  ;;
esac
