// platform/ascii.h: case folding, comparing and trimming by the ASCII rule alone, whatever the
// locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Names, keys and the engine's patterns fold only 'A' to 'Z': the locale belongs to the process
// that loads the driver, and a byte from 0x80 up is part of a character of some code page, which
// a byte-wise folding would corrupt. The word sort of item texts is another rule
// (CompareTextIgnoringCase in platform.h).
namespace platform::ascii {

// The blanks that Trim removes.
inline constexpr std::string_view kBlanks = " \t\r\n";

// `c` with 'A' to 'Z' made 'a' to 'z'; every other byte unchanged.
constexpr char ToLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `c` with 'a' to 'z' made 'A' to 'Z'; every other byte unchanged.
constexpr char ToUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with ToLower applied to every byte.
inline std::string Lower(std::string text) {
  for (char& c : text) c = ToLower(c);
  return text;
}

// Whether `a` and `b` are equal once both are folded.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

// Whether `text` begins with `prefix`, compared as EqualsNoCase compares.
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Negative, 0 or positive as `a` sorts before, with or after `b`: folded bytes compare as
// unsigned values, and a text sorts before the longer texts it begins.
constexpr int CompareNoCase(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ToLower(a[i]));
    const auto y = static_cast<unsigned char>(ToLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// `text` without the kBlanks at its start and end.
inline std::string Trim(std::string_view text) {
  const std::size_t nFirst = text.find_first_not_of(kBlanks);
  if (nFirst == std::string_view::npos) return {};
  return std::string(text.substr(nFirst, text.find_last_not_of(kBlanks) - nFirst + 1));
}

}  // namespace platform::ascii
