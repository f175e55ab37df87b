// tests/standin/fixture_store_test.cpp: fixture store files: value forms, identities, faults.
#include "standin/fixture_store.h"
#include "automation/ole_date.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/standin/standin_test_util.h"

namespace {

using automation::Variant;
using namespace standintest;

// A store whose one mail folder holds one item with the given members (a JSON object body).
std::string StoreWithItem(const std::string& strItemBody, const char* pszItemType = "mail") {
  // The body is placed between the item's braces, so callers pass bare members such as "Size": 5.
  // The item type is put in quotes, so it can be given by name but not by number. With one folder
  // and one item, a fault in the body is placed under /folders/0/items/0.
  return std::string(R"({"store": "S", "folders": [{"name": "F", "itemType": ")") + pszItemType +
         R"(", "items": [{)" + strItemBody + "}]}]}";
}

// The local store pointer is gone when this returns, so an item has to stay readable although its
// caller holds nothing but the item.
std::shared_ptr<standin::CStoreItem> FirstItem(const std::string& strText) {
  auto pStore = standin::ParseFixtureStore(strText, "test.json");
  return pStore->GetRootFolder()->GetFolder(0)->GetItem(0);
}

// The member is looked up under the item's own kind, so this serves appointments and tasks as well
// as mail. An item without a subject gives "(none)", which then shows up as a plain mismatch in
// the calling test.
std::string SubjectOf(const std::shared_ptr<standin::CStoreItem>& pItem) {
  Variant value;
  if (!pItem->GetProperty(*standin::FindMemberByName(pItem->GetKind(), "Subject"), value))
    return "(none)";
  return TextOf(value);
}

