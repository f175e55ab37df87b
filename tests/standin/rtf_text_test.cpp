// tests/standin/rtf_text_test.cpp: the RTF reader: body text, code pages, \uN fallbacks, the
// destinations it leaves out, encapsulated HTML, and the corpus's RTF against the plain text
// Outlook stored beside it.
#include "standin/rtf_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/compressed_rtf.h"
#include "standin/mapi_props.h"
#include "standin/msg_store.h"
#include "tests/support/corpus.h"
#include "tests/standin/standin_test_util.h"

namespace {

// Feeds RTF to the reader and compares its UTF-8 result with known text. Short hand-written
// documents go through TextOf, which copies a string's characters into the byte vector that
// PlainTextOfRtf takes. Two further tests cover very deep nesting and a body that carries HTML,
// which is read both as HTML and as plain text. The last test takes real messages instead: it
// decompresses their RTF and holds the result against the body stored in the same message.
std::string TextOf(const std::string& rtf) {
  return standin::PlainTextOfRtf(std::vector<std::uint8_t>(rtf.begin(), rtf.end()));
}

TEST(RtfText, DocumentsReadAsTheirBodyText) {
  struct Case {
    const char* pszWhat;
    std::string rtf;
    // Expected result in UTF-8, with each paragraph or line break as CR LF whatever line ends the
    // RTF source uses.
    std::string text;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"paragraphs", R"({\rtf1\ansi Hello\par World\par})", "Hello\r\nWorld\r\n"},
      {"line breaks, tabs and table cells", R"({\rtf1 a\line b\tab c\cell d\row})",
       "a\r\nb\tc\td\r\n"},
      {"a backslash before a line end ends a paragraph; the file's own line ends are no text",
       "{\\rtf1 a\\\nb\r\nc}", "a\r\nbc"},
      {"escaped braces and backslash, no-break space", R"({\rtf1 \{x\} \\ y\~z})",
       "{x} \\ y\xC2\xA0z"},
      {"named characters", R"({\rtf1 \emdash \lquote x\rquote \bullet})",
       "\xE2\x80\x94\xE2\x80\x98x\xE2\x80\x99\xE2\x80\xA2"},
      {"\\'hh in the default code page", R"({\rtf1 caf\'e9})", "caf\xC3\xA9"},
      {"\\'hh in the document's \\ansicpg", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})",
       "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"a double-byte character from two \\'hh", R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})",
       "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"\\'hh in its font's character set",
       R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fswiss Arial;}{\f1\fnil\fcharset204 Arial Cyr;}})"
       R"(\f0 a\'e9 {\f1 \'e0}\'e9})",
       "a\xC3\xA9 \xD0\xB0\xC3\xA9"},
      {"\\uN with its one fallback character skipped", R"({\rtf1\uc1 \u1055?\u1088?})",
       "\xD0\x9F\xD1\x80"},
      {"\\uc2: two \\'hh stand in", R"({\rtf1\uc2\u26085\'93\'fa!})", "\xE6\x97\xA5!"},
      {"\\uc0: nothing stands in", R"({\rtf1\uc0\u26085 !})", "\xE6\x97\xA5!"},
      {"negative \\uN, a surrogate pair", R"({\rtf1\u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
      {"the fallback ends with its group", R"({\rtf1\uc3 {\u1055}x})", "\xD0\x9Fx"},
      {"tables, information and every \\* destination hold no body text",
       R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}})"
       R"({\info{\title T}{\author A}}{\*\generator Gen;}{\*\foo bar}{\listtable{\list x}})"
       R"({\header Head}{\field{\*\fldinst HYPERLINK "u"}{\fldrslt Link}} Body})",
       "Link Body"},
      {"a picture's binary data may hold braces", "{\\rtf1 a{\\pict\\bin4 }}}}b}c}", "ac"},
      {"hidden text", R"({\rtf1 a{\v secret}b\v c\v0 d\v e\plain f})", "abdf"},
      {"RTF-only text of an encapsulated body", R"({\rtf1 a\htmlrtf b\htmlrtf0 c})", "ac"},
      {"encapsulated plain text",
       R"({\rtf1\ansi\ansicpg1252\fromtext \deff0{\fonttbl{\f0\fmodern Courier New;}})"
       R"(\f0\fs20 Line one\par Line\tab two\par})",
       "Line one\r\nLine\ttwo\r\n"},
      {"unbalanced braces are read as far as they go", R"({\rtf1 a}}}b{{c)", "abc"},
      {"a control word cut by the end", "{\\rtf1 a\\'4", "a"},
  };
  for (const Case& c : cases) {
    // All cases share one expectation, so the trace is what names the failing one.
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(TextOf(c.rtf), c.text);
  }
}

