// tests/support/profile_language.h: the language of the user's profile (section "intl", key
// "sLanguage"), which the driver reads when it initialises, set for this process only.
#pragma once

#include <string>

namespace testsupport {

// Sets the profile's language to `strLanguage` (empty: the key present and empty) while the
// object lives. POSIX: a win.ini in `strDirectory`, named by $ZEDOVOVA_WININI. Windows: a
// private registry key standing in for HKEY_CURRENT_USER in this process (the profile's "intl"
// section is kept there, under Control Panel\International), so tests running in parallel in
// the same Wine prefix never see each other's language. Throws std::runtime_error on failure.
class ScopedProfileLanguage {
 public:
  ScopedProfileLanguage(const std::string& strDirectory, const std::string& strLanguage);
  ~ScopedProfileLanguage();
  ScopedProfileLanguage(const ScopedProfileLanguage&) = delete;
  ScopedProfileLanguage& operator=(const ScopedProfileLanguage&) = delete;

 private:
  std::string m_strPath;   // POSIX: the ini file; Windows: the private key's name
  void* m_pKey = nullptr;  // Windows: the key that stands in for HKEY_CURRENT_USER
};

}  // namespace testsupport
