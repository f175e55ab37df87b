// platform/posix/profile.cpp: POSIX only. The user's profile as an ini file, standing in for the
// Windows profile (win.ini): $ZEDOVOVA_WININI, else $XDG_CONFIG_HOME/zedovova/win.ini, else
// ~/.config/zedovova/win.ini.
#include <cstdlib>
#include <fstream>

#include "platform/platform.h"

namespace platform {
namespace {

std::string ProfilePath() {
  const char* pszFile = std::getenv("ZEDOVOVA_WININI");
  if (pszFile != nullptr && *pszFile != '\0') return pszFile;
  const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
  if (pszConfig != nullptr && *pszConfig != '\0')
    return std::string(pszConfig) + "/zedovova/win.ini";
  const char* pszHome = std::getenv("HOME");
  if (pszHome != nullptr && *pszHome != '\0')
    return std::string(pszHome) + "/.config/zedovova/win.ini";
  return {};
}

std::string Trim(const std::string& text) {
  const char* pszSpace = " \t\r\n";
  std::size_t nFirst = text.find_first_not_of(pszSpace);
  if (nFirst == std::string::npos) return {};
  return text.substr(nFirst, text.find_last_not_of(pszSpace) - nFirst + 1);
}

// Section and key names compare as Windows compares them: without regard to ASCII case.
bool SameName(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::string GetProfileString(const char* section, const char* key, const char* defaultValue) {
  std::string fallback = defaultValue != nullptr ? defaultValue : "";
  if (section == nullptr || key == nullptr) return fallback;
  std::string path = ProfilePath();
  if (path.empty()) return fallback;
  std::ifstream stream(path);
  if (!stream) return fallback;
  bool bInSection = false;
  std::string line;
  while (std::getline(stream, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      std::size_t nClose = text.find(']');
      bInSection =
          nClose != std::string::npos && SameName(Trim(text.substr(1, nClose - 1)), section);
      continue;
    }
    if (!bInSection) continue;
    std::size_t nEquals = text.find('=');
    if (nEquals == std::string::npos || !SameName(Trim(text.substr(0, nEquals)), key)) continue;
    std::string value = Trim(text.substr(nEquals + 1));
    // Like GetProfileString, one pair of quotes around the whole value is removed.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return fallback;
}

}  // namespace platform
