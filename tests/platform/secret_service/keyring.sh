#!/bin/sh
# keyring.sh FOLDER: starts gnome-keyring-daemon's Secret Service on the private session bus whose
# folder is FOLDER, with a new login keyring in FOLDER/data unlocked by a test password given on
# standard input (the daemon's --unlock form), and waits until the keyring answers as the default
# collection. The bus's stop ends the daemon with the other holders of names on the bus.
set -u
dir=$1
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus.sock" XDG_RUNTIME_DIR="$dir/runtime" \
  XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" HOME="$dir"
rm -rf "$dir/data/keyrings" "$dir/runtime/keyring"
mkdir -p "$dir/data"
# A throw-away keyring of the tests: its password protects nothing else.
printf '%s' "kq-test-keyring" |
  timeout 20 gnome-keyring-daemon --unlock --components=secrets >"$dir/keyring.log" 2>&1 || {
  cat "$dir/keyring.log" >&2
  exit 1
}
for _ in $(seq 100); do
  timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null | grep -q 'collection/login' && exit 0
  sleep 0.1
done
echo "the Secret Service did not answer on the test bus" >&2
exit 1
