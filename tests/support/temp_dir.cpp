// tests/support/temp_dir.cpp: per-test temporary directories.
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace testsupport {

// Gives a test its own directory and points $TMPDIR at it, and on destruction restores the old
// value, or its absence, before deleting the tree. In between, Entries lists what the directory
// shows, and OpenSpillFiles finds deleted files that a descriptor still holds.
TempDir::TempDir() {
  const char* old = std::getenv("TMPDIR");
  m_bHadTmpdir = old != nullptr;
  if (old != nullptr) m_strOldTmpdir = old;
  std::string base = std::filesystem::temp_directory_path().string() + "/zvtest.XXXXXX";
  if (m_bHadTmpdir) base = m_strOldTmpdir + "/zvtest.XXXXXX";
  // mkdtemp writes the final name over the X's in base, so base must be a writable buffer.
  char* made = ::mkdtemp(base.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  m_strPath = made;
  ::setenv("TMPDIR", m_strPath.c_str(), 1);
}

TempDir::~TempDir() {
  if (m_bHadTmpdir) {
    ::setenv("TMPDIR", m_strOldTmpdir.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  // With an error code, remove_all reports a failed deletion without throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_strPath, ec);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_strPath))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TempDir::OpenSpillFiles() const {
  std::vector<std::string> names;
  const std::string prefix = m_strPath + "/memo";
  const std::string deleted = " (deleted)";
  // Linux shows an open but deleted file as its old path plus " (deleted)": "<m_strPath>/memo1
  // (deleted)" yields "memo1".
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (ec || target.rfind(prefix, 0) != 0 || target.size() < prefix.size() + deleted.size() ||
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) != 0)
      continue;
    names.push_back(
        target.substr(m_strPath.size() + 1, target.size() - m_strPath.size() - 1 - deleted.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
