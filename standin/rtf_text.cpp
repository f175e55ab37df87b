// standin/rtf_text.cpp: an RTF reader that keeps the body text, and de-encapsulates HTML.
#include "standin/rtf_text.h"

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "standin/html_text.h"
#include "standin/mapi_props.h"
#include "standin/text.h"

namespace standin {
namespace {

// Deeper groups are read as if they were the deepest one's: real documents nest a few dozen
// levels, and a pathological one must not grow the group stack without end.
constexpr std::size_t kMaxDepth = 1024;
constexpr unsigned kDefaultCodePage = 1252;

// What a group's text is.
enum class Destination : std::uint8_t {
  kBody,       // the document's text
  kSkip,       // a destination that holds no body text
  kFontTable,  // font numbers, character sets and code pages; names are no text
  kHtmlTag,    // HTML source that \fromhtml RTF keeps apart from its RTF text
};

struct CGroup {
  Destination m_nDestination = Destination::kBody;
  bool m_bRtfOnly = false;  // \htmlrtf: formatting of the RTF, no part of an encapsulated body
  bool m_bHidden = false;   // \v
  bool m_bStar = false;     // \* seen: the next control word names a destination to skip
  int m_nFont = -1;
  int m_nUnicodeSkip = 1;  // \ucN
};

// The Windows code page of an RTF font character set (\fcharsetN); 0 for the document's.
unsigned CodePageOfCharset(long nCharset) {
  switch (nCharset) {
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 254:
      return 437;
    case 255:
      return 850;
    default:
      return 0;  // ANSI, default, symbol and the others: the document's code page
  }
}

// What a control word does to the text.
enum class Keyword : std::uint8_t {
  kOther,        // formatting: nothing to the text
  kFontTable,    // \fonttbl
  kDestination,  // a destination that holds no body text, whether or not marked with \*
  kHtmlTag,      // \htmltag, after \* in encapsulated HTML
  kBreak,        // CR LF
  kTab,
  kCharacter,     // a character of its own
  kUnicode,       // \u
  kUnicodeSkip,   // \uc
  kBinary,        // \bin
  kFont,          // \f
  kCharset,       // \fcharset
  kFontCodePage,  // \cpg
  kDefaultFont,   // \deff
  kPlain,
  kHidden,   // \v
  kRtfOnly,  // \htmlrtf
  kFromHtml,
  kAnsiCodePage,  // \ansicpg
  kMac,
  kPc,
  kPca,
  kAnsi,
};

struct CKeyword {
  Keyword m_nKind = Keyword::kOther;
  char16_t m_c = 0;  // for Keyword::kCharacter
};

// Every control word that does more than formatting, looked up once per word read.
const CKeyword& KeywordOf(const std::string& strWord) {
  static const std::unordered_map<std::string, CKeyword> s_keywords = [] {
    std::unordered_map<std::string, CKeyword> words;
    for (const char* pszWord : {"colortbl",     "stylesheet", "info",
                                "pict",         "listtable",  "listoverridetable",
                                "revtbl",       "rsidtbl",    "filetbl",
                                "header",       "headerl",    "headerr",
                                "headerf",      "footer",     "footerl",
                                "footerr",      "footerf",    "objdata",
                                "objclass",     "objname",    "fldinst",
                                "xmlnstbl",     "themedata",  "colorschememapping",
                                "latentstyles", "datastore",  "generator",
                                "pgdsctbl",     "userprops",  "docvar",
                                "pn",           "shpinst",    "sp",
                                "annotation",   "atnid",      "atnauthor",
                                "xe",           "tc",         "txe",
                                "rxe",          "do",         "nonshppict",
                                "template",     "mmathPr",    "bkmkstart",
                                "bkmkend"})
      words[pszWord] = {Keyword::kDestination};
    for (const char* pszWord : {"par", "line", "row", "page", "sect"})
      words[pszWord] = {Keyword::kBreak};
    for (const char* pszWord : {"tab", "cell", "nestcell"}) words[pszWord] = {Keyword::kTab};
    const struct {
      const char* m_pszWord;
      char16_t m_c;
    } kCharacters[] = {
        {"emdash", u'\u2014'},    {"endash", u'\u2013'},  {"emspace", u'\u2003'},
        {"enspace", u'\u2002'},   {"qmspace", u'\u2005'}, {"bullet", u'\u2022'},
        {"lquote", u'\u2018'},    {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"zwj", u'\u200D'},     {"zwnj", u'\u200C'},
        {"zwbo", u'\u200B'},      {"ltrmark", u'\u200E'}, {"rtlmark", u'\u200F'},
    };
    for (const auto& entry : kCharacters) words[entry.m_pszWord] = {Keyword::kCharacter, entry.m_c};
    const struct {
      const char* m_pszWord;
      Keyword m_nKind;
    } kOthers[] = {
        {"fonttbl", Keyword::kFontTable}, {"htmltag", Keyword::kHtmlTag},
        {"u", Keyword::kUnicode},         {"uc", Keyword::kUnicodeSkip},
        {"bin", Keyword::kBinary},        {"f", Keyword::kFont},
        {"fcharset", Keyword::kCharset},  {"cpg", Keyword::kFontCodePage},
        {"deff", Keyword::kDefaultFont},  {"plain", Keyword::kPlain},
        {"v", Keyword::kHidden},          {"htmlrtf", Keyword::kRtfOnly},
        {"fromhtml", Keyword::kFromHtml}, {"ansicpg", Keyword::kAnsiCodePage},
        {"mac", Keyword::kMac},           {"pc", Keyword::kPc},
        {"pca", Keyword::kPca},           {"ansi", Keyword::kAnsi},
    };
    for (const auto& entry : kOthers) words[entry.m_pszWord] = {entry.m_nKind};
    return words;
  }();
  static const CKeyword s_other;
  const auto it = s_keywords.find(strWord);
  return it != s_keywords.end() ? it->second : s_other;
}

class CRtfReader {
 public:
  explicit CRtfReader(const std::vector<std::uint8_t>& rtf) : m_rtf(rtf) {
    m_groups.emplace_back();
  }

