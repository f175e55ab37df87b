# tests/check_layers_test.py: the include check refuses every include of a layer above the
# file's own, in small trees of its own. Usage: check_layers_test.py [CHECK_SCRIPT]
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                                   "check_layers.py")

# A small order of the same shape as the project's: a line, a side branch with a sub-layer.
LAYERS = """# layers of the test trees
platform
abi: platform
automation: abi
tablemodel: automation
driver: tablemodel
host: abi
host/cli: host automation
tests/support: platform
tests/e2e: driver host/cli tests/driver
"""

# Every file here keeps to the order.
GOOD = {
    "platform/platform.h": "#pragma once\n#include <string>\n",
    "platform/win32/win32.h": '#include "platform/platform.h"\n#include <windows.h>\n',
    "abi/records.h": '#include "platform/platform.h"\n',
    "automation/variant.h": '#include "abi/records.h"\n#include "platform/platform.h"\n',
    "tablemodel/memo_file.h": '#include "abi/records.h"\n#include "automation/variant.h"\n',
    "tablemodel/memo_file.cpp": '#include "tablemodel/memo_file.h"\n#include "local.inc"\n',
    "driver/exports.cpp": '#include "tablemodel/memo_file.h"\n#include <gtest/gtest.h>\n',
    "host/engine.h": '#include "abi/records.h"\n',
    "host/cli/main.cpp": '#include "host/engine.h"\n#include "automation/variant.h"\n',
    "tests/support/temp_dir.h": '#include "platform/platform.h"\n',
    "tests/automation/fake.h": '#include "automation/variant.h"\n',
    "tests/tablemodel/memo_file_test.cpp": ('#include "tablemodel/memo_file.h"\n'
                                            '#include "tests/automation/fake.h"\n'
                                            '#include "tests/support/temp_dir.h"\n'),
    "tests/e2e/driver_test.cpp": ('#include "host/engine.h"\n#include "driver/exports.h"\n'
                                  '#include "tests/tablemodel/fixture.h"\n'),
    # A build tree's generated files and links are not sources.
    "build/linux/layers/tablemodel/generated.cpp": '#include "driver/exports.h"\n',
}


def run(root, layers=None):
    args = [sys.executable, CHECK, root] + ([layers] if layers else [])
    return subprocess.run(args, capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("cmake/layers.txt", LAYERS)
        for path, text in GOOD.items():
            self.write(path, text)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as stream:
            stream.write(text)

    def test_a_tree_that_keeps_to_the_order_passes(self):
        result = run(self.root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("faults: 0", result.stdout)

    def test_each_include_of_a_higher_layer_is_named_with_its_file_and_line(self):
        cases = [
            ("the model reaching up into the driver", "tablemodel/x.h",
             '#pragma once\n#include "driver/exports.h"\n',
             'tablemodel/x.h:2: tablemodel includes driver/exports.h (driver is not below '
             'tablemodel)'),
            ("a win32 file the Linux build never compiles", "tablemodel/win32/x.cpp",
             '#include "driver/exports.h"\n', "tablemodel/win32/x.cpp:1: tablemodel includes"),
            ("a posix file", "abi/posix/x.cpp", '#include "automation/variant.h"\n',
             "abi/posix/x.cpp:1: abi includes automation/variant.h"),
            ("angle brackets", "tablemodel/y.cpp", "#include <driver/exports.h>\n",
             "tablemodel/y.cpp:1: tablemodel includes driver/exports.h"),
            ("the engine's side reaching the automation layer", "host/loader.cpp",
             '#include "automation/variant.h"\n', "host/loader.cpp:1: host includes"),
            ("a layer including its sub-layer above it", "host/engine.cpp",
             '#include "host/cli/main.h"\n', "host/engine.cpp:1: host includes host/cli/main.h"),
            ("a side branch reaching the main line", "host/cli/x.cpp",
             '#include "tablemodel/memo_file.h"\n', "host/cli/x.cpp:1: host/cli includes"),
            ("a suite including its layer's caller", "tests/tablemodel/x_test.cpp",
             '#include "driver/exports.h"\n', "tests/tablemodel/x_test.cpp:1: tests/tablemodel"),
            ("a suite using the fakes of a higher layer's suites", "tests/automation/y_test.cpp",
             '#include "tests/tablemodel/fixture.h"\n',
             "tests/automation/y_test.cpp:1: tests/automation includes tests/tablemodel/"),
            ("test support reaching above the platform", "tests/support/x.cpp",
             '#include "abi/records.h"\n', "tests/support/x.cpp:1: tests/support includes"),
            ("a folder that is no layer", "tests/layers/x.h", '#include "platform/platform.h"\n',
             "tests/layers/x.h: no layer of the layers file holds tests/layers"),
            ("an include out of the roots", "driver/z.cpp", '#include "../host/engine.h"\n',
             "driver/z.cpp:1: driver includes ../host/engine.h, outside the include roots"),
            ("an include of a folder that no layer holds", "driver/w.cpp",
             '#include "tests/nothing/x.h"\n', "driver/w.cpp:1: driver includes "
             "tests/nothing/x.h, which no layer holds"),
        ]
        for what, path, text, fault in cases:
            with self.subTest(what):
                self.write(path, text)
                result = run(self.root)
                os.remove(os.path.join(self.root, path))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(fault, result.stdout)
                self.assertIn("faults: 1", result.stdout)

    def test_a_malformed_layers_file_is_refused(self):
        cases = {
            "a layer standing on one without a line before it": "abi: platform\nplatform\n",
            "a layer with two lines": "platform\nplatform\n",
            "a line that names no layer": "Platform!\n",
            "a test layer standing on itself": "platform\ntests/support: tests/platform\n",
        }
        for what, text in cases.items():
            with self.subTest(what):
                layers = os.path.join(self.root, "layers.txt")
                with open(layers, "w", encoding="utf-8") as stream:
                    stream.write(text)
                result = run(self.root, layers)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn("layers.txt", result.stderr)


if __name__ == "__main__":
    unittest.main()
