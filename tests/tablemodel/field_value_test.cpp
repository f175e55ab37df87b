// tests/tablemodel/field_value_test.cpp: CSQLFieldValue's value form and key form for every type.
#include "tablemodel/field_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "language/language.h"
#include "tablemodel/memo_file.h"
#include "tablemodel/sql_field.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_orders.h"

using namespace tablemodel;

namespace {

// WrittenPrefix takes trailing bytes of this value as untouched, so data a test expects to be
// written must not end in 0xAB. The texts here end in a NUL, which differs from it.
constexpr std::uint8_t kFill = 0xAB;

// Sets the three members these tests rely on. The value form goes by the type and the key form by
// the key type, so a memo field can be given a text key.
struct TestField : CSQLField {
  TestField(std::uint16_t nType, std::uint16_t nLength, std::uint16_t nKeyType) {
    m_nType = nType;
    m_nLength = nLength;
    m_nKeyType = nKeyType;
  }
};

// How many bytes of a buffer filled with kFill were changed, counted from the start.
std::size_t WrittenPrefix(const std::vector<std::uint8_t>& buffer) {
  // Scans back from the end, so a gap inside the written part still counts as written. An
  // untouched buffer gives 0, and a text written as a lone NUL gives 1.
  std::size_t n = buffer.size();
  while (n > 0 && buffer[n - 1] == kFill) --n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Numbers: how many bytes each type code writes in each form
// ---------------------------------------------------------------------------------------------

struct WidthCase {
  std::uint16_t nType;
  int nValueBytes;  // -1: not deliverable
  int nKeyBytes;    // -1: not deliverable
};

// The two forms do not accept the same codes: 7 and 8 write 8 bytes and 1 byte as a value but
// cannot be a key. Codes 10, 12, 14 and 255 write nothing in either form.
const WidthCase kWidths[] = {
    {0, 1, 1},  {1, 1, 1},  {2, 2, 2}, {3, 2, 2},    {4, 4, 4},    {5, 4, 4},    {6, 8, 8},
    {7, 8, -1}, {8, 1, -1}, {9, 4, 4}, {10, -1, -1}, {12, -1, -1}, {14, -1, -1}, {255, -1, -1},
};

TEST(FieldValueWidths, EachTypeCodeWritesItsWidthOrNothing) {
  for (const WidthCase& c : kWidths) {
    SCOPED_TRACE("type code " + std::to_string(c.nType));
    // The same code serves as type and key type, so one table row checks both forms.
    TestField field(c.nType, 8, c.nType);
    CSQLFieldValue value;
    value.m_pField = &field;
    // Eight distinct bytes, none equal to kFill, go straight into the raw storage. Any width can
    // then be checked as a prefix of it: code 4 must write 01 02 03 04 and leave the twelve bytes
    // after them alone.
    std::memcpy(value.m_value.m_abRaw, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);

    // What one form wrote: `nBytes` of the value, or (-1) nothing and the null flag set.
    auto expectWritten = [&](std::uint16_t nNull, const std::vector<std::uint8_t>& buffer,
                             int nBytes) {
      if (nBytes < 0) {
        EXPECT_EQ(nNull, 1);
        EXPECT_EQ(WrittenPrefix(buffer), 0u);
        return;
      }
      EXPECT_EQ(nNull, 0);
      // An ASSERT here leaves only the lambda, which is enough to keep the memcmp below from
      // running on a wrong width. The test itself goes on with the key form and the next codes.
      ASSERT_EQ(WrittenPrefix(buffer), static_cast<std::size_t>(nBytes));
      EXPECT_EQ(std::memcmp(buffer.data(), value.m_value.m_abRaw, nBytes), 0);
    };
    std::vector<std::uint8_t> flat(16, kFill);
    // 99 is neither of the expected results, so a call that forgot to set the flag would fail for
    // deliverable and undeliverable codes alike.
    std::uint16_t nNull = 99;
    value.CopyTo(flat.data(), nullptr, &nNull);
    {
      SCOPED_TRACE("value form");
      expectWritten(nNull, flat, c.nValueBytes);
    }
    std::vector<std::uint8_t> key(16, kFill);
    nNull = 99;
    value.CopyKeyTo(key.data(), &nNull);
    // This trace lasts to the end of the loop body. The value form's trace sits in its own block
    // so that it is gone before the key form is checked.
    SCOPED_TRACE("key form");
    expectWritten(nNull, key, c.nKeyBytes);
  }
}

TEST(FieldValueNulls, ValueFormTakesTheValuesNullFlagKeyFormNever) {
  TestField field(zv::kTypeInteger, 4, zv::kTypeInteger);
  CSQLFieldValue value;
  value.m_pField = &field;
  value.SetInteger(42);
  value.m_bNull = 1;
  std::int32_t n = 0;
  std::uint16_t nNull = 0;
  value.CopyTo(&n, nullptr, &nNull);
  EXPECT_EQ(nNull, 1);
  EXPECT_EQ(n, 42);  // the bytes are still written; the flag says they do not count
  // Starting from 1 proves that CopyKeyTo clears the flag itself, although m_bNull of the value is
  // still 1.
  nNull = 1;
  value.CopyKeyTo(&n, &nNull);
  EXPECT_EQ(nNull, 0);
}

TEST(FieldValueNulls, AValueWithoutAFieldIsNotDeliverable) {
  CSQLFieldValue value;
  std::uint8_t buffer[8] = {};
  std::uint16_t nNull = 0;
  // Without a field there is no type to choose a width by, so the result is flagged null, as for a
  // type code that cannot be delivered.
  value.CopyTo(buffer, nullptr, &nNull);
  EXPECT_EQ(nNull, 1);
}

// ---------------------------------------------------------------------------------------------
// Texts: tab expansion, the length cut, null texts
// ---------------------------------------------------------------------------------------------

struct TextCase {
  const char* pszName;
  const char* pszText;
  // Counts the terminating NUL, so at most nLength - 1 characters of the expanded text arrive.
  std::uint16_t nLength;
  const char* pszExpected;
};

// Expansion comes first and the cut second. Two tabs and an x become 17 characters, and length 12
// keeps the first 11, all of them spaces. Cutting first would keep the x, since the raw text has
// only three characters.
const TextCase kTexts[] = {
    {"empty text", "", 8, ""},
    {"fits", "abc", 8, "abc"},
    {"exactly length - 1", "abcdefg", 8, "abcdefg"},
    {"one too long", "abcdefgh", 8, "abcdefg"},
    {"much too long", "abcdefghijklmnop", 4, "abc"},
    {"a tab grows by seven", "a\tb", 16, "a        b"},
    {"tabs expand before the cut", "\t\tx", 12, "           "},
    {"length 1 holds only the NUL", "abc", 1, ""},
    {"a tab cut at the end", "ab\t", 6, "ab   "},
    {"a tab just filling the length", "\t", 9, "        "},
    {"a long text without tabs", "0123456789012345678901234567890123456789", 33,
     "01234567890123456789012345678901"},
};

// A tab becomes eight spaces wherever it stands, without regard to tab stops: an a, a tab and a b
// give ten characters, not nine.
TEST(FieldValueText, ExpandTabsReplacesEveryTabByEightSpaces) {
  const struct {
    const char* pszText;
    const char* pszExpected;
  } cases[] = {{"", ""},
               {"abc", "abc"},
               {"\t", "        "},
               {"a\t\tb", "a                b"},
               {"end\t", "end        "},
               {"\tstart", "        start"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(ExpandTabs(c.pszText), c.pszExpected);
  }
}

TEST(FieldValueText, BothFormsExpandTabsAndCutToLengthMinusOne) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.pszName);
    for (int nForm = 0; nForm < 2; ++nForm) {
      TestField field(zv::kTypeText, c.nLength, zv::kTypeText);
      CSQLFieldValue value;
      value.m_pField = &field;
      value.SetText(c.pszText);
      // 64 bytes are more than the largest length in the table, 33, so a write past the field's
      // length lands inside the buffer and shows up in WrittenPrefix.
      std::vector<std::uint8_t> buffer(64, kFill);
      std::uint16_t nNull = 7;
      if (nForm == 0) {
        value.CopyTo(buffer.data(), nullptr, &nNull);
      } else {
        value.CopyKeyTo(buffer.data(), &nNull);
      }
      EXPECT_EQ(nNull, 0);
      std::size_t n = std::strlen(c.pszExpected);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), c.pszExpected);
      // The extra byte is the NUL. With length 1 the expected text is empty and exactly one byte
      // may change.
      EXPECT_EQ(WrittenPrefix(buffer), n + 1) << "the NUL and nothing past it";
    }
  }
}

