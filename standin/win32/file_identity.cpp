// standin/win32/file_identity.cpp: Win32 only. A file's identity from its handle: the volume
// serial number and file index, the size, and the last write and change times (100 ns units,
// kept as nanoseconds since 1970 as on POSIX).
#include "standin/file_identity.h"

#include <string>

#include "platform/win32/win32.h"

namespace standin {
namespace {

// FILETIME ticks (100 ns since 1601) as nanoseconds since 1970.
std::int64_t Nanoseconds(std::int64_t nTicks) { return (nTicks - 116444736000000000LL) * 100; }

std::int64_t TicksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

// Closes a handle when it goes out of scope.
struct CHandle {
  HANDLE m_h;
  ~CHandle() {
    if (m_h != INVALID_HANDLE_VALUE) ::CloseHandle(m_h);
  }
};

}  // namespace

FileKind ReadFileIdentity(const std::string& strPath, CFileIdentity& identity) {
  const DWORD nAttributes = ::GetFileAttributesA(strPath.c_str());
  if (nAttributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  if ((nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kNotRegular;
  // Only the attributes are read; every share mode leaves other users of the file undisturbed.
  CHandle file{::CreateFileA(strPath.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.m_h == INVALID_HANDLE_VALUE) return FileKind::kMissing;
  if (::GetFileType(file.m_h) != FILE_TYPE_DISK) return FileKind::kNotRegular;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.m_h, &info)) return FileKind::kMissing;
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(file.m_h, FileBasicInfo, &basic, sizeof basic))
    return FileKind::kMissing;
  identity.m_nVolume = info.dwVolumeSerialNumber;
  identity.m_nFile = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.m_nSize = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.m_nModified = Nanoseconds(TicksOf(info.ftLastWriteTime));
  identity.m_nChanged = Nanoseconds(basic.ChangeTime.QuadPart);
  return FileKind::kRegular;
}

PathKind InspectPath(const std::string& strPath, CFileIdentity& identity, std::string& strReason) {
  const DWORD nAttributes = ::GetFileAttributesA(strPath.c_str());
  if (nAttributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD nCode = ::GetLastError();
    strReason = "system error " + std::to_string(nCode);
    switch (nCode) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
        strReason = "No such file or directory";
        return PathKind::kMissing;
      case ERROR_CANT_RESOLVE_FILENAME:  // symbolic links that lead back to themselves
        strReason = "Too many levels of symbolic links";
        return PathKind::kLinkLoop;
      default:
        return PathKind::kUnreadable;
    }
  }
  // Only the attributes are asked for, which neither waits for a pipe's other end nor reads a
  // device; backup semantics let a folder be opened too.
  CHandle file{::CreateFileA(strPath.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.m_h == INVALID_HANDLE_VALUE) {
    strReason = "system error " + std::to_string(::GetLastError());
    return PathKind::kUnreadable;
  }
  switch (::GetFileType(file.m_h)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      return PathKind::kFifo;
    default:
      return PathKind::kDevice;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.m_h, &info)) {
    strReason = "system error " + std::to_string(::GetLastError());
    return PathKind::kUnreadable;
  }
  identity.m_nVolume = info.dwVolumeSerialNumber;
  identity.m_nFile = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  if ((nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kDirectory;
  return ReadFileIdentity(strPath, identity) == FileKind::kRegular ? PathKind::kRegular
                                                                   : PathKind::kUnreadable;
}

}  // namespace standin
