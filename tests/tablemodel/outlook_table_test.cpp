// tests/tablemodel/outlook_table_test.cpp: the Outlook table base: folder, fields, odometer, keys.
#include "tablemodel/outlook_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <tuple>

#include "tests/tablemodel/fake_outlook.h"
#include "tests/tablemodel/message_capture.h"
#include "tests/tablemodel/outlook_table_fixture.h"
#include "tests/tablemodel/outlook_table_peer.h"

using namespace tablemodel;

namespace {

using automation::Variant;
using fake::CObject;

// These ids tie three places together: the Element rows in kRows, the list table kThreeLists and
// the properties that ListItem gives a fake item. An id changed in one of them alone would make
// the table ask the item for a property it does not have, which reads as null instead of failing.
constexpr automation::DispId kCategories = 0x9000;
constexpr automation::DispId kCompanies = 0x8539;
constexpr automation::DispId kContacts = 0x853A;

using namespace fieldrow;

// A table with three list properties and one row of every conversion kind.
constexpr CFieldRow kRows[] = {
    Text(2213, 0x37),                                         // Subject
    Element(2734, kCategories, 0),                            // Categories
    Element(2735, kCompanies, 1),                             // Task Company
    Element(2738, kContacts, 2),                              // Contacts
    Integer(2212, 0xE08),                                     // Size
    Boolean(2209, 0x850E),                                    // No Aging
    ReadFlag(2214, 0xF01C),                                   // Read
    Date(2202, 0x3007),                                       // Creation Date
    TimeOfDay(2203, 0x3007),                                  // Creation Time
    Enumeration(2204, 18, 0x17, EnumerationId::kImportance),  // Importance
    Text(2207, 0x1A),                                         // Message Class
};
// The order sets the list level: categories are level 0, companies level 1, contacts level 2. It
// has to agree with the last argument of the Element rows above, because a record picks its
// element by that level. Since a definition takes a prefix of this array, a table with two lists
// has categories and companies but no level for contacts.
constexpr CListProperty kThreeLists[] = {{kCategories, kExpandTaskCategories},
                                         {kCompanies, kExpandTaskCompanies},
                                         {kContacts, kExpandTaskContacts}};

// The definition with the first `nLists` list properties, its UserProperties fetch guarded or
// not, and its values read only from items with a UserProperties collection or from any.
const CTableDefinition& Definition(std::uint8_t nLists, bool bGuarded,
                                   bool bValuesNeedUserProperties) {
  // Built once, on the first call, and kept until the program ends. Tables are constructed from a
  // reference into this array, so a definition outlives any table a test makes from it.
  static const auto kDefinitions = [] {
    std::array<CTableDefinition, 16> definitions{};
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      // The index encodes the three choices: its low two bits are the list count, bit 2 is the
      // guard and bit 3 the need for UserProperties. Index 13, for example, gives 13 % 4 = 1 list
      // with both flags on. The values are positional, so their order must follow the members of
      // CTableDefinition.
      definitions[i] = {kRows,
                        std::size(kRows),
                        kThreeLists,
                        static_cast<std::uint8_t>(i % 4),
                        i & 4u ? true : false,
                        i & 8u ? true : false,
                        0,
                        nullptr,
                        nullptr};
    }
    return definitions;
  }();
  // This must mirror the decoding above: three lists with the guard give 3 + 4 = 7, which decodes
  // to 7 % 4 = 3 lists, guard on, other flag off. nLists has to stay within 0 to 3, since a 4
  // would spill into the guard bit and select the guarded table without lists.
  return kDefinitions[nLists + (bGuarded ? 4u : 0u) + (bValuesNeedUserProperties ? 8u : 0u)];
}

class CTestTable : public COutlookTable {
 public:
  // With the defaults, an error while fetching UserProperties leaves BuildFields as an exception,
  // and items without the collection still have their values read. Tests of the other behaviour
  // switch the flags on by name.
  explicit CTestTable(std::uint8_t nLists, bool bGuarded = false,
                      bool bValuesNeedUserProperties = false)
      : COutlookTable(Definition(nLists, bGuarded, bValuesNeedUserProperties)) {}
};

// A task-like item: subject and the three lists.
fake::DispatchPtr ListItem(const std::string& subject, std::vector<std::string> categories,
                           std::vector<std::string> companies = {},
                           std::vector<std::string> contacts = {}) {
  // An empty vector still creates the property, holding an empty list. That differs from an item
  // made with fake::Item({}), which lacks the property altogether. Both read as null, but only the
  // first takes the path of a list with no elements.
  return fake::Item({{0x37, fake::Text(subject)},
                     {kCategories, fake::Strings(categories)},
                     {kCompanies, fake::Strings(companies)},
                     {kContacts, fake::Strings(contacts)}});
}

// Opens `table` on a folder of `items`.
void Open(COutlookTable& table, std::vector<fake::DispatchPtr> items) {
  // The driver is gone when this helper returns, while the tests go on to build fields and walk
  // records, so the table has to hold on to the folder's items itself.
  automation::DispatchDriver nameSpace(fake::NameSpaceWith(fake::Collection(std::move(items))));
  // A fatal assertion in a helper leaves only the helper. The calling test carries on after a
  // failed open, and its later checks then fail as well.
  ASSERT_TRUE(table.OpenFolder(nameSpace, "entry", "store", "Tasks"));
}

using Position = std::tuple<std::uint32_t, std::int32_t, std::int32_t, std::int32_t>;

