// bench/call_count.h: the stand-in's count of the automation calls made on its objects, as either
// side of a benchmark reads it for one phase of its work (an open, a read).
#pragma once

#include <cstdint>
#include <string>

#include "automation/dispatch.h"

namespace bench {

// The count the stand-in's Application answers (StandInCalls): the calls of every object of the
// module, or of the local server, that serves it.
class CCallCount {
 public:
  // Reads the count through `application`; a null one (or a server that does not answer the
  // member) knows no count.
  explicit CCallCount(automation::DispatchPtr application);
  // The stand-in's Application of this process: on POSIX the module the driver loaded, under
  // COM the server the driver's logon reached. Make it after the logon.
  static CCallCount OfThisProcess();

  bool IsKnown() const { return static_cast<bool>(m_application); }
  // The calls so far (wrapping at 2^32: take differences in this type); 0 when not known.
  std::uint32_t Calls() const;

 private:
  automation::DispatchPtr m_application;
};

// Counts the calls of one phase, from its making to Report.
class CCallSpan {
 public:
  explicit CCallSpan(const CCallCount& count) : m_count(count), m_nStart(count.Calls()) {}
  std::uint32_t Calls() const { return m_count.Calls() - m_nStart; }
  // Prints "strKey=calls" when the count is known.
  void Report(const std::string& strKey) const;

 private:
  const CCallCount& m_count;
  std::uint32_t m_nStart;
};

}  // namespace bench
