// tests/standin/mapi_item_test.cpp: the MAPI mapping layer on hand-made property bags: raw
// multi-value layouts, 8-bit text in code pages, named properties kept apart by property set,
// the computed members, user properties, recurrence, damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "automation/ole_date.h"
#include "standin/fixture_store.h"
#include "standin/html_text.h"
#include "standin/mapi_item.h"
#include "standin/mapi_props.h"
#include "standin/property_table.h"
#include "standin/pst_store.h"
#include "standin/text.h"
#include "tests/standin/standin_test_util.h"
#include "tests/support/msg_file.h"

namespace {

using automation::Variant;
using standin::CMapiItem;
using standin::CMapiValue;
using standin::CPropertyBag;
using standin::CPropertyKey;
using standin::ItemKind;
using standin::PropertySet;
using Bytes = std::vector<std::uint8_t>;

// The bytes are made by shifting, low byte first, so the result does not depend on the byte order
// of the host: Le32(12) gives 0C 00 00 00.
Bytes Le32(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}
// Code units go in low byte first and without a terminator, so "ab" becomes 61 00 62 00. Offsets
// worked out by hand in the tests count on there being no NUL at the end.
Bytes Utf16(const std::u16string& text) {
  Bytes bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}
// This fills m_data and leaves m_elements empty, which suits single values; a list of strings has
// to come from List below.
CMapiValue Value(std::uint16_t nType, Bytes data) {
  CMapiValue value;
  value.m_nType = nType;
  value.m_data = std::move(data);
  return value;
}
CMapiValue Text(const std::u16string& text) { return Value(standin::kPtUnicode, Utf16(text)); }
CMapiValue Long(std::uint32_t n) { return Value(standin::kPtLong, Le32(n)); }
CMapiValue Flag(bool b) { return Value(standin::kPtBoolean, {static_cast<std::uint8_t>(b)}); }
// A file time counts steps of 100 nanoseconds since 1601-01-01, stored here as eight bytes with
// the lowest first.
CMapiValue FileTime(std::uint64_t n) {
  Bytes bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return Value(standin::kPtSysTime, bytes);
}
// The strings go straight into m_elements, as if the raw value had been split already, so tests
// built on this do not pass through ParseMultiValueBlob.
CMapiValue List(const std::vector<std::u16string>& texts) {
  CMapiValue value;
  value.m_nType = standin::kPtMvUnicode;
  for (const auto& t : texts) value.m_elements.push_back(Utf16(t));
  return value;
}

// The loader captures the bag by value, because the item outlives the local bag it is built from.
// A later change to the caller's bag therefore does not reach an item that exists; tests that add
// a property build a new item. The folder kind matters for a bag without a message class.
std::shared_ptr<CMapiItem> Item(CPropertyBag bag, ItemKind nFolderKind = ItemKind::kMail,
                                unsigned nCodePage = 1252) {
  return std::make_shared<CMapiItem>([bag](CPropertyBag& out) { out = bag; }, nFolderKind, "ID",
                                     nCodePage, "item 1 of folder Test");
}

// The member is looked up under the kind the item reports, so the message class in the bag decides
// which names are known. An unknown name fails the test and returns before pDef is used. A
// property the item does not have comes back as a default Variant, which the tests recognise by
// VT_EMPTY.
Variant Get(CMapiItem& item, const char* pszName) {
  const standin::CPropertyDef* pDef = standin::FindMemberByName(item.GetKind(), pszName);
  EXPECT_NE(pDef, nullptr) << pszName;
  Variant value;
  if (pDef == nullptr || !item.GetProperty(*pDef, value)) return Variant();
  return value;
}
// A value of another type turns into a marker text, so the comparison fails with a readable
// message and GetBstr is not called on it.
std::string TextOf(const Variant& v) {
  return v.Type() == automation::VT_BSTR ? standin::Utf16ToUtf8(v.GetBstr()) : "<not text>";
}
// The type must be exactly an array of strings; a single string gives the marker list as well.
std::vector<std::string> ListOf(const Variant& v) {
  std::vector<std::string> texts;
  if (v.Type() != (automation::VT_ARRAY | automation::VT_BSTR)) return {"<not a list>"};
  for (const Variant& e : v.GetArray().m_elements)
    texts.push_back(standin::Utf16ToUtf8(e.GetBstr()));
  return texts;
}

// ----- raw values ----------------------------------------------------------------------------

TEST(MultiValueBlob, SplitsAtItsOffsetsAndRefusesOffsetsOutsideTheValue) {
  // Two UTF-16 strings "ab" and "c": count 2, offsets 12 and 16.
  Bytes blob = Le32(2);
  // The header is 4 bytes of count and 2 * 4 bytes of offsets, so the data begin at 12. "ab" takes
  // 4 bytes and ends at 16, and "c", which has no offset after it, runs to the end of the value at
  // 18.
  for (auto b : Le32(12)) blob.push_back(b);
  for (auto b : Le32(16)) blob.push_back(b);
  for (auto b : Utf16(u"ab")) blob.push_back(b);
  for (auto b : Utf16(u"c")) blob.push_back(b);
  std::vector<Bytes> elements;
  ASSERT_TRUE(standin::ParseMultiValueBlob(blob.data(), blob.size(), elements));
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0], Utf16(u"ab"));
  EXPECT_EQ(elements[1], Utf16(u"c"));

  // The vector still holds the two strings from the call before, so this also requires the parser
  // to clear its output.
  EXPECT_TRUE(standin::ParseMultiValueBlob(nullptr, 0, elements));
  EXPECT_TRUE(elements.empty()) << "an empty value is an empty list";

  // The count in the first row would need 4 million bytes of offsets in a value of 4 bytes. The
  // next three rows change one byte of the good blob, and the last is too short even for the
  // count.
  struct {
    const char* pszName;
    Bytes bytes;
  } bad[] = {
      {"count without room for offsets", Le32(1000000)},
      {"offset into the header",
       [&] {
         // Byte 4 is the low byte of the first offset. An offset of 4 points at the offset table
         // itself, which ends at 12.
         Bytes b = blob;
         b[4] = 4;
         return b;
       }()},
      {"offsets going backwards",
       [&] {
         // The first offset becomes 17 while the second stays 16, which would give the first
         // string a negative length.
         Bytes b = blob;
         b[4] = 17;
         return b;
       }()},
      {"offset beyond the end",
       [&] {
         // Byte 8 is the low byte of the second offset, and 200 lies past the 18 bytes of the
         // value.
         Bytes b = blob;
         b[8] = 200;
         return b;
       }()},
      {"three bytes", {1, 0, 0}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.pszName);
    EXPECT_FALSE(standin::ParseMultiValueBlob(c.bytes.data(), c.bytes.size(), elements));
  }
}