// Every record NextRecord yields until the end: item and element indexes.
std::vector<Position> Walk(COutlookTable& table, std::size_t nLimit = 100) {
  std::vector<Position> positions;
  // The limit is tested before NextRecord is called, so a walk cut short at 2 leaves the third
  // record unconsumed. It also ends the loop if the odometer should fail to reach its end. There
  // is no Rewind here: the walk starts wherever the table stands.
  while (positions.size() < nLimit) {
    std::unique_ptr<CSQLRecord> pRecord = table.NextRecord();
    if (pRecord == nullptr) break;
    // All three levels are read whatever the number of lists the table has. A level that does not
    // exist or is not expanded is expected to stay at 0, which is why expected positions carry
    // trailing zeros.
    positions.emplace_back(COutlookTableTestPeer::ItemOf(*pRecord),
                           COutlookTableTestPeer::ElementOf(*pRecord, 0),
                           COutlookTableTestPeer::ElementOf(*pRecord, 1),
                           COutlookTableTestPeer::ElementOf(*pRecord, 2));
  }
  return positions;
}

// ---------------------------------------------------------------------------------------------
// OpenFolder
// ---------------------------------------------------------------------------------------------

TEST(OutlookTableTest, OpenFolderAsksTheNameSpaceForTheFolderAndKeepsItsItems) {
  // The raw pointer gives the test a view of the fake after the driver has taken it over, so that
  // the arguments of the call can be looked up later.
  CObject* pNameSpace = nullptr;
  automation::DispatchDriver nameSpace(
      fake::NameSpaceWith(fake::Collection({ListItem("a", {})}), &pNameSpace));
  CTestTable table(1);
  ASSERT_TRUE(table.OpenFolder(nameSpace, "ENTRY-1", "STORE-9", "Inbox"));
  EXPECT_EQ(table.GetName(), "Inbox");
  const std::vector<Variant>& args = pNameSpace->LastArgs(automation::dispid::kGetFolderFromID);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0].GetBstr(), u"ENTRY-1");
  // The store id is an optional argument in Outlook's object model, so the type is checked first:
  // a string must have been passed, not a marker for a missing argument.
  ASSERT_EQ(args[1].Type(), automation::VT_BSTR);
  EXPECT_EQ(args[1].GetBstr(), u"STORE-9");
}

TEST(OutlookTableTest, OpenFolderFailsWithoutItems) {
  CObject* pFolder = nullptr;
  fake::DispatchPtr folder = CObject::New(&pFolder);
  // The folder is found, but its Items property answers an empty variant instead of an object.
  // That is reported through the return value, unlike the automation error in the next test, which
  // is thrown.
  pFolder->Set(automation::dispid::kItems, Variant());
  CObject* pNameSpace = nullptr;
  automation::DispatchDriver nameSpace(CObject::New(&pNameSpace));
  pNameSpace->Set(automation::dispid::kGetFolderFromID, Variant::Object(folder));
  CTestTable table(1);
  EXPECT_FALSE(table.OpenFolder(nameSpace, "e", "s", "n"));
  // A table whose open failed has no items, and asking it for a record gives the ordinary end of
  // the walk.
  EXPECT_EQ(table.NextRecord(), nullptr);
}

TEST(OutlookTableTest, OpenFolderPassesOnAnAutomationError) {
  CObject* pNameSpace = nullptr;
  automation::DispatchDriver nameSpace(CObject::New(&pNameSpace));
  pNameSpace->Fail(automation::dispid::kGetFolderFromID);
  CTestTable table(1);
  EXPECT_THROW((void)table.OpenFolder(nameSpace, "e", "s", "n"), automation::AutomationError);
}

// ---------------------------------------------------------------------------------------------
// BuildFields
// ---------------------------------------------------------------------------------------------

