// standin/win32/paths.cpp: Win32 only. Paths of the profiles: "\" and "/" both separate, and an
// absolute path starts with a drive or a separator.
#include "standin/paths.h"

#include "platform/win32/win32.h"

namespace standin {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsAbsolutePath(const std::string& strPath) {
  if (!strPath.empty() && IsSeparator(strPath[0])) return true;  // \\server\share, \folder
  return strPath.size() >= 3 && strPath[1] == ':' && IsSeparator(strPath[2]);
}

std::string MakeAbsolute(const std::string& strPath) {
  if (IsAbsolutePath(strPath) || strPath.empty()) return strPath;
  char szFull[MAX_PATH + 1];
  const DWORD n = ::GetFullPathNameA(strPath.c_str(), sizeof szFull, szFull, nullptr);
  if (n == 0 || n >= sizeof szFull) return strPath;
  return std::string(szFull, n);
}

bool IsDirectory(const std::string& strPath) {
  const DWORD nAttributes = ::GetFileAttributesA(strPath.c_str());
  return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace standin
