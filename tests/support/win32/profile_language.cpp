// tests/support/win32/profile_language.cpp: Win32 only. The profile's language through a
// private key that stands in for HKEY_CURRENT_USER in this process (RegOverridePredefKey): the
// "intl" section of win.ini is kept in the user's registry, under Control Panel\International.
#include "tests/support/profile_language.h"

#include <stdexcept>

#include "platform/win32/win32.h"

namespace testsupport {

ScopedProfileLanguage::ScopedProfileLanguage(const std::string&, const std::string& strLanguage)
    : m_strPath("Software\\Zedovova tests\\profile " + std::to_string(::GetCurrentProcessId())) {
  HKEY hRoot = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, m_strPath.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &hRoot, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create the key standing in for the user's registry");
  }
  HKEY hIntl = nullptr;
  bool bOk =
      ::RegCreateKeyExA(hRoot, "Control Panel\\International", 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &hIntl, nullptr) == ERROR_SUCCESS;
  if (bOk) {
    bOk = ::RegSetValueExA(hIntl, "sLanguage", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(strLanguage.c_str()),
                           static_cast<DWORD>(strLanguage.size() + 1)) == ERROR_SUCCESS;
    ::RegCloseKey(hIntl);
  }
  if (!bOk || ::RegOverridePredefKey(HKEY_CURRENT_USER, hRoot) != ERROR_SUCCESS) {
    ::RegCloseKey(hRoot);
    ::RegDeleteTreeA(HKEY_CURRENT_USER, m_strPath.c_str());
    throw std::runtime_error("cannot set the profile's language");
  }
  m_pKey = hRoot;
}

ScopedProfileLanguage::~ScopedProfileLanguage() {
  ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);  // the real one again
  ::RegCloseKey(static_cast<HKEY>(m_pKey));
  ::RegDeleteTreeA(HKEY_CURRENT_USER, m_strPath.c_str());
}

}  // namespace testsupport
