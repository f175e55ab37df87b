// platform/common/exception.cpp: message copying of CException.
#include "platform/exception.h"

#include <cstring>

void CopyMessageText(const std::string& text, char* pszBuffer, std::size_t nSize) noexcept {
  // The early return for size 0 also keeps nSize - 1 from wrapping round to a huge count below.
  if (pszBuffer == nullptr || nSize == 0) return;
  std::size_t n = text.size() < nSize - 1 ? text.size() : nSize - 1;
  std::memcpy(pszBuffer, text.data(), n);
  pszBuffer[n] = '\0';
}

bool CException::GetErrorMessage(char* pszBuffer, std::size_t nSize) const noexcept {
  CopyMessageText(m_strMessage, pszBuffer, nSize);
  // True even when the text was cut or the buffer was null.
  return !m_strMessage.empty();
}