// The second argument tells UTF-16 from 8-bit text, the third is the code page for the 8-bit case,
// and the result is UTF-8. In 1251 the bytes C0 and E1 are U+0410 and U+0431, hence D0 90 D0 B1. A
// byte or code page that cannot be used still gives text instead of an error.
TEST(DecodeText, EightBitTextFollowsItsCodePage) {
  EXPECT_EQ(standin::DecodeText({0xC0, 0xE1}, false, 1251), "\xD0\x90\xD0\xB1");  // "Аб"
  EXPECT_EQ(standin::DecodeText({'c', 0xE9, 0}, false, 1252), "c\xC3\xA9") << "NUL dropped";
  EXPECT_EQ(standin::DecodeText({0x81, 'x'}, false, 1252), "\xEF\xBF\xBDx")
      << "a byte the code page lacks becomes U+FFFD";
  EXPECT_EQ(standin::DecodeText({'a', 0xE9}, false, 9999), "a\xC3\xA9")
      << "an unknown code page reads as 1252";
  EXPECT_EQ(standin::DecodeText(Utf16(u"h\u00e9\0"), true, 0), "h\xC3\xA9");
}

// The usual CRC-32 of zlib gives 0xD87F7E0C for "test", so that function cannot replace this one;
// the starting value and the final step are part of the format.
TEST(PstPassword, TheChecksumIsTheFileFormatsCrcOfThePassword) {
  // Checksums kept by public sample PSTs whose passwords their projects publish.
  EXPECT_EQ(standin::PstPasswordChecksum("test"), 0xF93BA110u);
  EXPECT_EQ(standin::PstPasswordChecksum("user1"), 0x4A737248u);
  EXPECT_EQ(standin::PstPasswordChecksum(""), 0u) << "no password, no checksum";
}

TEST(LocalDates, UtcFileTimesReadInTheLocalZoneAndLateOnesAreNoDate) {
  // 2000-01-01 12:00 UTC is 13:00 in Berlin (the suites run with TZ=Europe/Berlin).
  const std::uint64_t nNoon2000 = (145731ULL * 86400 + 12 * 3600) * 10000000ULL;
  // There are 145731 days from 1601-01-01 to 2000-01-01. With 12 hours added and 10 million ticks
  // to the second this is noon UTC. In January Berlin is one hour ahead, without summer time, so
  // the local reading is 13:00 and the floating one keeps 12:00.
  EXPECT_DOUBLE_EQ(standin::LocalOleDateOfFileTime(nNoon2000),
                   automation::OleDateOfCivil(2000, 1, 1, 13, 0, 0));
  EXPECT_DOUBLE_EQ(standin::FloatingOleDateOfFileTime(nNoon2000),
                   automation::OleDateOfCivil(2000, 1, 1, 12, 0, 0));
  // From the year 4500 on a date is Outlook's "none".
  const std::uint64_t n4501 = 0x7FFFFFFFFFFFFFFFULL / 2;
  // The value is about 4.6e18 ticks, some 14600 years after 1601, and so far beyond the year 4500.
  EXPECT_DOUBLE_EQ(standin::LocalOleDateOfFileTime(n4501), standin::kNoDate);
}

// ----- the item ------------------------------------------------------------------------------

