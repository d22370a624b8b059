#!/usr/bin/env bash
# Screenshots of ostrel-gui's pages, for the README: the real program
# against ostrel-sim, in a private Xvfb, driven by keys as a user would.
#
#   bash scripts/screenshots.sh [OUTDIR]   (default docs/; writes
#   ostrel-gui-configure.png, ostrel-gui-tune.png, ostrel-gui-status.png,
#   ostrel-gui-history.png, and ostrel-gui-history-large.png of the History
#   tab in a window made larger)
#
# Uses build/default (built here when BUILD_DIR is not given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
mkdir -p "$out"
build=${BUILD_DIR:-}
if [ -z "$build" ]; then
  bash scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j"$(nproc)" --target ostrel-gui ostrel-sim >/dev/null
  build=build/default
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-shots-XXXXXX")
export OSTREL_PREFIX="$work/prefix" XDG_RUNTIME_DIR="$work"
chmod 700 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Waits up to 20 s for a command to succeed.
wait_for() {
  for _ in $(seq 200); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "screenshots: gave up waiting for: $*" >&2
  return 1
}

# A display of our own: Xvfb picks a free number and tells it on fd 3.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for test -s "$work/display"
export DISPLAY=":$(head -1 "$work/display")"

"$build/sim/ostrel-sim" --port COM1: --search-seconds 2 >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for test -s "$work/sim.out"

"$build/gui/ostrel-gui" >"$work/gui.log" 2>&1 &
gui=$!
pids+=($gui)
title="Korvex Beacon Configuration"
wait_for xdotool search --name "^$title\$"
window=$(xdotool search --name "^$title\$" | head -1)
# The sheet and a message box share the caption: a box is a second window.
windows() { xdotool search --name "^$title\$" | wc -l; }
box_up() { [ "$(windows)" -ge 2 ]; }
box_gone() { [ "$(windows)" -le 1 ]; }
# Keys as a keyboard types them (XTEST), into the window under the pointer:
# synthetic events sent to one window arrive out of order once the program
# was busy. xdotool complains that Xvfb has no focus window and says so in
# its status, so that is not checked.
keys() { xdotool key --delay 250 "$@" 2>/dev/null || true; sleep 0.4; }
answer_box() {
  wait_for box_up
  keys Return
  wait_for box_gone
}
shot() { sleep 0.3; import -window "$window" "$out/ostrel-gui-$1.png"; }

xdotool mousemove --window "$window" 100 150 windowfocus "$window" 2>/dev/null || true

# Configure: the check box, Scan, the list, Test, then Open.
sleep 0.5
keys Tab Tab Tab Tab Return
answer_box
shot configure

# Tune: arrows move the radio group to "Tune by Site:", then Europe, its
# first country and beacon, and Tune.
keys ctrl+Tab
sleep 0.3
keys Down Down Tab e Tab Down Tab Down Tab Return
answer_box
shot tune

# Status: live values once the receiver has locked.
keys ctrl+Tab
wait_for grep -q . "$work/sim.out"
sleep 5
shot status

# History: the reports since the port opened; then the window made larger.
keys ctrl+Tab
sleep 20
shot history
xdotool windowsize "$window" 960 700 2>/dev/null || true
sleep 2
shot history-large
keys Escape
wait_for sh -c "! kill -0 $gui"
echo "screenshots: $out/ostrel-gui-configure.png $out/ostrel-gui-tune.png $out/ostrel-gui-status.png" \
  "$out/ostrel-gui-history.png $out/ostrel-gui-history-large.png"
