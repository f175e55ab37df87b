// standin/posix/fixture_file.cpp: POSIX only. Fixture store files through the 64-bit calls, so a
// 32-bit process reads files past 2 GiB (the plain calls refuse them with EOVERFLOW).
#include "standin/fixture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace standin {

std::FILE* OpenFileForReading(const std::string& strPath) {
  // Opened without waiting, so that a FIFO cannot hold the logon until something writes to it;
  // only a file (or a folder, which the caller refuses by its stamp) is then read.
  const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat64 info {};
  int nError = 0;
  if (::fstat64(fd, &info) != 0) {
    nError = errno;
  } else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    nError = EINVAL;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    nError = errno;
  }
  std::FILE* pFile = nError == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (pFile == nullptr) {
    if (nError == 0) nError = errno;
    ::close(fd);
    errno = nError;
  }
  return pFile;
}

bool SeekFile(std::FILE* pFile, std::uint64_t nOffset) {
  return ::fseeko64(pFile, static_cast<off64_t>(nOffset), SEEK_SET) == 0;
}

bool StampFile(std::FILE* pFile, CFileStamp& stamp) {
  struct stat64 info {};
  if (::fstat64(::fileno(pFile), &info) != 0) return false;
  stamp.m_nSize = static_cast<std::uint64_t>(info.st_size);
  stamp.m_nModified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                      static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  stamp.m_bDirectory = S_ISDIR(info.st_mode);
  return true;
}

}  // namespace standin
