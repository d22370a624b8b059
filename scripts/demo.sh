#!/usr/bin/env bash
# The demo: Ostrel on a simulated receiver, in a throwaway prefix.
#   bash scripts/demo.sh          in the terminal (ostrel)
#   bash scripts/demo.sh --gui    in a desktop window (ostrel-gui)
set -euo pipefail
cd "$(dirname "$0")/.."
program=ostrel
case "${1:-}" in
  "") ;;
  --gui) program=ostrel-gui ;;
  *) echo "usage: demo.sh [--gui]" >&2; exit 2 ;;
esac
if [ "$program" = ostrel-gui ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "demo.sh: --gui needs a display (DISPLAY or WAYLAND_DISPLAY)" >&2
  exit 1
fi
bash scripts/install-deps.sh
echo "Building Ostrel, about a minute the first time..."
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target "$program" ostrel-sim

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
if [ "$program" = ostrel-gui ]; then build/default/gui/ostrel-gui; else build/default/tui/ostrel; fi
