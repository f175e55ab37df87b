// tests/support/win32/temp_dir.cpp: Win32 only. Per-test temporary directories, named to the
// driver through TMP, the first variable GetTempPathA reads.
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/win32/win32.h"

namespace testsupport {
namespace {

// _putenv_s changes the C runtime's copy and the process environment GetTempPathA reads.
void SetVariable(const char* name, const std::string& value) {
  if (::_putenv_s(name, value.c_str()) != 0) throw std::runtime_error("_putenv_s failed");
}

}  // namespace

TempDir::TempDir() {
  const char* old = std::getenv("TMP");
  m_bHadTmpdir = old != nullptr;
  if (old != nullptr) m_strOldTmpdir = old;
  char szBase[MAX_PATH + 1];
  DWORD n = ::GetTempPathA(sizeof szBase, szBase);
  if (n == 0 || n >= sizeof szBase) throw std::runtime_error("GetTempPathA failed");
  // A unique name from the process and a counter, created with CreateDirectoryA, which fails
  // for a name that exists, as mkdtemp would retry.
  static unsigned s_nCounter = 0;
  for (int nTry = 0; nTry < 1000 && m_strPath.empty(); ++nTry) {
    std::string candidate = std::string(szBase) + "zvtest." +
                            std::to_string(::GetCurrentProcessId()) + "." +
                            std::to_string(++s_nCounter);
    if (::CreateDirectoryA(candidate.c_str(), nullptr)) m_strPath = candidate;
  }
  if (m_strPath.empty()) throw std::runtime_error("CreateDirectoryA failed");
  SetVariable("TMP", m_strPath);
}

TempDir::~TempDir() {
  // An empty value removes the variable.
  ::_putenv_s("TMP", m_bHadTmpdir ? m_strOldTmpdir.c_str() : "");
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
  for (const std::string& name : Entries()) {
    // GetTempFileNameA keeps three letters of the prefix and adds a hex number and ".tmp".
    if (name.rfind("mem", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
      names.push_back(name);
  }
  return names;
}

}  // namespace testsupport
