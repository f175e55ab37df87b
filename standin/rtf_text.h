// standin/rtf_text.h: the plain text of an RTF body, as Outlook's Body gives a rich-text item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The plain text of RTF document `rtf`, as UTF-8. RTF that encapsulates HTML (\fromhtml) gives
// the text of that HTML (PlainTextOfHtml). Any other RTF (encapsulated plain text, \fromtext,
// among it) gives its text: CR LF at each paragraph, line, row, page and section end, a tab at
// each tab and table cell; \'hh bytes in the code page of their font's character set, else the
// document's (\ansicpg; \mac, \pc, \pca; default 1252); \uN characters, with the \ucN
// characters after each that stand in for it skipped. Destinations that hold no body text
// (font, colour, style and list tables, \info, pictures, headers and footers, field
// instructions, objects' data, every \* destination) and hidden text (\v) are left out.
// Malformed RTF is read as far as it goes; unbalanced braces are no fault.
std::string PlainTextOfRtf(const std::vector<std::uint8_t>& rtf);

// The HTML document that \fromhtml RTF `rtf` encapsulates, as UTF-8: the \*\htmltag groups and
// the text outside them that \htmlrtf does not mark as the RTF's own. False when `rtf`
// encapsulates no HTML; `strHtml` is then empty.
[[nodiscard]] bool HtmlOfRtf(const std::vector<std::uint8_t>& rtf, std::string& strHtml);

}  // namespace standin