TEST(MapiItem, NamedPropertiesAreKeptApartByPropertySet) {
  // The same LID in two sets, and a tag whose id a meeting LID shares: each answers its own.
  CPropertyBag bag;
  // Tag 0x001A holds the message class. It must outweigh the mail folder kind given below, or
  // "Location" and "BusyStatus" would be looked up among the members of a mail.
  bag.Set(CPropertyKey::Tag(0x001A), Text(u"IPM.Appointment"));
  bag.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8208), Text(u"Room 1"));
  // This shares its number with the location above, so a bag keyed by LID alone would overwrite
  // "Room 1".
  bag.Set(CPropertyKey::Lid(PropertySet::kCommon, 0x8208), Text(u"wrong set"));
  bag.Set(CPropertyKey::Lid(PropertySet::kMeeting, 0x0005), Flag(true));
  bag.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8205), Long(2));
  auto item = Item(bag, ItemKind::kMail);
  EXPECT_EQ(item->GetKind(), ItemKind::kAppointment) << "the message class decides the kind";
  EXPECT_EQ(TextOf(Get(*item, "Location")), "Room 1");
  EXPECT_EQ(Get(*item, "BusyStatus").GetI4(), 2);

  CPropertyBag mail;
  // No class is stored here, so the folder kind makes this a mail. The meeting flag is the one
  // property in the bag, and a lookup by number without the set would return it as AutoForwarded.
  mail.Set(CPropertyKey::Lid(PropertySet::kMeeting, 0x0005), Flag(true));
  auto mailItem = Item(mail);
  EXPECT_EQ(Get(*mailItem, "AutoForwarded").Type(), automation::VT_EMPTY)
      << "a meeting LID 0x0005 is not PidTagAutoForwarded";
}

// These members are worked out from stored values of another shape, or have a fallback when
// nothing is stored. The second half adds stored values that must win over the computed ones.
TEST(MapiItem, ComputedMembers) {
  CPropertyBag bag;
  // Two control characters lead the stored subject. Both have to go, while "RE: " belongs to the
  // subject and stays.
  bag.Set(CPropertyKey::Tag(0x0037), Text(u"\u0001\u0004RE: Budget"));
  // UnRead is the inverse of bit 0x01. The other bit is set as well, so comparing the whole value
  // with 1 would give the wrong answer.
  bag.Set(CPropertyKey::Tag(0x0E07), Long(0x01 | 0x10));
  bag.Set(CPropertyKey::Tag(0x0E08), Long(4096));
  bag.Set(CPropertyKey::Tag(0x1000), Text(u"Body text"));
  // Binary values read as upper-case hex text with two digits to the byte, so 01 AB keeps its
  // leading zero.
  bag.Set(CPropertyKey::Tag(0x0071), Value(standin::kPtBinary, {0x01, 0xAB}));
  bag.Set(CPropertyKey::Lid(PropertySet::kCommon, 0x8552), Long(154420));
  bag.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Keywords"), List({u"Green", u"Blue"}));
  bag.m_bHasRecipientTable = true;
  // Recipient type 1 is To, 2 is CC and 3 is BCC. Names of one type are joined with "; " in table
  // order, so Ann and Cy make "Ann; Cy" although Bob stands between them.
  bag.m_recipients = {{1, "Ann"}, {2, "Bob"}, {1, "Cy"}, {3, "Dee"}};
  auto item = Item(bag);
  EXPECT_EQ(TextOf(Get(*item, "Subject")), "RE: Budget") << "the prefix-length marker goes";
  EXPECT_EQ(Get(*item, "UnRead").GetBool(), automation::kVariantFalse) << "the read flag is set";
  EXPECT_EQ(Get(*item, "Size").GetI4(), 4096);
  EXPECT_EQ(TextOf(Get(*item, "Body")), "Body text");
  EXPECT_EQ(TextOf(Get(*item, "ConversationIndex")), "01AB");
  EXPECT_EQ(TextOf(Get(*item, "OutlookInternalVersion")), "154420");
  EXPECT_EQ(ListOf(Get(*item, "Categories")), (std::vector<std::string>{"Green", "Blue"}));
  EXPECT_EQ(TextOf(Get(*item, "To")), "Ann; Cy");
  EXPECT_EQ(TextOf(Get(*item, "CC")), "Bob");
  EXPECT_EQ(TextOf(Get(*item, "BCC")), "Dee");
  EXPECT_EQ(Get(*item, "Importance").GetI4(), 1) << "normal importance when none is stored";
  EXPECT_EQ(Get(*item, "Saved").GetBool(), automation::kVariantTrue);
  // The bag has no entry ID of its own yet, so this is the text given to the constructor.
  EXPECT_EQ(TextOf(Get(*item, "EntryID")), "ID");

  // The copy keeps the recipient table, so "To" now has two sources and the test shows which one
  // counts.
  CPropertyBag stored = bag;
  stored.Set(CPropertyKey::Tag(0x0E04), Text(u"Stored list"));
  stored.Set(CPropertyKey::Tag(0x0FFF), Value(standin::kPtBinary, {0, 0, 0x12}));
  auto storedItem = Item(stored);
  EXPECT_EQ(TextOf(Get(*storedItem, "To")), "Stored list") << "a stored list wins";
  EXPECT_EQ(TextOf(Get(*storedItem, "EntryID")), "000012") << "the file's entry ID wins";

  // A Keywords property of the wrong type is no list of categories.
  CPropertyBag wrong;
  wrong.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Keywords"), Long(1));
  // A value of the wrong type reads as absent; it does not raise as a damaged item does.
  EXPECT_EQ(Get(*Item(wrong), "Categories").Type(), automation::VT_EMPTY);
}

