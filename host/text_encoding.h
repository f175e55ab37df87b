// host/text_encoding.h: texts between the driver's code page and the UTF-8 the command prints.
#pragma once

#include <string>

namespace host {

// The code page for UTF-8.
constexpr unsigned kUtf8CodePage = 65001;

// Converts text in code page `nCodePage` (0: the system's ANSI code page) into UTF-8. Bytes the
// code page does not define become U+FFFD; a code page the system cannot convert leaves the
// text's ASCII and replaces every other byte. Never fails.
std::string ToUtf8(const std::string& text, unsigned nCodePage);
// Converts UTF-8 text into code page `nCodePage`; characters the code page lacks become its
// replacement character. False (and `out` empty) when the code page cannot be converted.
[[nodiscard]] bool FromUtf8(const std::string& text, unsigned nCodePage, std::string& out);
// The number of characters (code points) in UTF-8 text, as a terminal column count.
std::size_t Utf8Length(const std::string& text) noexcept;
// The longest prefix of UTF-8 text with at most `nChars` characters, never cut inside one.
std::string Utf8Prefix(const std::string& text, std::size_t nChars);

}  // namespace host
