// platform/posix/path.cpp: POSIX only. The folder part of a path, "/" the one separator.
#include "platform/platform.h"

namespace platform {

std::string DirectoryOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.rfind('/');
  if (nSlash == std::string::npos) return {};
  return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

std::string DirectoryPrefixOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.rfind('/');
  return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

}  // namespace platform