// Blocks, line breaks and table rows become CRLF, table cells are set apart by a space, and no
// line end is left at the close. Damaged markup still has to yield whatever text it holds.
TEST(HtmlText, BodiesReadAsTheirTextWithBlocksOnTheirOwnLines) {
  auto text = [](const std::string& html, const std::string& charset = {}) {
    return standin::PlainTextOfHtml(Bytes(html.begin(), html.end()), charset);
  };
  // Title, style, script and comment give no text. The line feed and three spaces after "Hello,"
  // shrink to one space, but the non-breaking space is a character of its own and stays as U+00A0.
  EXPECT_EQ(text("<html><head><title>T</title><style>p{x:y}</style></head><body>"
                 "<p>Hello,\n   <b>World</b></p><div>Line&nbsp;two<br>three</div>"
                 "<script>alert(1)</script><!-- gone --></body></html>"),
            "Hello, World\r\nLine\xC2\xA0two\r\nthree");
  // The charset argument decides how the raw bytes are read: E9 is é in 1252, while alone it would
  // be invalid UTF-8.
  EXPECT_EQ(text("<p>caf\xE9</p>", "CP1252"), "caf\xC3\xA9");
  EXPECT_EQ(text("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"), "a b\r\nc");
  EXPECT_EQ(text("<p>unclosed <b>bold <i>and more"), "unclosed bold and more");
  EXPECT_EQ(text(""), "");
  EXPECT_EQ(text(std::string(100000, '<')), "") << "garbage gives nothing, not a crash";
}

TEST(MapiItem, AnHtmlOnlyBodyReadsAsItsText) {
  CPropertyBag bag;
  const std::string html = "<html><body><p>Figures</p><p>attached</p></body></html>";
  // The HTML body is stored as binary, so its type says nothing of the encoding; this text is
  // plain ASCII and reads the same in the common ones.
  bag.Set(CPropertyKey::Tag(0x1013), Value(standin::kPtBinary, Bytes(html.begin(), html.end())));
  EXPECT_EQ(TextOf(Get(*Item(bag), "Body")), "Figures\r\nattached");
  // The plain text is added beside the HTML, and a new item is built because the one before holds
  // its own copy of the bag.
  bag.Set(CPropertyKey::Tag(0x1000), Text(u"plain wins"));
  EXPECT_EQ(TextOf(Get(*Item(bag), "Body")), "plain wins");
}

// The same three bytes are read twice. The store's 1252 makes them "Ïðè"; once tag 0x3FFD names
// 1251 they read "При", although the store still says 1252.
TEST(MapiItem, EightBitTextUsesTheMessageCodePage) {
  CPropertyBag bag;
  bag.Set(CPropertyKey::Tag(0x0037), Value(standin::kPtString8, {0xCF, 0xF0, 0xE8}));
  EXPECT_EQ(TextOf(Get(*Item(bag, ItemKind::kMail, 1252), "Subject")), "\xC3\x8F\xC3\xB0\xC3\xA8");
  bag.Set(CPropertyKey::Tag(0x3FFD), Long(1251));
  EXPECT_EQ(TextOf(Get(*Item(bag, ItemKind::kMail, 1252), "Subject")), "\xD0\x9F\xD1\x80\xD0\xB8");
}

// Four sources are asked in turn: the message's code page, the internet code page, the locale and
// the store. A source that is absent or names nothing usable for 8-bit text passes the question
// on. A 7-bit or EUC Japanese code page counts as 932, the code page 8-bit text of that family is
// kept in.
TEST(MapiItem, EightBitTextFollowsMessageThenInternetThenLocaleThenStoreCodePage) {
  // "日本語" in Shift-JIS (932), read under every combination of what a message can say.
  const Bytes kShiftJis = {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA};
  const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  // In 932 the six bytes are three characters of two bytes each. In a single-byte code page they
  // are six, and 7B, the second half of the middle character, shows up as "{". So a wrong choice
  // of code page cannot pass unseen.
  const std::string kAsCp1252 = "\xE2\x80\x9C\xC3\xBA\xE2\x80\x93{\xC5\x92\xC3\xAA";
  const std::string kAsCp1251 = "\xE2\x80\x9C\xD1\x8A\xE2\x80\x93{\xD0\x8A\xD0\xBA";
  struct Case {
    const char* pszWhat;
    long nMessage, nInternet, nLocale;  // -1: not stored
    unsigned nStore;
    std::string text;
  };
  // Where sources compete, they would give different texts, so asking them in another order fails
  // a row. In the second row locale 1033 would lead to 1252, but the internet code page 51932
  // comes before it. In the seventh, locale 1049 and the store both mean 1251, and 50220 still
  // gives Japanese.
  const Case cases[] = {
      {"ISO-2022-JP mail keeps its 8-bit texts in 932", -1, 50220, -1, 1252, kJapanese},
      {"EUC-JP mail too", -1, 51932, 1033, 1252, kJapanese},
      {"the locale of a message without code pages", -1, -1, 1041, 1252, kJapanese},
      {"the store's code page for a message that says nothing", -1, -1, -1, 932, kJapanese},
      {"nothing said anywhere: 1252", -1, -1, -1, 1252, kAsCp1252},
      {"the message's code page comes first", 1251, 50220, 1041, 932, kAsCp1251},
      {"the internet code page before the locale", -1, 50220, 1049, 1251, kJapanese},
      {"a Unicode internet code page says nothing: the locale", -1, 65001, 1041, 1252, kJapanese},
      {"a 7-bit message code page stands for its family", 50220, -1, -1, 1252, kJapanese},
      {"a code page no 8-bit text can be in counts as none", 1200, -1, -1, 932, kJapanese},
      {"a locale without an ANSI code page: the store's", -1, -1, 1081, 932, kJapanese},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    CPropertyBag bag;
    bag.Set(CPropertyKey::Tag(0x0037), Value(standin::kPtString8, kShiftJis));
    // A property is set just for values from 0 up, so that -1 leaves it out of the bag; a stored
    // zero would be another case.
    if (c.nMessage >= 0)
      bag.Set(CPropertyKey::Tag(0x3FFD), Long(static_cast<std::uint32_t>(c.nMessage)));
    if (c.nInternet >= 0)
      bag.Set(CPropertyKey::Tag(0x3FDE), Long(static_cast<std::uint32_t>(c.nInternet)));
    if (c.nLocale >= 0)
      bag.Set(CPropertyKey::Tag(0x3FF1), Long(static_cast<std::uint32_t>(c.nLocale)));
    EXPECT_EQ(TextOf(Get(*Item(bag, ItemKind::kMail, c.nStore), "Subject")), c.text);
  }
}

