#!/usr/bin/env bash
# tests/check_exports.sh: checks a built driver module's export surface with the shared checker
# when it is there (ZEDOVOVA_SHARED_TOOLS or ../shared/tools), else with our own export list.
set -euo pipefail
module=${1:?usage: check_exports.sh MODULE}
here=$(cd "$(dirname "$0")" && pwd)
tools=${ZEDOVOVA_SHARED_TOOLS:-$here/../../shared/tools}
# Every export of a PE module must point inside the module: a name whose address lies outside it
# loads, and GetProcAddress then finds nothing.
if file -b "$module" | grep -q PE32; then
  headers=$(i686-w64-mingw32-objdump -p "$module")
  size=$((16#$(sed -n 's/^SizeOfImage[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<<"$headers")))
  count=0
  while read -r rva; do
    count=$((count + 1))
    if (( 16#$rva >= size )); then
      echo "export $count points outside the module: 0x$rva"
      exit 1
    fi
  done < <(sed -n 's/.*\][[:space:]]\+\([0-9a-fA-F]\+\) Export RVA$/\1/p' <<<"$headers")
  ((count > 0)) || { echo "no export addresses found"; exit 1; }
fi
if [[ -x $tools/check-exports ]]; then
  exec "$tools/check-exports" "$module"
fi
# Fallback: every name of driver/exports.txt must be exported.
bad=0
if file -b "$module" | grep -q PE32; then
  table=$(i686-w64-mingw32-objdump -p "$module")
else
  table=$(nm -D --defined-only "$module")
fi
while read -r name _; do
  [[ -z $name || $name == \#* ]] && continue
  grep -q -E "[] ]$name\$" <<<"$table" || { echo "missing export $name"; bad=$((bad + 1)); }
done < "$here/../driver/exports.txt"
echo "exports checked against driver/exports.txt, faults: $bad"
((bad == 0))
