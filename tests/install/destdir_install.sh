#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR) as a package would and
# runs the installed programs from there, far from the build tree.
#   destdir_install.sh BUILD_DIR SOURCE_DIR PROGRAM...
# With ostrel-ctl among the programs, it also lists sites, from the installed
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

# Each installed program runs (its libraries are found) and knows its version.
for program in "${programs[@]}"; do
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version) || fail "$program --version failed"
  [[ $version =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version printed '$version'"
  echo "$version"
done

for program in "${programs[@]}"; do
  [ "$program" = ostrel-ctl ] || continue
  ctl=$root/usr/bin/ostrel-ctl
  sites=$("$ctl" sites --limit 3 --json) || fail "ostrel-ctl sites --limit 3 failed"
  "$ctl" sites --limit 3
  near=$("$ctl" sites --near 53.55,9.99 --limit 3 --json) || fail "ostrel-ctl sites --near failed"
  # The programs carry the catalogue too: a catalogue and positions of the
  # installed tree's own show that it reads them from there.
  share=$root/usr/share/ostrel
  printf 'Testland,Republic of Testing,Installed Beacon,100,300000,901,902\n' >"$share/DGPSSites.csv"
  printf 'country\tbeacon\tfrequency_hz\tlatitude\tlongitude\nRepublic of Testing\tInstalled Beacon\t300000\t53.55\t9.99\n' \
    >"$share/DGPSSitePositions.tsv"
  installed=$("$ctl" sites --near 53.55,9.99 --json) || fail "ostrel-ctl sites on the installed files failed"
  python3 - "$sites" "$near" "$installed" <<'PY' || fail "unexpected sites: $sites / $near / $installed"
import json, sys
sites, near, installed = (json.loads(text) for text in sys.argv[1:])
assert len(sites) == 3 and all(site["distance_km"] is None for site in sites), sites
assert len(near) == 3 and all(isinstance(site["distance_km"], (int, float)) for site in near), near
assert [site["beacon"] for site in installed] == ["Installed Beacon"], installed
assert installed[0]["distance_km"] < 0.01, installed
PY
  [ ! -e "$OSTREL_PREFIX" ] || fail "ostrel-ctl created the prefix"
done
echo "installed and ran: ${programs[*]}"
