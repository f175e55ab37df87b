// platform/posix/path.cpp: POSIX only. The folder part of a path, "/" the one separator.
#include "platform/platform.h"

namespace platform {

std::string DirectoryOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.rfind('/');
  if (nSlash == std::string::npos) return {};
  return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

}  // namespace platform