// Overwrites bytes of a file in place, so it keeps its size.
void Overwrite(const std::string& strPath, std::size_t nAt, const std::string& bytes) {
  // Opening for input as well as output keeps the contents; output alone would empty the file. A
  // failed open ends this helper but not the test that called it.
  std::fstream file(strPath, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(file.is_open()) << strPath;
  file.seekp(static_cast<std::streamoff>(nAt));
  // The stream is closed when the helper returns, so callers can put the file's write time back
  // afterwards without a late flush changing it again.
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The value is pasted in as raw JSON, so a text has to bring its own quotes.
Variant ReadSubject(const std::string& strValue) {
  auto pItem = FirstItem(StoreWithItem("\"Subject\": " + strValue));
  Variant value;
  EXPECT_TRUE(
      pItem->GetProperty(*standin::FindMemberByName(standin::ItemKind::kMail, "Subject"), value));
  return value;
}

// =============================================================================================

TEST(FixtureValueTest, EveryValueFormGivesItsVariantType) {
  // For a currency dNumber is the stored integer, for a boolean the stored 16-bit number, and for
  // an empty or null value it is not looked at.
  struct Case {
    const char* pszJson;
    std::uint16_t nType;
    double dNumber;  // the numeric value where the type has one
  };
  // A plain integer becomes VT_I4, tried here at both ends of its range. JSON true is stored as
  // -1, while the explicit VT_BOOL form keeps the 1 it was given. A currency is stored in
  // ten-thousandths, so 12.5 becomes 125000. Before 1899-12-30 the time of day is subtracted from
  // the day number: 06:00 on 1899-12-29 is day -1 and a quarter, thus -1.25.
  const Case aCases[] = {
      {"42", automation::VT_I4, 42},
      {"-2147483648", automation::VT_I4, -2147483648.0},
      {"2147483647", automation::VT_I4, 2147483647.0},
      {"true", automation::VT_BOOL, -1},
      {"false", automation::VT_BOOL, 0},
      {"2.5", automation::VT_R8, 2.5},
      {R"({"date": "2000-01-01T12:00:00"})", automation::VT_DATE, 36526.5},
      {R"({"date": "1899-12-29T06:00:00"})", automation::VT_DATE, -1.25},
      {R"({"date": "4501-01-01T00:00:00"})", automation::VT_DATE, standin::kNoDate},
      {R"({"vt": "VT_I2", "value": -5})", automation::VT_I2, -5},
      {R"({"vt": "VT_I4", "value": 7})", automation::VT_I4, 7},
      {R"({"vt": "VT_R4", "value": 0.25})", automation::VT_R4, 0.25},
      {R"({"vt": "VT_R8", "value": 3})", automation::VT_R8, 3},
      {R"({"vt": "VT_CY", "value": 12.5})", automation::VT_CY, 125000},
      {R"({"vt": "VT_DATE", "value": 36526.75})", automation::VT_DATE, 36526.75},
      {R"({"vt": "VT_DATE", "value": "2000-01-01T00:00:00"})", automation::VT_DATE, 36526},
      {R"({"vt": "VT_BOOL", "value": 1})", automation::VT_BOOL, 1},
      {R"({"vt": "VT_EMPTY"})", automation::VT_EMPTY, 0},
      {R"({"vt": "VT_NULL"})", automation::VT_NULL, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszJson);
    const Variant value = ReadSubject(c.pszJson);
    // This has to stop the test on a wrong type, because the getters below are chosen by the
    // expected type and not by the one that came.
    ASSERT_EQ(value.Type(), c.nType);
    switch (c.nType) {
      case automation::VT_I4:
        EXPECT_EQ(value.GetI4(), static_cast<std::int32_t>(c.dNumber));
        break;
      case automation::VT_I2:
        EXPECT_EQ(value.GetI2(), static_cast<std::int16_t>(c.dNumber));
        break;
      case automation::VT_BOOL:
        // Compared as a number and not as true or false, so that -1 and 1 are told apart.
        EXPECT_EQ(value.GetBool(), static_cast<std::int16_t>(c.dNumber));
        break;
      case automation::VT_R8:
        EXPECT_EQ(value.GetR8(), c.dNumber);
        break;
      case automation::VT_R4:
        EXPECT_EQ(value.GetR4(), static_cast<float>(c.dNumber));
        break;
      case automation::VT_CY:
        EXPECT_EQ(value.GetCy(), static_cast<std::int64_t>(c.dNumber));
        break;
      case automation::VT_DATE:
        // A time of day is a binary fraction of a day, so a small tolerance is left; 1e-9 of a day
        // is less than a tenth of a millisecond.
        EXPECT_NEAR(value.GetDate(), c.dNumber, 1e-9);
        break;
      // VT_EMPTY and VT_NULL carry no value, so the type check above is their whole test.
      default:
        break;
    }
  }
}

TEST(FixtureValueTest, TextIsUtf8InTheFileAndUtf16InTheVariant) {
  // The literal is split after \x9F because the letter e is a hex digit and would otherwise be
  // read as part of the escape.
  const Variant value = ReadSubject(
      "\"Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x93\xA7\"");
  ASSERT_EQ(value.Type(), automation::VT_BSTR);
  // The last character takes four bytes in the file and, lying above U+FFFF, a surrogate pair in
  // the variant, so a conversion that handles one unit per character would fail here.
  EXPECT_EQ(value.GetBstr(), u"Gr\u00FC\u00DFe \U0001F4E7");
}

TEST(FixtureValueTest, ListsAreArraysOfStringsAndVariantArraysHoldAnyValue) {
  const Variant list = ReadSubject(R"(["A", "B"])");
  // A plain list is typed as an array of strings, not of variants; a number in such a list is
  // refused, as the table of malformed files shows.
  ASSERT_EQ(list.Type(), automation::VT_ARRAY | automation::VT_BSTR);
  ASSERT_EQ(list.GetArray().m_elements.size(), 2u);
  EXPECT_EQ(list.GetArray().m_elements[1].GetBstr(), u"B");

  // An empty list has no element to take a type from, yet it must still come out as an array of
  // strings.
  const Variant empty = ReadSubject("[]");
  ASSERT_EQ(empty.Type(), automation::VT_ARRAY | automation::VT_BSTR);
  EXPECT_TRUE(empty.GetArray().m_elements.empty());

  // In the explicit variant array each element gets the type its own JSON form calls for: "a" a
  // string, 3 a VT_I4.
  const Variant mixed = ReadSubject(R"({"vt": "VT_ARRAY|VT_VARIANT", "value": ["a", 3]})");
  ASSERT_EQ(mixed.Type(), automation::VT_ARRAY | automation::VT_VARIANT);
  ASSERT_EQ(mixed.GetArray().m_elements.size(), 2u);
  EXPECT_EQ(mixed.GetArray().m_elements[0].Type(), automation::VT_BSTR);
  EXPECT_EQ(mixed.GetArray().m_elements[1].Type(), automation::VT_I4);

  // VT_UNKNOWN needs no "value", but the variant still holds an object and not a null pointer.
  const Variant unknown = ReadSubject(R"({"vt": "VT_UNKNOWN"})");
  ASSERT_EQ(unknown.Type(), automation::VT_UNKNOWN);
  EXPECT_TRUE(unknown.GetObject());
}

TEST(FixtureValueTest, OleDatesCountDaysFrom1899AndKeepTheTimeOfDayPositive) {
  EXPECT_EQ(automation::OleDateOfCivil(1899, 12, 30, 0, 0, 0), 0.0);
  EXPECT_EQ(automation::OleDateOfCivil(2000, 1, 1, 0, 0, 0), 36526.0);
  EXPECT_EQ(automation::OleDateOfCivil(4501, 1, 1, 0, 0, 0), standin::kNoDate);
  // Day -1 with 0.75 of a day taken off gives -1.75. A plain running count of days would give
  // -0.25, which is why dates before day 0 need their own case.
  EXPECT_EQ(automation::OleDateOfCivil(1899, 12, 29, 18, 0, 0), -1.75);
  // 1900-01-01 is day 2, and the 31 days of January and 28 of February lead to 61.
  EXPECT_EQ(automation::OleDateOfCivil(1900, 3, 1, 0, 0, 0), 61.0);  // no 1900-02-29 in OLE dates
}

// A user property the file gives no value reads as Outlook's empty value of its type, the value a
// PST or MSG item's user property without one reads as too.
TEST(FixtureValueTest, AUserPropertyWithoutAValueReadsAsTheEmptyValueOfItsType) {
  // Types 18, 19 and 42 are not refused when the file is read; without a value they read as
  // VT_EMPTY.
  const struct {
    std::int32_t nType;
    std::uint16_t nVarType;
  } aCases[] = {
      {1, automation::VT_BSTR},   {3, automation::VT_R8},     {5, automation::VT_DATE},
      {6, automation::VT_BOOL},   {7, automation::VT_I4},     {11, automation::VT_BSTR},
      {12, automation::VT_R8},    {14, automation::VT_CY},    {18, automation::VT_EMPTY},
      {19, automation::VT_EMPTY}, {42, automation::VT_EMPTY},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nType);
    auto pItem = FirstItem(StoreWithItem(R"("UserProperties": [{"Name": "P", "Type": )" +
                                         std::to_string(c.nType) + "}]"));
    // The checker is given the variant type expected for this property type, so an empty text, a
    // zero and a missing value are not taken for one another.
    ExpectEmptyValueOfType(pItem->GetUserProperty(0).m_value, c.nVarType);
  }
}

// Regression: an integer-type (olInteger, 20) user property without a value is I4 0 in a fixture
// store, as in a PST or MSG item and as Outlook answers, not VT_EMPTY.
TEST(FixtureValueTest, AnIntegerUserPropertyWithoutAValueReadsAsZero) {
  auto pItem = FirstItem(StoreWithItem(R"("UserProperties": [{"Name": "Count", "Type": 20}])"));
  const Variant value = pItem->GetUserProperty(0).m_value;
  ASSERT_EQ(value.Type(), automation::VT_I4);
  EXPECT_EQ(value.GetI4(), 0);
}

// =============================================================================================

TEST(FixtureStoreTest, FoldersKeepTheirOrderTypesAndIdentities) {
  // An item type can be a name or a number, and an entryId is optional; the folders here mix these
  // forms so that given and made identities are both looked up.
  const std::string strText = R"({"store": "Root", "storeId": "SID", "folders": [
      {"name": "Inbox", "itemType": "mail", "folders": [
          {"name": "Deep", "itemType": 3, "entryId": "E-DEEP"}]},
      {"name": "Odd", "itemType": 42}]})";
  auto pStore = standin::ParseFixtureStore(strText, "ids.json");
  EXPECT_EQ(pStore->GetStoreId(), "SID");
  auto pRoot = pStore->GetRootFolder();
  EXPECT_EQ(pRoot->GetName(), "Root");
  ASSERT_EQ(pRoot->GetFolderCount(), 2u);
  // A number that matches no known item type is kept as it stands instead of being refused or
  // replaced by a default.
  EXPECT_EQ(pRoot->GetFolder(1)->GetDefaultItemType(), 42);
  auto pDeep = pRoot->GetFolder(0)->GetFolder(0);
  EXPECT_EQ(pDeep->GetEntryId(), "E-DEEP");
  EXPECT_EQ(pDeep->GetDefaultItemType(), 3);
  // The search starts at the store and has to reach folders below the first level.
  EXPECT_EQ(pStore->FindFolder("E-DEEP"), pDeep);
  EXPECT_EQ(pStore->FindFolder(pRoot->GetFolder(1)->GetEntryId()), pRoot->GetFolder(1));
  // An unknown identity is answered with a null pointer and not with an error.
  EXPECT_EQ(pStore->FindFolder("none"), nullptr);

  // Made identities differ between folders and repeat for the same file.
  EXPECT_NE(pRoot->GetEntryId(), pRoot->GetFolder(0)->GetEntryId());
  // Parsing the same text under the same name stands for opening the file a second time: a made
  // identity kept from the first time must still name the same folder.
  auto pAgain = standin::ParseFixtureStore(strText, "ids.json");
  EXPECT_EQ(pAgain->GetRootFolder()->GetFolder(1)->GetEntryId(), pRoot->GetFolder(1)->GetEntryId());
  // Without "storeId" the file's name makes it, so two files get two stores.
  EXPECT_NE(standin::ParseFixtureStore(R"({"store": "A"})", "a.json")->GetStoreId(),
            standin::ParseFixtureStore(R"({"store": "A"})", "b.json")->GetStoreId());
}

