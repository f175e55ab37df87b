// tests/support/temp_dir.h: a fresh temporary directory per test, set as $TMPDIR, that must be
// empty again when the test ends (nothing the driver spilled may stay behind).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_strPath; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;
  // Names of the driver's spill files that this process holds open in the directory, sorted
  // (POSIX: seen through the process's descriptors, since they have no name in the folder while
  // open; Windows: the "mem*.tmp" entries, which keep their names until closed).
  std::vector<std::string> OpenSpillFiles() const;

 private:
  std::string m_strPath;
  std::string m_strOldTmpdir;
  bool m_bHadTmpdir = false;
};

// A test fixture whose tests each run with their own $TMPDIR, checked empty at the end.
class TempDirTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(m_tempDir.Entries().empty()) << "files left behind in " << m_tempDir.Path();
  }
  TempDir m_tempDir;
};

}  // namespace testsupport
