#!/usr/bin/env bash
# The demo: Ostrel on a simulated receiver, in a throwaway prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "Building Ostrel, about a minute the first time..."
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target ostrel ostrel-sim

prefix=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-demo-XXXXXX")
export OSTREL_PREFIX="$prefix"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT INT TERM

build/default/sim/ostrel-sim --port COM1: > "$prefix/sim.out" 2>"$prefix/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$prefix/sim.out" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$prefix/sim.err" >&2; exit 1; }
  sleep 0.05
done
build/default/tui/ostrel
