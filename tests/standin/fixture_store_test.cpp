// tests/standin/fixture_store_test.cpp: fixture store files: value forms, identities, faults.
#include "standin/fixture_store.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/standin/standin_test_util.h"

namespace {

using automation::Variant;
using namespace standintest;

// A store whose one mail folder holds one item with the given members (a JSON object body).
std::string StoreWithItem(const std::string& strItemBody, const char* pszItemType = "mail") {
  return std::string(R"({"store": "S", "folders": [{"name": "F", "itemType": ")") + pszItemType +
         R"(", "items": [{)" + strItemBody + "}]}]}";
}

std::shared_ptr<standin::CStoreItem> FirstItem(const std::string& strText) {
  auto pStore = standin::ParseFixtureStore(strText, "test.json");
  return pStore->GetRootFolder()->GetFolder(0)->GetItem(0);
}

Variant ReadSubject(const std::string& strValue) {
  auto pItem = FirstItem(StoreWithItem("\"Subject\": " + strValue));
  Variant value;
  EXPECT_TRUE(
      pItem->GetProperty(*standin::FindMemberByName(standin::ItemKind::Mail, "Subject"), value));
  return value;
}

// =============================================================================================

TEST(FixtureValueTest, EveryValueFormGivesItsVariantType) {
  struct Case {
    const char* pszJson;
    std::uint16_t nType;
    double dNumber;  // the numeric value where the type has one
  };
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
    ASSERT_EQ(value.Type(), c.nType);
    switch (c.nType) {
      case automation::VT_I4:
        EXPECT_EQ(value.GetI4(), static_cast<std::int32_t>(c.dNumber));
        break;
      case automation::VT_I2:
        EXPECT_EQ(value.GetI2(), static_cast<std::int16_t>(c.dNumber));
        break;
      case automation::VT_BOOL:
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
        EXPECT_NEAR(value.GetDate(), c.dNumber, 1e-9);
        break;
      default:
        break;
    }
  }
}

TEST(FixtureValueTest, TextIsUtf8InTheFileAndUtf16InTheVariant) {
  const Variant value = ReadSubject(
      "\"Gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x93\xA7\"");
  ASSERT_EQ(value.Type(), automation::VT_BSTR);
  EXPECT_EQ(value.GetBstr(), u"Gr\u00FC\u00DFe \U0001F4E7");
}

TEST(FixtureValueTest, ListsAreArraysOfStringsAndVariantArraysHoldAnyValue) {
  const Variant list = ReadSubject(R"(["A", "B"])");
  ASSERT_EQ(list.Type(), automation::VT_ARRAY | automation::VT_BSTR);
  ASSERT_EQ(list.GetArray().m_elements.size(), 2u);
  EXPECT_EQ(list.GetArray().m_elements[1].GetBstr(), u"B");

  const Variant empty = ReadSubject("[]");
  ASSERT_EQ(empty.Type(), automation::VT_ARRAY | automation::VT_BSTR);
  EXPECT_TRUE(empty.GetArray().m_elements.empty());

  const Variant mixed = ReadSubject(R"({"vt": "VT_ARRAY|VT_VARIANT", "value": ["a", 3]})");
  ASSERT_EQ(mixed.Type(), automation::VT_ARRAY | automation::VT_VARIANT);
  ASSERT_EQ(mixed.GetArray().m_elements.size(), 2u);
  EXPECT_EQ(mixed.GetArray().m_elements[0].Type(), automation::VT_BSTR);
  EXPECT_EQ(mixed.GetArray().m_elements[1].Type(), automation::VT_I4);

  const Variant unknown = ReadSubject(R"({"vt": "VT_UNKNOWN"})");
  ASSERT_EQ(unknown.Type(), automation::VT_UNKNOWN);
  EXPECT_TRUE(unknown.GetObject());
}

TEST(FixtureValueTest, OleDatesCountDaysFrom1899AndKeepTheTimeOfDayPositive) {
  EXPECT_EQ(standin::MakeOleDate(1899, 12, 30, 0, 0, 0), 0.0);
  EXPECT_EQ(standin::MakeOleDate(2000, 1, 1, 0, 0, 0), 36526.0);
  EXPECT_EQ(standin::MakeOleDate(4501, 1, 1, 0, 0, 0), standin::kNoDate);
  EXPECT_EQ(standin::MakeOleDate(1899, 12, 29, 18, 0, 0), -1.75);
  EXPECT_EQ(standin::MakeOleDate(1900, 3, 1, 0, 0, 0), 61.0);  // no 1900-02-29 in OLE dates
}

// =============================================================================================

