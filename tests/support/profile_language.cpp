// tests/support/profile_language.cpp: POSIX only. The profile's language through a win.ini of
// the test's own, named by $ZEDOVOVA_WININI.
#include "tests/support/profile_language.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/environment.h"

namespace testsupport {

ScopedProfileLanguage::ScopedProfileLanguage(const std::string& strDirectory,
                                             const std::string& strLanguage)
    : m_strPath(strDirectory + "/win.ini") {
  std::ofstream file(m_strPath);
  file << "[intl]\nsLanguage=" << strLanguage << "\n";
  if (!file) throw std::runtime_error("cannot write " + m_strPath);
  SetEnvironment("ZEDOVOVA_WININI", m_strPath);
}

ScopedProfileLanguage::~ScopedProfileLanguage() {
  UnsetEnvironment("ZEDOVOVA_WININI");
  std::remove(m_strPath.c_str());
}

}  // namespace testsupport
