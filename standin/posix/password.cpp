// standin/posix/password.cpp: POSIX only. Profile passwords checked by crypt(3) against the
// hash.
#include <crypt.h>

#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "standin/error.h"
#include "standin/profiles.h"

namespace standin {
namespace {

// Compares without stopping at the first difference, so the time taken says nothing about how
// much of a hash matched.
bool EqualInConstantTime(const char* a, const char* b) {
  const std::size_t nA = std::strlen(a), nB = std::strlen(b);
  unsigned char nDiff = nA == nB ? 0 : 1;
  for (std::size_t i = 0; i < nA && i < nB; ++i) nDiff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return nDiff == 0;
}

}  // namespace

bool CheckPassword(const CProfile& profile, const std::string& strPassword) {
  if (profile.m_strPasswordHash.empty()) return true;
  const int nSalt = ::crypt_checksalt(profile.m_strPasswordHash.c_str());
  if (nSalt != CRYPT_SALT_OK) {
    ThrowStandIn("the Password of profile \"" + profile.m_strName +
                 "\" is not a crypt(3) hash of a supported method (make one with mkpasswd)");
  }
  // crypt_data is large (tens of kilobytes): on the heap, zeroed, and wiped after use.
  auto pData = std::make_unique<crypt_data>();
  std::memset(pData.get(), 0, sizeof(crypt_data));
  // crypt_rn rather than crypt_r: the same hashing, and a call the address sanitizer does not
  // intercept (its crypt_r interceptor cannot reach a libcrypt that came with this module).
  const char* pszHash = ::crypt_rn(strPassword.c_str(), profile.m_strPasswordHash.c_str(),
                                   pData.get(), static_cast<int>(sizeof(crypt_data)));
  // Null on failure; a failure token starting with "*" is possible too.
  const bool bMatch = pszHash != nullptr && pszHash[0] != '*' &&
                      EqualInConstantTime(pszHash, profile.m_strPasswordHash.c_str());
  platform::WipeMemory(pData.get(), sizeof(crypt_data));
  return bMatch;
}

}  // namespace standin
