#!/usr/bin/env bash
# The bash completion of ostrel-ctl, asked as bash asks it after Tab.
#   completion_test.sh COMPLETION_FILE OSTREL_CTL
set -uo pipefail
# The completion asks ostrel-ctl for the catalogue's names, as typed: by its name.
PATH=$(dirname "$2"):$PATH
# shellcheck source=/dev/null
source "$1"
export OSTREL_PREFIX
OSTREL_PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-completion-XXXXXX")
trap 'rm -rf "$OSTREL_PREFIX"' EXIT
mkdir "$OSTREL_PREFIX/dosdevices"
ln -s /dev/null "$OSTREL_PREFIX/dosdevices/com2"
ln -s "$OSTREL_PREFIX/gone" "$OSTREL_PREFIX/dosdevices/com5"

[ "$(complete -p ostrel-ctl)" = "complete -F _ostrel_ctl ostrel-ctl" ] || { echo "FAIL: not registered"; exit 1; }

# Splits a typed line into words as bash does for completion: at blanks not
# escaped, and every ':' a word of its own (it is in COMP_WORDBREAKS); the
# last word is the one being completed (":" itself right after a colon).
split_words() {
  local line=$1 word="" i c
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == "\\" ]]; then
      word+=$c${line:i+1:1}
      ((i++))
    elif [[ $c == " " || $c == ":" ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      [[ $c == ":" ]] && COMP_WORDS+=(":")
      word=""
    else
      word+=$c
    fi
  done
  [[ -n $word || $line == *" " ]] && COMP_WORDS+=("$word")
}

failures=0
# legend | the words typed, the last one being completed | expected, sorted
while IFS='|' read -r legend line expected; do
  split_words "$line"
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _ostrel_ctl
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $legend: '$line' gave '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
done <<'CASES'
commands|ostrel-ctl |--help --output-port --port --version capture catalogue ports sites status survey tune
a command by its start|ostrel-ctl st|status
sites options|ostrel-ctl sites --|--country --help --json --limit --name --near --region
catalogue options|ostrel-ctl catalogue --|--help --json
no words for a value|ostrel-ctl sites --limit |
tune modes|ostrel-ctl tune |--help auto frequency site
after a port option|ostrel-ctl --port COM1: tune s|site
tune site options|ostrel-ctl tune site Helgoland --|--country --frequency --interval
tune auto options|ostrel-ctl tune auto |--interval
status options|ostrel-ctl status --f|--follow
survey options|ostrel-ctl survey --|--all --country --dwell --help --json --listen --near --radius
no words for a dwell|ostrel-ctl survey --near 53.55,9.99 --dwell |
countries to survey|ostrel-ctl survey --country Ger|Germany
ports of the prefix, dangling ones too|ostrel-ctl --port COM|COM2: COM5:
a command after a port|ostrel-ctl --port COM1: st|status
an output port after a port|ostrel-ctl --port COM2: --output-port COM|COM2: COM5:
after both ports|ostrel-ctl --port COM2: --output-port COM5: status --j|--json
the rest of a port after its colon|ostrel-ctl --port COM2:|
regions|ostrel-ctl sites --region |Africa Asia Europe North\ America South\ America
a region by its start|ostrel-ctl sites --region No|North\ America
countries, named as the line needs|ostrel-ctl sites --country Ger|Germany
countries of the region typed|ostrel-ctl sites --region Europe --country S|Serbia Spain Sweden
a site to tune|ostrel-ctl tune site Helg|Helgoland
a site with a blank in its name|ostrel-ctl tune site Vung\ T|Vung\ Tau
a site after a port|ostrel-ctl --port COM1: tune site Zev|Zeven
sites of the country typed|ostrel-ctl tune site --country Kingdom\ of\ Denmark S|Skagen
a country for a site|ostrel-ctl tune site Shepelevsky --country Russ|Russia
options after the site|ostrel-ctl tune site Helgoland --i|--interval
status forms of output|ostrel-ctl status --c|--count --csv
capture options|ostrel-ctl capture --|--help --output --seconds
no words for the seconds|ostrel-ctl capture --seconds |
capture options after a value|ostrel-ctl capture --seconds 60 --o|--output
CASES
[ "$failures" -eq 0 ] || exit 1
echo "completion cases passed"
