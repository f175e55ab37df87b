#!/usr/bin/env bash
# cmake/sqlite-mingw.sh: SQLite for the mingw toolchain from Debian's source package (which
# scripts/setup unpacks): the amalgamation made with the host's tools, compiled into a static
# library. Runs once for both mingw presets: a build whose source version is already there is
# kept. SOURCE_DIR OUT_DIR CC AR
set -euo pipefail
src=$1 out=$2 cc=$3 ar=$4
mkdir -p "$out"
# Both presets may build at once; the second waits and finds the first one's library.
exec 9>"$out/lock"
flock 9
if [ -f "$out/libsqlite3.a" ] && cmp -s "$src/zv-debian-version" "$out/zv-debian-version"; then
  touch "$out/libsqlite3.a" "$out/sqlite3.h"
  exit 0
fi
work=$(mktemp -d "$out/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Only the amalgamation's own rule: the rest of the tree (its shell, its Tcl extension) is not
# needed.
(cd "$work" && "$src/configure" --disable-tcl --disable-readline >configure.log 2>&1 &&
  make sqlite3.c >make.log 2>&1) || {
  cat "$work"/*.log >&2
  exit 1
}
"$cc" -O2 -c "$work/sqlite3.c" -o "$work/sqlite3.o"
rm -f "$out/libsqlite3.a"
"$ar" rcs "$work/libsqlite3.a" "$work/sqlite3.o"
mv "$work/libsqlite3.a" "$out/libsqlite3.a"
cp "$work/sqlite3.h" "$out/sqlite3.h"
cp "$src/zv-debian-version" "$out/zv-debian-version"