  void Read() {
    while (m_nPos < m_rtf.size()) {
      const std::uint8_t c = m_rtf[m_nPos++];
      switch (c) {
        case '{':
          Open();
          break;
        case '}':
          Close();
          break;
        case '\\':
          ControlWord();
          break;
        case '\r':
        case '\n':
          break;  // line ends of the file are no text
        case '\t':
          if (!Skipping()) Character(u'\t');
          break;
        default:
          if (c >= 0x20 && !Skipping()) Byte(c);
          break;
      }
    }
    Flush();
  }

  bool IsHtml() const { return m_bHtml; }
  const std::u16string& Text() {
    Flush();
    return m_strText;
  }

 private:
  CGroup& Group() { return m_groups.back(); }

  void Open() {
    m_nSkip = 0;
    if (m_groups.size() >= kMaxDepth) {
      ++m_nTooDeep;
      return;
    }
    CGroup inner = Group();
    inner.m_bStar = false;
    m_groups.push_back(inner);
  }

  void Close() {
    m_nSkip = 0;
    if (m_nTooDeep > 0) {
      --m_nTooDeep;
    } else if (m_groups.size() > 1) {
      m_groups.pop_back();
    }
  }

  // Whether the token being read stands in for a \uN character before it.
  bool Skipping() {
    if (m_nSkip == 0) return false;
    --m_nSkip;
    return true;
  }

  // Whether text in the current group is part of what is read.
  bool Keeps() {
    const CGroup& group = Group();
    switch (group.m_nDestination) {
      case Destination::kHtmlTag:
        return true;
      case Destination::kBody:
        return !group.m_bRtfOnly && !group.m_bHidden;
      default:
        return false;
    }
  }

  unsigned CurrentCodePage() {
    const CGroup& group = Group();
    if (group.m_nFont >= 0) {
      const auto it = m_fontCodePages.find(group.m_nFont);
      if (it != m_fontCodePages.end() && it->second != 0) return it->second;
    }
    return m_nCodePage;
  }

  void Byte(std::uint8_t b) {
    if (!Keeps()) return;
    const unsigned nCodePage = CurrentCodePage();
    if (!m_pending.empty() && nCodePage != m_nPendingCodePage) Flush();
    m_nPendingCodePage = nCodePage;
    m_pending.push_back(b);
  }

  void Character(char16_t c) {
    if (!Keeps()) return;
    Flush();
    m_strText.push_back(c);
  }

  void Characters(const char16_t* psz) {
    if (!Keeps()) return;
    Flush();
    m_strText += psz;
  }

  // The 8-bit text read so far, decoded together: a double-byte character may come as two \'hh.
  void Flush() {
    if (m_pending.empty()) return;
    // Most runs are ASCII, which every code page read here shares; a converter costs more than
    // the short run between two control words.
    bool bAscii = true;
    for (std::uint8_t b : m_pending) bAscii = bAscii && b < 0x80;
    if (bAscii) {
      m_strText.append(m_pending.begin(), m_pending.end());
    } else {
      m_strText += Utf8ToUtf16(DecodeText(m_pending, false, m_nPendingCodePage));
    }
    m_pending.clear();
  }

