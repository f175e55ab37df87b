// standin/html_text.cpp: HTML bodies to plain text through libxml2's forgiving HTML parser.
#include "standin/html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ascii.h"

namespace standin {
namespace {

bool NameIs(const xmlNode* pNode, const char* pszName) {
  return pNode->name != nullptr &&
         xmlStrcasecmp(pNode->name, reinterpret_cast<const xmlChar*>(pszName)) == 0;
}

bool IsBlock(const xmlNode* pNode) {
  static const char* const kBlocks[] = {"p",     "div", "tr",      "li",         "h1",  "h2", "h3",
                                        "h4",    "h5",  "h6",      "blockquote", "pre", "ul", "ol",
                                        "table", "hr",  "address", "dt",         "dd"};
  for (const char* pszName : kBlocks) {
    if (NameIs(pNode, pszName)) return true;
  }
  return false;
}

class CText {
 public:
  void Append(const char* psz) {
    for (; *psz != '\0'; ++psz) {
      const char c = *psz;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
        m_bSpace = true;
      } else {
        if (m_bSpace && !m_strText.empty() && !AtLineStart()) m_strText += ' ';
        m_bSpace = false;
        m_strText += c;
      }
    }
  }
  void Break() {
    m_bSpace = false;
    m_strText += "\r\n";
  }
  // Ends the current line unless it is empty.
  void EndBlock() {
    m_bSpace = false;
    if (!m_strText.empty() && !AtLineStart()) m_strText += "\r\n";
  }
  std::string Take() {
    while (m_strText.size() >= 2 && m_strText.compare(m_strText.size() - 2, 2, "\r\n") == 0)
      m_strText.resize(m_strText.size() - 2);
    return std::move(m_strText);
  }

 private:
  bool AtLineStart() const {
    return m_strText.size() >= 2 && m_strText.compare(m_strText.size() - 2, 2, "\r\n") == 0;
  }
  std::string m_strText;
  bool m_bSpace = false;
};

void Walk(const xmlNode* pNode, CText& text, int nDepth) {
  if (nDepth > 256) return;  // a pathological nesting is cut, not followed into the stack's end
  for (; pNode != nullptr; pNode = pNode->next) {
    if (pNode->type == XML_TEXT_NODE || pNode->type == XML_CDATA_SECTION_NODE) {
      if (pNode->content != nullptr) text.Append(reinterpret_cast<const char*>(pNode->content));
      continue;
    }
    if (pNode->type != XML_ELEMENT_NODE) continue;
    if (NameIs(pNode, "script") || NameIs(pNode, "style") || NameIs(pNode, "head") ||
        NameIs(pNode, "title")) {
      continue;
    }
    if (NameIs(pNode, "br")) {
      text.Break();
      continue;
    }
    const bool bBlock = IsBlock(pNode);
    if (bBlock) text.EndBlock();
    Walk(pNode->children, text, nDepth + 1);
    if (bBlock) text.EndBlock();
    if (NameIs(pNode, "td") || NameIs(pNode, "th")) text.Append(" ");
  }
}

void IgnoreErrors(void*, const char*, ...) {}

struct CDocFree {
  void operator()(xmlDoc* pDoc) const noexcept { xmlFreeDoc(pDoc); }
};

// Whether `strInside` (what stands between "<![" and "]>") opens or closes a conditional block.
bool IsConditionalMarker(const std::string& strMarker) {
  const std::string strInside = platform::ascii::Lower(strMarker);
  return strInside == "endif" ||
         (strInside.rfind("if", 0) == 0 &&
          (strInside.size() == 2 || strInside[2] == ' ' || strInside[2] == '!'));
}

// `html` without the markers of Word's downlevel-revealed conditional blocks, "<![if ...]>" and
// "<![endif]>", whose content browsers show and which the parser would take for text.
std::vector<std::uint8_t> WithoutConditionalMarkers(const std::vector<std::uint8_t>& html) {
  std::vector<std::uint8_t> out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] == '<' && i + 2 < html.size() && html[i + 1] == '!' && html[i + 2] == '[') {
      std::size_t nEnd = i + 3;
      while (nEnd < html.size() && html[nEnd] != ']' && html[nEnd] != '<' && nEnd - i < 64) ++nEnd;
      if (nEnd + 1 < html.size() && html[nEnd] == ']' && html[nEnd + 1] == '>' &&
          IsConditionalMarker(std::string(html.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                          html.begin() + static_cast<std::ptrdiff_t>(nEnd)))) {
        i = nEnd + 2;
        continue;
      }
    }
    out.push_back(html[i++]);
  }
  return out;
}

}  // namespace

std::string PlainTextOfHtml(const std::vector<std::uint8_t>& html, const std::string& strCharset) {
  if (html.empty() || html.size() > 0x7FFFFFFF) return {};
  static std::once_flag s_init;
  std::call_once(s_init, [] { xmlInitParser(); });
  // The parser reports what it finds wrong through a generic handler that would print it.
  xmlSetGenericErrorFunc(nullptr, IgnoreErrors);
  const int nOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                       HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED;
  // The markers are looked for in byte-wide encodings only; a UTF-16 document keeps them.
  const bool bWide = strCharset.rfind("UTF-16", 0) == 0;
  const std::vector<std::uint8_t> cleaned = bWide ? html : WithoutConditionalMarkers(html);
  const std::unique_ptr<xmlDoc, CDocFree> doc(htmlReadMemory(
      reinterpret_cast<const char*>(cleaned.data()), static_cast<int>(cleaned.size()), nullptr,
      strCharset.empty() ? nullptr : strCharset.c_str(), nOptions));
  if (doc == nullptr) return {};
  CText text;
  Walk(xmlDocGetRootElement(doc.get()), text, 0);
  return text.Take();
}

}  // namespace standin
