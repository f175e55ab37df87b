// standin/error.h: the stand-in's automation errors, whose text is "Stand-in: " and a reason.
#pragma once

#include <cstdint>
#include <string>

#include "automation/dispatch.h"

namespace standin {

// An automation error raised by the stand-in. Its text (what the driver shows) says that the
// stand-in raised it; GetReason() gives what went wrong alone, for a caller that puts the reason
// into a message of its own.
class ZV_SHARED_TYPE CStandInError : public automation::AutomationError {
 public:
  CStandInError(std::int32_t hResult, std::string strReason);
  const std::string& GetReason() const noexcept { return m_strReason; }

 private:
  std::string m_strReason;
};

// Throws CStandInError with `strReason` (lower case, no full stop) and `hResult`.
[[noreturn]] void ThrowStandIn(const std::string& strReason,
                               std::int32_t hResult = automation::kDispE_Exception);

}  // namespace standin
