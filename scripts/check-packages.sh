#!/usr/bin/env bash
# Builds the Debian packages of a finished build and checks that each holds
# exactly its files, with its Depends, Section and Description.
#   bash scripts/check-packages.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -f "$build"/ostrel*_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; fail "cpack -G DEB failed"; }

man=usr/share/man/man1
ostrel_files="usr/bin/ostrel usr/bin/ostrel-ctl usr/bin/ostrel-sim usr/bin/ostrel-event
  usr/share/ostrel/DGPSSites.csv usr/share/ostrel/DGPSSitePositions.tsv
  $man/ostrel.1.gz $man/ostrel-ctl.1.gz $man/ostrel-sim.1.gz $man/ostrel-event.1.gz
  usr/share/bash-completion/completions/ostrel-ctl"
gui_files="usr/bin/ostrel-gui $man/ostrel-gui.1.gz usr/share/applications/ostrel-gui.desktop
  usr/share/icons/hicolor/scalable/apps/ostrel.svg"
# check PACKAGE "FILES" DEPENDS_PATTERN...
check() {
  local package=$1 files=$2
  shift 2
  local deb
  deb=$(ls "$build/${package}"_*.deb 2>/dev/null) || fail "cpack made no $package package"
  local expected listed
  expected=$(printf '%s\n' $files | sort)
  listed=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
  if [ "$listed" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$listed") >&2 || true
    fail "$package holds other files than expected (< expected, > in the package)"
  fi
  local depends
  depends=$(dpkg-deb --field "$deb" Depends)
  for pattern in "$@"; do
    [[ $depends =~ $pattern ]] || fail "$package Depends '$depends' lacks $pattern"
  done
  [ -n "$(dpkg-deb --field "$deb" Section)" ] || fail "$package has no Section"
  [ "$(dpkg-deb --field "$deb" Description | wc -l)" -gt 2 ] || fail "$package has no long Description"
  echo "$package: $(basename "$deb") holds its $(echo "$expected" | wc -l) files; Depends: $depends"
}

check ostrel "$ostrel_files" 'libc6 \(' 'libncursesw6'
# The window comes where Qt is there to build it.
if [ -x "$build/gui/ostrel-gui" ]; then
  check ostrel-gui "$gui_files" 'ostrel \(= ' 'libqt6widgets6' 'qt6-qpa-plugins' 'libc6'
  if dpkg-deb --field "$build"/ostrel_*.deb Depends | grep -qi qt; then fail "ostrel depends on Qt"; fi
elif dpkg -s qt6-base-dev >/dev/null 2>&1 && [ -d gui ]; then
  fail "Qt is installed but no ostrel-gui was built"
fi
echo "packages checked"
