// standin/posix/paths.cpp: POSIX only. Paths of the profiles: "/" is the one separator.
#include "standin/paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace standin {

bool IsAbsolutePath(const std::string& strPath) { return !strPath.empty() && strPath[0] == '/'; }

std::string MakeAbsolute(const std::string& strPath) {
  if (IsAbsolutePath(strPath)) return strPath;
  char szCwd[4096];
  if (::getcwd(szCwd, sizeof szCwd) == nullptr) return strPath;
  return std::string(szCwd) + "/" + strPath;
}

bool IsDirectory(const std::string& strPath) {
  struct stat info {};
  return ::stat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace standin