// The writer reads sixteen bytes at a time: texts around that width, tabs and NULs at each
// place in a block, the cut at each length, and texts that end where their allocation does
// (without a terminator) so that a read past the end shows in a checked build.
TEST(FieldValueText, WriteTextFieldMatchesTheExpandedTextCutAtEveryWidth) {
  // The patterns put a plain run across several blocks, a tab near the start, a tab at offset 33
  // just after two full blocks, and a NUL at offset 17 with text behind it that must not come out.
  const std::string patterns[] = {std::string(40, 'x'), std::string("a\tb") + std::string(37, 'y'),
                                  std::string(33, 'z') + "\t",
                                  std::string(17, 'n') + std::string(1, '\0') + "hidden"};
  for (const std::string& pattern : patterns) {
    for (std::size_t nText = 0; nText <= pattern.size(); ++nText) {
      // The bound is inclusive: the extra round with nMark equal to nText leaves the pattern
      // unchanged.
      for (std::size_t nMark = 0; nMark <= nText; ++nMark) {
        std::string text = pattern.substr(0, nText);
        // A tab moved to each place in turn (nMark == nText: the pattern's own).
        if (nMark < nText) text[nMark] = '\t';
        // Going through c_str() ends the expected text at the first NUL, as the writer must. When
        // the moved tab replaces the NUL at offset 17, the text behind it becomes visible and is
        // expected too.
        const std::string expanded = ExpandTabs(std::string(text.c_str()).c_str());
        // The longest expanded text is 54 characters: 40 characters of which two are tabs, so 38
        // plus 16. It needs length 55 with its NUL, so the range covers both cut and uncut results
        // for every text.
        for (std::uint16_t nLength = 1; nLength <= 56; ++nLength) {
          SCOPED_TRACE(::testing::Message()
                       << "text " << nText << ", tab at " << nMark << ", length " << nLength);
          // The allocation is exactly as long as the text and has no terminator, so the writer has
          // to stop at nText. An empty text still gets one byte, which is left unset and must not
          // be read.
          const std::unique_ptr<char[]> pText(new char[nText == 0 ? 1 : nText]);
          std::memcpy(pText.get(), text.data(), nText);
          std::vector<std::uint8_t> buffer(64, kFill);
          std::uint16_t nNull = 0;
          WriteTextField(pText.get(), nText, nLength, buffer.data(), &nNull);
          // For length 1 this is the empty string. substr stops at the end of a shorter text, so
          // lengths beyond it expect the whole text.
          const std::string expected = expanded.substr(0, nLength - 1u);
          ASSERT_EQ(nNull, 0);
          ASSERT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), expected);
          ASSERT_EQ(WrittenPrefix(buffer), expected.size() + 1) << "the NUL and nothing past it";
        }
      }
    }
  }
}

