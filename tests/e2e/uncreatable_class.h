// tests/e2e/uncreatable_class.h: a COM class that cannot be created, for this process only,
// so that a test can see what the driver does when Outlook cannot be started.
#pragma once

#include <string>

namespace testsupport {

// While the object lives, CreateObject(`strProgId`) fails in this process. POSIX: a class
// registry in `strDirectory` naming a module that does not exist, named by $ZEDOVOVA_CLASSES.
// Windows: a class object registered for the ProgID's class in this process (CoRegisterClassObject,
// which COM asks before the registry) whose every CreateInstance fails; the COM library is
// initialised on the calling thread meanwhile. Throws std::runtime_error on failure.
class ScopedUncreatableClass {
 public:
  ScopedUncreatableClass(const std::string& strDirectory, const std::string& strProgId);
  ~ScopedUncreatableClass();
  ScopedUncreatableClass(const ScopedUncreatableClass&) = delete;
  ScopedUncreatableClass& operator=(const ScopedUncreatableClass&) = delete;

 private:
  std::string m_strPath;        // POSIX: the registry file
  unsigned long m_nCookie = 0;  // Windows: the registration
};

}  // namespace testsupport
