// standin/win32/fixture_file.cpp: Win32 only. Fixture store files: the C runtime's stream for the
// bytes, its 64-bit seek, and the file's own handle for the size and the time of the last write.
#include "standin/fixture_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/win32/win32.h"

namespace standin {

// The store keeps its file open while it lives: shared for writing and deleting as well, so the
// file may be replaced or removed meanwhile, as on POSIX (the store then finds it changed).
std::FILE* OpenFileForReading(const std::string& strPath) {
  const HANDLE hFile = ::CreateFileA(strPath.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    switch (::GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
        errno = ENOENT;
        break;
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
      default:
        errno = EIO;
    }
    return nullptr;
  }
  // A pipe or a console is no file to read a store from.
  if (::GetFileType(hFile) != FILE_TYPE_DISK) {
    ::CloseHandle(hFile);
    errno = EINVAL;
    return nullptr;
  }
  const int nDescriptor =
      ::_open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_RDONLY | _O_BINARY);
  if (nDescriptor == -1) {
    ::CloseHandle(hFile);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* pFile = ::_fdopen(nDescriptor, "rb");
  if (pFile == nullptr) ::_close(nDescriptor);  // closes the handle too
  return pFile;
}

bool SeekFile(std::FILE* pFile, std::uint64_t nOffset) {
  return ::_fseeki64(pFile, static_cast<__int64>(nOffset), SEEK_SET) == 0;
}

bool StampFile(std::FILE* pFile, CFileStamp& stamp) {
  const int nDescriptor = ::_fileno(pFile);
  struct _stat64 info {};
  if (::_fstat64(nDescriptor, &info) != 0) return false;
  stamp.m_bDirectory = (info.st_mode & _S_IFDIR) != 0;
  if (stamp.m_bDirectory) return true;
  // The runtime's time has whole seconds only: the handle's has 100 ns steps.
  const HANDLE hFile = reinterpret_cast<HANDLE>(::_get_osfhandle(nDescriptor));
  LARGE_INTEGER size{};
  FILETIME written{};
  if (hFile == INVALID_HANDLE_VALUE || !::GetFileSizeEx(hFile, &size) ||
      !::GetFileTime(hFile, nullptr, nullptr, &written)) {
    errno = EIO;
    return false;
  }
  stamp.m_nSize = static_cast<std::uint64_t>(size.QuadPart);
  stamp.m_nModified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
  return true;
}

}  // namespace standin