  // A control word or symbol after its backslash.
  void ControlWord() {
    if (m_nPos >= m_rtf.size()) return;
    const std::uint8_t c = m_rtf[m_nPos];
    if (!IsLetter(c)) {
      ++m_nPos;
      ControlSymbol(c);
      return;
    }
    std::string strWord;
    while (m_nPos < m_rtf.size() && IsLetter(m_rtf[m_nPos])) {
      if (strWord.size() < 32) strWord.push_back(static_cast<char>(m_rtf[m_nPos]));
      ++m_nPos;
    }
    bool bHasParameter = false;
    bool bNegative = false;
    long long nValue = 0;
    if (m_nPos + 1 < m_rtf.size() && m_rtf[m_nPos] == '-' && IsDigit(m_rtf[m_nPos + 1])) {
      bNegative = true;
      ++m_nPos;
    }
    while (m_nPos < m_rtf.size() && IsDigit(m_rtf[m_nPos])) {
      bHasParameter = true;
      if (nValue < INT_MAX) nValue = nValue * 10 + (m_rtf[m_nPos] - '0');
      ++m_nPos;
    }
    if (m_nPos < m_rtf.size() && m_rtf[m_nPos] == ' ') ++m_nPos;  // the delimiter
    if (nValue > INT_MAX) nValue = INT_MAX;
    const long nParameter = static_cast<long>(bNegative ? -nValue : nValue);
    const CKeyword& keyword = KeywordOf(strWord);
    if (keyword.m_nKind == Keyword::kBinary) {
      // Binary data is no RTF: its bytes are passed over whatever they hold.
      const std::size_t nBytes =
          bHasParameter && nParameter > 0 ? static_cast<std::size_t>(nParameter) : 0;
      m_nPos += nBytes < m_rtf.size() - m_nPos ? nBytes : m_rtf.size() - m_nPos;
      (void)Skipping();
      return;
    }
    if (Skipping()) return;
    Word(keyword, bHasParameter, nParameter);
  }

  void ControlSymbol(std::uint8_t c) {
    if (c == '\'') {
      const int nHigh = m_nPos < m_rtf.size() ? HexValue(m_rtf[m_nPos]) : -1;
      const int nLow = nHigh >= 0 && m_nPos + 1 < m_rtf.size() ? HexValue(m_rtf[m_nPos + 1]) : -1;
      if (nHigh >= 0) ++m_nPos;
      if (nLow >= 0) ++m_nPos;
      if (!Skipping() && nLow >= 0) Byte(static_cast<std::uint8_t>(nHigh * 16 + nLow));
      return;
    }
    if (Skipping()) return;
    switch (c) {
      case '*':
        Group().m_bStar = true;
        break;
      case '\\':
      case '{':
      case '}':
        Byte(c);
        break;
      case '~':
        Character(u'\u00A0');
        break;
      case '_':
        Character(u'\u2011');
        break;
      case '\r':
      case '\n':
        Characters(u"\r\n");  // a backslash before a line end is a paragraph end
        break;
      default:
        break;  // \- optional hyphen, \| and \: formula and index marks
    }
  }