// The bodies are added to one bag step by step, and a new item is read after each step, so the
// order of preference shows: plain text, then HTML or RTF, depending on what the item says it was
// written in.
TEST(MapiItem, ARichTextOnlyBodyReadsAsTheTextOfItsRtf) {
  auto rtf = [](const std::string& text) {
    return Value(standin::kPtBinary, testsupport::LiteralLzfu(text));
  };
  CPropertyBag bag;
  // The escapes CF F0 E8 are read in the code page the RTF itself names, 1251, and give "При".
  // \par becomes the line end, and the font name in the font table is not body text.
  bag.Set(CPropertyKey::Tag(0x1009),
          rtf(R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0 \'cf\'f0\'e8\par Bye})"));
  EXPECT_EQ(TextOf(Get(*Item(bag), "Body")), "\xD0\x9F\xD1\x80\xD0\xB8\r\nBye");

  CPropertyBag html;
  // The htmltag groups carry the original markup, and what stands between \htmlrtf and \htmlrtf0
  // is meant for RTF readers and is skipped. That leaves "<p>One</p><p>Two</p>", which reads as
  // two lines.
  html.Set(
      CPropertyKey::Tag(0x1009),
      rtf(R"({\rtf1\ansi\fromhtml1 {\*\htmltag <p>}One{\*\htmltag </p>}\htmlrtf \par\htmlrtf0 )"
          R"({\*\htmltag <p>}Two{\*\htmltag </p>}})"));
  EXPECT_EQ(TextOf(Get(*Item(html), "Body")), "One\r\nTwo") << "encapsulated HTML";

  // Beside an HTML body the HTML one counts, unless the item was written in RTF.
  const std::string page = "<p>From HTML</p>";
  bag.Set(CPropertyKey::Tag(0x1013), Value(standin::kPtBinary, Bytes(page.begin(), page.end())));
  EXPECT_EQ(TextOf(Get(*Item(bag), "Body")), "From HTML");
  // Tag 0x1016 names the native body format, and 2 stands for RTF. The HTML stays in the bag, yet
  // the text of the RTF comes back.
  bag.Set(CPropertyKey::Tag(0x1016), Long(2));
  EXPECT_EQ(TextOf(Get(*Item(bag), "Body")), "\xD0\x9F\xD1\x80\xD0\xB8\r\nBye");
  bag.Set(CPropertyKey::Tag(0x1000), Text(u"Plain"));
  EXPECT_EQ(TextOf(Get(*Item(bag), "Body")), "Plain") << "a plain-text body always wins";

  CPropertyBag damaged;
  // Five bytes are fewer than the 16-byte header of compressed RTF. The loss stays with this one
  // member: Body is empty and nothing is raised.
  damaged.Set(CPropertyKey::Tag(0x1009), Value(standin::kPtBinary, {1, 2, 3, 4, 5}));
  EXPECT_EQ(Get(*Item(damaged), "Body").Type(), automation::VT_EMPTY)
      << "a stream that is no compressed RTF gives no body";
}

TEST(MapiItem, TaskAndContactConversions) {
  CPropertyBag task;
  task.Set(CPropertyKey::Tag(0x001A), Text(u"IPM.Task"));
  // The share done is stored as a fraction and read as a whole percentage. 0.255 is 25.5 percent
  // and must round to 26; cutting off the decimals would give 25.
  double d = 0.255;
  Bytes raw(8);
  std::memcpy(raw.data(), &d, 8);
  task.Set(CPropertyKey::Lid(PropertySet::kTask, 0x8102), Value(standin::kPtDouble, raw));
  // The due date is a wall-clock midnight: no zone conversion.
  const std::uint64_t nMidnight = 145731ULL * 86400 * 10000000ULL;  // 2000-01-01 00:00
  task.Set(CPropertyKey::Lid(PropertySet::kTask, 0x8105), FileTime(nMidnight));
  // The same ticks go into the completion date, but that one is a moment in UTC. In Berlin in
  // January it reads 01:00, while DueDate keeps 00:00.
  task.Set(CPropertyKey::Lid(PropertySet::kTask, 0x810F), FileTime(nMidnight));
  auto item = Item(task);
  EXPECT_EQ(Get(*item, "PercentComplete").GetI4(), 26);
  EXPECT_DOUBLE_EQ(Get(*item, "DueDate").GetDate(),
                   automation::OleDateOfCivil(2000, 1, 1, 0, 0, 0));
  EXPECT_DOUBLE_EQ(Get(*item, "DateCompleted").GetDate(),
                   automation::OleDateOfCivil(2000, 1, 1, 1, 0, 0));

  // No full name is stored, so the combined members are built from surname, given name and
  // company. The name parts are joined with ", " and the name and company with CRLF, in the order
  // the member's name tells.
  CPropertyBag contact;
  contact.Set(CPropertyKey::Tag(0x001A), Text(u"IPM.Contact"));
  contact.Set(CPropertyKey::Tag(0x3A11), Text(u"Doe"));
  contact.Set(CPropertyKey::Tag(0x3A06), Text(u"Jane"));
  contact.Set(CPropertyKey::Tag(0x3A16), Text(u"Acme"));
  // The gender is stored as a 16-bit value and still has to come out as a 32-bit integer.
  contact.Set(CPropertyKey::Tag(0x3A4D), Value(standin::kPtShort, {2, 0}));
  contact.Set(CPropertyKey::Tag(0x3A58), List({u"Tim", u"Sue"}));
  auto person = Item(contact);
  EXPECT_EQ(TextOf(Get(*person, "LastNameAndFirstName")), "Doe, Jane");
  EXPECT_EQ(TextOf(Get(*person, "CompanyAndFullName")), "Acme\r\nDoe, Jane");
  EXPECT_EQ(TextOf(Get(*person, "FullNameAndCompany")), "Doe, Jane\r\nAcme");
  EXPECT_EQ(Get(*person, "Gender").GetI4(), 2);
  EXPECT_EQ(ListOf(Get(*person, "Children")), (std::vector<std::string>{"Tim", "Sue"}));
}

// With a definition stream, the stream decides which user properties exist and the named property
// supplies the value. "Other" has a value but no definition, so the count stays 1. Without a
// stream, the names in the public strings set are taken, less those that belong to the system.
TEST(MapiItem, UserPropertiesFromTheDefinitionStreamElseFromPublicStrings) {
  const Bytes stream = standintest::DefinitionStream();
  CPropertyBag bag;
  bag.Set(CPropertyKey::Lid(PropertySet::kCommon, 0x8540), Value(standin::kPtBinary, stream));
  bag.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Hours"), Long(90));
  bag.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Other"), Text(u"not defined"));
  auto item = Item(bag);
  ASSERT_EQ(item->GetUserPropertyCount(), 1u);
  EXPECT_EQ(item->GetUserProperty(0).m_value.GetI4(), 90);

  // Without a stream: the public string names a user can have made, typed by their values.
  CPropertyBag loose;
  // The first three properties must not be listed: Keywords holds the categories, the second name
  // has a schema prefix, and the third lies in the set of internet headers.
  loose.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Keywords"), List({u"x"}));
  loose.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "urn:schemas:x"), Text(u"sys"));
  loose.Set(CPropertyKey::Name(PropertySet::kInternetHeaders, "X-Header"), Text(u"header"));
  loose.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Amount"),
            Value(standin::kPtCurrency, {0x10, 0x27, 0, 0, 0, 0, 0, 0}));
  loose.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Done"), Flag(true));
  loose.Set(CPropertyKey::Name(PropertySet::kPublicStrings, "Tags"), List({u"a", u"b"}));
  auto looseItem = Item(loose);
  // The loop below reads three entries by index, so a wrong count has to stop the test here.
  ASSERT_EQ(looseItem->GetUserPropertyCount(), 3u);
  std::vector<std::pair<std::string, std::int32_t>> seen;
  for (std::size_t i = 0; i < 3; ++i) {
    auto p = looseItem->GetUserProperty(i);
    seen.emplace_back(p.m_strName, p.m_nType);
  }
  // The numbers are Outlook's user property types, derived from the value types: 14 for currency,
  // 6 for yes/no and 11 for keywords, which is what a list of strings becomes.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int32_t>>{
                      {"Amount", 14}, {"Done", 6}, {"Tags", 11}}));
  // The stored bytes 10 27 are 0x2710, or 10000. A currency value counts ten-thousandths, so this
  // is the amount 1.0000.
  EXPECT_EQ(looseItem->GetUserProperty(0).m_value.GetCy(), 10000);
}

