// driver/table_names.cpp: table names from locations, and the LIKE matcher.
#include "driver/table_names.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/platform.h"

namespace zv {
namespace {

constexpr std::size_t kMaxTableName = 512;

}  // namespace

std::string TableNameOfLocation(const char* pszLocation, std::size_t nMaxBytes,
                                unsigned nCodePage) {
  std::size_t n = 0;
  while (n < nMaxBytes && pszLocation[n] != '\0') ++n;
  if (nCodePage == 0) nCodePage = platform::GetAnsiCodePage();  // asked once, not every byte
  std::size_t nStart = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(pszLocation[i]);
    if (platform::IsLeadByte(nCodePage, c) && i + 1 < n) {
      ++i;  // the trail byte may look like '@'
      continue;
    }
    if (c == '@') nStart = i + 1;
  }
  std::size_t nLength = n - nStart;
  if (nLength > kMaxTableName) nLength = kMaxTableName;
  return std::string(pszLocation + nStart, nLength);
}

namespace {

// Whether the whole name matches the whole pattern. A '%' takes the shortest run first and
// grows it only when the rest fails; keeping just the last '%' to retry is enough for a yes or no
// and keeps the work at name length times pattern length, whatever the pattern.
bool MatchWhole(const std::string& name, const std::string& pattern) {
  std::size_t i = 0, j = 0;
  std::size_t nStar = std::string::npos, nStarName = 0;
  while (i < name.size()) {
    if (j < pattern.size() && pattern[j] == '%') {
      nStar = j++;
      nStarName = i;
    } else if (j < pattern.size() && (pattern[j] == '_' || pattern[j] == name[i])) {
      ++i;
      ++j;
    } else if (nStar != std::string::npos) {
      j = nStar + 1;
      i = ++nStarName;
    } else {
      return false;
    }
  }
  while (j < pattern.size() && pattern[j] == '%') ++j;
  return j == pattern.size();
}

}  // namespace

bool MatchesNamePattern(const std::string& name, const std::string& pattern) {
  return MatchWhole(platform::ascii::Lower(name), platform::ascii::Lower(pattern));
}

}  // namespace zv
