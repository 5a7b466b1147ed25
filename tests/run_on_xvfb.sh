#!/bin/sh
# run_on_xvfb.sh [-s SERVER_ARGUMENTS] COMMAND [ARGUMENTS...]
# Runs COMMAND on an X server of its own (Xvfb, by default one screen of 1280 x 1024 at 24 bits) with
# DISPLAY and an XAUTHORITY cookie set, then ends the server and waits for it. Xvfb chooses a free
# display number itself (-displayfd), so tests that start together never meet on one. The server does
# not reset when its last client leaves: a client that connects during a reset (a program starting
# just as a test's xdotool or xprop leaves) is refused, "could not connect to display".
set -u
server_arguments="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_arguments=$2
  shift 2
fi
state="$(mktemp -d "${TMPDIR:-/tmp}/kq_xvfb.XXXXXX")"
server=
end_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$state"
}
trap end_server EXIT
trap 'exit 143' TERM INT HUP

# The server reads every cookie of its file whatever display it takes; the clients look one up by the
# display's number, added once the server has told it.
cookie="$(mcookie)"
export XAUTHORITY="$state/Xauthority"
touch "$XAUTHORITY" "$state/display"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 $server_arguments -noreset -nolisten tcp -auth "$XAUTHORITY" 3>"$state/display" >"$state/log" 2>&1 &
server=$!
# The number comes with a newline once the server takes connections.
waited=0
until [ "$(wc -l <"$state/display")" -ge 1 ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 300 ]; then
    echo "Xvfb did not start:" >&2
    cat "$state/log" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
display=":$(cat "$state/display")"
xauth -q add "$display" . "$cookie"
DISPLAY="$display" "$@"
exit $?
