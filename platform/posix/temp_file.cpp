// platform/posix/temp_file.cpp: POSIX only. Temp directory from $TMPDIR, files from mkstemp.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

bool GetTempDirectory(std::string& directory) {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  // The same limit as the Windows call, whose buffer holds 260 characters.
  if (dir.size() >= 260) return false;
  directory = dir;
  return true;
}

std::FILE* CreateTempFile(const std::string& directory, const char* prefix, std::string& path) {
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  if (detail::ShouldFailOsCall()) {
    errno = ENOSPC;
    return nullptr;
  }
  // mkstemp creates the file with mode 0600 and opens it exclusively.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "w+b");
  if (stream == nullptr) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return nullptr;
  }
  path.swap(pattern);  // no allocation: the file never loses its name
  return stream;
}

bool RemoveFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0; }

}  // namespace platform
