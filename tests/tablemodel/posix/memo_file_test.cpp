// tests/tablemodel/posix/memo_file_test.cpp: POSIX only. The spill file's POSIX rules: no name in
// its folder while open, mode 0600, close-on-exec, the folder from $TMPDIR, the file-size limit.
#include "tablemodel/memo_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "tests/tablemodel/memo_file_peer.h"

namespace {

using MemoFilePosixTest = testsupport::TempDirTest;

// The descriptor that holds `path` (which the system shows as deleted), or -1.
int DescriptorOf(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec).string() == path + " (deleted)")
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

TEST_F(MemoFilePosixTest, TheSpillFileIsPrivateNamedMemoAndNeverInItsFolder) {
  tablemodel::MemoFile memo;
  ASSERT_TRUE(memo.IsOpen()) << memo.GetError();
  const std::string& path = tablemodel::CMemoFileTestPeer::PathOf(memo);
  EXPECT_EQ(path.rfind(m_tempDir.Path() + "/memo", 0), 0u) << path;
  // Gone from the folder as soon as it is open: a process killed while reading leaves nothing.
  EXPECT_TRUE(m_tempDir.Entries().empty());
  const int fd = DescriptorOf(path);
  ASSERT_GE(fd, 0) << "no descriptor holds " << path;
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a program the engine starts inherits it";
}

// Past the soft file-size limit the system would end the process with SIGXFSZ; the memo file
// refuses the text instead, and leaves the signal's disposition as the engine set it.
TEST_F(MemoFilePosixTest, TheFileSizeLimitFailsATextInsteadOfEndingTheProcess) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &before), 0);
  tablemodel::MemoFile memo(4096);
  std::string text(1000, 't');
  std::uint32_t nTexts = 0;
  struct rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  while (nTexts < 100 && testsupport::AppendText(memo, text)) ++nTexts;
  const std::string error = memo.GetError();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(nTexts, 65u) << "every text that fits below the limit";
  EXPECT_EQ(error,
            "The memo file cannot grow: File too large (the process's file-size limit is 65536 "
            "bytes).");
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  std::string back(1000, '\0');
  std::uint32_t nRead = 0;
  ASSERT_TRUE(memo.Read(back.data(), 1000, 64 * 1000, nRead));
  EXPECT_EQ(back, text);
}

TEST_F(MemoFilePosixTest, AnUnusableTempDirectoryIsNamedWithTheCause) {
  const std::string missing = m_tempDir.Path() + "/does-not-exist";
  ::setenv("TMPDIR", missing.c_str(), 1);
  tablemodel::MemoFile memo;
  ::setenv("TMPDIR", m_tempDir.Path().c_str(), 1);
  EXPECT_FALSE(memo.IsOpen());
  EXPECT_EQ(memo.GetError(),
            "The memo file cannot be created in '" + missing + "/': No such file or directory.");
  EXPECT_FALSE(testsupport::AppendText(memo, "abc"));
}

}  // namespace