// The loader throws, but building the item and asking its kind do not. The failure comes out as an
// AutomationError when properties are read, with the place of the item in front of the loader's
// own message.
TEST(MapiItem, ADamagedItemRaisesOnEveryReadAndKeepsItsFolderKind) {
  auto item = std::make_shared<CMapiItem>(
      [](CPropertyBag&) { throw std::runtime_error("unsupported value type 0x0000"); },
      ItemKind::kContact, "ID", 1252, "item 3 of folder Contacts in 'x.pst'");
  // The message class cannot be read from a damaged item, so the kind of its folder is what
  // remains.
  EXPECT_EQ(item->GetKind(), ItemKind::kContact);
  const standin::CPropertyDef* pDef = standin::FindMemberByName(ItemKind::kContact, "FullName");
  Variant value;
  // EXPECT_THROW would check the type alone; the catch block is needed to look at the text as
  // well.
  try {
    (void)item->GetProperty(*pDef, value);
    FAIL() << "a damaged item must raise";
  } catch (const automation::AutomationError& error) {
    const std::string strText = error.what();
    EXPECT_NE(strText.find("item 3 of folder Contacts in 'x.pst' cannot be read"),
              std::string::npos)
        << strText;
    EXPECT_NE(strText.find("unsupported value type"), std::string::npos) << strText;
  }
  EXPECT_THROW(item->GetUserPropertyCount(), automation::AutomationError);
  // What it tells of itself without raising: where it is, and what is wrong with it.
  EXPECT_EQ(item->GetSource(), "item 3 of folder Contacts in 'x.pst'");
  EXPECT_NE(item->GetFault().find("unsupported value type 0x0000"), std::string::npos);

  // The last argument is optional. When it is given, GetSource returns it instead of the folder
  // description. The loader leaves the bag empty, which is no damage, so the fault is an empty
  // string.
  CMapiItem sound([](CPropertyBag&) {}, ItemKind::kMail, "ID", 1252, "item 1 of folder Inbox",
                  "'/m/Inbox/a.msg'");
  EXPECT_EQ(sound.GetFault(), "");
  EXPECT_EQ(sound.GetSource(), "'/m/Inbox/a.msg'");
}

