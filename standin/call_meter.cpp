// standin/call_meter.cpp: the stand-in's call count and per-call delay.
#include "standin/call_meter.h"

#include <chrono>
#include <cstdlib>

#include "standin/error.h"

namespace standin {

// Parses the delay setting once, when a meter is constructed, and applies it on each Meter() call.
// A non-empty error text marks the setting as refused and makes those calls throw.
bool ParseCallDelay(const char* pszValue, std::uint32_t& nMicroseconds, std::string& strError) {
  nMicroseconds = 0;
  strError.clear();
  if (pszValue == nullptr || *pszValue == '\0') return true;
  std::uint64_t nValue = 0;
  const char* psz = pszValue;
  // Stops once the limit is passed, so long input cannot overflow: 99999999999 ends after seven
  // digits at 9999999 and is refused.
  for (; *psz >= '0' && *psz <= '9' && nValue <= kMaxCallDelayUs; ++psz)
    nValue = nValue * 10 + static_cast<std::uint64_t>(*psz - '0');
  if (*psz == '\0' && nValue <= kMaxCallDelayUs) {
    nMicroseconds = static_cast<std::uint32_t>(nValue);
    return true;
  }
  std::string strShown;
  for (const char* p = pszValue; *p != '\0' && strShown.size() < 40; ++p)
    strShown += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  strError = std::string(kCallDelayVariable) + " is \"" + strShown +
             "\"; it must be a whole number of microseconds from 0 to " +
             std::to_string(kMaxCallDelayUs);
  return false;
}

void SpendBusy(std::uint32_t nMicroseconds) noexcept {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::microseconds(nMicroseconds);
  while (Clock::now() < end) {
  }
}

CCallMeter::CCallMeter(const char* pszDelay) {
  if (!ParseCallDelay(pszDelay, m_nDelayUs, m_strError)) m_nDelayUs = 0;
}

void CCallMeter::Meter() {
  // Thrown before the count, so a refused call is not counted.
  if (!m_strError.empty()) ThrowStandIn(m_strError);
  m_nCalls.fetch_add(1, std::memory_order_relaxed);
  if (m_nDelayUs != 0) SpendBusy(m_nDelayUs);
}

CCallMeter& CCallMeter::Process() {
  // The environment is read once, at first use; later changes to it have no effect.
  static CCallMeter meter(std::getenv(kCallDelayVariable));
  return meter;
}

}  // namespace standin
