// platform/win32/temp_file.cpp: Win32 only. GetTempPathA and GetTempFileNameA.
#include <cstdio>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {

bool GetTempDirectory(std::string& directory) {
  char buffer[260];
  DWORD n = ::GetTempPathA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return false;
  directory.assign(buffer, n);
  return true;
}

std::FILE* CreateTempFile(const std::string& directory, const char* prefix, std::string& path) {
  if (detail::ShouldFailOsCall()) return nullptr;
  char buffer[MAX_PATH];
  // GetTempFileNameA creates the empty file, so the name stays ours.
  if (::GetTempFileNameA(directory.c_str(), prefix, 0, buffer) == 0) return nullptr;
  // Copy the name before anything else can fail, so the file is never left without one.
  std::string name;
  try {
    name = buffer;
  } catch (...) {
    ::DeleteFileA(buffer);
    throw;
  }
  std::FILE* stream = std::fopen(buffer, "w+b");
  if (stream == nullptr) {
    ::DeleteFileA(buffer);
    return nullptr;
  }
  path.swap(name);
  return stream;
}

bool RemoveFile(const std::string& path) noexcept { return ::DeleteFileA(path.c_str()) != 0; }

}  // namespace platform