// The recurring flag and the pattern are separate properties: the flag is read as stored, and the
// pattern is decoded from the blob. GetStoredIsRecurring returns whether a flag is there and puts
// its value in the argument.
TEST(MapiItem, RecurrenceFromTheBlobAndTheStoredFlag) {
  CPropertyBag bag;
  bag.Set(CPropertyKey::Tag(0x001A), Text(u"IPM.Appointment"));
  bag.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8223), Flag(true));
  // Every day from 1601-01-02, ten times, 09:00-10:00.
  Bytes blob = {0x04, 0x30, 0x04, 0x30, 0x0A, 0x20, 0, 0, 0, 0};
  // Dates are minutes since 1601-01-01, so 1440 is January 2 and 1440 * 10 is January 11, the
  // tenth day. The last two numbers are minutes after midnight, 540 for 09:00 and 600 for 10:00,
  // and their difference is the Duration of 60. The blob ends there and still has to decode.
  for (std::uint32_t n :
       {0u, 1440u, 0u, 0x2022u, 10u, 0u, 0u, 0u, 1440u, 1440u * 10, 0x3006u, 0x3009u, 540u, 600u}) {
    for (auto b : Le32(n)) blob.push_back(b);
  }
  bag.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8216), Value(standin::kPtBinary, blob));
  auto item = Item(bag);
  bool bRecurring = false;
  ASSERT_TRUE(item->GetStoredIsRecurring(bRecurring));
  EXPECT_TRUE(bRecurring);
  EXPECT_TRUE(item->HasRecurrencePattern());
  Variant value;
  // Members of the pattern are found under kPattern, not under the kind of the item, and read
  // through GetPatternProperty, so the Get helper does not serve here.
  ASSERT_TRUE(
      item->GetPatternProperty(*standin::FindMemberByName(ItemKind::kPattern, "Duration"), value));
  EXPECT_EQ(value.GetI4(), 60);

  // A blob that does not decode makes the pattern's reads raise, naming the item.
  CPropertyBag broken = bag;
  broken.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8216),
             Value(standin::kPtBinary, {0x04, 0x30}));
  auto brokenItem = Item(broken);
  EXPECT_THROW((void)brokenItem->GetPatternProperty(
                   *standin::FindMemberByName(ItemKind::kPattern, "Interval"), value),
               automation::AutomationError);
}

