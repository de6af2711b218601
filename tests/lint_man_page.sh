#!/bin/sh
# Renders a man page as man would and fails on any warning groff gives.
# Status 77 (skipped) where groff is not installed.
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
warnings=$(LC_ALL=C groff -ww -z -t -man "$1" 2>&1) || { printf '%s\n' "$warnings"; exit 1; }
[ -z "$warnings" ] || { printf '%s\n' "$warnings"; exit 1; }
