// tests/tablemodel/win32/memo_file_test.cpp: Win32 only. The memo spill file's Windows rules (its
// name, its folder from TMP, delete-on-close, binary mode), the counterpart of the POSIX checks in
// tests/tablemodel/posix/memo_file_test.cpp.
#include "tablemodel/memo_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/win32/win32.h"
#include "tests/support/temp_dir.h"
#include "tests/tablemodel/memo_file_peer.h"

namespace {

using MemoFileWin32Test = testsupport::TempDirTest;

TEST_F(MemoFileWin32Test, TheSpillFileLivesInTheTempFolderAndIsGoneAfterwards) {
  {
    tablemodel::MemoFile memo;
    const std::string& path = tablemodel::CMemoFileTestPeer::PathOf(memo);
    ASSERT_FALSE(path.empty());
    auto entries = m_tempDir.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // GetTempFileNameA keeps the first three letters of the prefix and adds a hex number.
    EXPECT_EQ(entries[0].rfind("mem", 0), 0u) << entries[0];
    EXPECT_EQ(entries[0].substr(entries[0].size() - 4), ".tmp") << entries[0];
    EXPECT_NE(path.find(entries[0]), std::string::npos) << path;
    // Open delete-on-close without sharing: no one else opens it, and the system removes it
    // with the last handle, also when the process is ended.
    HANDLE hOther = ::CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(hOther, INVALID_HANDLE_VALUE) << "another handle opened the spill file";
    if (hOther != INVALID_HANDLE_VALUE) ::CloseHandle(hOther);
  }
  EXPECT_TRUE(m_tempDir.Entries().empty());
}

TEST_F(MemoFileWin32Test, TextsWithLineBreaksAndControlZReadBackByteForByte) {
  // A stream in text mode would turn "\n" into "\r\n" and stop reading at ^Z.
  const char kText[] = "eins\r\nzwei\ndrei\x1a vier";
  const std::uint32_t nLength = sizeof kText - 1;
  tablemodel::MemoFile memo;
  zv::MemoReference reference{};
  ASSERT_TRUE(testsupport::AppendText(memo, "x"));
  ASSERT_TRUE(testsupport::AppendText(memo, std::string_view(kText, nLength), &reference));
  EXPECT_EQ(+reference.nPosition, 1u);
  std::uint32_t nRead = 0;
  char buffer[sizeof kText] = {};
  ASSERT_TRUE(memo.Read(buffer, nLength, 1, nRead));
  EXPECT_EQ(nRead, nLength);
  EXPECT_EQ(std::string(buffer, nRead), std::string(kText, nLength));
}

TEST_F(MemoFileWin32Test, AMissingTempFolderIsNamedWithTheCause) {
  const std::string missing = m_tempDir.Path() + "\\does-not-exist";
  ASSERT_EQ(::_putenv_s("TMP", missing.c_str()), 0);
  {
    tablemodel::MemoFile memo;
    EXPECT_FALSE(memo.IsOpen());
    EXPECT_TRUE(tablemodel::CMemoFileTestPeer::PathOf(memo).empty());
    EXPECT_EQ(memo.GetError().rfind("The memo file cannot be created in '" + missing, 0), 0u)
        << memo.GetError();
    EXPECT_FALSE(testsupport::AppendText(memo, "abc"));
  }
  ASSERT_EQ(::_putenv_s("TMP", m_tempDir.Path().c_str()), 0);
}

// A process that is ended while it holds a spill file (an engine killed in the middle of a read)
// leaves nothing: the system closes its handles, and the file goes with the last one. The suite
// runs itself as that process, with ZV_HOLD_SPILL_FILE naming this test's folder.
TEST_F(MemoFileWin32Test, AnEndedProcessLeavesNoSpillFile) {
  if (const char* pszFolder = std::getenv("ZV_HOLD_SPILL_FILE")) {
    // The child's spill file goes to the parent's folder; its own stays empty and goes now.
    ::RemoveDirectoryA(m_tempDir.Path().c_str());
    if (::_putenv_s("TMP", pszFolder) != 0) ::ExitProcess(2);
    tablemodel::MemoFile memo;
    if (testsupport::AppendText(memo, "held")) ::Sleep(INFINITE);
    ::ExitProcess(3);
  }
  char szSelf[MAX_PATH];
  ASSERT_NE(::GetModuleFileNameA(nullptr, szSelf, sizeof szSelf), 0u);
  ASSERT_TRUE(::SetEnvironmentVariableA("ZV_HOLD_SPILL_FILE", m_tempDir.Path().c_str()));
  std::string command = std::string("\"") + szSelf +
                        "\" --gtest_filter=MemoFileWin32Test.AnEndedProcessLeavesNoSpillFile";
  // The child's own report goes nowhere.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE hNul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = hNul;
  startup.hStdError = hNul;
  PROCESS_INFORMATION process{};
  const BOOL bStarted = ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                         nullptr, &startup, &process);
  ::SetEnvironmentVariableA("ZV_HOLD_SPILL_FILE", nullptr);
  if (hNul != INVALID_HANDLE_VALUE) ::CloseHandle(hNul);
  ASSERT_TRUE(bStarted);
  // Waits (at most a minute) for the child to hold its spill file.
  for (int i = 0; i < 600 && m_tempDir.OpenSpillFiles().empty(); ++i) {
    if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
  }
  EXPECT_EQ(m_tempDir.OpenSpillFiles().size(), 1u) << "the child holds no spill file";
  ::TerminateProcess(process.hProcess, 9);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The system closes the ended process's handles on its own time.
  for (int i = 0; i < 100 && !m_tempDir.Entries().empty(); ++i) ::Sleep(100);
  EXPECT_TRUE(m_tempDir.Entries().empty()) << "the ended process left its spill file";
}

}  // namespace
