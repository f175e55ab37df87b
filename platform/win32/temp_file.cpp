// platform/win32/temp_file.cpp: Win32 only. GetTempPathA; scratch files named by GetTempFileNameA
// and opened delete-on-close, read and written at 64-bit offsets.
#include <cstdio>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

// The one place where a Win32 error code becomes the core's error.
CFileError ErrorOf(DWORD nCode) {
  CFileError error;
  switch (nCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      error.m_nKind = CFileError::Kind::kNotFound;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      error.m_nKind = CFileError::Kind::kAccessDenied;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      error.m_nKind = CFileError::Kind::kDiskFull;
      break;
    case ERROR_FILE_TOO_LARGE:
      error.m_nKind = CFileError::Kind::kTooLarge;
      break;
    default:
      error.m_nKind = CFileError::Kind::kOther;
  }
  error.m_nNative = static_cast<long>(nCode);
  char szText[256] = {};
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             nCode, 0, szText, sizeof szText, nullptr);
  while (n > 0 && (szText[n - 1] == '\r' || szText[n - 1] == '\n' || szText[n - 1] == ' ' ||
                   szText[n - 1] == '.'))
    --n;
  error.m_strText = n > 0 ? std::string(szText, n) : "system error " + std::to_string(nCode);
  return error;
}

HANDLE HandleOf(std::intptr_t hFile) { return reinterpret_cast<HANDLE>(hFile); }

OVERLAPPED At(std::uint64_t nOffset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(nOffset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(nOffset >> 32);
  return at;
}

// ReadFile and WriteFile move at most this much at a time.
constexpr std::size_t kMaxBlock = 1u << 30;

// Moves all `nLength` bytes at byte `nOffset` through `transfer` (ReadFile or WriteFile at an
// offset), as many calls as it takes. A call that moves nothing fails with `nStalled`.
template <class Call>
bool Transfer(Call transfer, HANDLE hFile, char* p, std::size_t nLength, std::uint64_t nOffset,
              DWORD nStalled, CFileError& error) {
  while (nLength > 0) {
    const DWORD nBlock = static_cast<DWORD>(nLength < kMaxBlock ? nLength : kMaxBlock);
    OVERLAPPED at = At(nOffset);
    DWORD nDone = 0;
    if (!transfer(hFile, p, nBlock, &nDone, &at)) {
      error = ErrorOf(::GetLastError());
      return false;
    }
    if (nDone == 0) {
      error = ErrorOf(nStalled);
      return false;
    }
    p += nDone;
    nLength -= nDone;
    nOffset += nDone;
  }
  return true;
}

// What every write and reservation asks first: an open file, and no fault injected for the call.
bool MayGrow(bool bOpen, CFileError& error) {
  if (!bOpen) {
    error = ErrorOf(ERROR_INVALID_HANDLE);
    return false;
  }
  if (detail::ShouldFailOsCall()) {
    error = ErrorOf(ERROR_DISK_FULL);
    return false;
  }
  return true;
}

}  // namespace

bool GetTempDirectory(std::string& directory) {
  char buffer[260];
  DWORD n = ::GetTempPathA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return false;
  directory.assign(buffer, n);
  return true;
}

CScratchFile::~CScratchFile() { Close(); }

bool CScratchFile::Create(const std::string& directory, const char* prefix, CFileError& error) {
  Close();
  if (detail::ShouldFailOsCall()) {
    error = ErrorOf(ERROR_DISK_FULL);
    return false;
  }
  char buffer[MAX_PATH];
  // GetTempFileNameA creates the empty file, so the name stays ours.
  if (::GetTempFileNameA(directory.c_str(), prefix, 0, buffer) == 0) {
    error = ErrorOf(::GetLastError());
    return false;
  }
  // Copy the name before anything else can fail, so the file is never left without one.
  std::string name;
  try {
    name = buffer;
  } catch (...) {
    ::DeleteFileA(buffer);
    throw;
  }
  // Shared with no one; the system deletes the file when its last handle closes, which it also
  // does for a process that is ended. Temporary: kept in the cache rather than on the disk.
  const HANDLE hFile =
      ::CreateFileA(buffer, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    error = ErrorOf(::GetLastError());
    ::DeleteFileA(buffer);
    return false;
  }
  m_hFile = reinterpret_cast<std::intptr_t>(hFile);
  m_strName.swap(name);
  return true;
}

bool CScratchFile::Write(std::uint64_t nOffset, const void* pData, std::size_t nLength,
                         CFileError& error) {
  if (!MayGrow(IsOpen(), error)) return false;
  // A write that takes nothing more has met a full disk.
  return Transfer(
      [](HANDLE h, char* p, DWORD n, DWORD* pnDone, OVERLAPPED* pAt) {
        return ::WriteFile(h, p, n, pnDone, pAt) != 0;
      },
      HandleOf(m_hFile), static_cast<char*>(const_cast<void*>(pData)), nLength, nOffset,
      ERROR_DISK_FULL, error);
}

bool CScratchFile::Read(std::uint64_t nOffset, void* pBuffer, std::size_t nLength,
                        CFileError& error) {
  if (!IsOpen()) {
    error = ErrorOf(ERROR_INVALID_HANDLE);
    return false;
  }
  // A read that gives nothing more: the file ends before the block does.
  return Transfer(
      [](HANDLE h, char* p, DWORD n, DWORD* pnDone, OVERLAPPED* pAt) {
        return ::ReadFile(h, p, n, pnDone, pAt) != 0;
      },
      HandleOf(m_hFile), static_cast<char*>(pBuffer), nLength, nOffset, ERROR_HANDLE_EOF, error);
}

bool CScratchFile::Reserve(std::uint64_t nOffset, std::uint64_t nLength, CFileError& error) {
  if (!MayGrow(IsOpen(), error)) return false;
  if (nLength == 0) return true;
  // The allocation size covers the file from its start; it only ever grows here.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(nOffset + nLength);
  if (::SetFileInformationByHandle(HandleOf(m_hFile), FileAllocationInfo, &allocation,
                                   sizeof allocation))
    return true;
  DWORD nCode = ::GetLastError();
  if (nCode == ERROR_CALL_NOT_IMPLEMENTED || nCode == ERROR_NOT_SUPPORTED ||
      nCode == ERROR_INVALID_PARAMETER) {
    // Where the allocation size cannot be set, the file's end is moved out instead, which makes
    // the file system find the space as well.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = allocation.AllocationSize.QuadPart;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(HandleOf(m_hFile), &size) && size.QuadPart >= end.EndOfFile.QuadPart)
      return true;
    if (::SetFileInformationByHandle(HandleOf(m_hFile), FileEndOfFileInfo, &end, sizeof end))
      return true;
    nCode = ::GetLastError();
  }
  error = ErrorOf(nCode);
  return false;
}

void CScratchFile::Close() noexcept {
  if (m_hFile != -1) ::CloseHandle(HandleOf(m_hFile));
  m_hFile = -1;
  m_strName.clear();
}

}  // namespace platform
