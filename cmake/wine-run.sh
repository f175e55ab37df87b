#!/usr/bin/env bash
# cmake/wine-run.sh: runs one Windows test program under Wine for CTest: PREFIX PROGRAM [ARGS...]
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
# No Mono or Gecko installers (they would ask to download), and no debugger on a crash: a test
# that crashes must fail at once instead of waiting in winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# No display is needed; without one Wine cannot open windows on the desktop by accident.
unset DISPLAY WAYLAND_DISPLAY
exec "${ZV_WINE:-wine}" "$@"
