// platform/posix/profile.cpp: POSIX only. The user's profile as an ini file, standing in for the
// Windows profile (win.ini): $ZEDOVOVA_WININI, else $XDG_CONFIG_HOME/zedovova/win.ini, else
// ~/.config/zedovova/win.ini.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/ascii.h"
#include "platform/ini_reader.h"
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

// A value without the one pair of quotes around the whole of it that GetProfileString removes.
std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::string GetProfileString(const char* section, const char* key, const char* defaultValue) {
  std::string fallback = defaultValue != nullptr ? defaultValue : "";
  if (section == nullptr || key == nullptr) return fallback;
  std::string path = ProfilePath();
  if (path.empty()) return fallback;
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return fallback;
  const std::string text((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  // Section and key names compare as Windows compares them: without regard to ASCII case. A
  // header without its "]" opens no section, so the keys after it belong to none; of several
  // equal keys the first counts.
  CIniReader reader(text);
  CIniLine line;
  bool bInSection = false;
  while (reader.Next(line)) {
    switch (line.m_nKind) {
      case CIniLine::Kind::kSection:
        bInSection = ascii::EqualsNoCase(line.m_strName, section);
        break;
      case CIniLine::Kind::kMalformed:
        if (line.m_strValue[0] == '[') bInSection = false;
        break;
      case CIniLine::Kind::kPair:
        if (bInSection && ascii::EqualsNoCase(line.m_strName, key))
          return Unquoted(line.m_strValue);
        break;
    }
  }
  return fallback;
}

}  // namespace platform
