// bench/win32/process.cpp: Win32 only. What the benchmarks ask of the process: processor time,
// memory figures, the profile's temporary folder and the program's own folder.
#include "platform/win32/win32.h"

#include <psapi.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_support.h"

namespace bench {

// Sums kernel and user time over all threads of the process, so it can grow faster than wall time.
// A failed query gives 0.0.
double CpuNow() noexcept {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  auto seconds = [](const FILETIME& t) {
    // FILETIME counts 100 ns units: 25,000,000 of them give 2.5 seconds. The high half is widened
    // before the shift, as shifting a 32-bit value by 32 is undefined.
    return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// The working set stands for the resident set; the peak for its high-water mark.
long StatusKb(const char* pszKey) {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return -1;
  if (std::strcmp(pszKey, "VmRSS") == 0) return static_cast<long>(counters.WorkingSetSize / 1024);
  if (std::strcmp(pszKey, "VmHWM") == 0)
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
  return -1;
}

CBenchProfile::CBenchProfile(const char* pszPrefix) {
  char szTemp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathA(sizeof szTemp, szTemp);
  // A result above MAX_PATH is the size needed, with no path written. Returning here leaves both
  // strings empty.
  if (n == 0 || n > MAX_PATH) return;
  for (unsigned nTry = 0; nTry < 100 && m_strFolder.empty(); ++nTry) {
    const std::string strFolder = std::string(szTemp) + pszPrefix + "-" +
                                  std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(nTry);
    // Creation fails on an existing name, so the folder kept is one this object made and its
    // destructor may remove.
    if (::CreateDirectoryA(strFolder.c_str(), nullptr)) m_strFolder = strFolder;
  }
  if (m_strFolder.empty()) return;
  m_strFile = m_strFolder + "\\profiles.ini";
  ::_putenv_s("ZEDOVOVA_PROFILES", m_strFile.c_str());
}

CBenchProfile::~CBenchProfile() {
  if (!IsMade()) return;
  ::DeleteFileA(m_strFile.c_str());
  ::RemoveDirectoryA(m_strFolder.c_str());
}

std::string OwnDirectory() {
  char sz[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameA(nullptr, sz, sizeof sz);
  // A path that does not fit is cut and reported as the full buffer size.
  if (n == 0 || n >= sizeof sz) return {};
  const std::string path(sz, n);
  // Keeps the trailing separator. Without one, npos + 1 wraps to 0 and the result is empty.
  return path.substr(0, path.find_last_of("\\/") + 1);
}

}  // namespace bench
