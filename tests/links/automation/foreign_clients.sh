#!/bin/sh
# foreign_clients.sh KQ FOLDER: kq's automation object driven by D-Bus clients the project did not
# write (gdbus and dbus-send), on the private session bus of DBUS_SESSION_BUS_ADDRESS, which starts
# kq from its activation file. A kq started by the bus and one started by hand each open a copy of
# the demo and save it; a fresh kq opens the saved file with the same atoms. The activating call
# gets its answer; failures and unknown members come back as D-Bus errors. Every wait is bounded.
set -u
kq=$1
folder=$2
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

call() { # member [arguments...]
  member=$1
  shift
  timeout 90 gdbus call --session --timeout 60 --dest KQ.KQApp --object-path /KQApp --method "KQ.IKQApp.$member" "$@" 2>&1
}

expect() { # what text
  case $2 in
  "$1") ;;
  *) fail "expected '$1', got '$2'" ;;
  esac
}

kq_runs() {
  timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:KQ.KQApp 2>/dev/null | grep -q "boolean true"
}

# Ends the kq on the bus through its own Exit and waits until its name is gone.
end_kq() {
  call RunQ7Script "Exit" >/dev/null
  for _ in $(seq 300); do kq_runs || return 0; sleep 0.1; done
  fail "kq did not end"
}

# The atoms of the model, one "name holding contents" entry each, as the object reports them.
atoms() {
  call RunQ7Script "Do(t := [], ForAtomTreeUnder(Model, t := Concat(t, Name(a), [ holding ], String(Content(a), 0, 0), [;]), 0), t)"
}

rm -rf "$folder"
mkdir -p "$folder"
program_folder=$(dirname "$kq")
cp "$program_folder/examples/production_line.mod" "$folder/activated.mod"
cp "$program_folder/examples/production_line.mod" "$folder/by hand.mod"
printf 'CreateModel;\r\nNoSuchStatement(1);\r\n' >"$folder/broken.mod"
kq_runs && fail "a kq runs before the test"

# The bus starts kq for the first call, which gets its real answer.
expect "('', <3.0>)" "$(call RunQ7Script "1 + 2")"
kq_runs || fail "the call did not start kq"
# The object answers at the path that the program identifier names as well.
expect "('', <7.0>)" "$(timeout 90 gdbus call --session --timeout 60 --dest KQ.KQApp --object-path /KQ/KQApp \
  --method KQ.IKQApp.RunQ7Script "3 + 4" 2>&1)"

# Standard errors: an unknown method, an unknown interface; the properties of IKQApp are none.
case $(call NoSuchMethod) in
*org.freedesktop.DBus.Error.UnknownMethod*) ;;
*) fail "an unknown method does not answer UnknownMethod" ;;
esac
case $(timeout 30 dbus-send --session --print-reply --dest=KQ.KQApp /KQApp org.example.Nothing.Call 2>&1) in
*org.freedesktop.DBus.Error.UnknownInterface*) ;;
*) fail "an unknown interface does not answer UnknownInterface" ;;
esac
expect "(@a{sv} {},)" "$(timeout 30 gdbus call --session --dest KQ.KQApp --object-path /KQApp \
  --method org.freedesktop.DBus.Properties.GetAll KQ.IKQApp 2>&1)"

# A model opened, replaced by another, saved; a failing open is an error with the program's message.
expect "(<-1>,)" "$(call OpenModel "$folder/missing.mod")"
call OpenModel "$folder/activated.mod" >/dev/null || fail "OpenModel of the demo failed"
first=$(atoms)
call NewModel >/dev/null || fail "NewModel failed"
expect "('', <0.0>)" "$(call RunQ7Script "Content(Model)")"
call OpenModel "$folder/activated.mod" >/dev/null || fail "OpenModel of the demo failed"
expect "$first" "$(atoms)"
case $(call OpenModel "$folder/broken.mod") in
*org.freedesktop.DBus.Error.Failed*NoSuchStatement*) ;;
*) fail "a failing OpenModel does not answer an error with the program's message" ;;
esac
call OpenModel "$folder/activated.mod" >/dev/null || fail "OpenModel of the demo failed"
call SaveModel >/dev/null || fail "SaveModel failed"
end_kq

# A kq started by hand, on a script of its own, serves the same operations.
printf 'Trace([started by hand]);\r\n' >"$folder/own.app"
"$kq" "$folder/own.app" >"$folder/by_hand.log" 2>&1 &
for _ in $(seq 300); do kq_runs && break; sleep 0.1; done
kq_runs || fail "the kq started by hand does not serve"
call OpenModel "$folder/by hand.mod" >/dev/null || fail "OpenModel in the kq started by hand failed"
by_hand=$(atoms)
expect "$first" "$by_hand"
call SaveModel >/dev/null || fail "SaveModel in the kq started by hand failed"
end_kq
wait

# Fresh kqs, started by the bus, open the saved files with the same atoms.
for saved in activated "by hand"; do
  call OpenModel "$folder/$saved.mod" >/dev/null || fail "OpenModel of the saved $saved model failed"
  expect "$first" "$(atoms)"
  end_kq
done

# Without a session bus a plain run says nothing of automation; a start to serve automation says why
# it cannot.
printf 'Trace([plain]);\r\nExit;\r\n' >"$folder/plain.app"
plain=$(env -u DBUS_SESSION_BUS_ADDRESS timeout 60 "$kq" "$folder/plain.app" 2>&1 | grep -v XDG_RUNTIME_DIR)
expect "plain" "$plain"
# Such a kq goes on running, so its output is watched until the line comes (a loaded machine may take
# long to start a kq under the sanitizers), then it is ended.
env -u DBUS_SESSION_BUS_ADDRESS "$kq" Embedding >"$folder/embedded.txt" 2>&1 &
embedded=$!
for _ in $(seq 1200); do
  grep -q "not available without a session bus" "$folder/embedded.txt" && break
  kill -0 "$embedded" 2>/dev/null || break
  sleep 0.1
done
kill "$embedded" 2>/dev/null
wait "$embedded" 2>/dev/null
grep -q "not available without a session bus" "$folder/embedded.txt" ||
  fail "a start by automation without a bus does not say why it cannot serve"
[ "$failures" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $((failures > 0))
