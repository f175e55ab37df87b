// standin/error.cpp: the stand-in's automation errors.
#include "standin/error.h"

#include <utility>

namespace standin {

// Raises errors that carry a prefixed text and the bare reason; the base is built first, before
// strReason is moved from.
CStandInError::CStandInError(std::int32_t hResult, std::string strReason)
    : AutomationError(hResult, "Stand-in: " + strReason), m_strReason(std::move(strReason)) {}

void ThrowStandIn(const std::string& strReason, std::int32_t hResult) {
  throw CStandInError(hResult, strReason);
}

}  // namespace standin
