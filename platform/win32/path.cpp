// platform/win32/path.cpp: Win32 only. The folder part of a path: "\" and "/" both separate, and
// a drive's root keeps its separator.
#include "platform/platform.h"

namespace platform {

std::string DirectoryOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.find_last_of("\\/");
  if (nSlash == std::string::npos) return {};
  if (nSlash == 0 || (nSlash == 2 && strPath[1] == ':')) return strPath.substr(0, nSlash + 1);
  return strPath.substr(0, nSlash);
}

std::string DirectoryPrefixOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.find_last_of("\\/");
  return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

}  // namespace platform