// The blob holds wall-clock times of the zone the series was made in. They are turned into UTC
// with that zone and then into the local one, and when midnight is crossed the start and end dates
// of the pattern move along.
TEST(MapiItem, ASeriesInAnotherZoneReadsItsPatternTimesInTheLocalZone) {
  using standintest::ZoneDefinition;
  using standintest::ZoneStruct;
  // Every Tuesday 08:00-08:30 Pacific time, 2016-08-02 to 2016-08-30: 15:00 UTC.
  auto minutesOf = [](int nYear, int nMonth, int nDay) {
    // OLE dates count days from 1899-12-30, which is 109205 days after 1601-01-01. For 2016-08-02
    // this is (42584 + 109205) * 1440 = 218576160 minutes. The 0.5 rounds to the nearest minute,
    // since the cast cuts off decimals.
    return static_cast<std::uint32_t>(
        (automation::OleDateOfCivil(nYear, nMonth, nDay, 0, 0, 0) + 109205.0) * 1440.0 + 0.5);
  };
  Bytes blob = {0x04, 0x30, 0x04, 0x30, 0x0B, 0x20, 0x01, 0, 0, 0};
  // The 4 is the weekday mask with the bit for Tuesday, as Sunday is 1 and Monday 2. Five Tuesdays
  // lead from August 2 to August 30, and 480 and 510 minutes are 08:00 and 08:30.
  for (std::uint32_t n : {0u, 1u, 0u, 4u, 0x2021u, 5u, 0u, 0u, 0u, minutesOf(2016, 8, 2),
                          minutesOf(2016, 8, 30), 0x3006u, 0x3009u, 480u, 510u}) {
    for (auto b : Le32(n)) blob.push_back(b);
  }
  // These two zero bytes are the 16-bit count of exceptions that follows the time offsets.
  blob.push_back(0);
  blob.push_back(0);
  // The bias is what is added to local time to get UTC. In August the summer bias of -60 applies,
  // so 08:00 plus 480 - 60 minutes is 15:00 UTC. The lists give month, weekday, week and hour of
  // the change back in November and the change forward in March.
  const Bytes pacific = ZoneStruct(480, -60, {11, 0, 1, 2}, {3, 0, 2, 2});
  // A month of 0 means that the zone has no summer time.
  const Bytes tokyo = ZoneStruct(-540, 0, {0, 0, 0, 0}, {0, 0, 0, 0});
  // A null pointer leaves that zone property out of the bag, so a row can have the structure, the
  // definition, both or neither.
  auto series = [&](const Bytes* pStruct, const Bytes* pDefinition) {
    CPropertyBag bag;
    bag.Set(CPropertyKey::Tag(0x001A), Text(u"IPM.Appointment"));
    bag.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8216), Value(standin::kPtBinary, blob));
    if (pStruct != nullptr)
      bag.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8233),
              Value(standin::kPtBinary, *pStruct));
    if (pDefinition != nullptr)
      bag.Set(CPropertyKey::Lid(PropertySet::kAppointment, 0x8260),
              Value(standin::kPtBinary, *pDefinition));
    return Item(bag);
  };
  auto pattern = [](CMapiItem& item, const char* pszName) {
    Variant value;
    EXPECT_TRUE(
        item.GetPatternProperty(*standin::FindMemberByName(ItemKind::kPattern, pszName), value))
        << pszName;
    return value.GetDate();
  };
  auto date = [](int y, int m, int d) { return automation::OleDateOfCivil(y, m, d, 0, 0, 0); };
  // A time of day is a fraction of a day, so 17:00 is 1020 / 1440.
  auto time = [](int h, int m) { return (h * 60 + m) / 1440.0; };
  const Bytes definitionAgreeing =
      ZoneDefinition({{2007, true, 480, -60, {11, 0, 1, 2}, {3, 0, 2, 2}}});
  const Bytes definitionOfTokyo =
      ZoneDefinition({{2000, true, -540, 0, {0, 0, 0, 0}, {0, 0, 0, 0}}});
  // From 15:00 UTC, Berlin in summer is at 17:00 and Tokyo at midnight, so in Tokyo both dates
  // move on by one day. 08:00 in Tokyo is 23:00 UTC of the day before, which is 01:00 in Berlin on
  // the stored date. If structure and definition disagree, the structure counts; without a zone
  // nothing is converted.
  struct {
    const char* pszWhat;
    const char* pszZone;
    const Bytes* pStruct;
    const Bytes* pDefinition;
    double dStartDate, dStartTime, dEndTime, dEndDate;
  } cases[] = {
      {"Pacific, read in Berlin", "Europe/Berlin", &pacific, nullptr, date(2016, 8, 2), time(17, 0),
       time(17, 30), date(2016, 8, 30)},
      {"Pacific, read in Tokyo: the next day", "Asia/Tokyo", &pacific, nullptr, date(2016, 8, 3),
       time(0, 0), time(0, 30), date(2016, 8, 31)},
      {"Pacific, read in Los Angeles: as stored", "America/Los_Angeles", &pacific, nullptr,
       date(2016, 8, 2), time(8, 0), time(8, 30), date(2016, 8, 30)},
      {"the definition agrees with the structure", "Europe/Berlin", &pacific, &definitionAgreeing,
       date(2016, 8, 2), time(17, 0), time(17, 30), date(2016, 8, 30)},
      {"a definition that disagrees gives way", "Europe/Berlin", &pacific, &definitionOfTokyo,
       date(2016, 8, 2), time(17, 0), time(17, 30), date(2016, 8, 30)},
      {"a definition alone", "Europe/Berlin", nullptr, &definitionOfTokyo, date(2016, 8, 2),
       time(1, 0), time(1, 30), date(2016, 8, 30)},
      {"no zone: as stored", "Asia/Tokyo", nullptr, nullptr, date(2016, 8, 2), time(8, 0),
       time(8, 30), date(2016, 8, 30)},
      {"Tokyo read in Berlin: seven hours back in summer", "Europe/Berlin", &tokyo, nullptr,
       date(2016, 8, 2), time(1, 0), time(1, 30), date(2016, 8, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    // The zone has to be set before the reads, because they convert to the local zone of the
    // moment. It is a named variable so that it lasts to the end of the pass; a temporary would be
    // gone at once.
    standintest::ScopedZone zone(c.pszZone);
    auto item = series(c.pStruct, c.pDefinition);
    EXPECT_DOUBLE_EQ(pattern(*item, "PatternStartDate"), c.dStartDate);
    // The times result from adding and subtracting offsets as fractions, so a small tolerance is
    // allowed here; the dates are whole days.
    EXPECT_NEAR(pattern(*item, "StartTime"), c.dStartTime, 1e-9);
    EXPECT_NEAR(pattern(*item, "EndTime"), c.dEndTime, 1e-9);
    EXPECT_DOUBLE_EQ(pattern(*item, "PatternEndDate"), c.dEndDate);
  }

  // A zone that cannot be decoded makes the pattern's reads raise, as a broken blob does.
  const Bytes broken(10, 0);
  // Ten zero bytes are too short for a zone structure. Building the item does not fail; the error
  // comes with the read. It must not fall back to the times as stored, which would be wrong
  // without notice.
  auto item = series(&broken, nullptr);
  Variant value;
  standintest::ExpectAutomationError(
      [&] {
        (void)item->GetPatternProperty(*standin::FindMemberByName(ItemKind::kPattern, "StartTime"),
                                       value);
      },
      automation::kDispE_Exception, {"time zone cannot be decoded"});
}

}  // namespace
