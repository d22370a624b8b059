#!/usr/bin/env bash
# A man page that man formats without a single warning, with the sections a
# user looks for and, given the program, every option its --help names.
#   check_man_page.sh PAGE.1 [PROGRAM]
set -euo pipefail
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$warnings" >&2
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -qx "\.SH $section" "$1" || { echo "$1 has no $section section" >&2; exit 1; }
done

if [ $# -ge 2 ]; then
  text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$1" 2>/dev/null)
  for option in $("$2" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || { echo "$1 does not describe $option of '$2 --help'" >&2; exit 1; }
  done
  # The exit statuses --help lists are the man page's, each told in the same words.
  help_text=$("$2" --help)
  HELP=$help_text MAN=$text PAGE=$1 python3 "$(dirname "$0")/exit_statuses_agree.py" || exit 1
fi