TEST(FixtureStoreTest, MessageClassDecidesTheItemKind) {
  // The folder is a mail folder, so only the first item, which has no class, takes its kind from
  // it. A class counts with a suffix after it, as in "IPM.Appointment.Custom", and whatever its
  // case, as in "ipm.task". AllDayEvent is refused on a mail item, so the store parsing at all
  // shows that properties are checked against the item's own kind.
  auto pStore = standin::ParseFixtureStore(R"({"store": "S", "folders": [
      {"name": "F", "itemType": "mail", "items": [
          {"Subject": "plain"},
          {"MessageClass": "IPM.Appointment.Custom", "AllDayEvent": true},
          {"MessageClass": "ipm.task", "TeamTask": true}]}]})",
                                           "kinds.json");
  auto pFolder = pStore->GetRootFolder()->GetFolder(0);
  EXPECT_EQ(pFolder->GetItem(0)->GetKind(), standin::ItemKind::kMail);
  EXPECT_EQ(pFolder->GetItem(1)->GetKind(), standin::ItemKind::kAppointment);
  EXPECT_EQ(pFolder->GetItem(2)->GetKind(), standin::ItemKind::kTask);
}

TEST(FixtureStoreTest, ItemsAreMadeOnlyWhenAskedFor) {
  std::string strItems;
  for (int i = 0; i < 50; ++i) strItems += std::string(i ? "," : "") + R"({"Subject": "x"})";
  const std::string strText =
      R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "items": [)" + strItems +
      "]}]}";
  auto pStore = standin::ParseFixtureStore(strText, "lazy.json");
  auto pFolder = pStore->GetRootFolder()->GetFolder(0);
  // The counter runs on over all stores and tests, so it is compared with its value at this point
  // and never with 0.
  const long nBefore = standin::CountFixtureItemsMade();
  // Asking for the number of items must not make them.
  EXPECT_EQ(pFolder->GetItemCount(), 50u);
  EXPECT_EQ(standin::CountFixtureItemsMade(), nBefore);
  pFolder->GetItem(49);
  EXPECT_EQ(standin::CountFixtureItemsMade(), nBefore + 1);

  // A store opened from its file reads an item from it only then.
  testsupport::TempDir dir;
  // The pointers to the store and its root folder are dropped at the end of this statement; the
  // folder alone must keep the items readable.
  auto pFileFolder = standin::OpenFixtureStore(WriteFile(dir.Path(), "lazy.json", strText))
                         ->GetRootFolder()
                         ->GetFolder(0);
  EXPECT_EQ(pFileFolder->GetItemCount(), 50u);
  // Still only the one item of the parsed store: opening the file checked its 50 items without
  // making them.
  EXPECT_EQ(standin::CountFixtureItemsMade(), nBefore + 1);
  pFileFolder->GetItem(0);
  pFileFolder->GetItem(0);
  // Asking twice for item 0 makes it twice, so the count goes from 1 to 3. Callers get a new
  // object for each GetItem.
  EXPECT_EQ(standin::CountFixtureItemsMade(), nBefore + 3);
}

