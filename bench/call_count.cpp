// bench/call_count.cpp: the stand-in's call count read from its Application.
#include "bench/call_count.h"

#include "automation/create_object.h"
#include "automation/dispids.h"
#include "bench/bench_support.h"

namespace bench {

CCallCount::CCallCount(automation::DispatchPtr application) {
  if (!application) return;
  try {
    application->Invoke(automation::dispid::kStandInCalls, automation::InvokeKind::PropertyGet, {});
    m_application = std::move(application);
  } catch (const automation::AutomationError&) {
    // Not the stand-in: no count.
  }
}

CCallCount CCallCount::OfThisProcess() {
  return CCallCount(automation::CreateObject("Outlook.Application"));
}

std::uint32_t CCallCount::Calls() const {
  if (!m_application) return 0;
  const automation::Variant count = m_application->Invoke(automation::dispid::kStandInCalls,
                                                          automation::InvokeKind::PropertyGet, {});
  // A double holds every 32-bit count exactly.
  return static_cast<std::uint32_t>(count.GetR8());
}

void CCallSpan::Report(const std::string& strKey) const {
  if (m_count.IsKnown()) bench::Report(strKey, static_cast<long>(Calls()));
}

}  // namespace bench
