// host/cli/progress.cpp: the progress line of a long read.
#include "host/cli/progress.h"

#include <cstdio>
#include <string>

#include "host/terminal.h"

namespace cli {

// Draws one line on standard error that rewrites itself in place while a read goes on, and erases
// it at the end.
CProgress::CProgress()
    : m_bTerminal(host::IsTerminal(host::Stream::kError)), m_start(Clock::now()) {}

CProgress::~CProgress() { Finish(); }

void CProgress::Update(std::uint64_t nRecords, std::uint64_t nSkipped) {
  if (!m_bTerminal) return;
  auto now = Clock::now();
  // The one-second wait also keeps dSeconds at 1 or more, so the rate below is never divided by
  // zero: 500 records in 2.5 seconds show as 200 records/s.
  if (now - m_start < std::chrono::seconds(1) || now - m_last < std::chrono::milliseconds(200))
    return;
  m_last = now;
  double dSeconds = std::chrono::duration<double>(now - m_start).count();
  std::string line = "\r\x1b[K" + std::to_string(nRecords) + " records read, " +
                     std::to_string(nSkipped) + " skipped, " +
                     std::to_string(static_cast<std::uint64_t>(nRecords / dSeconds)) + " records/s";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  m_bShown = true;
}

void CProgress::Finish() {
  // Writes only when a line is showing, so the destructor adds nothing after an explicit Finish.
  if (m_bShown) std::fputs("\r\x1b[K", stderr);
  m_bShown = false;
}

}  // namespace cli
