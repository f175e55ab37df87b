// tests/platform/ini_reader_test.cpp: the lines of an ini text.
#include "platform/ini_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::CIniLine;
using platform::CIniReader;
using Kind = CIniLine::Kind;

// Every line the reader yields, as "number kind name|value".
std::vector<std::string> ReadAll(const std::string& strText) {
  CIniReader reader(strText);
  std::vector<std::string> lines;
  // One line object serves every call, so a field the reader failed to reset would leak into the
  // next entry: after "=v", the line "k=" has to come out as "2 pair k|", not "2 pair k|v".
  CIniLine line;
  while (reader.Next(line)) {
    const char* pszKind = line.m_nKind == Kind::kSection ? "section"
                          : line.m_nKind == Kind::kPair  ? "pair"
                                                         : "malformed";
    // The bar is written even when a side is empty, which keeps an empty name ("1 pair |v") apart
    // from an empty value ("2 pair k|").
    lines.push_back(std::to_string(line.m_nLine) + " " + pszKind + " " + line.m_strName + "|" +
                    line.m_strValue);
  }
  return lines;
}

TEST(IniReader, YieldsSectionsPairsAndMalformedLinesWithTheirNumbers) {
  struct {
    const char* pszWhat;
    std::string strText;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"blank and comment lines only", "\n  \n; a comment\n# another\n\t;x=y\n", {}},
      {"a section and a pair",
       "[intl]\nsLanguage=de\n",
       {"1 section intl|", "2 pair sLanguage|de"}},
      {"blanks around every part, CR line ends",
       "  [ Profile Work ]  \r\n  Store1 = a b.json \r\n",
       {"1 section Profile Work|", "2 pair Store1|a b.json"}},
      {"the last line needs no line end", "[a]\nk=v", {"1 section a|", "2 pair k|v"}},
      {"the key ends at the first '='", "k = a=b", {"1 pair k|a=b"}},
      {"empty key and empty value", "=v\nk=\n", {"1 pair |v", "2 pair k|"}},
      {"quotes are the caller's", "k=\"v\"", {"1 pair k|\"v\""}},
      {"the name runs to the last ']'", "[a]b]", {"1 section a]b|"}},
      {"text after the header's ']'", "[Classes] junk", {"1 section Classes|junk"}},
      {"a header without its ']'",
       "[Classes\n[a=b",
       {"1 malformed |[Classes", "2 malformed |[a=b"}},
      {"a line with no '='", "just words\n]", {"1 malformed |just words", "2 malformed |]"}},
      {"line numbers count blank and comment lines",
       "\n;c\n\n[s]\n\n\nk=v\n",
       {"4 section s|", "7 pair k|v"}},
      {"a ';' later in the line is text", "k=a;b", {"1 pair k|a;b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    // Whole vectors are compared, so a surplus entry fails the case just as a missing or wrong one
    // does.
    EXPECT_EQ(ReadAll(c.strText), c.lines);
  }
}

// A line is one line whatever its length: read in fixed-size pieces, the tail of a long comment
// would come back as an entry of its own.
TEST(IniReader, ALongLineIsOneLine) {
  const std::string strValue(5000, 'v');
  // The tail after the filler holds an '=', so a comment cut into pieces would show up as an extra
  // pair instead of vanishing unnoticed.
  const std::string strComment = "; " + std::string(4200, 'c') + "Outlook.Application=/x.so";
  EXPECT_EQ(ReadAll("k=" + strValue + "\n" + strComment + "\nz=1"),
            (std::vector<std::string>{"1 pair k|" + strValue, "3 pair z|1"}));
}

TEST(IniReader, AnEmbeddedNulIsPartOfTheLine) {
  // Both literals need an explicit length, since a string built from a plain literal stops at the
  // NUL: 6 bytes go in, and the expected 12 are the ten of "1 pair k|a", the NUL and the b.
  EXPECT_EQ(ReadAll(std::string("k=a\0b\n", 6)),
            (std::vector<std::string>{std::string("1 pair k|a\0b", 12)}));
}

}  // namespace