TEST(OutlookTableTest, EmptyFolderHasTheBuiltInFieldsSortedAndNoRecords) {
  CTestTable table(3);
  Open(table, {});
  ASSERT_TRUE(table.BuildFields());
  // With no items there can be no user-defined fields, so the count is exactly the 11 rows of
  // kRows.
  EXPECT_EQ(table.CountFields(), std::size(kRows));
  std::vector<std::string> names = fake::FieldNames(table);
  // Neighbours are compared with a strict less-than, which proves both the order and that no
  // built-in name appears twice. The later sort test has to allow equality, because it uses names
  // that differ only in case.
  for (std::size_t i = 1; i < names.size(); ++i)
    EXPECT_LT(CompareTextNoCase(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
  EXPECT_EQ(names.front(), "Categories");
  EXPECT_EQ(table.NextRecord(), nullptr);
}

TEST(OutlookTableTest, BuiltInFieldsTakeTheirRows) {
  CTestTable table(3);
  Open(table, {});
  ASSERT_TRUE(table.BuildFields());
  // Sorting moves a field away from its row, so it is looked up by name: Importance is at index 9
  // in kRows but at index 4 among the sorted fields.
  int nImportance = fake::FieldIndex(table, "Importance");
  ASSERT_GE(nImportance, 0);
  auto& importance =
      static_cast<COutlookField&>(*table.GetField(static_cast<std::uint16_t>(nImportance)));
  // An enumeration has two forms. Its value is text with the length given in the row, 18, while
  // its key is a 4-byte number. That is why the MatchesKey tests compare Importance with an
  // integer and not with a word.
  EXPECT_EQ(importance.m_nStringId, 2204);
  EXPECT_EQ(importance.m_nType, 11);
  EXPECT_EQ(importance.m_nKeyType, 4);
  EXPECT_EQ(importance.m_nLength, 18);
  EXPECT_EQ(importance.m_nKeySize, 4);
}

TEST(OutlookTableTest, UserPropertiesBecomeFieldsOnceInOrderOfFirstAppearance) {
  using fake::UserProperty;
  CTestTable table(1);
  // Duplicates are judged by the finished display name, not by the property name. The second Due
  // adds nothing. Amount as text would again be "Amount (User Defined)" and is dropped, but Amount
  // with type 7 becomes "Amount (minutes) (User Defined)", which is new and so gets its own field.
  Open(table, {fake::Item({}, {UserProperty("Due", 5, Variant::Date(1.0)),
                               UserProperty("Amount", 3, Variant::R8(1.0)),
                               UserProperty("effort", 7, Variant::I4(5))}),
               fake::Item({}, {UserProperty("Due", 5, Variant::Date(2.0)),
                               UserProperty("Amount", 1, fake::Text("same name, first type wins")),
                               UserProperty("Amount", 7, Variant::I4(1)),  // a name of its own
                               UserProperty("Odd", 18, fake::Text("formula"))})});
  ASSERT_TRUE(table.BuildFields());
  struct Expected {
    const char* pszName;
    std::uint16_t nType, nLength, nKeyType, nKeySize;
  };
  // One date property yields two fields, a date and a time. The time is text of length 14 as a
  // value, yet its key has the same type and size as the date's key, so value and key types have
  // to be checked separately.
  const Expected kUser[] = {
      {"Due (Date) (User Defined)", 9, 4, 5, 4},
      {"Due (Time) (User Defined)", 11, 14, 5, 4},
      {"Amount (User Defined)", 6, 8, 6, 8},
      {"effort (minutes) (User Defined)", 5, 4, 5, 4},
      {"Amount (minutes) (User Defined)", 5, 4, 5, 4},
      {"Odd (User Defined)", 11, 256, 11, 256},  // a formula: its result as text
  };
  // The lookup by name below would not notice a duplicate, since it stops at the first hit. The
  // total does: 11 built-in fields plus 6 user fields make 17.
  EXPECT_EQ(table.CountFields(), std::size(kRows) + std::size(kUser));
  for (const Expected& e : kUser) {
    SCOPED_TRACE(e.pszName);
    int i = fake::FieldIndex(table, e.pszName);
    ASSERT_GE(i, 0);
    auto& field = static_cast<COutlookField&>(*table.GetField(static_cast<std::uint16_t>(i)));
    // User fields have no row and carry string id 0, whereas a built-in field keeps the id from
    // its row.
    EXPECT_EQ(field.m_nStringId, 0);
    EXPECT_EQ(field.m_nType, e.nType);
    EXPECT_EQ(field.m_nLength, e.nLength);
    EXPECT_EQ(field.m_nKeyType, e.nKeyType);
    EXPECT_EQ(field.m_nKeySize, e.nKeySize);
  }
}

TEST(OutlookTableTest, SortIgnoresCase) {
  using fake::UserProperty;
  CTestTable table(1);
  // The names arrive out of order and include two that are equal when case is ignored, so neither
  // the input order nor a plain byte comparison would pass: bytewise, "Alpha" sorts before "alpha"
  // but "Categories" would fall between them.
  Open(table, {fake::Item({}, {UserProperty("zeta", 1, fake::Text("")),
                               UserProperty("Alpha", 1, fake::Text("")),
                               UserProperty("alpha", 1, fake::Text("")),
                               UserProperty("beta", 1, fake::Text(""))})});
  ASSERT_TRUE(table.BuildFields());
  std::vector<std::string> names = fake::FieldNames(table);
  int nAlphaUpper = fake::FieldIndex(table, "Alpha (User Defined)");
  int nAlphaLower = fake::FieldIndex(table, "alpha (User Defined)");
  int nBeta = fake::FieldIndex(table, "beta (User Defined)");
  int nZeta = fake::FieldIndex(table, "zeta (User Defined)");
  // The two names compare equal, so either may come first. Only their being neighbours is
  // required.
  EXPECT_EQ(std::abs(nAlphaUpper - nAlphaLower), 1);  // next to each other
  EXPECT_LT(std::max(nAlphaUpper, nAlphaLower), nBeta);
  // Built-in and user-defined fields are sorted as one list: beta comes before the built-in
  // Categories, and zeta after the built-in Subject.
  EXPECT_LT(nBeta, fake::FieldIndex(table, "Categories"));
  EXPECT_GT(nZeta, fake::FieldIndex(table, "Subject"));
  for (std::size_t i = 1; i < names.size(); ++i)
    EXPECT_LE(CompareTextNoCase(names[i - 1].c_str(), names[i].c_str()), 0);
}

// A conversion problem that every record has shows its message once per field and query
// set-up, in either form, not once a record.
TEST(OutlookTableTest, AConversionMessageShowsOncePerFieldAndQuerySetUp) {
  using fake::UserProperty;
  std::vector<fake::DispatchPtr> items;
  for (int i = 0; i < 3; ++i) {
    // Amount is declared with a number type and Ratio with a percent type, but both hold text, so
    // each conversion fails on every item. The two categories double the number of records and
    // with it the chances of a repeated message.
    items.push_back(fake::Item({{kCategories, fake::Strings({"a", "b"})}},
                               {UserProperty("Amount", 3, fake::Text("many")),
                                UserProperty("Ratio", 12, fake::Text("half"))}));
  }
  CTestTable table(1);
  Open(table, items);
  ASSERT_TRUE(table.BuildFields());
  // The capture starts after BuildFields, so only messages caused by selecting and reading are
  // counted. Its destructor removes the sink again at the end of the test.
  fake::CMessageCapture messages;
  auto readAll = [&](const std::vector<std::string>& flat, const std::vector<std::string>& key) {
    ASSERT_TRUE(fake::Select(table, flat, key));
    // The second call of readAll finds the table at its end from the first one. Without the rewind
    // it would read no records and show no message.
    ASSERT_TRUE(table.Rewind());
    int nRecords = 0;
    while (std::unique_ptr<CSQLRecord> pRecord = table.NextRecord()) {
      // The value form and the key form are fetched in turn, each released before the next fetch.
      // With 6 records, Amount is converted 12 times in the first pass, and still one message is
      // expected.
      ASSERT_NE(pRecord->FetchValues(), nullptr);
      pRecord->DeleteValues();
      ASSERT_NE(pRecord->FetchKeyValues(), nullptr);
      pRecord->DeleteValues();
      ++nRecords;
    }
    EXPECT_EQ(nRecords, 6);  // each item once per category
  };
  // Amount is selected in both forms and must be reported once, not once per form. Amount comes
  // before Ratio in the sorted fields, and the messages are expected in that order.
  readAll({"Amount (User Defined)", "Ratio (User Defined)", "Categories"},
          {"Amount (User Defined)"});
  EXPECT_EQ(messages.m_texts, (std::vector<std::string>{"In case olNumber, no VT matches",
                                                        "In case olPercent, no VT matches"}));
  // A new query set-up shows them again, once.
  messages.m_texts.clear();
  // Amount is now selected as a key alone, which shows that the key form reports by itself. Ratio
  // is no longer selected, so its message must not come back.
  readAll({"Categories"}, {"Amount (User Defined)"});
  EXPECT_EQ(messages.m_texts, std::vector<std::string>{"In case olNumber, no VT matches"});
}

TEST(OutlookTableTest, ItemWithoutUserPropertiesCollectionFailsTheBuild) {
  CObject* pItem = nullptr;
  fake::DispatchPtr item = fake::Item({}, {}, &pItem);
  // The member exists but answers no object, which makes BuildFields return false. An item that
  // lacks the member altogether is treated more mildly: it just contributes no user fields.
  pItem->Set(automation::dispid::kUserProperties, Variant());  // no object
  CTestTable table(1);
  Open(table, {item});
  EXPECT_FALSE(table.BuildFields());
}

TEST(OutlookTableTest, UnguardedUserPropertiesErrorPropagatesGuardedOneSkipsTheItem) {
  using fake::UserProperty;
  // Each table gets items of its own. The failing item comes first, so finding the field of the
  // second one proves that the build went on past the error.
  auto makeItems = [] {
    CObject* pBad = nullptr;
    fake::DispatchPtr bad = fake::Item({}, {UserProperty("Hidden", 1, fake::Text(""))}, &pBad);
    pBad->Fail(automation::dispid::kUserProperties);
    return std::vector<fake::DispatchPtr>{
        bad, fake::Item({}, {UserProperty("Seen", 1, fake::Text(""))})};
  };
  CTestTable plain(1);
  Open(plain, makeItems());
  EXPECT_THROW((void)plain.BuildFields(), automation::AutomationError);

  CTestTable guarded(1, /*bGuarded=*/true);
  Open(guarded, makeItems());
  ASSERT_TRUE(guarded.BuildFields());
  // Hidden would have become a field if the failing collection had been read, so its absence
  // together with the presence of Seen shows that exactly the failing item was skipped.
  EXPECT_GE(fake::FieldIndex(guarded, "Seen (User Defined)"), 0);
  EXPECT_EQ(fake::FieldIndex(guarded, "Hidden (User Defined)"), -1);
}

// ---------------------------------------------------------------------------------------------
// SelectFields and the expand flags
// ---------------------------------------------------------------------------------------------

TEST(OutlookTableTest, SelectingCategoriesSetsEveryCategoriesFlag) {
  CTestTable table(3);
  Open(table, {});
  ASSERT_TRUE(table.BuildFields());
  // The flags follow from the selected fields alone, so an empty folder is enough for this test.
  ASSERT_TRUE(fake::Select(table, {"Categories"}, {}));
  // The table's own list is tied to the task flag only, yet selecting the field sets the flags of
  // the other item kinds too.
  for (ExpandFlag flag : {kExpandContactCategories, kExpandAppointmentCategories,
                          kExpandTaskCategories, kExpandJournalCategories, kExpandMailCategories})
    EXPECT_TRUE(COutlookTableTestPeer::IsExpanded(table, flag)) << flag;
  for (ExpandFlag flag : {kExpandContactChildren, kExpandTaskCompanies, kExpandTaskContacts})
    EXPECT_FALSE(COutlookTableTestPeer::IsExpanded(table, flag)) << flag;
}

TEST(OutlookTableTest, KeyOnlySelectionExpandsNothingAndFlagsStaySet) {
  CTestTable table(3);
  Open(table, {});
  ASSERT_TRUE(table.BuildFields());
  // Categories and Contacts are list fields, but they are chosen only for the key buffer.
  // Expansion depends on the flat record, so no flag may be set.
  ASSERT_TRUE(fake::Select(table, {"Subject"}, {"Categories", "Contacts"}));
  for (int flag = 0; flag < kExpandFlagCount; ++flag)
    EXPECT_FALSE(COutlookTableTestPeer::IsExpanded(table, static_cast<ExpandFlag>(flag)));
  ASSERT_TRUE(fake::Select(table, {"Contacts"}, {}));
  ASSERT_TRUE(fake::Select(table, {"Subject"}, {}));
  EXPECT_TRUE(COutlookTableTestPeer::IsExpanded(table, kExpandTaskContacts));  // never cleared
  // The selection itself is replaced by each set-up, unlike the flags: after the last call only
  // Subject is left in it.
  EXPECT_EQ(table.GetValueSelection().m_nCount, 1);
}

// ---------------------------------------------------------------------------------------------
// NextRecord: the odometer
// ---------------------------------------------------------------------------------------------

TEST(OdometerTest, NoFlagGivesOneRecordPerItem) {
  CTestTable table(3);
  // The first item has lists with several elements on purpose. Since Subject is not a list field,
  // they must not multiply the records.
  Open(table, {ListItem("a", {"A", "B"}, {"P"}, {"X", "Y"}), ListItem("b", {})});
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Subject"}, {}));
  EXPECT_EQ(Walk(table), (std::vector<Position>{{1, 0, 0, 0}, {2, 0, 0, 0}}));
}

TEST(OdometerTest, OneLevelGivesOneRecordPerElementAndOneForAnEmptyList) {
  CTestTable table(1);
  // The records add up to 3 + 1 + 1 = 5. The item with an empty list is not dropped: it gives one
  // record at element 0, the same position a list with a single element would give.
  Open(table, {ListItem("a", {"A", "B", "C"}), ListItem("b", {}), ListItem("c", {"Z"})});
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Categories"}, {}));
  EXPECT_EQ(Walk(table),
            (std::vector<Position>{
                {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}));
}

TEST(OdometerTest, TwoLevelsTurnTheLastFastest) {
  CTestTable table(2);
  // The first item gives 2 times 3 = 6 records, with the company index running through 0, 1, 2
  // before the category index moves. The second counts its empty category list as one turn, so it
  // gives 1 times 1 records.
  Open(table, {ListItem("a", {"A", "B"}, {"X", "Y", "Z"}), ListItem("b", {}, {"Q"})});
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Categories", "Task Company"}, {}));
  EXPECT_EQ(Walk(table), (std::vector<Position>{{1, 0, 0, 0},
                                                {1, 0, 1, 0},
                                                {1, 0, 2, 0},
                                                {1, 1, 0, 0},
                                                {1, 1, 1, 0},
                                                {1, 1, 2, 0},
                                                {2, 0, 0, 0}}));
}

TEST(OdometerTest, ThreeLevelsWithAnEmptyMiddleList) {
  CTestTable table(3);
  // An empty list counts as one turn and not as zero, which would wipe out the whole item. The
  // first item gives 2 times 1 times 2 = 4 records and the second 1 times 1 times 1.
  Open(table, {ListItem("a", {"A", "B"}, {}, {"X", "Y"}), ListItem("b", {"C"}, {"P"}, {})});
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Categories", "Task Company", "Contacts"}, {}));
  EXPECT_EQ(Walk(table),
            (std::vector<Position>{
                {1, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 0}, {1, 1, 0, 1}, {2, 0, 0, 0}}));
}

TEST(OdometerTest, OnlyTheSelectedLevelOfThreeTurns) {
  CTestTable table(3);
  Open(table, {ListItem("a", {"A", "B"}, {"P", "Q", "R"}, {"X", "Y"})});
  ASSERT_TRUE(table.BuildFields());
  // Only level 1 is expanded, so the item gives 3 records instead of 2 times 3 times 2 = 12, and
  // the other two levels stay at element 0.
  ASSERT_TRUE(fake::Select(table, {"Task Company"}, {}));
  EXPECT_EQ(Walk(table), (std::vector<Position>{{1, 0, 0, 0}, {1, 0, 1, 0}, {1, 0, 2, 0}}));
}

TEST(OdometerTest, RecordsReadTheirOwnElement) {
  CTestTable table(3);
  Open(table, {ListItem("a", {"A", "B"}, {}, {"X", "Y"})});
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Categories", "Task Company", "Contacts", "Subject"}, {}));
  std::vector<std::string> seen;
  while (std::unique_ptr<CSQLRecord> pRecord = table.NextRecord()) {
    CSQLFieldValue* pValues = pRecord->FetchValues();
    ASSERT_NE(pValues, nullptr);
    std::string line;
    // The value array holds one entry per selected field, so the selection's count is its length.
    for (std::uint16_t k = 0; k < table.GetValueSelection().m_nCount; ++k) {
      const char* pszText = pValues[k].GetText();
      // Null gets a visible marker because its text is empty too, and the two cases could not be
      // told apart in the joined line.
      line += pValues[k].m_bNull != 0 ? std::string("<null>") : std::string(pszText);
      line += "|";
    }
    seen.push_back(line);
  }
  // Field order is the sorted order: Categories, Contacts, Subject, Task Company.
  EXPECT_EQ(seen, (std::vector<std::string>{"A|X|a|<null>|", "A|Y|a|<null>|", "B|X|a|<null>|",
                                            "B|Y|a|<null>|"}));
}

// Records use one value array again and again, with their texts' storage: nothing of one
// record's values may reach the next record's, whatever that one leaves unset.
TEST(OutlookRecordTest, AReusedValueArrayCarriesNothingOverFromTheRecordBefore) {
  CTestTable table(0);
  // The second item does have both properties, but they hold empty variants. That is the case most
  // likely to leave an old value standing, since there is nothing to convert. The 300 characters
  // of the first make any remnant easy to see.
  Open(table, {fake::Item({{0x37, fake::Text(std::string(300, 'x'))}, {0xE08, Variant::I4(5)}}),
               fake::Item({{0x37, Variant()}, {0xE08, Variant()}})});
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Subject", "Size"}, {}));
  auto valueOf = [&table](CSQLFieldValue* pValues, const std::string& name) -> CSQLFieldValue& {
    for (std::uint16_t k = 0; k < table.GetValueSelection().m_nCount; ++k)
      if (pValues[k].m_pField != nullptr && pValues[k].m_pField->m_strName == name)
        return pValues[k];
    // ADD_FAILURE records the failure without leaving the function, and a reference has to be
    // returned, so the first value stands in.
    ADD_FAILURE() << "no value of " << name;
    return pValues[0];
  };

  std::unique_ptr<CSQLRecord> pFirst = table.NextRecord();
  ASSERT_NE(pFirst, nullptr);
  CSQLFieldValue* pValues = pFirst->FetchValues();
  ASSERT_NE(pValues, nullptr);
  EXPECT_EQ(std::string(valueOf(pValues, "Subject").GetText()), std::string(300, 'x'));
  EXPECT_EQ(valueOf(pValues, "Size").m_value.m_nInteger, 5);
  // The values are given back and the record is destroyed before the next record fetches, which
  // leaves the array free for reuse.
  pFirst->DeleteValues();
  pFirst.reset();

  std::unique_ptr<CSQLRecord> pSecond = table.NextRecord();
  ASSERT_NE(pSecond, nullptr);
  CSQLFieldValue* pAgain = pSecond->FetchValues();
  // Without the same array in both records the checks below would prove nothing about values
  // carried over, so this one is fatal.
  ASSERT_EQ(pAgain, pValues) << "the second record was to use the first one's array";
  EXPECT_STREQ(valueOf(pAgain, "Subject").GetText(), "");
  // An empty variant reads as empty text that is not null. Null is what an item gives when it
  // lacks the property altogether.
  EXPECT_EQ(valueOf(pAgain, "Subject").m_bNull, 0);
  // The first record left 5 here. An empty variant must overwrite it with 0.
  EXPECT_EQ(valueOf(pAgain, "Size").m_value.m_nInteger, 0);
  pSecond->DeleteValues();
  EXPECT_EQ(table.NextRecord(), nullptr);
}

TEST(OdometerTest, RewindStartsAgainAtTheFirstItemFromInsideAnItem) {
  CTestTable table(1);
  Open(table, {ListItem("a", {"A", "B", "C"}), ListItem("b", {"D"})});
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Categories"}, {}));
  // The walk stops after elements 0 and 1 of a list of three, so the odometer stands in the middle
  // of the first item. Rewind has to reset the element counters as well as the item index, or the
  // next walk would begin at {1, 2, 0, 0}.
  EXPECT_EQ(Walk(table, 2).size(), 2u);
  ASSERT_TRUE(table.Rewind());
  EXPECT_EQ(Walk(table),
            (std::vector<Position>{{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0}}));
}

TEST(OdometerTest, ItemThatCannotBeHadEndsTheWalk) {
  CObject* pItems = nullptr;
  fake::DispatchPtr items = fake::Collection({ListItem("a", {})}, &pItems);
  // The collection now counts two items, but the second is a null object. This ends the walk,
  // unlike an item whose fetch fails with an error, which still gives one unreadable record.
  pItems->Add(fake::DispatchPtr());  // Item(2) answers no object
  automation::DispatchDriver nameSpace(fake::NameSpaceWith(items));
  CTestTable table(1);
  ASSERT_TRUE(table.OpenFolder(nameSpace, "e", "s", "n"));
  EXPECT_EQ(Walk(table).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Items of other kinds, damaged items, and an item's lists read once
// ---------------------------------------------------------------------------------------------

// The value of field `name` in a fetched array.
const CSQLFieldValue* ValueNamed(const CSQLTable& table, const CFieldSelection& selection,
                                 const CSQLFieldValue* pValues, const std::string& name) {
  // The k-th value belongs to the k-th index of the selection. Passing the matching selection lets
  // the helper serve value arrays and key arrays alike. It returns null for a field that was not
  // selected.
  for (std::uint16_t k = 0; k < selection.m_nCount; ++k)
    if (table.GetField(selection.m_pFieldIndexes[k])->m_strName == name) return &pValues[k];
  return nullptr;
}

TEST(OutlookRecordTest, MembersTheItemLacksReadNullInBothFormsOtherErrorsPropagate) {
  // An item with none of the table's properties, as a meeting request among tasks.
  CTestTable table(3);
  // The item lacks the properties entirely, so each get fails because there is no such member.
  // That one error is turned into null.
  Open(table, {fake::Item({})});
  ASSERT_TRUE(table.BuildFields());
  const std::vector<std::string> names = {"Subject",       "Categories",    "Task Company",
                                          "Size",          "No Aging",      "Read",
                                          "Creation Date", "Creation Time", "Importance"};
  ASSERT_TRUE(fake::Select(table, names, names));
  std::unique_ptr<CSQLRecord> pRecord = table.NextRecord();
  ASSERT_NE(pRecord, nullptr);
  const CSQLFieldValue* pValues = pRecord->FetchValues();
  ASSERT_NE(pValues, nullptr) << "the record is delivered";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const CSQLFieldValue* pValue = ValueNamed(table, table.GetValueSelection(), pValues, name);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->m_bNull, 1);
    // A null value must still hold a defined content, empty text or 0, so a caller that ignores
    // the null mark does not pick up old data.
    if (pValue->m_pField->m_nType == zv::kTypeText) {
      EXPECT_STREQ(pValue->GetText(), "");
    } else {
      EXPECT_EQ(pValue->m_value.m_nInteger, 0);
    }
  }
  pRecord->DeleteValues();
  const CSQLFieldValue* pKeys = pRecord->FetchKeyValues();
  ASSERT_NE(pKeys, nullptr);
  for (const std::string& name : names) {
    SCOPED_TRACE(name + " (key)");
    const CSQLFieldValue* pKey = ValueNamed(table, table.GetKeySelection(), pKeys, name);
    ASSERT_NE(pKey, nullptr);
    // The key type decides here, not the value type. Importance, for example, is text as a value
    // but a number as a key, so it takes the other branch than in the loop above.
    if (pKey->m_pField->m_nKeyType == zv::kTypeText) {
      EXPECT_STREQ(pKey->GetText(), "");
    } else {
      EXPECT_EQ(pKey->m_value.m_nInteger, 0);
    }
  }
  pRecord->DeleteValues();
  pRecord.reset();

  // Any other error of a property get still ends the read.
  CObject* pItem = nullptr;
  fake::DispatchPtr failing = fake::Item({}, {}, &pItem);
  pItem->Fail(0x37);
  CTestTable other(0);
  Open(other, {failing});
  // Building the fields does not read the subject, so the build succeeds. The error surfaces only
  // when the record's values are fetched.
  ASSERT_TRUE(other.BuildFields());
  ASSERT_TRUE(fake::Select(other, {"Subject"}, {}));
  pRecord = other.NextRecord();
  ASSERT_NE(pRecord, nullptr);
  EXPECT_THROW(pRecord->FetchValues(), automation::AutomationError);
}

TEST(OutlookTableTest, AnItemWithoutUserPropertiesMemberHasNoUserFieldsAndReadsThemNull) {
  // A note has no UserProperties; the other item gives the field. Its empty collection counts as
  // one, so a table that reads only items with a collection reads it too.
  CObject* pNote = nullptr;
  // This object has no UserProperties member at all, in contrast to an item whose member answers
  // no object and makes the build fail.
  fake::DispatchPtr note = CObject::New(&pNote);
  pNote->Set(0x37, fake::Text("note"));
  // The guard decides what happens to errors of the fetch, but a missing member is not treated as
  // such an error, so both settings must give the same result.
  for (bool bGuarded : {false, true}) {
    SCOPED_TRACE(bGuarded ? "guarded" : "unguarded");
    CTestTable table(0, bGuarded, /*bValuesNeedUserProperties=*/true);
    Open(table, {note, fake::Item({}, {fake::UserProperty("Owner", 1, fake::Text("Ana"))})});
    ASSERT_TRUE(table.BuildFields());
    ASSERT_TRUE(fake::Select(table, {"Subject", "Owner (User Defined)"}, {}));
    std::unique_ptr<CSQLRecord> pRecord = table.NextRecord();
    ASSERT_NE(pRecord, nullptr);
    const CSQLFieldValue* pValues = pRecord->FetchValues();
    ASSERT_NE(pValues, nullptr);
    EXPECT_STREQ(ValueNamed(table, table.GetValueSelection(), pValues, "Subject")->GetText(),
                 "note");
    // The Owner field comes from the second item. The note is still read in full, with its subject
    // intact and the field it cannot have set to null.
    EXPECT_EQ(
        ValueNamed(table, table.GetValueSelection(), pValues, "Owner (User Defined)")->m_bNull, 1);
  }
}

TEST(OutlookTableTest, AnItemItemsCannotHandOutAddsNoFieldAndGivesOneUnreadableRecord) {
  using fake::UserProperty;
  CObject* pItems = nullptr;
  fake::DispatchPtr items = fake::Collection(
      {fake::Item({{0x37, fake::Text("a")}, {kCategories, fake::Strings({"A", "B"})}},
                  {UserProperty("Seen", 1, fake::Text(""))}),
       fake::Item({}, {UserProperty("Hidden", 1, fake::Text(""))}),
       fake::Item({{0x37, fake::Text("c")}, {kCategories, fake::Strings({"C"})}})},
      &pItems);
  // Item indexes start at 1, so this damages the middle one. With good items on both sides, the
  // test shows that the build and the walk continue past it.
  pItems->FailItem(2);
  automation::DispatchDriver nameSpace(fake::NameSpaceWith(items));
  CTestTable table(1);
  ASSERT_TRUE(table.OpenFolder(nameSpace, "e", "s", "n"));
  ASSERT_TRUE(table.BuildFields()) << "one item does not cost the folder";
  EXPECT_GE(fake::FieldIndex(table, "Seen (User Defined)"), 0);
  EXPECT_EQ(fake::FieldIndex(table, "Hidden (User Defined)"), -1);

  // Whatever is selected (nothing in value form, or lists expanded; flags stay set once set),
  // the damaged item is one record that cannot be read, and the walk goes on after it.
  for (const std::vector<std::string>& values :
       {std::vector<std::string>{}, std::vector<std::string>{"Subject", "Categories"}}) {
    SCOPED_TRACE(values.size());
    ASSERT_TRUE(fake::Select(table, values, {"Subject"}));
    ASSERT_TRUE(table.Rewind());
    std::vector<std::pair<std::uint32_t, bool>> seen;
    while (std::unique_ptr<CSQLRecord> pRecord = table.NextRecord()) {
      CSQLRecord& record = *pRecord;
      seen.emplace_back(COutlookTableTestPeer::ItemOf(record), record.IsReadable());
      if (!record.IsReadable()) {
        // An unreadable record reports itself through its return values: it gives no array and
        // matches no key, and neither call throws.
        EXPECT_EQ(record.FetchValues(), nullptr);
        EXPECT_FALSE(record.MatchesKey(
            0, table.GetField(static_cast<std::uint16_t>(fake::FieldIndex(table, "Subject"))), "",
            nullptr));
      }
    }
    const bool bExpanded = !values.empty();
    std::vector<std::pair<std::uint32_t, bool>> expected = {{1, true}, {2, false}, {3, true}};
    // Once Categories is selected, the first item gives two records for A and B, so the item
    // numbers run 1, 1, 2, 3. The damaged item stays a single record because its lists cannot be
    // read.
    if (bExpanded) expected.insert(expected.begin(), {1, true});
    EXPECT_EQ(seen, expected);
  }
}

TEST(OdometerTest, AnItemIsFetchedOnceAndEachListReadOnceForAllItsRecords) {
  std::vector<std::string> categories, companies;
  // The sizes give 200 times 3 = 600 records from one item, so a list read anew for each record
  // would show up plainly in the call counts.
  for (int i = 0; i < 200; ++i) categories.push_back("C" + std::to_string(i));
  for (int i = 0; i < 3; ++i) companies.push_back("P" + std::to_string(i));
  CObject* pItem = nullptr;
  fake::DispatchPtr item = fake::Item({{0x37, fake::Text("a")},
                                       {kCategories, fake::Strings(categories)},
                                       {kCompanies, fake::Strings(companies)}},
                                      {}, &pItem);
  CObject* pItems = nullptr;
  fake::DispatchPtr items = fake::Collection({item, ListItem("b", {"Z"})}, &pItems);
  automation::DispatchDriver nameSpace(fake::NameSpaceWith(items));
  CTestTable table(2);
  ASSERT_TRUE(table.OpenFolder(nameSpace, "e", "s", "n"));
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(fake::Select(table, {"Categories", "Task Company", "Subject"}, {"Categories"}));
  // BuildFields has already fetched the items to look for user properties. Taking the count here
  // limits the check below to the fetches made by the walk.
  const int nItemCallsBefore = pItems->Calls(automation::dispid::kItem);
  std::size_t nRecords = 0;
  std::string strLast;
  while (std::unique_ptr<CSQLRecord> pRecord = table.NextRecord()) {
    const CSQLFieldValue* pValues = pRecord->FetchValues();
    ASSERT_NE(pValues, nullptr);
    // Only the first item's 600 records are noted. The last of them is at category 199 and company
    // 2, the final position of the odometer for that item.
    if (nRecords < 600) {
      strLast = ValueNamed(table, table.GetValueSelection(), pValues, "Categories")->GetText();
      strLast += "/";
      strLast += ValueNamed(table, table.GetValueSelection(), pValues, "Task Company")->GetText();
    }
    pRecord->DeleteValues();
    ASSERT_NE(pRecord->FetchKeyValues(), nullptr);
    pRecord->DeleteValues();
    ++nRecords;
  }
  EXPECT_EQ(nRecords, 601u) << "200 categories times 3 companies, then the second item";
  EXPECT_EQ(strLast, "C199/P2") << "each record reads its own elements";
  EXPECT_EQ(pItems->Calls(automation::dispid::kItem) - nItemCallsBefore, 2) << "once per item";
  // Categories is selected in both forms, so a single call shows that the value form and the key
  // form share the one read of the list.
  EXPECT_EQ(pItem->Calls(kCategories), 1);
  EXPECT_EQ(pItem->Calls(kCompanies), 1);
  // Subject is selected as a value only, which gives one read per record. The second item is
  // another object, so its read does not count here.
  EXPECT_EQ(pItem->Calls(0x37), 600) << "single values are read for every record";
}

// ---------------------------------------------------------------------------------------------
// MatchesKey
// ---------------------------------------------------------------------------------------------

class MatchesKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    // There is one property for each way of comparing keys: text, integer, boolean, date,
    // enumeration and floating point, the last once as an ordinary number and once as NaN.
    Open(m_table, {fake::Item({{0x37, fake::Text("Hello")},
                               {0xE08, Variant::I4(1234)},
                               {0x850E, Variant::Bool(automation::kVariantTrue)},
                               {0x3007, Variant::Date(fake::OleDate(2000, 1, 1, 8, 0, 0))},
                               {0x17, Variant::I4(2)},
                               {kCategories, fake::Strings({})}},
                              {fake::UserProperty("Ratio", 3, Variant::R8(0.5)),
                               fake::UserProperty("Bad", 3, Variant::R8(std::nan("")))})});
    ASSERT_TRUE(m_table.BuildFields());
    // No fields are selected in this fixture. MatchesKey is given the field directly, so it works
    // on a record without a selection or fetched values.
    m_pRecord = m_table.NextRecord();
    ASSERT_NE(m_pRecord, nullptr);
  }

  // The key pointer carries no type. The caller has to point it at data laid out as the field's
  // key type demands, such as a 4-byte integer for Size or a single byte for No Aging.
  bool Matches(const std::string& field, const void* pKey, std::uint16_t nKeyNull = 0) {
    int i = fake::FieldIndex(m_table, field);
    EXPECT_GE(i, 0) << field;
    return m_pRecord->MatchesKey(static_cast<std::uint16_t>(i),
                                 m_table.GetField(static_cast<std::uint16_t>(i)), pKey, &nKeyNull);
  }

  // Declared before m_pRecord because members are destroyed in reverse order: the record goes
  // first, then the table it came from.
  CTestTable m_table{1};
  std::unique_ptr<CSQLRecord> m_pRecord;
};

TEST_F(MatchesKeyTest, NumbersCompareByKeyType) {
  std::int32_t nSize = 1234;
  std::int32_t nOther = 1235;
  EXPECT_TRUE(Matches("Size", &nSize));
  EXPECT_FALSE(Matches("Size", &nOther));
  // Automation stores true as -1 in 16 bits, but the key form is one byte that holds 1, so the
  // value has to be converted before it is compared.
  std::uint8_t bYes = 1;
  std::uint8_t bNo = 0;
  EXPECT_TRUE(Matches("No Aging", &bYes));
  EXPECT_FALSE(Matches("No Aging", &bNo));
  // A date key has the year in the upper 16 bits and month and day in the two low bytes, so 1
  // January 2000 is 0x07D00101. The item's time of 08:00 plays no part in it.
  std::int32_t nDate = (2000 << 16) | 0x101;
  EXPECT_TRUE(Matches("Creation Date", &nDate));
  std::int32_t nImportance = 2;
  EXPECT_TRUE(Matches("Importance", &nImportance));
  double dRatio = 0.5;
  EXPECT_TRUE(Matches("Ratio (User Defined)", &dRatio));
  // NaN is unequal even to itself, so a NaN key does not find a record that holds NaN.
  double dNan = std::nan("");
  EXPECT_FALSE(Matches("Bad (User Defined)", &dNan));
}

TEST_F(MatchesKeyTest, KeyAtAnOddOffsetIsReadBytewise) {
  // The buffer is aligned to 4, which makes the address one byte further on certainly misaligned
  // for a 32-bit integer. The key fills bytes 1 to 4 of the 8. Reading it through an integer
  // pointer would be undefined behaviour, so the bytes have to be copied out.
  alignas(4) unsigned char abBuffer[8] = {};
  std::int32_t nSize = 1234;
  std::memcpy(abBuffer + 1, &nSize, sizeof nSize);
  EXPECT_TRUE(Matches("Size", abBuffer + 1));
}

TEST_F(MatchesKeyTest, OwnedStringsCompareExactly) {
  EXPECT_TRUE(Matches("Subject", "Hello"));
  // Matching text is sensitive to case, although the sorting of field names is not. The next check
  // makes sure that a key that is only the beginning of the text does not count as a match.
  EXPECT_FALSE(Matches("Subject", "hello"));
  EXPECT_FALSE(Matches("Subject", "Hell"));
}

TEST_F(MatchesKeyTest, NullKeyNeverMatches) {
  std::int32_t nSize = 1234;
  // The key bytes equal the stored value, so the null mark alone must cause the mismatch. A number
  // and a text are both tried because they are compared in different ways.
  EXPECT_FALSE(Matches("Size", &nSize, 1));
  EXPECT_FALSE(Matches("Subject", "Hello", 1));
}

}  // namespace
