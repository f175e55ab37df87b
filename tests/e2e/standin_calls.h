// tests/e2e/standin_calls.h: the stand-in's count of the automation calls its objects answered,
// read from its Application in whichever process serves it.
#pragma once

#include <cstdint>

#include "automation/dispatch.h"
#include "automation/dispids.h"

namespace e2e {

// The calls the stand-in behind `application` has answered so far, not counting this question;
// wraps at 2^32, so take differences in this type.
inline std::uint32_t StandInCalls(const automation::DispatchPtr& application) {
  return static_cast<std::uint32_t>(
      application->Invoke(automation::dispid::kStandInCalls, automation::InvokeKind::PropertyGet, {})
          .GetR8());
}

}  // namespace e2e
