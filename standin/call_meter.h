// standin/call_meter.h: the count of the calls made on the stand-in's objects and the busy delay
// spent on each, which model what a call into an Outlook in another process costs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace standin {

// The environment variable that sets the delay: whole microseconds per call, 0 to 1 000 000.
constexpr const char* kCallDelayVariable = "ZEDOVOVA_STANDIN_CALL_DELAY_US";
constexpr std::uint32_t kMaxCallDelayUs = 1000000;

// Reads a delay setting (null or empty: none). False, with `strError` saying what the setting
// must be, for anything but a whole number from 0 to kMaxCallDelayUs.
[[nodiscard]] bool ParseCallDelay(const char* pszValue, std::uint32_t& nMicroseconds,
                                  std::string& strError);

// Spends `nMicroseconds` busy on the monotonic clock: a sleep would give the scheduler's
// granularity, far coarser and less steady than a call's cost.
void SpendBusy(std::uint32_t nMicroseconds) noexcept;

// Counts calls and spends the delay of its setting on each.
class CCallMeter {
 public:
  // `pszDelay`: the setting's text as ParseCallDelay reads it.
  explicit CCallMeter(const char* pszDelay);
  CCallMeter(const CCallMeter&) = delete;
  CCallMeter& operator=(const CCallMeter&) = delete;

  // One call: counted, then the delay spent. A bad setting fails every call with its text
  // (CStandInError), so that the first call of a logon reports it.
  void Meter();
  // The calls metered so far; wraps at 2^32, so a caller takes differences in this type.
  std::uint32_t Count() const noexcept { return m_nCalls.load(std::memory_order_relaxed); }

  // The meter of this process, set from kCallDelayVariable when it is first used.
  static CCallMeter& Process();

 private:
  std::atomic<std::uint32_t> m_nCalls{0};
  std::uint32_t m_nDelayUs = 0;
  std::string m_strError;  // empty when the setting is good
};

}  // namespace standin