TEST(FieldValueText, OwnedBufferWorksLikeOwnedString) {
  TestField field(zv::kTypeText, 16, zv::kTypeText);
  CSQLFieldValue value;
  value.m_pField = &field;
  char* pszBuffer = new char[6];
  std::strcpy(pszBuffer, "x\ty");
  // The value takes ownership of the new[] buffer, so the test must not delete it.
  value.SetTextBuffer(pszBuffer);
  char out[16];
  std::uint16_t nNull = 0;
  value.CopyTo(out, nullptr, &nNull);
  EXPECT_STREQ(out, "x        y");
}

// Both ways of holding a text can hold none. Unlike m_bNull, which the key form ignores, a missing
// text makes the key form null as well.
TEST(FieldValueText, NullTextSetsTheFlagAndLeavesTheBufferAlone) {
  TestField field(zv::kTypeText, 16, zv::kTypeText);
  for (int nKind : {CSQLFieldValue::kKindString, CSQLFieldValue::kKindBuffer}) {
    SCOPED_TRACE(nKind);
    CSQLFieldValue value;
    value.m_pField = &field;
    if (nKind == CSQLFieldValue::kKindString) {
      value.SetNullText();
    } else {
      value.SetTextBuffer(nullptr);
    }
    std::vector<std::uint8_t> buffer(16, kFill);
    std::uint16_t nNull = 0;
    value.CopyTo(buffer.data(), nullptr, &nNull);
    EXPECT_EQ(nNull, 1);
    EXPECT_EQ(WrittenPrefix(buffer), 0u);
    // Reset, so that the 1 expected below has to come from CopyKeyTo and not from the value form
    // before it.
    nNull = 0;
    value.CopyKeyTo(buffer.data(), &nNull);
    EXPECT_EQ(nNull, 1);
    EXPECT_EQ(WrittenPrefix(buffer), 0u);
  }
}

