// standin/win32/password.cpp: Win32 only. Profile passwords are crypt(3) hashes, which Windows
// has no implementation of, so a protected profile cannot be opened here.
#include "standin/error.h"
#include "standin/profiles.h"

namespace standin {

bool CheckPassword(const CProfile& profile, const std::string&) {
  if (profile.m_strPasswordHash.empty()) return true;
  // Refusing is the only safe answer: accepting would open a protected store to anyone, and a
  // plain "wrong password" would send the user hunting for a typo.
  ThrowStandIn("the profile \"" + profile.m_strName +
               "\" has a Password, and password-protected profiles need the POSIX stand-in");
}

}  // namespace standin
