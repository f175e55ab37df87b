// tests/itemtables/journal_table_test.cpp: the Journal table's fields, properties and records.
#include "itemtables/item_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "language/language.h"
#include "tests/itemtables/item_reader.h"
#include "tests/tablemodel/fake_outlook.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

using automation::Variant;

// A journal entry with every property of the field table.
fake::DispatchPtr FullEntry(std::vector<std::string> categories = {"A", "B"}) {
  // Each pair gives a dispatch id and the value the fake item answers for it. The start and end
  // properties hold different days and times, so a field that read the wrong one would give
  // another number.
  return fake::Item({
      {0x8535, fake::Text("bill")},
      {0x9100, fake::Text("a long\tjournal text")},
      {0x9000, fake::Strings(std::move(categories))},
      {0x3007, Variant::Date(fake::OleDate(2000, 1, 1, 12, 34, 56))},
      {0x17, Variant::I4(2)},
      {0x3008, Variant::Date(fake::OleDate(2001, 2, 3, 4, 5, 6))},
      {0x1A, fake::Text("IPM.Activity")},
      {0x8534, fake::Text("12 km")},
      {0x850E, Variant::Bool(automation::kVariantTrue)},
      {0x8552, fake::Text("115")},
      {0x8554, fake::Text("11.0")},
      {0xF0A3, Variant::Bool(0)},
      {0x36, Variant::I4(3)},
      {0xE08, Variant::I4(4096)},
      {0x37, fake::Text("Phone call")},
      {0xF01C, Variant::Bool(automation::kVariantTrue)},  // unread
      {0xE04, fake::Text("Ann")},
      {0x8711, Variant::Bool(automation::kVariantTrue)},
      {0x870E, Variant::Bool(0)},
      {0x8710, Variant::Bool(automation::kVariantTrue)},
      {0x870F, Variant::Bool(0)},
      {0x8707, Variant::I4(45)},
      {0x8708, Variant::Date(fake::OleDate(2000, 1, 2, 9, 0, 0))},
      {0x8706, Variant::Date(fake::OleDate(2000, 1, 1, 23, 30, 0))},
      {0x8700, fake::Text("Phone call")},
  });
}

using JournalTableTest = fake::CItemTableTest<CJournalTable>;

// The set drops repeated names, so its size equals the field count only when all 29 names differ.
TEST_F(JournalTableTest, FolderWithoutUserPropertiesHas29NamedFields) {
  OpenWith({FullEntry()});
  EXPECT_EQ(m_table.CountFields(), 29);
  std::set<std::string> names;
  for (const std::string& name : fake::FieldNames(m_table)) {
    EXPECT_FALSE(name.empty());
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 29u);
  // The name is streamed into the message because the loop has no trace to say which one failed.
  for (const char* psz : {"Notes", "Categories", "Contact", "Start Date", "End Time", "Type"})
    EXPECT_EQ(names.count(psz), 1u) << psz;
  EXPECT_EQ(m_table.RecurringRecordCount(), 0);
}

// Every row's result type is the one its conversion kind reads.
TEST(JournalDefinitionTest, RowsAgreeWithTheirKinds) {
  // This works on the static definition alone, so no folder is opened and a wrong row is found
  // without reading an item.
  const CTableDefinition& d = JournalDefinition();
  for (std::uint16_t r = 0; r < d.m_nRows; ++r) {
    const CFieldRow& row = d.m_pRows[r];
    // The string id goes into each failure message, since the expectations below look the same for
    // every row.
    SCOPED_TRACE(row.m_nStringId);
    switch (row.m_nKind) {
      case ConversionKind::kText:
        EXPECT_EQ(row.m_nResultType, automation::VT_BSTR);
        EXPECT_EQ(row.m_nType, 11);
        break;
      case ConversionKind::kMemo:
        EXPECT_EQ(row.m_nType, 13);
        break;
      case ConversionKind::kDate:
        EXPECT_EQ(row.m_nResultType, automation::VT_DATE);
        EXPECT_EQ(row.m_nType, 9);
        break;
      case ConversionKind::kTimeOfDay:
        EXPECT_EQ(row.m_nResultType, automation::VT_DATE);
        EXPECT_EQ(row.m_nLength, 14);
        break;
      // An enumeration row needs a text list to choose from, while its key carries the number
      // itself: Importance 2 reads "High importance" in the flat record and 2 in the key.
      case ConversionKind::kEnumeration:
        EXPECT_NE(row.m_nEnumeration, EnumerationId::kNone);
        EXPECT_EQ(row.m_nKeyType, 4);
        break;
      // The list level is an index into the definition's lists. The row and that list must name
      // the same property, or the field would show elements of a list other than the one being
      // expanded.
      case ConversionKind::kElement:
        EXPECT_LT(row.m_nListLevel, d.m_nLists);
        EXPECT_EQ(row.m_nDispId, d.m_pLists[row.m_nListLevel].m_nDispId);
        break;
      // Rows of the remaining kinds pass through unchecked.
      default:
        break;
    }
  }
}

