// tests/itemtables/mail_table_test.cpp: the Mail table: its fields and its three departures.
#include "itemtables/item_tables.h"

#include <gtest/gtest.h>

#include "tests/itemtables/item_reader.h"
#include "tests/tablemodel/fake_outlook.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

using automation::Variant;
using fake::CObject;
using fake::UserProperty;

// The subject is added to whatever properties the caller gives, so tests can tell a delivered
// message by it. Through ppSelf a test gets the fake object itself, which it needs to make a
// property fail later.
fake::DispatchPtr Message(std::vector<std::pair<automation::DispId, Variant>> properties,
                          std::vector<fake::DispatchPtr> userProperties = {},
                          CObject** ppSelf = nullptr) {
  properties.emplace_back(0x37, fake::Text("subject"));
  return fake::Item(std::move(properties), std::move(userProperties), ppSelf);
}

// A message whose UserProperties collection cannot be fetched.
fake::DispatchPtr Unreadable(const std::string& subject) {
  // The returned dispatch pointer is what the table sees; the raw pointer is kept to set the
  // failure on the fake.
  CObject* p = nullptr;
  fake::DispatchPtr item =
      fake::Item({{0x37, fake::Text(subject)}}, {UserProperty("Hidden", 1, fake::Text("h"))}, &p);
  // The item does own a property named "Hidden", so a field of that name would appear if the
  // failed fetch were somehow passed by.
  p->Fail(automation::dispid::kUserProperties);
  return item;
}

using MailTableTest = fake::CItemTableTest<CMailTable>;

TEST_F(MailTableTest, FolderWithoutUserPropertiesHas58Fields) {
  OpenWith({Message({})});
  EXPECT_EQ(m_table.CountFields(), 58);
  // A missing name gives -1, so any index from 0 up proves that the field exists.
  for (const char* psz : {"Mail Company", "Message", "Categories", "From", "To", "BCC",
                          "Received On Behalf of Entry ID", "Voting Response"})
    EXPECT_GE(fake::FieldIndex(m_table, psz), 0) << psz;
  EXPECT_EQ(m_table.RecurringRecordCount(), 0);
}

TEST_F(MailTableTest, EnumerationsAreCutToTheirFieldInTheFlatRecordOnly) {
  struct Case {
    const char* pszField;
    automation::DispId nDispId;
    std::int32_t nValue;
    const char* pszFlat;
  };
  // Status 5 has no text of its own and reads "Unknown", while its key still holds 5. The key is
  // the raw number, so neither cutting nor a missing text affects it.
  const Case kCases[] = {
      {"Remote Status", 0x8511, 2, "Marked for downlo"},  // 18 bytes with the NUL
      {"Flag Status", 0x1090, 2, "Flagged"},
      {"Flag Status", 0x1090, 5, "Unknown"},
      {"Importance", 0x17, 0, "Low importance"},
      {"Sensitivity", 0x36, 1, "Personal"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pszField << " " << c.nValue);
    // Each case opens a different folder, so it gets a table of its own instead of the fixture's.
    CMailTable table;
    fake::OpenFolderOf(table, {Message({{c.nDispId, Variant::I4(c.nValue)}})});
    fake::CDelivered d = fake::ReadField(table, c.pszField);
    EXPECT_EQ(d.FlatText(), c.pszFlat);
    EXPECT_EQ(d.Key<std::int32_t>(), c.nValue);
  }
}

// The two flags are given opposite values, so a field that read the other's property would fail.
TEST_F(MailTableTest, ReminderAndReminderSoundAreIndependent) {
  OpenWith(
      {Message({{0x8503, Variant::Bool(automation::kVariantTrue)}, {0x851E, Variant::Bool(0)}})});
  EXPECT_EQ(fake::ReadField(m_table, "Reminder").abFlat[0], 1);
  EXPECT_EQ(fake::ReadField(m_table, "Reminder Sound").abFlat[0], 0);
  EXPECT_EQ(fake::ReadField(m_table, "Reminder Sound").abKey[0], 0);
}

// The flat form gives -1 for this year, but the key only packs the calendar parts: 4501 << 16 is
// 294977536, plus 0x101 for month 1 and day 1.
TEST_F(MailTableTest, ReceivedDateBeyondTheRangeKeepsItsKey) {
  OpenWith({Message({{0x0E06, Variant::Date(fake::OleDate(4501, 1, 1))}})});
  fake::CDelivered d = fake::ReadField(m_table, "Received Date");
  EXPECT_EQ(d.Flat<std::int32_t>(), -1);
  EXPECT_EQ(d.Key<std::int32_t>(), (4501 << 16) | 0x101);
}

TEST_F(MailTableTest, SenderAndRecipientsAreTexts) {
  OpenWith({Message({{0x0C1A, fake::Text("Bob")}, {0x0E04, fake::Text("Ann; Cy")}})});
  EXPECT_EQ(fake::ReadField(m_table, "From").FlatText(), "Bob");
  EXPECT_EQ(fake::ReadField(m_table, "To").KeyText(), "Ann; Cy");
}

