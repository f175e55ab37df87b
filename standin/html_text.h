// standin/html_text.h: the plain text of an HTML body, as Outlook shows an HTML-only message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The text of the HTML document `html` (bytes in `strCharset`, an iconv name; empty: what the
// document itself declares, else UTF-8), as UTF-8: the text of the body without scripts, styles
// and comments, a line break (CR LF) after each block and at each <br>, runs of white space
// inside a line collapsed to one space. Malformed HTML is read as far as it goes.
std::string PlainTextOfHtml(const std::vector<std::uint8_t>& html, const std::string& strCharset);

}  // namespace standin
