#!/usr/bin/env bash
# tests/windows/expect_lines.sh: runs a command and passes when it exits with 0 and, for each
# pattern, prints a line matching it whole (an extended regular expression; the CR of a Windows
# line end is dropped).   expect_lines.sh PATTERN... -- COMMAND [ARGS...]
set -uo pipefail
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do patterns+=("$1"); shift; done
shift
output=$("$@" 2>&1)
status=$?
output=$(printf '%s\n' "$output" | tr -d '\r')
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then echo "exit status $status"; exit 1; fi
for pattern in "${patterns[@]}"; do
  if ! printf '%s\n' "$output" | grep -Eqx "$pattern"; then
    echo "no line matches: $pattern"; exit 1
  fi
done
