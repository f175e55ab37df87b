// standin/fixture_file.h: the file services of fixture stores: open, seek and stamp any file, those
// past 2 GiB in a 32-bit process included; one implementation per platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace standin {

// What tells whether a file is still the one that was opened: its size and when it was last
// written (in the platform's own finest units).
struct CFileStamp {
  std::uint64_t m_nSize = 0;
  std::int64_t m_nModified = 0;
  bool m_bDirectory = false;
};

inline bool operator==(const CFileStamp& a, const CFileStamp& b) {
  return a.m_nSize == b.m_nSize && a.m_nModified == b.m_nModified &&
         a.m_bDirectory == b.m_bDirectory;
}
inline bool operator!=(const CFileStamp& a, const CFileStamp& b) { return !(a == b); }

// Opens `strPath` for reading bytes without waiting on it; null with errno set when it cannot be
// opened, EINVAL for something that is neither a file nor a folder (a FIFO, a device).
std::FILE* OpenFileForReading(const std::string& strPath);

// Moves the stream to byte `nOffset` from the start; false with errno set when it cannot.
[[nodiscard]] bool SeekFile(std::FILE* pFile, std::uint64_t nOffset);

// The stamp of the open file; false with errno set when it cannot be asked.
[[nodiscard]] bool StampFile(std::FILE* pFile, CFileStamp& stamp);

}  // namespace standin
