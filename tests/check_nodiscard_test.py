# tests/check_nodiscard_test.py: the [[nodiscard]] check refuses every cast-away status and
# nothing else, in small trees of its own. Usage: check_nodiscard_test.py [CHECK_SCRIPT]
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                                   "check_nodiscard.py")

STATUS_H = """#pragma once
[[nodiscard]] bool Flush(int nHandle);
namespace io {
class CFile {
 public:
  [[nodiscard]] static bool Open(const char* psz);
  [[nodiscard]]
  bool Close();
  // Two forms: the one that answers nothing leaves the name unchecked.
  [[nodiscard]] bool Seek(long n, int& nWhere);
  void Seek(long n);
};
}  // namespace io
void Log(const char* psz);
"""


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckNodiscardTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("io/status.h", STATUS_H)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as stream:
            stream.write(text)

    def test_answered_statuses_and_plain_calls_pass(self):
        self.write("io/use.cpp", """#include "io/status.h"
bool Use(io::CFile& file, io::CFile* pFile) {
  if (!Flush(1)) return false;
  (void)Log("x");
  (void)file.Seek(4);
  const bool bOpen = io::CFile::Open("a");
  return bOpen && pFile->Close();
}
""")
        result = run(self.root)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_every_form_of_a_cast_away_status_is_refused(self):
        cases = {
            "plain": "(void)Flush(1);",
            "spaced": "(void) Flush(1);",
            "member": "(void)file.Close();",
            "through a pointer": "(void)pFile->Close();",
            "qualified": "(void)io::CFile::Open(\"a\");",
            "static_cast": "static_cast<void>(Flush(2));",
            "parenthesised": "(void)(Flush(3));",
        }
        for name, statement in cases.items():
            with self.subTest(name):
                self.write("io/use.cpp", '#include "io/status.h"\n'
                           "void Use(io::CFile& file, io::CFile* pFile) {\n  " + statement +
                           "\n}\n")
                result = run(self.root)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("io/use.cpp:3: the result of", result.stdout)

    def test_tests_and_build_trees_are_left_out(self):
        for path in ("tests/io/use_test.cpp", "build/gen/use.cpp"):
            self.write(path, '#include "io/status.h"\nvoid T() { (void)Flush(1); }\n')
        result = run(self.root)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
