// bench/posix/process.cpp: POSIX only. What the benchmarks ask of the process: processor time,
// memory figures, the profile's temporary folder and the program's own folder.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

namespace bench {

// User and system time added together, for the whole process with its threads; timeval's
// microseconds become a fraction, so 2 s and 500000 us read as 2.5.
double CpuNow() noexcept {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const struct timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes the key without its colon. The colon test stops a shorter key from matching a longer one:
// "Vm" does not match "VmRSS:". -1 when no line has the key.
long StatusKb(const char* pszKey) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t nKey = std::strlen(pszKey);
  while (std::getline(status, line)) {
    if (line.compare(0, nKey, pszKey) == 0 && line.size() > nKey && line[nKey] == ':')
      return std::strtol(line.c_str() + nKey + 1, nullptr, 10);
  }
  return -1;
}

CBenchProfile::CBenchProfile(const char* pszPrefix) {
  std::string strPattern = std::string("/tmp/") + pszPrefix + "-XXXXXX";
  // mkdtemp writes the final name over the X's in place; on failure the environment is left
  // untouched.
  if (::mkdtemp(&strPattern[0]) == nullptr) return;
  m_strFolder = strPattern;
  m_strFile = m_strFolder + "/profiles.ini";
  ::setenv("ZEDOVOVA_PROFILES", m_strFile.c_str(), 1);
  ::unsetenv("ZEDOVOVA_CLASSES");
}

CBenchProfile::~CBenchProfile() {
  if (!IsMade()) return;
  // The file goes first, since rmdir removes only an empty folder.
  std::remove(m_strFile.c_str());
  ::rmdir(m_strFolder.c_str());
}

std::string OwnDirectory() {
  char sz[4096];
  // readlink adds no terminator, so the length comes from n.
  const ssize_t n = ::readlink("/proc/self/exe", sz, sizeof sz - 1);
  if (n <= 0) return {};
  const std::string path(sz, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace bench
