# tests/check_layers.py: fails when a source file includes a header of a layer above its own.
"""Checks every C++ source file of a tree against the layers of cmake/layers.txt.

Each line of the layers file names a layer (a folder, or a sub-folder such as host/cli) and the
layers it stands on; every layer a line names must have a line of its own before it. A file
belongs to the longest layer that holds its folder, posix/ and win32/ files included, and may
include its own layer's headers and those of every layer below it. The test tree follows the
layers: tests/<layer> stands on <layer>, on tests/support and on the tests of the layers <layer>
stands on, unless the layers file gives tests/<layer> a line of its own. Includes of folders that
are no layer (the system's, the libraries') are not judged; an include that climbs out of the
include roots ("../") is refused.

  check_layers.py SOURCE_ROOT [LAYERS_FILE]   (default SOURCE_ROOT/cmake/layers.txt)

Exits 0 when every include keeps to the order, 1 when one does not (each named with its file and
line), 2 when the layers file itself is malformed.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LINE = re.compile(r"^([a-z0-9_]+(?:/[a-z0-9_]+)*)\s*(?::\s*(.*))?$")


class LayersError(Exception):
    pass


def read_layers(path):
    """Returns {layer: [layers it stands on]}, the test tree's layers added."""
    lines = []
    with open(path, encoding="utf-8") as stream:
        for number, text in enumerate(stream, 1):
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            match = LINE.match(text)
            if match is None:
                raise LayersError(f"{path}:{number}: expected 'layer' or 'layer: lower ...'")
            lines.append((number, match.group(1), (match.group(2) or "").split()))
    named = {name for _, name, _ in lines}
    layers = {}
    for number, name, below in lines:
        if name in layers:
            raise LayersError(f"{path}:{number}: {name} has a line already")
        for lower in below:
            if lower not in layers:
                raise LayersError(f"{path}:{number}: {name} stands on {lower}, which has no "
                                  "line before it")
        layers[name] = below
        tests = "tests/" + name
        if not name.startswith("tests/") and tests not in named:
            layers[tests] = [name] + [l for l in ["tests/support"] if l in named] + [
                "tests/" + lower for lower in below if not lower.startswith("tests/")]
    try:
        below_of(layers)
    except LayersError as error:
        raise LayersError(f"{path}: {error}") from None
    return layers


def below_of(layers):
    """Returns {layer: the set of layers it may include}, itself among them."""
    allowed = {}

    def reach(name, seen):
        if name not in allowed:
            if name in seen:
                raise LayersError(f"{name} stands on itself through " + ", ".join(sorted(seen)))
            found = {name}
            for lower in layers[name]:
                found |= reach(lower, seen | {name})
            allowed[name] = found
        return allowed[name]

    for name in layers:
        reach(name, set())
    return allowed


def layer_of(path, layers):
    """The longest layer holding the folder path `path` (components joined with '/'), or None."""
    parts = path.split("/")
    for length in range(len(parts), 0, -1):
        candidate = "/".join(parts[:length])
        if candidate in layers:
            return candidate
    return None


def source_files(root):
    for directory, folders, files in os.walk(root):
        here = os.path.relpath(directory, root).replace(os.sep, "/")
        # Build trees (build/ and any other configured one) and hidden folders are not sources.
        folders[:] = sorted(
            f for f in folders
            if not f.startswith(".") and not (here == "." and f == "build")
            and not os.path.islink(os.path.join(directory, f))
            and not os.path.exists(os.path.join(directory, f, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield name if here == "." else here + "/" + name


def check(root, layers):
    """Returns the faults, one text each."""
    allowed = below_of(layers)
    tops = {name.split("/")[0] for name in layers}
    faults = []
    for relative in source_files(root):
        folder = relative.rsplit("/", 1)[0] if "/" in relative else ""
        own = layer_of(folder, layers)
        if own is None:
            faults.append(f"{relative}: no layer of the layers file holds {folder or 'the root'}")
            continue
        with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as stream:
            for number, text in enumerate(stream, 1):
                match = INCLUDE.match(text)
                if match is None:
                    continue
                quoted, target = match.group(1) == '"', match.group(2)
                parts = target.split("/")
                if quoted and (".." in parts or target.startswith("/")):
                    faults.append(f"{relative}:{number}: {own} includes {target}, outside the "
                                  "include roots")
                    continue
                if len(parts) < 2 or parts[0] not in tops:
                    continue  # beside the file, or the system's or a library's header
                theirs = layer_of("/".join(parts[:-1]), layers)
                if theirs is None:
                    faults.append(f"{relative}:{number}: {own} includes {target}, which no "
                                  "layer holds")
                elif theirs not in allowed[own]:
                    faults.append(f"{relative}:{number}: {own} includes {target} ({theirs} is "
                                  f"not below {own})")
    return faults


def main(argv):
    if len(argv) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[0]
    path = argv[1] if len(argv) == 2 else os.path.join(root, "cmake", "layers.txt")
    try:
        layers = read_layers(path)
    except (LayersError, OSError) as error:
        print(f"check_layers.py: {error}", file=sys.stderr)
        return 2
    faults = check(root, layers)
    for fault in faults:
        print(fault)
    print(f"include layers checked against {os.path.relpath(path, root)}, faults: {len(faults)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
