#!/usr/bin/env bash
# A receiver on the network, as README shows it: ostrel-sim behind a TCP
# listener (in the place of ser2net), bridged to "COM5:" by socat, then tuned
# and read by ostrel-ctl. Loopback only.
#   socat_tcp_test.sh OSTREL_SIM OSTREL_CTL
set -euo pipefail
sim=$1 ctl=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-socat-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.err; do echo "== $log" >&2; cat "$log" >&2; done
  exit 1
}
# Waits up to 20 s for a shell condition.
wait_for() {
  for _ in $(seq 400); do
    eval "$1" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

export OSTREL_PREFIX=$work/prefix
mkdir -m 700 "$OSTREL_PREFIX" "$OSTREL_PREFIX/dosdevices"

"$sim" --link "$work/receiver" --seed 7 --search-seconds 1 >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for '[ -s "$work/sim.out" ]'

# The serial server: the receiver's line on a TCP port the kernel picks.
socat -d -d TCP-LISTEN:0,bind=127.0.0.1 "FILE:$work/receiver,raw,echo=0" 2>"$work/server.err" &
pids+=($!)
wait_for 'grep -q "listening on" "$work/server.err"'
port=$(sed -n 's/.*listening on .*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.err" | head -1)
[ -n "$port" ] || fail "no listening port in the server's log"

# The README's line, on this machine's listener.
socat "pty,link=$OSTREL_PREFIX/dosdevices/com5,raw,echo=0" "tcp:127.0.0.1:$port" 2>"$work/client.err" &
pids+=($!)
wait_for '[ -L "$OSTREL_PREFIX/dosdevices/com5" ]'

"$ctl" --port COM5: tune site Helgoland --interval 1 >"$work/tune.out" 2>"$work/tune.err" ||
  fail "tune through COM5: failed: $(cat "$work/tune.out")"
cat "$work/tune.out"

"$ctl" --port COM5: status --json --follow --count 4 --timeout 20 >"$work/status.out" 2>"$work/status.err" ||
  fail "status through COM5: failed: $(cat "$work/status.out")"
cat "$work/status.out"
python3 - "$work/status.out" <<'PY' || fail "no locked reading of Helgoland through COM5:"
import json, sys
readings = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
assert len(readings) == 4, readings
assert all(r["port"] == "COM5:" for r in readings), readings
assert any(r["locked"] and r["station"] == "Helgoland" and r["frequency_khz"] == 298.5 for r in readings), readings
PY
echo "tuned and read the receiver over TCP through COM5:"
