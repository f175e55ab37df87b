#!/usr/bin/env bash
# tests/windows/write_text_orders.sh: writes tests/platform/text_orders.txt anew with the
# oracle of the Windows tier under an English and a German user locale, in a Wine prefix of its
# own (a locale change rewrites a prefix's international settings). Build the mingw-i686-tests
# preset first; run from the worktree's root.
set -euo pipefail
build=$PWD/build/mingw-i686-tests
oracle=$build/bin/text_order_oracle.exe
out=tests/platform/text_orders.txt
tmp=$(mktemp -d)
trap 'WINEPREFIX="$tmp/prefix" wineserver -k 2>/dev/null; rm -rf "$tmp"' EXIT
for pair in en:en_US.UTF-8 de:de_DE.UTF-8; do
  LC_ALL=${pair#*:} cmake/wine-run.sh "$tmp/prefix" "$oracle" --write "Z:$tmp/${pair%%:*}.txt"
done
{
  echo "# tests/platform/text_orders.txt: lists of texts in the order lstrcmpiA gives them under an"
  echo "# English and a German user locale, written by tests/windows/write_text_orders.sh"
  echo "# (Wine $(wine --version | sed 's/^wine-//')); do not edit by hand. '<' sorts after the line"
  echo "# before, '=' compares equal to it; \\uXXXX is a character that would not show."
  cat "$tmp/en.txt" "$tmp/de.txt"
} > "$out"
echo "wrote $out"
