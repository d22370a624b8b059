#!/usr/bin/env bash
# The screenshot script under Xvfb makes the pages' PNGs; each shows its
# page (many colours, not a blank or uniform picture) and no two match; the
# History tab's second picture, of the window made larger, is larger.
#   screenshots_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-shots-test-XXXXXX")
trap 'rm -rf "$out"' EXIT
BUILD_DIR=$2 bash "$source_dir/scripts/screenshots.sh" "$out"
pages=(configure tune status history)
for page in "${pages[@]}"; do
  file="$out/ostrel-gui-$page.png"
  [ -s "$file" ] || { echo "no $file"; exit 1; }
  colours=$(identify -format '%k' "$file")
  size=$(identify -format '%wx%h' "$file")
  echo "$page: $size, $colours colours"
  [ "$colours" -ge 16 ] || { echo "$page looks blank"; exit 1; }
done
for a in 0 1 2 3; do
  for b in 0 1 2 3; do
    [ "$a" -lt "$b" ] || continue
    first="$out/ostrel-gui-${pages[$a]}.png" second="$out/ostrel-gui-${pages[$b]}.png"
    differing=$(compare -metric AE "$first" "$second" null: 2>&1 || true)
    echo "${pages[$a]} vs ${pages[$b]}: $differing pixels differ"
    [ "${differing%% *}" != "0" ] || { echo "${pages[$a]} and ${pages[$b]} are the same picture"; exit 1; }
  done
done
small=$(identify -format '%w %h' "$out/ostrel-gui-history.png")
large=$(identify -format '%w %h' "$out/ostrel-gui-history-large.png")
echo "history: $small, made larger: $large"
read -r sw sh <<<"$small"
read -r lw lh <<<"$large"
[ "$lw" -gt "$sw" ] && [ "$lh" -gt "$sh" ] || { echo "the History window did not grow"; exit 1; }
echo "5 passed, 0 failed"