// An item is read back from the file when it is made: from exactly the bytes of its object, found
// while the parser went through the file, whatever surrounds it.
TEST(FixtureStoreTest, AnItemIsReadBackFromExactlyItsOwnBytes) {
  // Each text tries a way to misjudge where an object ends: braces, brackets, an escaped quote and
  // a final backslash inside strings, blanks before the closing brace, characters of several
  // bytes, and nested arrays and objects. A member named "#" is accepted here and on the folder
  // below, although it is no property of either.
  const std::vector<std::string> items = {
      R"({"Subject":"first","Size":5})",  // a number just before the brace
      "{ \t\r\n\"Subject\" :\n\t\"spaced\"  ,\"UnRead\":true\r\n}",
      R"({"Subject":"a}b{c\"]\\","Categories":["[","]"]})",
      R"({"Subject":"\u00fc\ud83d\udce7","Body":"Gr\u00FC\u00DFe"})",
      "{\"Subject\":\"Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x93\xA7\"}",  // bytes, not characters
      R"({"Subject":"nested","Size":{"vt":"VT_ARRAY|VT_VARIANT","value":[{"vt":"VT_ARRAY|VT_VARIANT","value":[1,["x"]]},[]]}})",
      R"({"#":[[{}],[[]]],"Subject":"last"})",
  };
  const char* const apszSubjects[] = {"first",
                                      "spaced",
                                      "a}b{c\"]\\",
                                      "\xC3\xBC\xF0\x9F\x93\xA7",
                                      "Gr\xC3\xBC\xC3\x9F"
                                      "e \xF0\x9F\x93\xA7",
                                      "nested",
                                      "last"};
  // Arrays and objects before and after the items, a subfolder's items, a byte order mark.
  std::string strText =
      "\xEF\xBB\xBF{\"store\": \"S\", \"raise\": [], \"folders\": [\n"
      "  {\"#\": [[1], {\"items\": [2]}], \"name\": \"F\", \"itemType\": \"mail\",\n"
      "   \"raise\": [\"Name\"], \"items\":[";
  // Holds the byte offset and length of each item in the file, for the overwriting below.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separators alternate between a bare comma and one with blanks round it, so items stand
    // both directly next to each other's comma and apart from it.
    strText += i == 0 ? "" : i % 2 ? "," : " ,\n\t";
    // Taken before the item is appended, when the length so far is the offset of its opening
    // brace. The three bytes of the byte order mark are part of that offset.
    ranges.emplace_back(strText.size(), items[i].size());
    strText += items[i];
  }
  strText +=
      "],\n   \"folders\": [{\"name\": \"G\", \"itemType\": 0, \"items\": [{\"Subject\": "
      "\"sub\"}]}]}]}";

  testsupport::TempDir dir;
  const std::string strPath = WriteFile(dir.Path(), "bytes.json", strText);
  auto pStore = standin::OpenFixtureStore(strPath);
  auto pFolder = pStore->GetRootFolder()->GetFolder(0);
  ASSERT_EQ(pFolder->GetItemCount(), items.size());
  EXPECT_EQ(SubjectOf(pFolder->GetFolder(0)->GetItem(0)), "sub");

  // The bytes next to each item no longer matter; changing the file under the store is made
  // invisible to the store's own check by giving it back its time.
  const auto written = std::filesystem::last_write_time(strPath);
  // The bytes hit are commas, blanks and the array's own brackets. Afterwards the file as a whole
  // is no longer JSON, so an item could not be found by parsing it again; only the remembered
  // range still works.
  for (const auto& range : ranges) {
    Overwrite(strPath, range.first - 1, "x");
    Overwrite(strPath, range.first + range.second, "x");
  }
  // Done once, after the last write, because each overwrite gives the file a new time and a
  // changed time alone would make the reads fail.
  std::filesystem::last_write_time(strPath, written);
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    EXPECT_EQ(SubjectOf(pFolder->GetItem(i)), apszSubjects[i]);
  }
  // Its first and last byte do.
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    // The range starts at offset first and covers second bytes, so its last byte, the closing
    // brace, is at first + second - 1.
    for (std::size_t nAt : {ranges[i].first, ranges[i].first + ranges[i].second - 1}) {
      Overwrite(strPath, nAt, "x");
      std::filesystem::last_write_time(strPath, written);
      // With the time put back, it is the damaged object itself that gives the change away. The
      // message counts items from 1, hence i + 1.
      ExpectAutomationError(
          [&] { pFolder->GetItem(i); }, automation::kDispE_Exception,
          {strPath, "changed since it was opened", "item " + std::to_string(i + 1) + " in F"});
      // The brace is put back and the item read through the same open store, which shows that one
      // failed read does not spoil later ones.
      Overwrite(strPath, nAt, nAt == ranges[i].first ? "{" : "}");
      std::filesystem::last_write_time(strPath, written);
      EXPECT_EQ(SubjectOf(pFolder->GetItem(i)), apszSubjects[i]);
    }
  }
}

