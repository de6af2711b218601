#!/bin/sh
# Renders a man page as man would and fails on any warning groff gives; where
# man is installed, also as man renders it for a terminal of each width from
# 70 to 100 columns, where a table or a long word may not fit.
# Status 77 (skipped) where groff is not installed.
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
warnings=$(LC_ALL=C groff -ww -z -t -man "$1" 2>&1) || { printf '%s\n' "$warnings"; exit 1; }
[ -z "$warnings" ] || { printf '%s\n' "$warnings"; exit 1; }
command -v man >/dev/null 2>&1 || { echo "man is not installed: the widths are not tried"; exit 0; }
errors=$(mktemp) || exit 1
trap 'rm -f "$errors"' EXIT
failed=0
width=70
while [ "$width" -le 100 ]; do
  # A page that renders to nothing fails too, so that a page man cannot
  # read is not taken for a clean one.
  if ! text=$(MANWIDTH=$width MANOPT='' man --warnings -l "$1" 2>"$errors") ||
    [ -s "$errors" ] || [ -z "$text" ]; then
    printf 'at %s columns:\n' "$width"
    cat "$errors"
    failed=1
  fi
  width=$((width + 1))
done
exit $failed
