# resources/check_string_ids.py: fails when the code uses a string id that the table lacks.
"""Scans the core's sources for string ids and checks each against resources/strings.txt.

An id counts as used where a look-up names it (LoadEngineString(2005), LoadResourceString(...),
LoadOwnString(...)), where a constant named like an id holds it (kNotInstalledId = 3000) and, in
the item tables and the table model, where a brace-initialised table
row starts with or holds an id of the string table's ranges (2000-2005, 2106, 2200-2999, 3000,
3001, 4000, 57344). Usage: check_string_ids.py STRINGS SOURCE_ROOT
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import string_table  # noqa: E402

CORE = ["driver", "language", "outlook", "tablemodel", "itemtables"]
TABLE_FOLDERS = ["tablemodel", "itemtables"]
LOOKUP = re.compile(r"\bLoad(?:Engine|Own|Resource)String\s*\(\s*(\d+)")
NAMED_ID = re.compile(r"\bk\w*Id\s*(?:=\s*|\{\s*)(\d{4,5})\b")
ROW_ID = re.compile(r"[{,]\s*(\d{4,5})\s*(?=[,}])")


def in_id_range(value):
    return (2000 <= value <= 2005 or value == 2106 or 2200 <= value <= 2999 or
            value in (3000, 3001, 4000, 57344))


def used_ids(root):
    used = {}
    for folder in CORE:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as stream:
                    text = stream.read()
                text = re.sub(r"//[^\n]*", "", text)
                found = [int(m) for m in LOOKUP.findall(text)]
                found += [int(m) for m in NAMED_ID.findall(text) if in_id_range(int(m))]
                if folder in TABLE_FOLDERS:
                    found += [int(m) for m in ROW_ID.findall(text) if in_id_range(int(m))]
                for value in found:
                    used.setdefault(value, os.path.relpath(path, root))
    return used


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        table = string_table.read_table(argv[0])
    except string_table.TableError as error:
        print(f"check_string_ids.py: {error}", file=sys.stderr)
        return 1
    missing = {i: where for i, where in used_ids(argv[1]).items() if i not in table}
    for string_id, where in sorted(missing.items()):
        print(f"{where}: string id {string_id} has no text in {argv[0]}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