TEST(FixtureStoreTest, AFolderMayGiveItsItemTypeAfterItsItems) {
  // When the items go by, the folder's type is not known yet, so the check of AllDayEvent has to
  // wait for "itemType". The second item names its own class and stays a mail item whatever the
  // folder says.
  const std::string strText = R"({"store": "S", "folders": [{"name": "Calendar", "items": [
      {"Subject": "meeting", "AllDayEvent": true}, {"MessageClass": "IPM.Note", "Subject": "m"}],
      "itemType": "appointment"}]})";
  testsupport::TempDir dir;
  const std::string strPath = WriteFile(dir.Path(), "late.json", strText);
  // Both ways in are tried, since one has the whole text in memory and the other has to go back to
  // the file for the items.
  for (const auto& pStore :
       {standin::ParseFixtureStore(strText, "late.json"), standin::OpenFixtureStore(strPath)}) {
    auto pFolder = pStore->GetRootFolder()->GetFolder(0);
    EXPECT_EQ(pFolder->GetDefaultItemType(), 1);
    ASSERT_EQ(pFolder->GetItemCount(), 2u);
    auto pItem = pFolder->GetItem(0);
    EXPECT_EQ(pItem->GetKind(), standin::ItemKind::kAppointment);
    Variant value;
    ASSERT_TRUE(pItem->GetProperty(
        *standin::FindMemberByName(standin::ItemKind::kAppointment, "AllDayEvent"), value));
    EXPECT_EQ(value.GetBool(), automation::kVariantTrue);
    EXPECT_EQ(pFolder->GetItem(1)->GetKind(), standin::ItemKind::kMail);
  }
}

// The store reads its items from the file while it lives: a file changed meanwhile makes an item
// fail with a message saying so, never hands out some other item, never reads past the end.
TEST(FixtureStoreTest, AnItemOfAFileChangedSinceTheOpenFailsSayingSo) {
  const std::string strText =
      R"({"store": "S", "folders": [{"name": "Inbox", "itemType": "mail", "items": [)"
      R"({"Subject": "aaa"}, {"Subject": "bbb"}]}]})";
  // Offset of the second item's opening brace. Counted from there, the name Subject begins at 2
  // and the text bbb at 13; the cases below aim at these two places.
  const std::size_t nSecond = strText.find("{\"Subject\": \"bbb\"}");
  struct Case {
    const char* pszWhat;
    std::size_t nAt;
    const char* pszBytes;  // null: cut the file short there
    bool bKeepTime;        // give the file back its time, so only the bytes tell
  };
  // The first case leaves a valid item, so nothing but the file's time can tell. The last three
  // put the time back and must be caught by what the bytes say: five quotes in a row, the unknown
  // name "Subjcxt", and "Journal", which has exactly the length of "Subject" and is a property,
  // but not one of a mail item.
  const Case aCases[] = {
      {"the same length, other text", nSecond + 13, "ccc", false},
      {"cut short", nSecond + 5, nullptr, false},
      {"no longer JSON", nSecond + 13, "\"\"\"", true},
      {"no longer an item", nSecond + 2, "Subjcx", true},
      {"an item of another kind's property", nSecond + 2, "Journal", true},
  };
  testsupport::TempDir dir;
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    const std::string strPath = WriteFile(dir.Path(), "changed.json", strText);
    auto pFolder = standin::OpenFixtureStore(strPath)->GetRootFolder()->GetFolder(0);
    // The read works before the change, so the failure below is due to the change, and it shows
    // that the item read here is not simply handed out again.
    EXPECT_EQ(SubjectOf(pFolder->GetItem(1)), "bbb");
    const auto written = std::filesystem::last_write_time(strPath);
    if (c.pszBytes == nullptr) {
      std::filesystem::resize_file(strPath, c.nAt);
    } else {
      Overwrite(strPath, c.nAt, c.pszBytes);
    }
    if (c.bKeepTime) std::filesystem::last_write_time(strPath, written);
    // Whatever went wrong inside, be it the time, the length, the JSON or the property, the caller
    // gets the same message about a changed file with the item's place.
    ExpectAutomationError(
        [&] { pFolder->GetItem(1); }, automation::kDispE_Exception,
        {"Stand-in: store file '" + strPath + "' changed since it was opened", "item 2 in Inbox"});
    // The next case writes its file under the same name and should start from a new one.
    std::remove(strPath.c_str());
  }
}

