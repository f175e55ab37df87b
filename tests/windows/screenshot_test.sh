#!/usr/bin/env bash
# tests/windows/screenshot_test.sh: the Choose Folder dialog of the Windows build on a virtual
# display: a mode-2 logon on the sample store opens it with a stored location preselected, the
# screen is captured once the window is up (the PNG stays in the build folder), the capture must
# not be blank, and Return confirms the preselected folder, which the logon must write back.
#   screenshot_test.sh WINE PREFIX PROGRAM DRIVER STORE PNG
set -euo pipefail
wine=$1 prefix=$2 program=$3 driver=$4 store=$5 png=$6
location="Personal Folders@Inbox@Projects"

for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid="" program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the pipe.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

export WINEPREFIX=$prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# The one store the logon opens, whatever profiles the user running the tests may have.
export ZEDOVOVA_STORES=$store
# A Wine desktop of its own: the suites running in parallel in the same prefix have no display,
# and the prefix's default desktop may already belong to one of them. Wine draws the desktop
# and the dialog's caption itself, so no window manager is needed.
desktop=ZvChooseFolder$$
"$wine" explorer "/desktop=$desktop,640x480" "$program" "$driver" "$location" \
  >"$work/out.txt" 2>"$work/err.txt" &
program_pid=$!

window=$(timeout 60 xdotool search --sync --name "^$desktop" | head -n1 || true)
if [ -z "$window" ]; then
  echo "the Wine desktop did not appear"; cat "$work/out.txt" "$work/err.txt"; exit 1
fi

# A blank desktop has a colour or two; the dialog with its tree, images and buttons has many.
# The capture is taken once the screen has the dialog and has stopped changing.
mkdir -p "$(dirname "$png")"
colours=0 previous=""
for _ in $(seq 120); do
  import -window root "$work/shot.png"
  colours=$(convert "$work/shot.png" -format '%k' info:)
  current=$(md5sum <"$work/shot.png")
  if [ "$colours" -ge 16 ] && [ "$current" = "$previous" ]; then break; fi
  previous=$current
  sleep 0.5
done
cp "$work/shot.png" "$png"
echo "captured $png: $colours colours"
if [ "$colours" -lt 16 ]; then
  echo "the capture is blank: the dialog did not come up"; cat "$work/out.txt" "$work/err.txt"
  exit 1
fi

# Return is the dialog's OK: the preselected folder is chosen.
xdotool windowfocus --sync "$window" key Return
for _ in $(seq 600); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
  echo "the dialog did not close on Return"; exit 1
fi
status=0
wait "$program_pid" || status=$?
program_pid=""
# Windows programs end their lines with CR LF.
tr -d '\r' <"$work/out.txt" >"$work/result.txt"
cat "$work/result.txt"
echo "exit status $status"
grep -qx "result 0" "$work/result.txt" || { echo "the logon did not succeed"; exit 1; }
grep -qxF "location $location" "$work/result.txt" || { echo "the location is not the chosen one"; exit 1; }
grep -qx "item type Mail" "$work/result.txt" || { echo "the item type is not Mail"; exit 1; }
echo "the dialog chose $location"
