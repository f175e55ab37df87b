// host/cli/progress.h: the line on standard error that tells how far a long read has come.
#pragma once

#include <chrono>
#include <cstdint>

namespace cli {

// Shown only on a terminal, and only once a read has taken a second; at most five times a
// second. Cleared by Finish and when it goes.
class CProgress {
 public:
  CProgress();
  ~CProgress();
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;

  void Update(std::uint64_t nRecords, std::uint64_t nSkipped);
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool m_bTerminal;
  bool m_bShown = false;
  Clock::time_point m_start, m_last;
};

}  // namespace cli
