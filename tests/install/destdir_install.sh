#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR) as a package would and
# runs the installed programs from there, far from the build tree.
#   destdir_install.sh BUILD_DIR SOURCE_DIR PROGRAM...
# With ostrel-ctl among the programs, it also lists sites from the installed
# catalogue and positions.
set -euo pipefail
build=$1 source=$2
shift 2
programs=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr --strip >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

expect=(usr/share/ostrel/DGPSSites.csv)
for program in "${programs[@]}"; do
  expect+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz")
  case $program in
    ostrel-ctl) expect+=(usr/share/bash-completion/completions/ostrel-ctl usr/share/ostrel/DGPSSitePositions.tsv) ;;
    ostrel-gui) expect+=(usr/share/applications/ostrel-gui.desktop usr/share/icons/hicolor/scalable/apps/ostrel.svg) ;;
  esac
done
for file in "${expect[@]}"; do
  [ -f "$root/$file" ] || fail "not installed: /$file"
done
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "not executable: /usr/bin/$program"
  # Installed programs must not lean on the tree they were built in. Sanitizer
  # builds keep source paths for their reports (never packaged): there, only
  # paths to the data count.
  trees=("$(cd "$build" && pwd)/share" "$(cd "$source" && pwd)/data")
  [ -n "${OSTREL_SANITIZED:-}" ] || trees=("$(cd "$build" && pwd)" "$(cd "$source" && pwd)")
  for tree in "${trees[@]}"; do
    if grep -qF "$tree" "$root/usr/bin/$program"; then fail "/usr/bin/$program names $tree"; fi
  done
done

# A prefix of its own that does not exist: nothing may come from the user's.
export OSTREL_PREFIX=$work/prefix
unset OSTREL_DEBUG_LOG

version=$("$root/usr/bin/ostrel" --version) || fail "ostrel --version failed"
[[ $version =~ ^ostrel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "ostrel --version printed '$version'"
echo "$version"

for program in "${programs[@]}"; do
  [ "$program" = ostrel-ctl ] || continue
  sites=$("$root/usr/bin/ostrel-ctl" sites --limit 3) || fail "ostrel-ctl sites --limit 3 failed"
  echo "$sites"
  [ -n "$sites" ] || fail "ostrel-ctl sites listed nothing"
  # Distances need the positions file, which only the installed share/ostrel has.
  near=$("$root/usr/bin/ostrel-ctl" sites --near 53.55,9.99 --limit 3 --json) ||
    fail "ostrel-ctl sites --near failed"
  python3 - "$near" <<'PY' || fail "ostrel-ctl sites --near gave no distances: $near"
import json, sys
sites = json.loads(sys.argv[1])
assert len(sites) == 3, sites
assert all(isinstance(site["distance_km"], (int, float)) for site in sites), sites
PY
  [ ! -e "$OSTREL_PREFIX" ] || fail "ostrel-ctl created the prefix"
done
echo "installed and ran: ${programs[*]}"