// With ZEDOVOVA_FIXTURE_ITEMS=keep an item is read from the file once and then served from
// memory: a later change of the file does not reach the items already read, while an item not
// read yet is read (and found changed) as before. Other values are refused, naming the setting.
TEST(FixtureStoreTest, KeptItemsAreReadFromTheFileOnceAndTheSettingIsChecked) {
  const std::string strText =
      R"({"store": "S", "folders": [{"name": "Inbox", "itemType": "mail", "items": [)"
      R"({"Subject": "aaa"}, {"Subject": "bbb"}]}]})";
  testsupport::TempDir dir;
  const std::string strPath = WriteFile(dir.Path(), "kept.json", strText);
  {
    // The setting is in force for the open as well as the reads, and is taken back at the end of
    // this block, before the other values are tried.
    ScopedEnv setting("ZEDOVOVA_FIXTURE_ITEMS", "keep");
    ASSERT_TRUE(standin::FixtureItemsAreKept());
    auto pFolder = standin::OpenFixtureStore(strPath)->GetRootFolder()->GetFolder(0);
    EXPECT_EQ(SubjectOf(pFolder->GetItem(0)), "aaa");
    // Taken after the first read, so the next GetItem of the same item must add exactly one.
    const long nMade = standin::CountFixtureItemsMade();
    // The new text has the length of the old, so both items stay where they were. The offsets come
    // from strText, which is not changed along with the file.
    Overwrite(strPath, strText.find("aaa"), "xyz");
    Overwrite(strPath, strText.find("bbb"), "xyz");
    EXPECT_EQ(SubjectOf(pFolder->GetItem(0)), "aaa");  // kept
    EXPECT_EQ(standin::CountFixtureItemsMade(), nMade + 1) << "each GetItem still makes an item";
    // Item 2 was not read before the change, so there is no kept copy of it and it has to come
    // from the file.
    ExpectAutomationError(
        [&] { pFolder->GetItem(1); }, automation::kDispE_Exception,
        {"Stand-in: store file '" + strPath + "' changed since it was opened", "item 2 in Inbox"});
  }
  // An empty setting means the same as "read": items are not kept.
  for (const char* pszSetting : {"", "read"}) {
    ScopedEnv setting("ZEDOVOVA_FIXTURE_ITEMS", pszSetting);
    EXPECT_FALSE(standin::FixtureItemsAreKept()) << pszSetting;
  }
  ScopedEnv setting("ZEDOVOVA_FIXTURE_ITEMS", "always\x1b[2J");
  // A bad value already fails the open, before any item is asked for. The escape character is
  // shown as "?" in the message, so the setting cannot send control sequences to a terminal or
  // log.
  ExpectAutomationError([&] { standin::OpenFixtureStore(strPath); }, automation::kDispE_Exception,
                        {"ZEDOVOVA_FIXTURE_ITEMS is \"always?[2J\"", "\"read\"", "\"keep\""});
}

// Items may be made from several threads at once: the reads of the one open file take turns.
TEST(FixtureStoreTest, ItemsAreReadFromSeveralThreadsAtOnce) {
  std::string strText = R"({"store": "S", "folders": [{"name": "F", "itemType": 0, "items": [)";
  constexpr int kItems = 300;
  for (int i = 0; i < kItems; ++i)
    strText += std::string(i ? "," : "") + R"({"Subject": "item )" + std::to_string(i) + "\"}";
  strText += "]}]}";
  testsupport::TempDir dir;
  auto pFolder = standin::OpenFixtureStore(WriteFile(dir.Path(), "threads.json", strText))
                     ->GetRootFolder()
                     ->GetFolder(0);
  // One counter for each thread, so the threads write to separate elements and need no lock for
  // them.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop goes on changing it while the thread runs; the rest is shared
    // by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kItems; ++i) {
        // 7 and 300 have no common factor, so each thread visits all 300 items once. Thread 0
        // starts 0, 7, 14 and thread 1 starts 31, 38, 45, so they keep asking for different places
        // in the file.
        const int n = (i * 7 + t * 31) % kItems;
        // If two reads got mixed up, a thread would receive another item's text, and each item's
        // text carries its own number to show that.
        if (SubjectOf(pFolder->GetItem(static_cast<std::size_t>(n))) != "item " + std::to_string(n))
          ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  // Joining first makes the counters complete before they are compared.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// =============================================================================================
// Faults: each names the file and the place.