TEST(RtfText, DeepNestingIsReadWithoutGrowingWithoutEnd) {
  // Found by thinking of the reader's stack: a group per byte must not cost a state per byte.
  const std::string rtf =
      "{\\rtf1 " + std::string(200000, '{') + "deep" + std::string(200000, '}') + " end}";
  // The opening and closing runs match, so " end" belongs to the outermost group again. Finding it
  // in the result shows that reading carries on properly after the deep part.
  EXPECT_EQ(TextOf(rtf), "deep end");
}

// The less-than sign is in the document twice, as &lt; in an htmltag group and as a plain
// character between \htmlrtf and \htmlrtf0. Each reading must give it once, the HTML as the entity
// and the plain text as the character. Likewise </body> stands in an mhtmltag and an htmltag
// group, and the HTML has it once.
TEST(RtfText, EncapsulatedHtmlIsItsTagsAndTheTextOutsideTheRtfsOwn) {
  const std::string rtf =
      R"({\rtf1\ansi\ansicpg1252\fromhtml1 \deff0{\fonttbl{\f0\fswiss Arial;}})"
      R"({\*\htmltag19 <html>}{\*\htmltag50 <body>}\htmlrtf {\htmlrtf0 {\*\htmltag64 <p>})"
      R"(Caf\'e9{\*\htmltag148 &lt;}\htmlrtf <\htmlrtf0 ok{\*\htmltag72 </p>}\htmlrtf\par})"
      R"(\htmlrtf0 {\*\htmltag64 <p>}Two{\*\htmltag72 </p>}{\*\mhtmltag58 </body>})"
      R"({\*\htmltag58 </body>}{\*\htmltag27 </html>}})";
  const std::vector<std::uint8_t> bytes(rtf.begin(), rtf.end());
  std::string html;
  ASSERT_TRUE(standin::HtmlOfRtf(bytes, html));
  EXPECT_EQ(html, "<html><body><p>Caf\xC3\xA9&lt;ok</p><p>Two</p></body></html>");
  EXPECT_EQ(standin::PlainTextOfRtf(bytes), "Caf\xC3\xA9<ok\r\nTwo");

  const std::string plain = R"({\rtf1\ansi\fromtext text})";
  EXPECT_FALSE(standin::HtmlOfRtf(std::vector<std::uint8_t>(plain.begin(), plain.end()), html));
  // html still held the first document's markup before this call, so the check shows that a
  // refusal also empties the output.
  EXPECT_EQ(html, "");
}

// Messages of the corpus for which Outlook (or the writer) stored the plain text it made from
// the RTF: the reader gives that text, whitespace aside. One message is left out: its body is
// Outlook's rendering of encapsulated HTML, which writes link targets after their texts and
// "*" for Word's list bullets.
TEST(RtfText, CorpusRtfReadsAsThePlainTextStoredBesideIt) {
  if (!testsupport::CorpusPresent())
    GTEST_SKIP() << "the corpus is not at " << testsupport::CorpusDir();
  // Each file needs both a plain body and compressed RTF, as the assertions in the loop end the
  // whole test at the first message lacking either.
  const char* const kFiles[] = {
      "poi_attachment_test_msg.msg",  // encapsulated HTML
      "poi_keywords.msg",
      "poi_msgClassAppointment.msg",
      "poi_msgClassPost.msg",
      "poi_msgClassContact.msg",  // Word's own RTF
      "poi_msgClassTask.msg",
      "poi_outlook_30_msg.msg",
      "poi_msgClassStickyNote.msg",
      "ruby-msg_qwerty_2-with_custom_properties.msg",  // encapsulated plain text
  };
  for (const char* pszFile : kFiles) {
    SCOPED_TRACE(pszFile);
    // A new bag for each file keeps one message's properties from standing in for another's.
    standin::CPropertyBag bag;
    standin::ReadMsgFile(testsupport::CorpusDir() + "/msg/" + pszFile, bag);
    // In MAPI's numbering 0x1000 is the plain-text body and 0x1009 the compressed RTF.
    const standin::CMapiValue* pBody = bag.Find(standin::CPropertyKey::Tag(0x1000));
    const standin::CMapiValue* pRtf = bag.Find(standin::CPropertyKey::Tag(0x1009));
    ASSERT_NE(pBody, nullptr);
    ASSERT_NE(pRtf, nullptr);
    std::vector<std::uint8_t> rtf;
    ASSERT_TRUE(standin::DecompressRtf(pRtf->m_data.data(), pRtf->m_data.size(), rtf));
    // The body may be stored as Unicode or as 8-bit text, so the property's type chooses the
    // decoding.
    const std::string strStored =
        standin::DecodeText(pBody->m_data, pBody->m_nType == standin::kPtUnicode, 1252);
    // Both sides lose their white space, so "Line one\r\n" equals "Lineone" here. A lost paragraph
    // break would go unnoticed in this test; the table of small documents is what pins breaks and
    // tabs.
    EXPECT_EQ(standintest::WithoutSpace(standin::PlainTextOfRtf(rtf)),
              standintest::WithoutSpace(strStored));
  }
}

}  // namespace
