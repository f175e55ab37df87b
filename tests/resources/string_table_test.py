# tests/resources/string_table_test.py: the string table generator and the used-id check refuse
# what they must. Usage: string_table_test.py RESOURCES_DIR
import os
import subprocess
import sys
import tempfile
import unittest

RESOURCES = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                                       "..", "..", "resources")
TOOL = os.path.join(RESOURCES, "string_table.py")
CHECK = os.path.join(RESOURCES, "check_string_ids.py")


def run(*args):
    return subprocess.run([sys.executable, *args], capture_output=True, text=True)


class StringTableTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as stream:
            stream.write(text)
        return path

    def test_malformed_tables_are_refused_with_their_line(self):
        cases = {
            "missing quotes": '2000 Outlook\n',
            "duplicate id": '2000 "a"\n2000 "b"\n',
            "unknown escape": '2000 "a\\q"\n',
            "id out of range": '70000 "a"\n',
            "empty table": '# nothing\n',
        }
        for what, text in cases.items():
            with self.subTest(what):
                result = run(TOOL, "check", self.write("t.txt", text))
                self.assertEqual(result.returncode, 1)
                self.assertIn("t.txt", result.stderr)

    def test_a_language_table_must_carry_exactly_the_reference_ids(self):
        reference = self.write("en.txt", '2000 "Outlook"\n2001 "Appointment"\n')
        short = self.write("de.txt", '2000 "Outlook"\n')
        result = run(TOOL, "check", short, "--complete-against", reference)
        self.assertEqual(result.returncode, 1)
        self.assertIn("2001", result.stderr)
        full = self.write("de2.txt", '2000 "Outlook"\n2001 "Termin"\n')
        self.assertEqual(run(TOOL, "check", full, "--complete-against", reference).returncode, 0)

    def test_the_rc_script_escapes_quotes_newlines_and_non_ascii(self):
        table = self.write("t.txt", '2000 "say \\"hi\\"\\nnow"\n2001 "\u00c4"\n')
        out = os.path.join(self.dir.name, "t.rc")
        self.assertEqual(run(TOOL, "rc", table, out).returncode, 0)
        with open(out, encoding="utf-8") as stream:
            script = stream.read()
        self.assertIn('2000, L"say ""hi""\\nnow"', script)
        self.assertIn('2001, L"\\x00c4"', script)

    def test_used_ids_without_text_fail_the_check(self):
        table = self.write("strings.txt", '2000 "Outlook"\n')
        self.write("src/driver/a.cpp", "auto s = language::LoadEngineString(2000);\n")
        self.assertEqual(run(CHECK, table, os.path.join(self.dir.name, "src")).returncode, 0)
        self.write("src/outlook/session.cpp", "constexpr std::uint16_t kMissingId = 3001;\n")
        result = run(CHECK, table, os.path.join(self.dir.name, "src"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("3001", result.stderr)
        os.remove(os.path.join(self.dir.name, "src/outlook/session.cpp"))
        self.write("src/itemtables/mail.cpp", "const Row kRows[] = {{2213, 11, 11}};\n")
        result = run(CHECK, table, os.path.join(self.dir.name, "src"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("2213", result.stderr)


if __name__ == "__main__":
    unittest.main()