TEST(FieldValueText, ATextFieldWithoutTextStorageWritesNothingAndKeepsTheFlag) {
  TestField field(zv::kTypeText, 16, zv::kTypeText);
  CSQLFieldValue value;
  value.m_pField = &field;
  value.SetInteger(5);  // kind 0: a field whose reader stored no text
  std::vector<std::uint8_t> buffer(16, kFill);
  std::uint16_t nNull = 0;
  value.CopyTo(buffer.data(), nullptr, &nNull);
  // A missing text storage is not treated like a null text: the buffer stays untouched, yet the
  // flag is not raised.
  EXPECT_EQ(nNull, 0);
  EXPECT_EQ(WrittenPrefix(buffer), 0u);
}

// ---------------------------------------------------------------------------------------------
// Key comparison of texts
// ---------------------------------------------------------------------------------------------

// A value holding `text` in an owned buffer (kind 2), which key lookups compare ignoring case.
void SetBuffer(CSQLFieldValue& value, const std::string& text) {
  // One byte more for the NUL that c_str() supplies. The value owns the buffer from SetTextBuffer
  // on.
  char* pszBuffer = new char[text.size() + 1];
  std::memcpy(pszBuffer, text.c_str(), text.size() + 1);
  value.SetTextBuffer(pszBuffer);
}

// How the text is stored decides the comparison: the same text rejects a key in other case when
// set by SetText and accepts it when set as a buffer.
TEST(FieldValueKey, OwnedStringsCompareExactlyBuffersIgnoringCase) {
  TestField field(zv::kTypeText, 256, zv::kTypeText);
  CSQLFieldValue value;
  value.m_pField = &field;
  value.SetText("MiXed Case");
  EXPECT_TRUE(value.KeyEquals("MiXed Case"));
  EXPECT_FALSE(value.KeyEquals("mixed CASE"));
  SetBuffer(value, "MiXed Case");
  EXPECT_TRUE(value.KeyEquals("mixed CASE"));
  EXPECT_FALSE(value.KeyEquals("mixed"));
  value.SetTextBuffer(nullptr);
  EXPECT_FALSE(value.KeyEquals("")) << "no text never matches";
}