TEST(FixtureStoreTest, FoldersKeepTheirOrderTypesAndIdentities) {
  const std::string strText = R"({"store": "Root", "storeId": "SID", "folders": [
      {"name": "Inbox", "itemType": "mail", "folders": [
          {"name": "Deep", "itemType": 3, "entryId": "E-DEEP"}]},
      {"name": "Odd", "itemType": 42}]})";
  auto pStore = standin::ParseFixtureStore(strText, "ids.json");
  EXPECT_EQ(pStore->GetStoreId(), "SID");
  auto pRoot = pStore->GetRootFolder();
  EXPECT_EQ(pRoot->GetName(), "Root");
  ASSERT_EQ(pRoot->GetFolderCount(), 2u);
  EXPECT_EQ(pRoot->GetFolder(1)->GetDefaultItemType(), 42);
  auto pDeep = pRoot->GetFolder(0)->GetFolder(0);
  EXPECT_EQ(pDeep->GetEntryId(), "E-DEEP");
  EXPECT_EQ(pDeep->GetDefaultItemType(), 3);
  EXPECT_EQ(pStore->FindFolder("E-DEEP"), pDeep);
  EXPECT_EQ(pStore->FindFolder(pRoot->GetFolder(1)->GetEntryId()), pRoot->GetFolder(1));
  EXPECT_EQ(pStore->FindFolder("none"), nullptr);

  // Made identities differ between folders and repeat for the same file.
  EXPECT_NE(pRoot->GetEntryId(), pRoot->GetFolder(0)->GetEntryId());
  auto pAgain = standin::ParseFixtureStore(strText, "ids.json");
  EXPECT_EQ(pAgain->GetRootFolder()->GetFolder(1)->GetEntryId(), pRoot->GetFolder(1)->GetEntryId());
  // Without "storeId" the file's name makes it, so two files get two stores.
  EXPECT_NE(standin::ParseFixtureStore(R"({"store": "A"})", "a.json")->GetStoreId(),
            standin::ParseFixtureStore(R"({"store": "A"})", "b.json")->GetStoreId());
}

TEST(FixtureStoreTest, MessageClassDecidesTheItemKind) {
  auto pStore = standin::ParseFixtureStore(R"({"store": "S", "folders": [
      {"name": "F", "itemType": "mail", "items": [
          {"Subject": "plain"},
          {"MessageClass": "IPM.Appointment.Custom", "AllDayEvent": true},
          {"MessageClass": "ipm.task", "TeamTask": true}]}]})",
                                           "kinds.json");
  auto pFolder = pStore->GetRootFolder()->GetFolder(0);
  EXPECT_EQ(pFolder->GetItem(0)->GetKind(), standin::ItemKind::Mail);
  EXPECT_EQ(pFolder->GetItem(1)->GetKind(), standin::ItemKind::Appointment);
  EXPECT_EQ(pFolder->GetItem(2)->GetKind(), standin::ItemKind::Task);
}

TEST(FixtureStoreTest, ItemsAreMadeOnlyWhenAskedFor) {
  std::string strItems;
  for (int i = 0; i < 50; ++i) strItems += std::string(i ? "," : "") + R"({"Subject": "x"})";
  auto pStore = standin::ParseFixtureStore(
      R"({"store": "S", "folders": [{"name": "F", "itemType": "mail", "items": [)" + strItems +
          "]}]}",
      "lazy.json");
  auto pFolder = pStore->GetRootFolder()->GetFolder(0);
  const long nBefore = standin::CountFixtureItemsMade();
  EXPECT_EQ(pFolder->GetItemCount(), 50u);
  EXPECT_EQ(standin::CountFixtureItemsMade(), nBefore);
  pFolder->GetItem(49);
  EXPECT_EQ(standin::CountFixtureItemsMade(), nBefore + 1);
}

// =============================================================================================
// Faults: each names the file and the place.

TEST(FixtureStoreTest, MalformedFilesNameTheFileAndThePlace) {
  struct Case {
    std::string strText;
    const char* pszPlace;
    const char* pszWhat;
  };
  const std::string strDeep = std::string(300, '[') + std::string(300, ']');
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
      // Found by the fixture-store fuzz target: the parser's overflow escaped as its own
      // exception, not as the automation error a logon reports.
      {R"({"store": "S", "storeId": "s", "x": 1e999})", "a number", "number overflow"},
      {"-6666666666666666666666666666666666666666E6666666666", "a number", "number overflow"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.strText);
    ExpectAutomationError(
        [&] { standin::ParseFixtureStore(c.strText, "dir/bad.json"); },
        automation::kDispE_Exception,
        {"store file 'dir/bad.json'", std::string("at ") + c.pszPlace, c.pszWhat});
  }
}

TEST(FixtureStoreTest, FoldersNestedTooDeeplyAreRefused) {
  std::string strText = R"({"store": "S", "folders": [)";
  for (int i = 0; i < 120; ++i) strText += R"({"name": "F", "itemType": 0, "folders": [)";
  for (int i = 0; i < 120; ++i) strText += "]}";
  strText += "]}";
  ExpectAutomationError([&] { standin::ParseFixtureStore(strText, "deep.json"); },
                        automation::kDispE_Exception, {"deep.json", "nested too deeply"});
}

TEST(FixtureStoreTest, FilesThatCannotBeReadNameTheFileAndTheReason) {
  testsupport::TempDir dir;
  ExpectAutomationError([&] { standin::OpenFixtureStore(dir.Path() + "/missing.json"); },
                        automation::kDispE_Exception,
                        {dir.Path() + "/missing.json", "cannot be opened", "No such file"});
  ExpectAutomationError([&] { standin::OpenFixtureStore(dir.Path()); },
                        automation::kDispE_Exception, {dir.Path(), "cannot be read"});
  const std::string strPath = WriteFile(dir.Path(), "ok.json", R"({"store": "From file"})");
  EXPECT_EQ(standin::OpenFixtureStore(strPath)->GetRootFolder()->GetName(), "From file");
}

// The parser reads a file itself, not a copy of its text: a fault is still named as in the text.
TEST(FixtureStoreTest, AFileNamesItsFaultsAsItsTextWould) {
  testsupport::TempDir dir;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszText);
    const std::string strPath = WriteFile(dir.Path(), "bad.json", c.pszText);
    ExpectAutomationError([&] { standin::OpenFixtureStore(strPath); }, automation::kDispE_Exception,
                          {strPath, c.pszPlace, c.pszWhat});
    std::remove(strPath.c_str());
  }
}

}  // namespace
