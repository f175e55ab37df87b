// platform/common/secret.cpp: CSecretString, on both platforms.
#include "platform/secret.h"

#include "platform/platform.h"

namespace platform {
namespace {

// More than any string object holds inside itself, so the buffer is on the heap from the start.
constexpr std::size_t kFirstCapacity = 32;

}  // namespace

CSecretString::CSecretString() { m_strText.reserve(kFirstCapacity); }

CSecretString::~CSecretString() { Clear(); }

void CSecretString::Assign(std::string_view text) {
  Clear();
  Reserve(text.size());
  m_strText.append(text.data(), text.size());
}

void CSecretString::Append(char c) {
  if (m_strText.size() == m_strText.capacity()) Grow(m_strText.capacity() * 2);
  m_strText.push_back(c);
}

void CSecretString::Reserve(std::size_t nBytes) {
  if (nBytes > m_strText.capacity()) Grow(nBytes);
}

void CSecretString::Clear() noexcept {
  if (!m_strText.empty()) WipeMemory(&m_strText[0], m_strText.size());
  m_strText.clear();
}

void CSecretString::Grow(std::size_t nBytes) {
  std::string larger;
  larger.reserve(nBytes);
  larger.assign(m_strText);
  Clear();
  m_strText.swap(larger);
}

}  // namespace platform