TEST(FieldValueKey, BufferTextsMatchAsTheSystemComparesThem) {
  ASSERT_TRUE(language::SetLanguageCode("en"));  // code page 1252
  // Turns the UTF-8 literals into code page 1252, so that the stored text and the keys are in the
  // same encoding. It uses EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  auto western = [](const char* pszUtf8) {
    std::string text;
    EXPECT_TRUE(testsupport::Utf8To1252(pszUtf8, text)) << pszUtf8;
    return text;
  };
  TestField field(zv::kTypeText, 256, zv::kTypeText);
  CSQLFieldValue value;
  value.m_pField = &field;
  SetBuffer(value, western("Größe Æble Œuvre So\u00ADft Co-op"));
  struct Case {
    const char* pszKey;
    bool bMatches;
  };
  // The first row already matches with SS for ß and without the soft hyphen. So in the Grosse row
  // only the o in place of ö can cause the mismatch, and the last row fails because its end is
  // missing.
  const Case kCases[] = {
      {"GRÖSSE aeble œUVRE Soft co-op", true},  // expansions, soft hyphen and case
      {"größe æble OEUVRE SO\u00ADFT CO-OP", true},
      {"Grosse Æble Œuvre Soft Co-op", false},  // an accent is not ignored
      {"Größe Æble Œuvre Soft Coop", false},    // nor is a hyphen, which breaks the tie
      {"Größe Æble Œuvre Soft Co'op", false},
      {"Größe Æble Œuvre Soft", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszKey);
    EXPECT_EQ(value.KeyEquals(western(c.pszKey).c_str()), c.bMatches);
  }
  ASSERT_TRUE(language::SetLanguageCode(""));
}

// ---------------------------------------------------------------------------------------------
// Memo values
// ---------------------------------------------------------------------------------------------

class FieldValueMemo : public testsupport::TempDirTest {};

zv::MemoReference ReadReference(const std::uint8_t* p) {
  zv::MemoReference reference;
  // Copying avoids reading the reference through a byte pointer that may not be aligned for it.
  // The caller's buffer must hold at least sizeof reference bytes; the tests pass the 10 bytes of
  // a memo field.
  std::memcpy(&reference, p, sizeof reference);
  return reference;
}

TEST_F(FieldValueMemo, WritesAReferenceAndTheTextToTheMemoFile) {
  TestField field(zv::kTypeMemo, 10, zv::kTypeText);
  tablemodel::MemoFile memo;
  CSQLFieldValue value;
  value.m_pField = &field;
  value.SetText("a\tb");
  std::uint8_t buffer[10];
  std::uint16_t nNull = 1;
  value.CopyTo(buffer, &memo, &nNull);
  EXPECT_EQ(nNull, 0);
  zv::MemoReference reference = ReadReference(buffer);
  // The unary plus makes a temporary copy of the member, so the macro does not bind a reference to
  // a field inside the struct.
  EXPECT_EQ(+reference.nMagic, 11);
  // The length is that of the expanded text: 1 + 8 + 1 characters, with no NUL counted.
  EXPECT_EQ(+reference.nLength, 10u);
  EXPECT_EQ(+reference.nPosition, 0u);
  // One zeroed byte more than is read, because the memo file stores no terminator and EXPECT_STREQ
  // needs one.
  char text[11] = {};
  std::uint32_t nRead = 0;
  ASSERT_TRUE(memo.Read(text, 10, 0, nRead));
  EXPECT_STREQ(text, "a        b");
}

TEST_F(FieldValueMemo, TextsWithAndWithoutTabsFollowEachOtherExactly) {
  TestField field(zv::kTypeMemo, 10, zv::kTypeText);
  tablemodel::MemoFile memo;
  const char* const texts[] = {"plain text", "x\ty", "\t", "M\xc3\xbcller"};
  const char* const expanded[] = {"plain text", "x        y", "        ", "M\xc3\xbcller"};
  std::uint32_t nEnd = 0;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i]);
    CSQLFieldValue value;
    value.m_pField = &field;
    value.SetText(texts[i]);
    std::uint8_t buffer[10];
    std::uint16_t nNull = 1;
    value.CopyTo(buffer, &memo, &nNull);
    EXPECT_EQ(nNull, 0);
    zv::MemoReference reference = ReadReference(buffer);
    EXPECT_EQ(+reference.nLength, std::strlen(expanded[i]));
    // Each text starts where the one before ended, with no gap or terminator between them. The
    // expanded lengths 10, 10, 8 and 7 put the texts at 0, 10, 20 and 28.
    EXPECT_EQ(+reference.nPosition, nEnd);
    std::string text(reference.nLength, '\0');
    std::uint32_t nRead = 0;
    ASSERT_TRUE(memo.Read(text.data(), reference.nLength, reference.nPosition, nRead));
    EXPECT_EQ(text, expanded[i]);
    nEnd += reference.nLength;
  }
}