TEST(FixtureStoreTest, MalformedFilesNameTheFileAndThePlace) {
  // pszPlace and pszWhat are parts of the message, not the whole of it. A place is a line and
  // column for a syntax error and a path for a fault in the contents. Indexes in a path start at
  // 0, so /folders/0/items/1 is the second item, while the messages about a changed file count
  // from 1.
  struct Case {
    std::string strText;
    const char* pszPlace;
    const char* pszWhat;
  };
  // Correct JSON, so only its depth can be at fault. The place expected for it is just the
  // beginning of a much longer path.
  const std::string strDeep = std::string(300, '[') + std::string(300, ']');
  // Columns count from 1: in the second case two blanks, the quoted name, the colon, a blank and
  // the bracket fill columns 1 to 14, and the stray brace stands in column 15. The number limits
  // are tried just outside or well outside the range: 2147483648 is one too many for VT_I4, and
  // 40000 is above the 32767 of VT_I2. User property names are compared without regard to case, so
  // "X" and "x" on one item clash.
  const Case aCases[] = {
      {"", "line 1, column 1", "unexpected end of input"},
      {"{\"store\": \"S\",\n  \"folders\": [}", "line 2, column 15", "syntax error"},
      {"{\"store\": \"S\xFF\"}", "line 1", "UTF-8"},
      {"[]", "the top level", "one object"},
      {R"({"folders": []})", "the top level", "\"store\""},
      {R"({"store": ""})", "the top level", "non-empty"},
      {R"({"store": "S", "extra": 1})", "/extra", "\"store\", \"storeId\""},
      {R"({"store": "S", "store": "T"})", "/store", "given twice"},
      {R"({"store": "S", "storeId": 5})", "/storeId", "non-empty string"},
      {R"({"store": "S", "folders": {}})", "/folders", "must be an array"},
      {R"({"store": "S", "folders": [{"itemType": "mail"}]})", "/folders/0", "\"name\""},
      {R"({"store": "S", "folders": [{"name": "F"}]})", "/folders/0", "\"itemType\""},
      {R"({"store": "S", "folders": [{"name": "F", "itemType": "mails"}]})", "/folders/0/itemType",
       "unknown item type \"mails\""},
      {R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "item": []}]})",
       "/folders/0/item", "a folder has"},
      {R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "raise": ["Count"]}]})",
       "/folders/0/raise/0", "\"Count\" is not a member of a folder"},
      {R"({"store": "S", "folders": [{"name": "A", "itemType": 0, "entryId": "X"},
                                     {"name": "B", "itemType": 0, "entryId": "X"}]})",
       "/folders/1", "also the entryId of /folders/0"},
      {R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "items": [3]}]})",
       "/folders/0/items/0", "an item must be an object"},
      {StoreWithItem(R"("Subjct": "x")"), "/folders/0/items/0/Subjct",
       "not an Outlook property name"},
      {StoreWithItem(R"("AllDayEvent": true)"), "/folders/0/items/0/AllDayEvent",
       "not a property of a mail item"},
      {StoreWithItem(R"("Size": 2147483648)"), "/folders/0/items/0/Size", "out of range"},
      {StoreWithItem(R"("Size": null)"), "/folders/0/items/0/Size", "null is not a value"},
      {StoreWithItem(R"("SentOn": {"date": "2000-02-30T00:00:00"})"),
       "/folders/0/items/0/SentOn/date", "not a valid date"},
      {StoreWithItem(R"("SentOn": {"date": "2000-01-01 00:00:00"})"),
       "/folders/0/items/0/SentOn/date", "YYYY-MM-DDThh:mm:ss"},
      {StoreWithItem(R"("SentOn": {"when": 1})"), "/folders/0/items/0/SentOn", "{\"date\": ...}"},
      {StoreWithItem(R"("Categories": ["a", 1])"), "/folders/0/items/0/Categories/1",
       "strings only"},
      {StoreWithItem(R"("Size": {"vt": "VT_I8", "value": 1})"), "/folders/0/items/0/Size/vt",
       "unknown VARIANT type \"VT_I8\""},
      {StoreWithItem(R"("Size": {"vt": "VT_I2", "value": 40000})"), "/folders/0/items/0/Size/value",
       "out of range"},
      {StoreWithItem(R"("Size": {"vt": "VT_I2"})"), "/folders/0/items/0/Size", "needs a \"value\""},
      {StoreWithItem(R"("Size": {"vt": "VT_EMPTY", "value": 1})"), "/folders/0/items/0/Size",
       "takes no \"value\""},
      {StoreWithItem(R"("Size": {"vt": "VT_R4", "value": 1e300})"), "/folders/0/items/0/Size/value",
       "out of range"},
      {StoreWithItem(R"("Size": {"vt": "VT_I4", "value": 1, "extra": 2})"),
       "/folders/0/items/0/Size/extra", "only \"vt\" and \"value\""},
      {StoreWithItem(R"("MessageClass": 5)"), "/folders/0/items/0/MessageClass",
       "must be a string"},
      {StoreWithItem(R"("raise": ["Subjekt"])"), "/folders/0/items/0/raise/0",
       "\"Subjekt\" is not a member of a mail item"},
      {StoreWithItem(R"("raise": "Subject")"), "/folders/0/items/0/raise", "must be an array"},
      {StoreWithItem(R"("UserProperties": [{"Name": "X"}])"), "/folders/0/items/0/UserProperties/0",
       "\"Type\""},
      {StoreWithItem(R"("UserProperties": [{"Type": 1}])"), "/folders/0/items/0/UserProperties/0",
       "\"Name\""},
      {StoreWithItem(R"("UserProperties": [{"Name": "X", "Type": 1},
                                           {"Name": "x", "Type": 3}])"),
       "/folders/0/items/0/UserProperties/1", "on this item twice"},
      {StoreWithItem(R"("UserProperties": [{"Name": "X", "Type": 1, "Valeu": 1}])"),
       "/folders/0/items/0/UserProperties/0/Valeu", "\"Name\", \"Type\""},
      {StoreWithItem(R"("UserProperties": [{"Name": "X", "Type": 1, "raise": ["Count"]}])"),
       "/folders/0/items/0/UserProperties/0/raise/0", "not a member of a user property"},
      {StoreWithItem(R"("UserProperties": [{"Name": "X", "Type": 1}])", "note"),
       "/folders/0/items/0/UserProperties", "not a property of a note item"},
      {StoreWithItem(R"("RecurrencePattern": {})"), "/folders/0/items/0/RecurrencePattern",
       "has no recurrence pattern"},
      {StoreWithItem(R"("RecurrencePattern": {"Intervall": 2})", "appointment"),
       "/folders/0/items/0/RecurrencePattern/Intervall", "not a property of a recurrence"},
      {StoreWithItem(R"("RecurrencePattern": {"raise": ["Subject"]})", "appointment"),
       "/folders/0/items/0/RecurrencePattern/raise/0", "not a member of a recurrence"},
      {StoreWithItem(R"("IsRecurring": 1)", "appointment"), "/folders/0/items/0/IsRecurring",
       "true or false"},
      {StoreWithItem(R"("GetRecurrencePattern": {})", "appointment"),
       "/folders/0/items/0/GetRecurrencePattern", "is a method"},
      {strDeep, "/0/0/0", "nested too deeply"},
      {StoreWithItem(R"("Subject": "a", "Subject": "b")"), "/folders/0/items/0/Subject",
       "given twice"},
      // Items are checked on the way through the file, yet their faults still come in the
      // order of the folder tree, after the folder's own, and after any syntax error.
      {R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "items": [{"Subjct": 1}]}])",
       "line 1, column 88", "unexpected end of input"},
      {R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "items": [{"Subjct": 1}]}],
          "extra": 1})",
       "/extra", "\"store\", \"storeId\""},
      {R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "items": [{"Subjct": 1}],
                                     "raise": ["Count"]}]})",
       "/folders/0/raise/0", "\"Count\" is not a member of a folder"},
      {R"({"store": "S", "folders": [{"name": "A", "itemType": 0,
            "folders": [{"name": "B", "itemType": 0, "items": [{"Subjct": 1}]}],
            "items": [{"Subject": 1}, {"Subjet": 2}]}]})",
       "/folders/0/items/1/Subjet", "not an Outlook property name"},
      {R"({"store": "S", "folders": [{"name": "A", "itemType": 0,
            "folders": [{"name": "B", "itemType": 0, "items": [{"Subjct": 1}]}]},
            {"name": "C", "itemType": 0, "items": [{"Subjet": 2}]}]})",
       "/folders/0/folders/0/items/0/Subjct", "not an Outlook property name"},
      // The item type after the items: they are checked against it all the same.
      {R"({"store": "S", "folders": [{"name": "F", "items": [{"AllDayEvent": true}],
                                     "itemType": "mail"}]})",
       "/folders/0/items/0/AllDayEvent", "not a property of a mail item"},
      {R"({"store": "S", "folders": [{"name": "F", "items": [{}, {"Subjct": 1}, 3],
                                     "itemType": 1}]})",
       "/folders/0/items/1/Subjct", "not an Outlook property name"},
      {R"({"store": "S", "folders": [{"name": "F", "items": [{"Subject": 1}, 3],
                                     "itemType": 1}]})",
       "/folders/0/items/1", "an item must be an object"},
      {R"({"store": "S", "folders": [{"name": "F", "items": [{"Subjct": 1}],
                                     "itemType": "mails"}]})",
       "/folders/0/itemType", "unknown item type \"mails\""},
      // Found by the fixture-store fuzz target: the parser's overflow escaped as its own
      // exception, not as the automation error a logon reports.
      {R"({"store": "S", "storeId": "s", "x": 1e999})", "a number", "number overflow"},
      {"-6666666666666666666666666666666666666666E6666666666", "a number", "number overflow"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.strText);
    // No such file is needed, as the text is passed in. The name is used in the message, folder
    // part included.
    ExpectAutomationError(
        [&] { standin::ParseFixtureStore(c.strText, "dir/bad.json"); },
        automation::kDispE_Exception,
        {"store file 'dir/bad.json'", std::string("at ") + c.pszPlace, c.pszWhat});
  }
}

