// standin/posix/fixture_file.cpp: POSIX only. Fixture store files through the 64-bit calls, so a
// 32-bit process reads files past 2 GiB (the plain calls refuse them with EOVERFLOW).
#include "standin/fixture_file.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace standin {

std::FILE* OpenFileForReading(const std::string& strPath) {
  return ::fopen64(strPath.c_str(), "rb");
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
