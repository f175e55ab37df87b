# resources/string_table.py: reads a string table source and writes the tables the build needs.
"""Turns a string table source (one `<id> "<text>"` entry a line) into the driver's own C++ table,
a language module's C++ table with its exported look-ups, or a Windows resource script.

  string_table.py own-cpp   STRINGS OUT.cpp [--image TYPE:NAME=FILE ...] [--namespace NAME]
  string_table.py module-cpp STRINGS OUT.cpp [--image ...]
  string_table.py rc        STRINGS OUT.rc  [--image ...] [--dialog]
  string_table.py check     STRINGS [--complete-against REFERENCE]

Every mode validates the source first and stops with a message naming the file and line.
"""
import argparse
import os
import re
import sys

ENTRY = re.compile(r'^(\d+) "((?:[^"\\]|\\.)*)"$')
ESCAPES = {"n": "\n", '"': '"', "\\": "\\", "t": "\t"}


class TableError(Exception):
    pass


def read_table(path):
    """Returns {id: text}; raises TableError for a malformed line, a duplicate or a bad id."""
    table = {}
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            match = ENTRY.match(line)
            if match is None:
                raise TableError(f"{path}:{number}: expected <id> \"<text>\", got {line!r}")
            string_id = int(match.group(1))
            if not 1 <= string_id <= 65535:
                raise TableError(f"{path}:{number}: id {string_id} is outside 1..65535")
            if string_id in table:
                raise TableError(f"{path}:{number}: id {string_id} appears twice")
            text = re.sub(r"\\(.)", lambda m: unescape(m, path, number), match.group(2))
            table[string_id] = text
    if not table:
        raise TableError(f"{path}: the table is empty")
    return table


def unescape(match, path, number):
    if match.group(1) not in ESCAPES:
        raise TableError(f"{path}:{number}: unknown escape \\{match.group(1)}")
    return ESCAPES[match.group(1)]


def utf16_units(text):
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def cpp_u16_literal(text):
    return "u\"" + "".join(c if 0x20 <= ord(c) < 0x7F and c not in '"\\?' else
                           "".join(f"\\x{u:04x}\" u\"" for u in utf16_units(c))
                           for c in text) + "\""


def parse_images(specs):
    images = []
    for spec in specs or []:
        match = re.match(r"^(BITMAP|ICON):([A-Z0-9#]+)=(.+)$", spec)
        if match is None:
            raise TableError(f"bad --image {spec!r}: expected BITMAP|ICON:NAME=FILE")
        images.append((match.group(1), match.group(2), match.group(3)))
    return images


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as stream:
            if stream.read() == text:
                return
    with open(path, "w", encoding="utf-8", newline="\n") as stream:
        stream.write(text)


def cpp_tables(table, images, source):
    out = [f"// Generated from {os.path.basename(source)} by resources/string_table.py; do not edit.\n",
           "#include <cstddef>\n#include <cstdint>\n\nnamespace {\n\n",
           "struct StringEntry {\n  std::uint16_t nId;\n  std::uint16_t nLength;  // UTF-16 units\n"
           "  const char16_t* pszText;\n};\n\n",
           "// Sorted by id, so a look-up can search it by halves.\nconstexpr StringEntry kStrings[] = {\n"]
    for string_id in sorted(table):
        text = table[string_id]
        out.append(f"    {{{string_id}, {len(utf16_units(text))}, {cpp_u16_literal(text)}}},\n")
    out.append("};\n\nstruct ImageEntry {\n  const char* pszType;\n  const char* pszName;\n"
               "  const unsigned char* pData;\n  std::size_t nBytes;\n};\n\n")
    for index, (_, _, path) in enumerate(images):
        with open(path, "rb") as stream:
            data = stream.read()
        rows = [", ".join(str(b) for b in data[i:i + 24]) for i in range(0, len(data), 24)]
        out.append(f"constexpr unsigned char kImage{index}[] = {{\n    " + ",\n    ".join(rows) + "};\n")
    out.append("\nconstexpr ImageEntry kImages[] = {\n")
    for index, (kind, name, _) in enumerate(images):
        out.append(f"    {{\"{kind}\", \"{name}\", kImage{index}, sizeof kImage{index}}},\n")
    if not images:
        out.append("    {nullptr, nullptr, nullptr, 0},\n")
    out.append("};\nconstexpr std::size_t kImageCount = %d;\n\n" % len(images))
    out.append("""const StringEntry* FindString(unsigned nId) {
  std::size_t nLow = 0, nHigh = sizeof kStrings / sizeof kStrings[0];
  while (nLow < nHigh) {
    std::size_t nMiddle = (nLow + nHigh) / 2;
    if (kStrings[nMiddle].nId == nId) return &kStrings[nMiddle];
    if (kStrings[nMiddle].nId < nId) nLow = nMiddle + 1; else nHigh = nMiddle;
  }
  return nullptr;
}

bool SameText(const char* a, const char* b) {
  while (*a != '\\0' && *a == *b) { ++a; ++b; }
  return *a == *b;
}

const ImageEntry* FindImage(const char* pszType, const char* pszName) {
  if (pszType == nullptr || pszName == nullptr) return nullptr;
  for (std::size_t i = 0; i < kImageCount; ++i) {
    if (SameText(kImages[i].pszType, pszType) && SameText(kImages[i].pszName, pszName)) return &kImages[i];
  }
  return nullptr;
}

}  // namespace
""")
    return "".join(out)