TEST(FixtureStoreTest, FoldersNestedTooDeeplyAreRefused) {
  // Each folder adds an object and an array, so 120 of them make 240 levels. Every folder has its
  // name and item type, so depth is the only reason to refuse the text.
  std::string strText = R"({"store": "S", "folders": [)";
  for (int i = 0; i < 120; ++i) strText += R"({"name": "F", "itemType": 0, "folders": [)";
  for (int i = 0; i < 120; ++i) strText += "]}";
  // Closes the store's own folder list and object; the loop above closed the 120 folders.
  strText += "]}";
  ExpectAutomationError([&] { standin::ParseFixtureStore(strText, "deep.json"); },
                        automation::kDispE_Exception, {"deep.json", "nested too deeply"});
}

TEST(FixtureStoreTest, FilesThatCannotBeReadNameTheFileAndTheReason) {
  testsupport::TempDir dir;
  // The system's reason has to appear beside the path, so that a wrong path can be told from other
  // failures to open.
  ExpectAutomationError([&] { standin::OpenFixtureStore(dir.Path() + "/missing.json"); },
                        automation::kDispE_Exception,
                        {dir.Path() + "/missing.json", "cannot be opened", "No such file"});
  // A folder opens but cannot be read; it is closed again as it is refused.
  const std::size_t nOpen = CountOpenDescriptors();
  ExpectAutomationError([&] { standin::OpenFixtureStore(dir.Path()); },
                        automation::kDispE_Exception, {dir.Path(), "cannot be read"});
  EXPECT_EQ(CountOpenDescriptors(), nOpen);
  // "folders" may be left out: a store with nothing but its name opens and gives that name to its
  // root folder.
  const std::string strPath = WriteFile(dir.Path(), "ok.json", R"({"store": "From file"})");
  EXPECT_EQ(standin::OpenFixtureStore(strPath)->GetRootFolder()->GetName(), "From file");
}

// The parser reads a file itself, not a copy of its text: a fault is still named as in the text.
TEST(FixtureStoreTest, AFileNamesItsFaultsAsItsTextWould) {
  testsupport::TempDir dir;
  // The cases cover an empty file, a syntax error on a later line, a fault in a folder, a repeated
  // member, and a fault found only when items are read a second time. In the last one the empty
  // item and the one with a subject suit a task, so the third, /items/2, is the first at fault.
  const struct {
    const char* pszText;
    const char* pszPlace;
    const char* pszWhat;
  } cases[] = {
      {"", "line 1, column 1", "unexpected end of input"},
      {"{\"store\": \"S\",\n  \"folders\": [}", "line 2, column 15", "syntax error"},
      {"{\"store\": \"S\",\n\n \"folders\": [{\"name\": \"F\", \"itemType\": 9, \"x\": 1}]}",
       "/folders/0/x", "a folder has"},
      {"{\"store\": \"S\", \"store\": \"T\"}", "/store", "given twice"},
      // Items whose folder gives its item type after them are read from the file again.
      {"{\"store\": \"S\", \"folders\": [{\"name\": \"F\", \"items\": [{}, {\"Subject\": \"x\"},\n"
       "{\"AllDayEvent\": true}], \"itemType\": \"task\"}]}",
       "/folders/0/items/2/AllDayEvent", "not a property of a task item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszText);
    const std::string strPath = WriteFile(dir.Path(), "bad.json", c.pszText);
    // Unlike the parse from text, the message here must carry the full path of the file that was
    // opened.
    ExpectAutomationError([&] { standin::OpenFixtureStore(strPath); }, automation::kDispE_Exception,
                          {strPath, c.pszPlace, c.pszWhat});
    std::remove(strPath.c_str());
  }
}

}  // namespace