  void Word(const CKeyword& keyword, bool bHasParameter, long nParameter) {
    CGroup& group = Group();
    // The first state is outside every group, the second the document's own: destinations are
    // groups inside the document.
    const bool bInner = m_groups.size() > 2;
    if (group.m_bStar) {
      group.m_bStar = false;
      if (bInner && m_bHtml && keyword.m_nKind == Keyword::kHtmlTag) {
        group.m_nDestination = Destination::kHtmlTag;
      } else if (bInner) {
        group.m_nDestination = Destination::kSkip;
      }
      return;
    }
    if (group.m_nDestination == Destination::kSkip) return;
    if (group.m_nDestination == Destination::kFontTable) {
      FontTableWord(keyword.m_nKind, bHasParameter, nParameter);
      return;
    }
    const bool bOn = !bHasParameter || nParameter != 0;
    switch (keyword.m_nKind) {
      case Keyword::kFontTable:
        if (bInner) group.m_nDestination = Destination::kFontTable;
        break;
      case Keyword::kDestination:
        if (bInner) group.m_nDestination = Destination::kSkip;
        break;
      case Keyword::kBreak:
        Characters(u"\r\n");
        break;
      case Keyword::kTab:
        Character(u'\t');
        break;
      case Keyword::kCharacter:
        Character(keyword.m_c);
        break;
      case Keyword::kUnicode:
        if (bHasParameter) {
          Character(static_cast<char16_t>(nParameter & 0xFFFF));
          m_nSkip = group.m_nUnicodeSkip;
        }
        break;
      case Keyword::kUnicodeSkip:
        if (bHasParameter && nParameter >= 0)
          group.m_nUnicodeSkip = nParameter > 16 ? 16 : static_cast<int>(nParameter);
        break;
      case Keyword::kFont:
        if (bHasParameter) group.m_nFont = static_cast<int>(nParameter);
        break;
      case Keyword::kPlain:
        group.m_nFont = m_nDefaultFont;
        group.m_bHidden = false;
        break;
      case Keyword::kHidden:
        group.m_bHidden = bOn;
        break;
      case Keyword::kRtfOnly:
        group.m_bRtfOnly = bOn;
        break;
      case Keyword::kFromHtml:
        if (bOn) m_bHtml = true;
        break;
      case Keyword::kAnsiCodePage:
        if (bHasParameter && nParameter > 0 && nParameter <= 65535) {
          m_nCodePage = static_cast<unsigned>(nParameter);
          m_bCodePageGiven = true;
        }
        break;
      case Keyword::kMac:
      case Keyword::kPc:
      case Keyword::kPca:
      case Keyword::kAnsi:
        if (!m_bCodePageGiven) {
          m_nCodePage = keyword.m_nKind == Keyword::kMac   ? 10000
                        : keyword.m_nKind == Keyword::kPc  ? 437
                        : keyword.m_nKind == Keyword::kPca ? 850
                                                           : kDefaultCodePage;
        }
        break;
      case Keyword::kDefaultFont:
        if (bHasParameter) {
          m_nDefaultFont = static_cast<int>(nParameter);
          for (CGroup& open : m_groups) {
            if (open.m_nFont < 0) open.m_nFont = m_nDefaultFont;
          }
        }
        break;
      default:
        break;
    }
  }

  void FontTableWord(Keyword nKind, bool bHasParameter, long nParameter) {
    if (!bHasParameter) return;
    if (nKind == Keyword::kFont) {
      m_nFontEntry = static_cast<int>(nParameter);
      m_fontCodePages.emplace(m_nFontEntry, 0);
    } else if (nKind == Keyword::kCharset && m_nFontEntry >= 0) {
      if (m_fontCodePageGiven.count(m_nFontEntry) == 0)
        m_fontCodePages[m_nFontEntry] = CodePageOfCharset(nParameter);
    } else if (nKind == Keyword::kFontCodePage && m_nFontEntry >= 0 && nParameter > 0 &&
               nParameter <= 65535) {
      m_fontCodePages[m_nFontEntry] = static_cast<unsigned>(nParameter);
      m_fontCodePageGiven.insert(m_nFontEntry);
    }
  }

  static bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
  static int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  const std::vector<std::uint8_t>& m_rtf;
  std::size_t m_nPos = 0;
  std::vector<CGroup> m_groups;
  std::size_t m_nTooDeep = 0;  // groups opened past kMaxDepth and not yet closed
  int m_nSkip = 0;             // tokens still to pass over after a \uN
  bool m_bHtml = false;
  unsigned m_nCodePage = kDefaultCodePage;
  bool m_bCodePageGiven = false;
  int m_nDefaultFont = -1;
  int m_nFontEntry = -1;                    // the font table entry being read
  std::map<int, unsigned> m_fontCodePages;  // 0: the document's
  std::set<int> m_fontCodePageGiven;        // by \cpg, which outranks \fcharset
  std::vector<std::uint8_t> m_pending;      // 8-bit text not yet decoded
  unsigned m_nPendingCodePage = kDefaultCodePage;
  std::u16string m_strText;
};

}  // namespace

std::string PlainTextOfRtf(const std::vector<std::uint8_t>& rtf) {
  CRtfReader reader(rtf);
  reader.Read();
  const std::string strText = Utf16ToUtf8(reader.Text());
  if (!reader.IsHtml()) return strText;
  return PlainTextOfHtml(std::vector<std::uint8_t>(strText.begin(), strText.end()), "UTF-8");
}

bool HtmlOfRtf(const std::vector<std::uint8_t>& rtf, std::string& strHtml) {
  strHtml.clear();
  CRtfReader reader(rtf);
  reader.Read();
  if (!reader.IsHtml()) return false;
  strHtml = Utf16ToUtf8(reader.Text());
  return true;
}

}  // namespace standin