// A null pointer in either expected text means that this form is not compared as text for the
// field.
struct TextCase {
  const char* pszField;
  const char* pszFlat;
  const char* pszKey;
};

TEST_F(JournalTableTest, TextEnumerationAndTimeFieldsInBothForms) {
  OpenWith({FullEntry()});
  // Times and enumerations have no key text here because their keys are numbers, which the next
  // test checks. In the Notes key, "a long" takes six bytes and the expanded tab fills the other
  // three, so no letter of "journal" gets in.
  const TextCase kCases[] = {
      {"Billing Information", "bill", "bill"},
      {"Subject", "Phone call", "Phone call"},
      {"Contact", "Ann", "Ann"},
      {"Type", "Phone call", "Phone call"},
      {"Message Class", "IPM.Activity", "IPM.Activity"},
      {"Outlook Version", "11.0", "11.0"},
      {"Creation Time", "12:34:56", nullptr},
      {"Start Time", "23:30:00", nullptr},
      {"Importance", "High importance", nullptr},
      {"Sensitivity", "Confidential", nullptr},
      {"Notes", nullptr, "a long   "},  // key: the memo as text, 9 bytes after tab expansion
  };
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.pszField);
    // One read delivers the field in both forms, the flat record and the key buffer, each with its
    // own null flag.
    fake::CDelivered d = fake::ReadField(m_table, c.pszField);
    if (c.pszFlat != nullptr) {
      EXPECT_EQ(d.FlatText(), c.pszFlat);
      EXPECT_EQ(d.bFlatNull, 0);
    }
    if (c.pszKey != nullptr) {
      EXPECT_EQ(d.KeyText(), c.pszKey);
    }
  }
}

TEST_F(JournalTableTest, NumbersDatesAndFlagsInBothForms) {
  OpenWith({FullEntry()});
  struct Case {
    const char* pszField;
    // -1 marks a field whose flat form is text, so only its key is compared in this test.
    std::int32_t nFlat;  // read at the field's width
    std::int32_t nKey;
  };
  // A flat date is a running day number, so 2 January is one more than 1 January. A date key packs
  // year, month and day as year << 16 | month << 8 | day, which makes 1 January 2000 131072257. A
  // time key packs hour, minute and second the same way: 12:34:56 is 786432 + 8704 + 56 = 795192.
  const Case kCases[] = {
      {"Size", 4096, 4096},
      {"Duration", 45, 45},
      {"Importance", -1, 2},
      {"Sensitivity", -1, 3},
      {"Creation Date", 2451544, (2000 << 16) | 0x101},
      {"Start Date", 2451544, (2000 << 16) | 0x101},
      {"End Date", 2451545, (2000 << 16) | 0x102},  // another day than the start
      {"Creation Time", -1, (12 << 16) | (34 << 8) | 56},
      {"End Time", -1, 9 << 16},
      {"No Aging", 1, 1},
      {"Saved", 0, 0},
      {"Read", 0, 0},  // unread
      {"Document Posted", 1, 1},
      {"Document Printed", 0, 0},
      {"Document Routed", 1, 1},
      {"Document Saved", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszField);
    fake::CDelivered d = fake::ReadField(m_table, c.pszField);
    int nField = fake::FieldIndex(m_table, c.pszField);
    // A missing field has index -1, which the cast below would turn into 65535, so the test has to
    // stop here first.
    ASSERT_GE(nField, 0);
    auto& field = *m_table.GetField(static_cast<std::uint16_t>(nField));
    if (c.nFlat != -1) {
      // A yes/no field fills a single byte, so reading it as a 32-bit number would take in the
      // bytes behind it.
      if (field.m_nType == zv::kTypeBoolean) {
        EXPECT_EQ(d.abFlat[0], c.nFlat);
        // 0xEE is what a buffer byte holds when the read has not written it, so finding it here
        // shows that the value did not run over.
        EXPECT_EQ(d.abFlat[1], 0xEE);  // one byte only
      } else {
        EXPECT_EQ(d.Flat<std::int32_t>(), c.nFlat);
      }
    }
    // Keys of type 1 are one byte wide as well; the other keys in this list are compared as 32-bit
    // numbers.
    if (field.m_nKeyType == 1) {
      EXPECT_EQ(d.abKey[0], c.nKey);
    } else {
      EXPECT_EQ(d.Key<std::int32_t>(), c.nKey);
    }
    // This holds for the zero cases too: a false flag is a value, not a null.
    EXPECT_EQ(d.bKeyNull, 0);
  }
}

