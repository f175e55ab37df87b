# tests/check_nodiscard.py: fails when code casts away the result of a [[nodiscard]] function.
"""Collects the names of the functions declared [[nodiscard]] under SOURCE_ROOT and reports every
`(void)Name(...)` or `static_cast<void>(Name(...))` of one of them (also through `x.`, `p->` and
`ns::`). A status answered and thrown away by a cast hides an error as surely as one ignored;
the compiler already refuses the plain drop. A name also declared without [[nodiscard]] (an
overload that answers nothing to act on) is not checked. Test code is left out: there a
cast-away call is how EXPECT_THROW and the fuzzers call for the effect alone.
Usage: check_nodiscard.py SOURCE_ROOT
"""
import os
import re
import sys

SKIPPED = {"build", "tests", ".git"}
SUFFIXES = (".h", ".cpp", ".inc")
DECLARED = re.compile(
    r"\[\[nodiscard\]\]\s*(?:(?:static|virtual|inline|constexpr|friend|explicit)\s+)*"
    r"[^;{}()]*?\b([A-Za-z_]\w*)\s*\(")
# A declaration in a header without [[nodiscard]]: a return type, then the unqualified name and
# "(" (definitions in .cpp files repeat no attribute, so they are not looked at).
PLAIN = re.compile(
    r"^\s*(?:(?:static|virtual|inline|constexpr|friend|explicit)\s+)*"
    r"(?!return\b|else\b|throw\b|case\b|delete\b|new\b)[A-Za-z_][\w:<>,*& ]*[\s*&]"
    r"([A-Za-z_]\w*)\s*\(", re.M)
DROPPED = re.compile(
    r"(?:\(void\)|static_cast<void>\()\s*\(*\s*(?:[A-Za-z_]\w*\s*(?:::|\.|->)\s*)*([A-Za-z_]\w*)\s*\(")


def sources(root):
    for folder, dirs, files in os.walk(root):
        if folder == root:
            dirs[:] = [d for d in dirs if d not in SKIPPED]
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SUFFIXES):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield os.path.relpath(path, root), f.read()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_nodiscard.py SOURCE_ROOT")
    files = list(sources(sys.argv[1]))
    names = {m.group(1) for _, text in files for m in DECLARED.finditer(text)}
    plain = set()
    for path, text in files:
        if not path.endswith(".h"):
            continue
        for m in PLAIN.finditer(text):
            # The attribute stands before the name on its line, or alone on the line before.
            start = text.rfind("\n", 0, m.start(1)) + 1
            previous = text[text.rfind("\n", 0, max(start - 1, 0)) + 1:max(start - 1, 0)]
            if "[[nodiscard]]" not in text[start:m.start(1)] and \
                    previous.strip() != "[[nodiscard]]":
                plain.add(m.group(1))
    overloaded = names & plain
    names -= overloaded
    faults = 0
    for path, text in files:
        for number, line in enumerate(text.splitlines(), 1):
            for m in DROPPED.finditer(line):
                if m.group(1) in names:
                    print(f"{path}:{number}: the result of {m.group(1)} ([[nodiscard]]) is cast away")
                    faults += 1
    print(f"{len(names)} [[nodiscard]] functions checked ({len(overloaded)} names also declared"
          f" without it left out), {faults} results cast away")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