LOOKUPS = """
// The look-ups a module answers with (abi/language_module.h describes them).
{linkage} int {prefix}ResourceString(unsigned nId, const char16_t** ppText, unsigned* pnLength) {{
  const StringEntry* entry = FindString(nId);
  if (entry == nullptr || ppText == nullptr || pnLength == nullptr) return 0;
  *ppText = entry->pszText;
  *pnLength = entry->nLength;
  return 1;
}}

{linkage} int {prefix}ResourceImage(const char* pszType, const char* pszName, const unsigned char** ppData,
                 unsigned* pnBytes) {{
  const ImageEntry* entry = FindImage(pszType, pszName);
  if (entry == nullptr || ppData == nullptr || pnBytes == nullptr) return 0;
  *ppData = entry->pData;
  *pnBytes = static_cast<unsigned>(entry->nBytes);
  return 1;
}}
"""


def own_cpp(table, images, source, namespace):
    text = cpp_tables(table, images, source)
    text += f"\nnamespace {namespace} {{\n"
    text += LOOKUPS.format(linkage="", prefix="Own")
    text += f"}}  // namespace {namespace}\n"
    return text


def module_cpp(table, images, source):
    text = cpp_tables(table, images, source)
    text += '\n#include "abi/language_module.h"\n'
    text += LOOKUPS.format(linkage='extern "C" ZV_RESOURCE_EXPORT', prefix="Zv")
    return text


def rc_string(text):
    out = []
    for c in text:
        if c == '"':
            out.append('""')
        elif c == "\n":
            out.append("\\n")
        elif c == "\\":
            out.append("\\\\")
        elif 0x20 <= ord(c) < 0x7F:
            out.append(c)
        else:
            out.extend(f"\\x{u:04x}" for u in utf16_units(c))
    return 'L"' + "".join(out) + '"'


DIALOG = """
// The Choose Folder dialog: a tree of stores and folders (1001) with OK (1) and Cancel (2).
129 DIALOGEX 0, 0, 220, 200
STYLE DS_MODALFRAME | DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Choose Folder"
FONT 8, "MS Shell Dlg"
BEGIN
  CONTROL "", 1001, "SysTreeView32", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 7, 206, 162
  DEFPUSHBUTTON "OK", IDOK, 109, 177, 50, 14
  PUSHBUTTON "Cancel", IDCANCEL, 163, 177, 50, 14
END
"""


def rc_script(table, images, source, dialog):
    out = [f"// Generated from {os.path.basename(source)} by resources/string_table.py; do not edit.\n",
           "#include <windows.h>\n#include <commctrl.h>\n\nLANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL\n\n"]
    for kind, name, path in images:
        resource_name = name[1:] if name.startswith("#") else name
        path = os.path.abspath(path).replace("\\", "/")
        out.append(f'{resource_name} {kind} "{path}"\n')
    if dialog:
        out.append(DIALOG)
    out.append("\nSTRINGTABLE\nBEGIN\n")
    for string_id in sorted(table):
        out.append(f"  {string_id}, {rc_string(table[string_id])}\n")
    out.append("END\n")
    return "".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["own-cpp", "module-cpp", "rc", "check"])
    parser.add_argument("strings")
    parser.add_argument("output", nargs="?")
    parser.add_argument("--image", action="append")
    parser.add_argument("--dialog", action="store_true")
    parser.add_argument("--complete-against")
    # The driver's own table goes into the driver; a program that names things as the driver
    # does carries a copy in a namespace of its own.
    parser.add_argument("--namespace", default="resources::detail")
    args = parser.parse_args(argv)
    try:
        table = read_table(args.strings)
        if args.complete_against:
            reference = read_table(args.complete_against)
            missing = sorted(set(reference) - set(table))
            extra = sorted(set(table) - set(reference))
            if missing or extra:
                raise TableError(f"{args.strings}: ids missing {missing}, ids not in "
                                 f"{args.complete_against} {extra}")
        images = parse_images(args.image)
        if args.mode == "check":
            return 0
        if args.output is None:
            raise TableError("an output file is needed")
        if args.mode == "own-cpp":
            text = own_cpp(table, images, args.strings, args.namespace)
        elif args.mode == "module-cpp":
            text = module_cpp(table, images, args.strings)
        else:
            text = rc_script(table, images, args.strings, args.dialog)
        write_if_changed(args.output, text)
        return 0
    except (TableError, OSError) as error:
        print(f"string_table.py: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
