// platform/posix/temp_file.cpp: POSIX only. Temp directory from $TMPDIR; scratch files from
// mkostemp, unlinked at once, read and written with pread/pwrite at 64-bit offsets.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

static_assert(sizeof(off_t) == 8, "scratch files need 64-bit offsets (_FILE_OFFSET_BITS=64)");

namespace platform {
namespace {

// The one place where errno becomes the core's error.
CFileError ErrorOf(int nErrno) {
  CFileError error;
  switch (nErrno) {
    case ENOENT:
    case ENOTDIR:
      error.m_nKind = CFileError::Kind::kNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      error.m_nKind = CFileError::Kind::kAccessDenied;
      break;
    case ENOSPC:
    case EDQUOT:
      error.m_nKind = CFileError::Kind::kDiskFull;
      break;
    case EFBIG:
      error.m_nKind = CFileError::Kind::kTooLarge;
      break;
    default:
      error.m_nKind = CFileError::Kind::kOther;
  }
  error.m_nNative = nErrno;
  error.m_strText = std::strerror(nErrno);
  return error;
}

// Refuses bytes that would end past the soft file-size limit: the kernel would otherwise answer
// such a write with SIGXFSZ, whose default action ends the engine's process.
bool WithinSizeLimit(std::uint64_t nOffset, std::uint64_t nLength, CFileError& error) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const std::uint64_t nLimit = limit.rlim_cur;
  if (nOffset <= nLimit && nLength <= nLimit - nOffset) return true;
  error = ErrorOf(EFBIG);
  error.m_strText += " (the process's file-size limit is " + std::to_string(nLimit) + " bytes)";
  return false;
}

// pread with pwrite's shape, so that one loop serves both.
ssize_t ReadAt(int fd, const void* pBuffer, std::size_t nLength, off_t nOffset) {
  return ::pread(fd, const_cast<void*>(pBuffer), nLength, nOffset);
}

// Moves all `nLength` bytes at byte `nOffset` through `transfer` (pread or pwrite), as many calls
// as it takes. A call that moves nothing fails with `nStalled`.
template <class Call>
bool Transfer(Call transfer, int fd, void* pData, std::size_t nLength, std::uint64_t nOffset,
              int nStalled, CFileError& error) {
  auto* p = static_cast<char*>(pData);
  while (nLength > 0) {
    const ssize_t n = transfer(fd, p, nLength, static_cast<off_t>(nOffset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = ErrorOf(n < 0 ? errno : nStalled);
      return false;
    }
    p += n;
    nLength -= static_cast<std::size_t>(n);
    nOffset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// What every write and reservation asks first: an open file, room below the file-size limit, and
// no fault injected for the call.
bool MayGrow(bool bOpen, std::uint64_t nOffset, std::uint64_t nLength, CFileError& error) {
  if (!bOpen) {
    error = ErrorOf(EBADF);
    return false;
  }
  if (!WithinSizeLimit(nOffset, nLength, error)) return false;
  if (detail::ShouldFailOsCall()) {
    error = ErrorOf(ENOSPC);
    return false;
  }
  return true;
}

}  // namespace

bool GetTempDirectory(std::string& directory) {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  // The same limit as the Windows call, whose buffer holds 260 characters.
  if (dir.size() >= 260) return false;
  directory = dir;
  return true;
}

CScratchFile::~CScratchFile() { Close(); }

bool CScratchFile::Create(const std::string& directory, const char* prefix, CFileError& error) {
  Close();
  std::string pattern = directory;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  if (detail::ShouldFailOsCall()) {
    error = ErrorOf(ENOSPC);
    return false;
  }
  // mkostemp creates the file with mode 0600 and opens it exclusively.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = ErrorOf(errno);
    return false;
  }
  // Without a name the file is this descriptor's alone, and the system takes it away when the
  // descriptor closes, however the process ends.
  if (::unlink(pattern.c_str()) != 0) {
    error = ErrorOf(errno);
    ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  }
  m_hFile = fd;
  m_strName.swap(pattern);
  return true;
}

bool CScratchFile::Write(std::uint64_t nOffset, const void* pData, std::size_t nLength,
                         CFileError& error) {
  if (!MayGrow(IsOpen(), nOffset, nLength, error)) return false;
  // A write that takes nothing more has met a full disk.
  return Transfer(::pwrite, static_cast<int>(m_hFile), const_cast<void*>(pData), nLength, nOffset,
                  ENOSPC, error);
}

bool CScratchFile::Read(std::uint64_t nOffset, void* pBuffer, std::size_t nLength,
                        CFileError& error) {
  if (!IsOpen()) {
    error = ErrorOf(EBADF);
    return false;
  }
  // A read that gives nothing more: the file ends before the block does.
  return Transfer(ReadAt, static_cast<int>(m_hFile), pBuffer, nLength, nOffset, EIO, error);
}

bool CScratchFile::Reserve(std::uint64_t nOffset, std::uint64_t nLength, CFileError& error) {
  if (!MayGrow(IsOpen(), nOffset, nLength, error)) return false;
  if (nLength == 0) return true;
  // posix_fallocate answers with the error number instead of setting errno.
  int nResult = 0;
  do {
    nResult = ::posix_fallocate(static_cast<int>(m_hFile), static_cast<off_t>(nOffset),
                                static_cast<off_t>(nLength));
  } while (nResult == EINTR);
  if (nResult != 0) {
    error = ErrorOf(nResult);
    return false;
  }
  return true;
}

void CScratchFile::Close() noexcept {
  if (m_hFile != -1) ::close(static_cast<int>(m_hFile));
  m_hFile = -1;
  m_strName.clear();
}

}  // namespace platform
