// standin/posix/file_identity.cpp: POSIX only. A file's identity from stat(2): device and inode,
// size, and the modification and status change times to the nanosecond.
#include "standin/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace standin {
namespace {

// Asks stat(2) about a path, following symbolic links, and fills the caller's CFileIdentity. One
// entry point accepts regular files only; the other sorts the outcome into a PathKind and passes
// on the system's error text. Both convert times with the same helper, so their results can be
// compared.
std::int64_t Nanoseconds(const struct timespec& time) {
  // Widened before the multiplication, so that the product is 64-bit even where time_t has 32
  // bits.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

FileKind ReadFileIdentity(const std::string& strPath, CFileIdentity& identity) {
  struct stat info {};
  if (::stat(strPath.c_str(), &info) != 0) return FileKind::kMissing;
  if (!S_ISREG(info.st_mode)) return FileKind::kNotRegular;
  identity.m_nVolume = static_cast<std::uint64_t>(info.st_dev);
  identity.m_nFile = static_cast<std::uint64_t>(info.st_ino);
  identity.m_nSize = static_cast<std::uint64_t>(info.st_size);
  identity.m_nModified = Nanoseconds(info.st_mtim);
  identity.m_nChanged = Nanoseconds(info.st_ctim);
  return FileKind::kRegular;
}

PathKind InspectPath(const std::string& strPath, CFileIdentity& identity, std::string& strReason) {
  struct stat info {};
  if (::stat(strPath.c_str(), &info) != 0) {
    // Kept at once, because strerror may itself change errno and the tests below need the value
    // stat left.
    const int nError = errno;
    strReason = std::strerror(nError);
    if (nError == ELOOP) return PathKind::kLinkLoop;
    if (nError == ENOENT || nError == ENOTDIR) return PathKind::kMissing;
    return PathKind::kUnreadable;
  }
  // Set before the kind is tested, so directories get them too; size and times are filled for
  // regular files only.
  identity.m_nVolume = static_cast<std::uint64_t>(info.st_dev);
  identity.m_nFile = static_cast<std::uint64_t>(info.st_ino);
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  if (S_ISFIFO(info.st_mode)) return PathKind::kFifo;
  if (S_ISSOCK(info.st_mode)) return PathKind::kSocket;
  if (!S_ISREG(info.st_mode)) return PathKind::kDevice;
  identity.m_nSize = static_cast<std::uint64_t>(info.st_size);
  identity.m_nModified = Nanoseconds(info.st_mtim);
  identity.m_nChanged = Nanoseconds(info.st_ctim);
  return PathKind::kRegular;
}

}  // namespace standin
