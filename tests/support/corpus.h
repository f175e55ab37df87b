// tests/support/corpus.h: where the shared corpus of real Outlook files is, and a check that
// the suites leave its files exactly as they found them.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// $ZEDOVOVA_CORPUS_DIR, else the folder the build was configured with (every suite is compiled
// with it as ZV_TEST_CORPUS_DIR).
inline std::string CorpusDir() {
  const char* pszDir = std::getenv("ZEDOVOVA_CORPUS_DIR");
  if (pszDir != nullptr && *pszDir != '\0') return pszDir;
  return ZV_TEST_CORPUS_DIR;
}

inline bool CorpusPresent() {
  struct stat info {};
  return ::stat((CorpusDir() + "/pst").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file's bytes, size and modification time, to compare before and after a test.
struct CFileState {
  std::string m_strBytes;
  long long m_nMtime = 0;
  long long m_nMtimeNs = 0;
  bool operator==(const CFileState& other) const {
    return m_strBytes == other.m_strBytes && m_nMtime == other.m_nMtime &&
           m_nMtimeNs == other.m_nMtimeNs;
  }
};

inline CFileState StateOf(const std::string& strPath) {
  CFileState state;
  std::ifstream in(strPath, std::ios::binary);
  state.m_strBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  struct stat info {};
  if (::stat(strPath.c_str(), &info) == 0) {
    state.m_nMtime = static_cast<long long>(info.st_mtim.tv_sec);
    state.m_nMtimeNs = static_cast<long long>(info.st_mtim.tv_nsec);
  }
  return state;
}

}  // namespace testsupport
