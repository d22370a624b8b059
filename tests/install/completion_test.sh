#!/usr/bin/env bash
# The bash completion of ostrel-ctl, asked as bash asks it after Tab.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
export OSTREL_PREFIX
OSTREL_PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-completion-XXXXXX")
trap 'rm -rf "$OSTREL_PREFIX"' EXIT
mkdir "$OSTREL_PREFIX/dosdevices"
ln -s /dev/null "$OSTREL_PREFIX/dosdevices/com2"
ln -s "$OSTREL_PREFIX/gone" "$OSTREL_PREFIX/dosdevices/com5"

[ "$(complete -p ostrel-ctl)" = "complete -F _ostrel_ctl ostrel-ctl" ] || { echo "FAIL: not registered"; exit 1; }

failures=0
# legend | the words typed, the last one being completed | expected, sorted
while IFS='|' read -r legend line expected; do
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _ostrel_ctl
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $legend: '$line' gave '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
done <<'CASES'
commands|ostrel-ctl |--help --output-port --port --version catalogue ports sites status tune
a command by its start|ostrel-ctl st|status
sites options|ostrel-ctl sites --|--country --help --json --limit --name --near --region
catalogue options|ostrel-ctl catalogue --|--help --json
no words for a value|ostrel-ctl sites --limit |
tune modes|ostrel-ctl tune |--help auto frequency site
after a port option|ostrel-ctl --port COM1: tune s|site
tune site options|ostrel-ctl tune site Helgoland --|--country --frequency --interval
tune auto options|ostrel-ctl tune auto |--interval
status options|ostrel-ctl status --f|--follow
ports of the prefix, dangling ones too|ostrel-ctl --port COM|COM2: COM5:
CASES
[ "$failures" -eq 0 ] || exit 1
echo "completion cases passed"
