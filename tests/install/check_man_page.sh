#!/usr/bin/env bash
# A man page that man formats without a single warning.
#   check_man_page.sh PAGE.1
set -euo pipefail
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$warnings" >&2
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -qx "\.SH $section" "$1" || { echo "$1 has no $section section" >&2; exit 1; }
done
