// standin/file_identity.h: what tells one state of a file from another, to know when a file kept
// open may still serve a later logon; one implementation per platform.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

// The file a path names and the last change made to it: the volume and file number (a
// replaced file has another), its size and its modification and status change times in
// nanoseconds (a file rewritten in place changes them).
struct CFileIdentity {
  std::uint64_t m_nVolume = 0;
  std::uint64_t m_nFile = 0;
  std::uint64_t m_nSize = 0;
  std::int64_t m_nModified = 0;
  std::int64_t m_nChanged = 0;

  bool operator==(const CFileIdentity& other) const noexcept {
    return m_nVolume == other.m_nVolume && m_nFile == other.m_nFile && m_nSize == other.m_nSize &&
           m_nModified == other.m_nModified && m_nChanged == other.m_nChanged;
  }
  bool operator!=(const CFileIdentity& other) const noexcept { return !(*this == other); }
};

enum class FileKind { kMissing, kNotRegular, kRegular };

// Reads the identity of the file `strPath` names (following links). Missing when it does not
// exist or cannot be examined, NotRegular for a directory or a device; `identity` is set only
// for a regular file.
FileKind ReadFileIdentity(const std::string& strPath, CFileIdentity& identity);

// What a store path names, links followed.
enum class PathKind {
  kMissing,     // nothing by that name (or a folder on the way is missing)
  kLinkLoop,    // symbolic links that lead back to themselves
  kUnreadable,  // it cannot be examined (no permission to look, and the like)
  kRegular,     // a file
  kDirectory,   // a folder
  kFifo,        // a named pipe
  kSocket,      // a local socket
  kDevice,      // a character or block device (Windows: a console, printer or the like)
};

// Examines what `strPath` names without opening it for reading, so a FIFO or a device cannot
// make the caller wait. For a file or a folder `identity` gets the volume and file number (and
// for a file the rest); `strReason` gets the system's text (or its error number) when the kind
// is kMissing, kLinkLoop or kUnreadable.
PathKind InspectPath(const std::string& strPath, CFileIdentity& identity, std::string& strReason);

}  // namespace standin
