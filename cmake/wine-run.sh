#!/usr/bin/env bash
# cmake/wine-run.sh: runs one Windows test program under Wine for CTest: PREFIX PROGRAM [ARGS...]
#
# ZV_WINE_LOCAL_SERVER, when set, names a server program
# (outlook-standin.exe) that must end with the test's last reference: one still running a few
# seconds after the test is ended and fails the test, so it cannot serve the next one.
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
# No Mono or Gecko installers (they would ask to download), and no debugger on a crash: a test
# that crashes must fail at once instead of waiting in winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# No display is needed; without one Wine cannot open windows on the desktop by accident.
unset DISPLAY WAYLAND_DISPLAY
if [ -z "${ZV_WINE_LOCAL_SERVER:-}" ]; then
  exec "${ZV_WINE:-wine}" "$@"
fi

# The server's processes in this prefix: its path in the command line, the prefix in the
# environment (other builds may run the same program in prefixes of their own).
servers() {
  local dir program
  for dir in /proc/[0-9]*; do
    program=""
    IFS= read -r -d '' program 2>/dev/null <"$dir/cmdline" || true
    [[ "$program" == *"$ZV_WINE_LOCAL_SERVER" ]] || continue
    grep -qsxzF "WINEPREFIX=$WINEPREFIX" "$dir/environ" || continue
    echo "${dir#/proc/}"
  done
}

status=0
"${ZV_WINE:-wine}" "$@" || status=$?
left=""
for _ in $(seq 50); do
  left=$(servers)
  [ -z "$left" ] && break
  sleep 0.1
done
if [ -n "$left" ]; then
  echo "wine-run.sh: $ZV_WINE_LOCAL_SERVER outlived the test (process $left): ended" >&2
  # shellcheck disable=SC2086
  kill $left 2>/dev/null || true
  [ "$status" = 0 ] && status=1
fi
exit "$status"