// The null flag alone carries the result, so a caller must look at it before it reads either
// buffer.
TEST_F(MailTableTest, MailCompanyReadsNullInBothForms) {
  CObject* pItem = nullptr;
  OpenWith({Message({}, {}, &pItem)});
  fake::CDelivered d = fake::ReadField(m_table, "Mail Company");
  EXPECT_EQ(d.abFlat[0], 0xEE);  // nothing written in either buffer
  EXPECT_EQ(d.bFlatNull, 1);
  EXPECT_EQ(d.abKey[0], 0xEE);
  EXPECT_EQ(d.bKeyNull, 1);
}

TEST_F(MailTableTest, CategoriesExpandedAndAnItemWithoutCategories) {
  // The second message answers with an empty variant, not with an empty list of strings. It too
  // must count as one pass with a null category.
  OpenWith({Message({{0x9000, fake::Strings({"A", "B", "C"})}}), Message({{0x9000, Variant()}})});
  ASSERT_TRUE(fake::Select(m_table, {"Categories", "Subject"}, {}));
  std::vector<std::string> seen;
  while (std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord()) {
    CSQLFieldValue* pValues = pRecord->FetchValues();
    ASSERT_NE(pValues, nullptr);
    seen.push_back(pValues[0].m_bNull != 0 ? "<null>" : pValues[0].GetText());
    EXPECT_STREQ(pValues[1].GetText(), "subject");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "<null>"}));
}

// ---------------------------------------------------------------------------------------------
// The guarded UserProperties fetch
// ---------------------------------------------------------------------------------------------

TEST_F(MailTableTest, ItemWithoutUserPropertiesAddsNoFieldAndIsUnreadableInValueForm) {
  // The unreadable item comes first on purpose: its failure must not end the scan for fields, so
  // "Seen" from the second item is still found.
  OpenWith({Unreadable("first"), Message({}, {UserProperty("Seen", 1, fake::Text("yes"))})});
  EXPECT_EQ(fake::FieldIndex(m_table, "Hidden (User Defined)"), -1);
  ASSERT_GE(fake::FieldIndex(m_table, "Seen (User Defined)"), 0);

  // Subject is asked for in the value form and the user-defined field in the key form, so the two
  // forms of the same record can be seen to differ.
  ASSERT_TRUE(fake::Select(m_table, {"Subject"}, {"Seen (User Defined)"}));
  std::unique_ptr<CSQLRecord> pFirst = m_table.NextRecord();
  ASSERT_NE(pFirst, nullptr);
  // A null result means that this record has no values; it does not mean the end of the table, as
  // the second record below shows.
  EXPECT_EQ(pFirst->FetchValues(), nullptr);  // skipped by the reader
  // Its key form still reads: its user-defined fields are null there.
  CSQLFieldValue* pKeys = pFirst->FetchKeyValues();
  ASSERT_NE(pKeys, nullptr);
  EXPECT_NE(pKeys[0].m_bNull, 0);
  pFirst.reset();

  std::unique_ptr<CSQLRecord> pSecond = m_table.NextRecord();
  ASSERT_NE(pSecond, nullptr);
  CSQLFieldValue* pValues = pSecond->FetchValues();
  ASSERT_NE(pValues, nullptr);
  EXPECT_STREQ(pValues[0].GetText(), "subject");
  // The second item reads in both forms, so the first item's failure leaves nothing behind.
  pKeys = pSecond->FetchKeyValues();
  ASSERT_NE(pKeys, nullptr);
  EXPECT_STREQ(pKeys[0].GetText(), "yes");
}

TEST_F(MailTableTest, UnreadableItemWithNothingSelectedInValueFormIsStillDelivered) {
  OpenWith({Unreadable("only")});
  // With no field in the value form there is nothing to read from the item, so its failing
  // collection does not matter. Subject in the key form is an ordinary property and still reads.
  ASSERT_TRUE(fake::Select(m_table, {}, {"Subject"}));
  std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord();
  ASSERT_NE(pRecord, nullptr);
  EXPECT_NE(pRecord->FetchValues(), nullptr);  // an empty selection reads nothing
  CSQLFieldValue* pKeys = pRecord->FetchKeyValues();
  ASSERT_NE(pKeys, nullptr);
  EXPECT_STREQ(pKeys[0].GetText(), "only");
}

TEST_F(MailTableTest, OtherAutomationErrorsStillPropagate) {
  CObject* pItem = nullptr;
  OpenWith({Message({}, {}, &pItem)});
  // The failure is set after the folder is open, so it strikes only when the record's values are
  // fetched. The id is the one behind the From field.
  pItem->Fail(0x0C1A);
  ASSERT_TRUE(fake::Select(m_table, {"From"}, {}));
  std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord();
  // A failing ordinary property must throw. Returning null, as for an item without readable user
  // properties, would drop the record and hide the error.
  EXPECT_THROW(pRecord->FetchValues(), automation::AutomationError);
}

}  // namespace