// The property behind the field says "unread", so the field has to invert it: false gives 1 here,
// and true gives 0 in the full entry above.
TEST_F(JournalTableTest, ReadIsOneWhenTheItemIsNotUnread) {
  fake::CObject* pItem = nullptr;
  fake::DispatchPtr item = fake::Item({{0xF01C, Variant::Bool(0)}}, {}, &pItem);
  OpenWith({item});
  fake::CDelivered d = fake::ReadField(m_table, "Read");
  EXPECT_EQ(d.abFlat[0], 1);
  EXPECT_EQ(d.abKey[0], 1);
}

TEST_F(JournalTableTest, CategoriesExpandedGiveOneRecordPerCategory) {
  // The second entry has an empty category list. It must still give one record, with a null
  // category, or the item would vanish from the result.
  OpenWith({FullEntry({"A", "B"}), FullEntry({})});
  // The first list selects the value form and the second the key form. Naming Categories in the
  // value form is what expands it.
  ASSERT_TRUE(fake::Select(m_table, {"Categories", "Subject"}, {"Categories"}));
  std::vector<std::string> seen;
  while (std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord()) {
    CSQLFieldValue* pValues = pRecord->FetchValues();
    ASSERT_NE(pValues, nullptr);
    // Both branches of the conditional are plain character pointers, so the std::string around
    // them is needed before "|" can be appended.
    seen.push_back(std::string(pValues[0].m_bNull ? "<null>" : pValues[0].GetText()) + "|" +
                   pValues[1].GetText());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A|Phone call", "B|Phone call", "<null>|Phone call"}));
}

TEST_F(JournalTableTest, CategoriesNotExpandedReadTheFirstCategoryInTheKey) {
  OpenWith({FullEntry({"First", "Second"})});
  // Categories is asked for in the key form only, which does not set its expansion.
  ASSERT_TRUE(fake::Select(m_table, {"Subject"}, {"Categories"}));
  ASSERT_TRUE(m_table.Rewind());
  std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord();
  CSQLFieldValue* pKeys = pRecord->FetchKeyValues();
  ASSERT_NE(pKeys, nullptr);
  EXPECT_STREQ(pKeys[0].GetText(), "First");
  EXPECT_EQ(m_table.NextRecord(), nullptr);  // one record: nothing expanded
}

TEST_F(JournalTableTest, UserDefinedFieldsReadTheirItemsProperty) {
  using fake::UserProperty;
  // The field names come from the items' own properties: type 7 adds "(minutes)" and reads as an
  // integer, type 3 reads as a double.
  OpenWith({fake::Item({}, {UserProperty("Effort", 7, Variant::I4(30)),
                            UserProperty("Score", 3, Variant::R8(7.5))}),
            fake::Item({}, {UserProperty("Score", 3, Variant::R8(1.0))})});
  fake::CDelivered d = fake::ReadField(m_table, "Effort (minutes) (User Defined)");
  EXPECT_EQ(d.Flat<std::int32_t>(), 30);
  EXPECT_EQ(d.bFlatNull, 0);
  EXPECT_EQ(d.Key<std::int32_t>(), 30);
  d = fake::ReadField(m_table, "Score (User Defined)");
  // 7.5 belongs to the first item and 1.0 to the second, so this also shows which record was read.
  EXPECT_DOUBLE_EQ(d.Flat<double>(), 7.5);
  EXPECT_DOUBLE_EQ(d.Key<double>(), 7.5);

  // The second item has no Effort: null in the flat record.
  ASSERT_TRUE(fake::Select(m_table, {"Effort (minutes) (User Defined)"}, {}));
  // Reading starts again at the first item; its record is then passed over to reach the second.
  ASSERT_TRUE(m_table.Rewind());
  (void)m_table.NextRecord();
  std::unique_ptr<CSQLRecord> pSecond = m_table.NextRecord();
  CSQLFieldValue* pValues = pSecond->FetchValues();
  ASSERT_NE(pValues, nullptr);
  EXPECT_NE(pValues[0].m_bNull, 0);
}

TEST_F(JournalTableTest, UserDateAndTimeGiveTheirHalvesInBothForms) {
  using fake::UserProperty;
  // One property of type 5 yields two fields, one for the day and one for the time, both cut from
  // the same stored value.
  OpenWith({fake::Item(
      {}, {UserProperty("Met", 5, Variant::Date(fake::OleDate(2000, 1, 1, 12, 34, 56)))})});
  fake::CDelivered d = fake::ReadField(m_table, "Met (Date) (User Defined)");
  EXPECT_EQ(d.Flat<std::int32_t>(), 2451544);
  EXPECT_EQ(d.Key<std::int32_t>(), (2000 << 16) | 0x101);
  d = fake::ReadField(m_table, "Met (Time) (User Defined)");
  EXPECT_EQ(d.FlatText(), "12:34:56");
  EXPECT_EQ(d.Key<std::int32_t>(), (12 << 16) | (34 << 8) | 56);
}

// A later item whose property of the same name has another type must not put the bytes of its
// own kind of value (a text pointer) into the first type's yes/no field.
TEST_F(JournalTableTest, UserValueOfAnotherTypeThanItsFieldReadsNull) {
  using fake::UserProperty;
  // The item that comes first settles the field as yes/no; the second item's text arrives under
  // the same name.
  OpenWith({fake::Item({}, {UserProperty("Flag", 6, Variant::Bool(automation::kVariantTrue))}),
            fake::Item({}, {UserProperty("Flag", 1, fake::Text("not a yes/no"))})});
  ASSERT_TRUE(fake::Select(m_table, {"Flag (User Defined)"}, {"Flag (User Defined)"}));
  std::unique_ptr<CSQLRecord> pFirst = m_table.NextRecord();
  CSQLFieldValue* pValues = pFirst->FetchValues();
  ASSERT_NE(pValues, nullptr);
  EXPECT_EQ(pValues[0].m_bNull, 0);
  // The unary plus turns the byte into an int, so a failure prints a number and not a character.
  EXPECT_EQ(+pValues[0].m_value.m_nByte, 1);
  // The first record is released before the table moves on to the next item.
  pFirst.reset();
  std::unique_ptr<CSQLRecord> pSecond = m_table.NextRecord();
  pValues = pSecond->FetchValues();
  ASSERT_NE(pValues, nullptr);
  EXPECT_NE(pValues[0].m_bNull, 0);
  // The value must be left empty as well as flagged null, so that code reading it without looking
  // at the flag finds zero.
  EXPECT_EQ(pValues[0].m_nKind, CSQLFieldValue::kKindNone);
  EXPECT_EQ(pValues[0].m_value.m_nInteger, 0);
}

// Found by review: the engine's key holds a text as its key buffer does, tabs expanded and cut
// to the field's length, so a lookup compares the record's text in that same form.
TEST_F(JournalTableTest, TextKeyLookupComparesTheFormTheKeyBufferHolds) {
  OpenWith({FullEntry()});
  // Only Subject is selected, yet the lookup below is made on Notes: matching a key does not
  // depend on the selection.
  ASSERT_TRUE(fake::Select(m_table, {"Subject"}, {}));
  std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord();
  int nNotes = fake::FieldIndex(m_table, "Notes");
  ASSERT_GE(nNotes, 0);
  std::uint16_t bNull = 0;
  EXPECT_TRUE(pRecord->MatchesKey(static_cast<std::uint16_t>(nNotes),
                                  m_table.GetField(static_cast<std::uint16_t>(nNotes)), "a long   ",
                                  &bNull));
  // The item's full original text does not match, because the record's side is already expanded
  // and cut to nine bytes.
  EXPECT_FALSE(pRecord->MatchesKey(static_cast<std::uint16_t>(nNotes),
                                   m_table.GetField(static_cast<std::uint16_t>(nNotes)),
                                   "a long\tjournal text", &bNull));
}

}  // namespace