TEST_F(FieldValueMemo, ANullOrAbsentTextIsAnEmptyReference) {
  TestField field(zv::kTypeMemo, 10, zv::kTypeText);
  tablemodel::MemoFile memo;
  CSQLFieldValue first;
  first.m_pField = &field;
  // Moves the end of the memo file to 5, so the position checked below cannot pass by being a
  // plain zero.
  first.SetText("12345");
  std::uint8_t buffer[10];
  std::uint16_t nNull = 1;
  first.CopyTo(buffer, &memo, &nNull);
  EXPECT_EQ(nNull, 0);

  CSQLFieldValue value;
  value.m_pField = &field;
  value.SetNullText();
  value.m_bNull = 1;
  value.CopyTo(buffer, &memo, &nNull);
  // A null memo still gets a well-formed reference of length 0 in the buffer, along with the flag.
  EXPECT_EQ(nNull, 1);
  zv::MemoReference reference = ReadReference(buffer);
  EXPECT_EQ(+reference.nMagic, 11);
  EXPECT_EQ(+reference.nLength, 0u);
  EXPECT_EQ(+reference.nPosition, 5u) << "the current end of the memo file";
}

// The engine's buffer holds whatever an earlier record left there: a flag of 0 would hand those
// bytes over as a memo reference.
TEST_F(FieldValueMemo, WithoutAMemoFileNothingIsWrittenAndTheValueIsNull) {
  TestField field(zv::kTypeMemo, 10, zv::kTypeText);
  CSQLFieldValue value;
  value.m_pField = &field;
  value.SetText("text");
  std::vector<std::uint8_t> buffer(10, kFill);
  std::uint16_t nNull = 0;
  value.CopyTo(buffer.data(), nullptr, &nNull);
  // The value has a text and is not null itself, so the flag comes from the missing memo file
  // alone.
  EXPECT_EQ(nNull, 1);
  EXPECT_EQ(WrittenPrefix(buffer), 0u);
}

// The key type is text, so no memo file is involved and no reference is written. Length 10 leaves
// nine characters and the NUL, which exactly fill the key.
TEST_F(FieldValueMemo, TheKeyFormOfAMemoFieldIsItsTextCutToTheLength) {
  TestField field(zv::kTypeMemo, 10, zv::kTypeText);
  CSQLFieldValue value;
  value.m_pField = &field;
  value.SetText("a long note that does not fit");
  char key[10];
  std::uint16_t nNull = 1;
  value.CopyKeyTo(key, &nNull);
  EXPECT_STREQ(key, "a long no");
}

TEST(FieldValueLifetime, SettersFreeWhatWasOwnedAndArraysDeleteTheirTexts) {
  // Run under ASan: a leak or a double free fails the test binary.
  auto* values = new CSQLFieldValue[3];
  values[0].SetText("one");
  // The second call has to free the first text before it takes the new one.
  values[0].SetText("two");
  values[1].SetTextBuffer(new char[4]{'a', 'b', 'c', '\0'});
  // Switching to a number has to free the buffer and reset the kind, or the destructor would later
  // free it again or leak it.
  values[1].SetInteger(3);
  values[2].SetText("three");
  EXPECT_EQ(values[1].m_nKind, CSQLFieldValue::kKindNone);
  EXPECT_STREQ(values[2].GetText(), "three");
  // Runs the destructor of each element, which must free the strings still held by the first and
  // the last and nothing for the middle one.
  delete[] values;
}

}  // namespace
