// tests/support/text_orders.h: the lists of texts in the order lstrcmpiA gives them
// (tests/platform/text_orders.txt): reading and writing the file, and its texts in code page 1252.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// One text of a list and how it compares with the one before it ('<' or '='; the first is '<').
struct COrderedText {
  char cRelation = '<';
  std::string strUtf8;
};

// One list, sorted under one user locale ("en", "de").
struct CTextOrder {
  std::string strLocale;
  std::string strList;
  std::vector<COrderedText> texts;
};

// The file: a section "[LOCALE LIST]" per list, then one line per text: its relation, a space
// and the text in UTF-8, where "\uXXXX" stands for a character that would not show (spaces at
// either end, no-break and soft hyphen, controls) and "\\" for a backslash. '#' starts a comment
// line.
inline std::string EscapeOrderedText(const std::u32string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    const bool bEdgeSpace = c == U' ' && (i == 0 || i + 1 == text.size());
    if (c == U'\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F || c == 0xA0 || c == 0xAD || bEdgeSpace) {
      char sz[8];
      std::snprintf(sz, sizeof sz, "\\u%04X", static_cast<unsigned>(c));
      out += sz;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The UTF-8 text of a line's escaped text.
inline std::string UnescapeOrderedText(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      out.push_back(line[i]);
    } else if (line[i + 1] == '\\') {
      out.push_back('\\');
      ++i;
    } else if (line[i + 1] == 'u' && i + 5 < line.size()) {
      unsigned c = static_cast<unsigned>(std::stoul(line.substr(i + 2, 4), nullptr, 16));
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
      i += 5;
    } else {
      out.push_back(line[i]);
    }
  }
  return out;
}

// Every list of the file at `path`; empty when it cannot be read.
inline std::vector<CTextOrder> ReadTextOrders(const std::string& path) {
  std::vector<CTextOrder> orders;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[' && line.back() == ']') {
      CTextOrder order;
      std::istringstream header(line.substr(1, line.size() - 2));
      header >> order.strLocale >> order.strList;
      orders.push_back(std::move(order));
      continue;
    }
    if (orders.empty() || line.size() < 2 || (line[0] != '<' && line[0] != '=')) continue;
    orders.back().texts.push_back({line[0], UnescapeOrderedText(line.substr(2))});
  }
  return orders;
}

// UTF-8 text in code page 1252 (Western), as the driver's texts of English and German are; false
// when it has a character the code page lacks.
inline bool Utf8To1252(const std::string& utf8, std::string& out) {
  static const char16_t kHigh[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      c = b & 0x07;
      n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      n = 2;
    }
    if (i + n > utf8.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    bool bFound = false;
    for (int k = 0; k < 32 && !bFound; ++k) {
      if (kHigh[k] == c) {
        out.push_back(static_cast<char>(0x80 + k));
        bFound = true;
      }
    }
    if (!bFound) return false;
  }
  return true;
}

}  // namespace testsupport
