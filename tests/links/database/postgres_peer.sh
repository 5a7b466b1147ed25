#!/usr/bin/env bash
# Starts or stops the PostgreSQL server of the database link's tests: a cluster made by initdb in
# Folder (a link inside the build tree), run as the unprivileged user nobody (the server refuses root),
# listening on 127.0.0.1 at the first free port of 21700-21799 and on a socket in Folder. The port
# goes to Folder/port. Logins over TCP need the password of Folder/password.
#   postgres_peer.sh start Folder | postgres_peer.sh stop Folder
set -euo pipefail

action=$1
# The cluster itself lies in a folder of its own under /tmp, which the unprivileged server can reach
# wherever the build tree is; Folder links to it.
link=$2
folder=$(realpath -m "$link")
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_server=(runuser -u nobody --)
[ "$(id -u)" -ne 0 ] && as_server=()

stop() {
  [ -f "$folder/data/postmaster.pid" ] || return 0
  "${as_server[@]}" "$bin/pg_ctl" -D "$folder/data" -m fast -w -t 30 stop >/dev/null
}

if [ "$action" = stop ]; then
  stop
  [ -L "$link" ] && rm -rf "$folder" "$link"
  exit 0
fi

stop || true
[ -L "$link" ] && rm -rf "$folder"
rm -rf "$link"
folder=$(mktemp -d /tmp/kq-postgres.XXXXXX)
ln -s "$folder" "$link"
printf 'kq-test-secret\n' > "$folder/password"
[ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$folder"
"${as_server[@]}" "$bin/initdb" -D "$folder/data" -U kq --pwfile="$folder/password" \
  --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >"$folder/initdb.log" 2>&1
for port in $(seq 21700 21799); do
  if "${as_server[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 30 \
       -o "-p $port -k $folder -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1; then
    echo "$port" > "$folder/port"
    "${as_server[@]}" "$bin/createdb" -h "$folder" -p "$port" -U kq kqtest
    exit 0
  fi
  # Only a port in use is worth the next try.
  grep -q "already in use" "$folder/server.log" || break
done
echo "postgres_peer.sh: the server did not start" >&2
tail -5 "$folder/server.log" >&2 || true
exit 1
