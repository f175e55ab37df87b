// platform/ini_reader.h: the lines of an ini text, read by one rule for every ini file the system
// reads (the profile, the class registry, the stand-in's profiles).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One line of an ini text that is neither blank nor a comment.
struct CIniLine {
  enum class Kind { kSection, kPair, kMalformed };

  std::size_t m_nLine = 0;  // its number in the text, from 1
  Kind m_nKind = Kind::kMalformed;
  // kSection: the name between the "[" and the last "]"; kPair: the key; kMalformed: empty.
  std::string m_strName;
  // kSection: what follows the last "]" (empty in a well-formed header); kPair: the value;
  // kMalformed: the whole line ("[" first: a section header without its "]").
  std::string m_strValue;
};

// Reads an ini text line by line. A line ends at "\n"; the blanks of ascii::kBlanks around the
// line and around each of its parts are dropped (so "\r\n" ends a line too). A line whose first
// character is ";" or "#" is a comment. A line that starts with "[" is a section header when it
// holds a "]"; any other line is a pair when it holds a "=" (the key ends at the first one).
// Every other line is malformed. What repeated keys, keys outside a section, quotes and
// malformed lines mean is each caller's own rule.
class CIniReader {
 public:
  // The reader refers to `text`, which must outlive it.
  explicit CIniReader(std::string_view text) noexcept : m_text(text) {}

  // Fills `line` with the next line that is neither blank nor a comment; false at the end.
  [[nodiscard]] bool Next(CIniLine& line);

 private:
  std::string_view m_text;
  std::size_t m_nPos = 0;   // where the next line starts; past the end once the last was read
  std::size_t m_nLine = 0;  // the number of the line read last
};

}  // namespace platform
