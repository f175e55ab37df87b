// tests/e2e/uncreatable_class.cpp: POSIX only. An uncreatable class through a class registry
// of the test's own ($ZEDOVOVA_CLASSES) that names a missing module.
#include "tests/e2e/uncreatable_class.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/environment.h"

namespace testsupport {

ScopedUncreatableClass::ScopedUncreatableClass(const std::string& strDirectory,
                                               const std::string& strProgId)
    : m_strPath(strDirectory + "/classes.ini") {
  std::ofstream file(m_strPath);
  file << "[Classes]\n" << strProgId << "=" << strDirectory << "/missing.so\n";
  if (!file) throw std::runtime_error("cannot write " + m_strPath);
  SetEnvironment("ZEDOVOVA_CLASSES", m_strPath);
}

ScopedUncreatableClass::~ScopedUncreatableClass() {
  UnsetEnvironment("ZEDOVOVA_CLASSES");
  std::remove(m_strPath.c_str());
}

}  // namespace testsupport
