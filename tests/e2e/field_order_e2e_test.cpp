// tests/e2e/field_order_e2e_test.cpp: the field list of every table, in English and German and
// with user-defined fields, comes through the exports in the order lstrcmpiA gives it (the
// oracle's lists in tests/platform/text_orders.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "abi/test_control.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_orders.h"

namespace {

struct CLanguage {
  const char* pszCode;
  const char* pszSuffix;  // string 4000
  // The item-type names of the tables, in the oracle's order of tables.
  const char* apszItemTypes[5];
};
const CLanguage kLanguages[] = {
    {"en", " (User Defined)", {"Appointment", "Contact", "Journal Entry", "Mail", "Task"}},
    {"de", " (Benutzerdefiniert)", {"Termin", "Kontakt", "Journaleintrag", "E-Mail", "Aufgabe"}},
};
const char* const kTables[] = {"appointment", "contact", "journal", "mail", "task"};
const char* const kFolders[] = {"Calendar", "Contacts", "Journal", "Inbox", "Tasks"};

const testsupport::CTextOrder* FindOrder(const std::vector<testsupport::CTextOrder>& orders,
                                         const std::string& locale, const std::string& list) {
  for (const testsupport::CTextOrder& order : orders)
    if (order.strLocale == locale && order.strList == list) return &order;
  return nullptr;
}

std::string Western(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(testsupport::Utf8To1252(utf8, out)) << utf8;
  return out;
}

class FieldOrderE2E : public e2e::DriverSuite {
 protected:
  void SetUp() override {
    m_orders = testsupport::ReadTextOrders(ZV_TEXT_ORDERS_FILE);
    ASSERT_FALSE(m_orders.empty()) << ZV_TEXT_ORDERS_FILE;
    // Item texts in code page 1252, the code page of both languages' own texts.
    testsupport::SetEnvironment("LC_ALL", "C");
    ASSERT_EQ(0, s_pDriver->Calls().SQLInitPhysicalDatabase(0));
    Write("profiles.ini", "[Profiles]\nDefault=Main\n\n[Profile Main]\nStore1=pf.json\n");
    testsupport::SetEnvironment("ZEDOVOVA_PROFILES", m_dir.Path() + "/profiles.ini");
    testsupport::UnsetEnvironment("ZEDOVOVA_CLASSES");
  }
  void TearDown() override {
    (void)host::SetLanguage(*s_pDriver, "");
    s_pDriver->Calls().SQLTermPhysicalDatabase(0);
    EXPECT_EQ(s_pDriver->TestControl(zv::test_control::kLiveEngineAllocations, 0), 0);
    testsupport::UnsetEnvironment("LC_ALL");
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(m_dir.Path() + "/" + name, std::ios::binary) << text;
  }
  // An empty folder of every table type, and a contacts folder "People" whose contacts carry a
  // text property of each of `userNames` (UTF-8).
  void WriteStore(const std::vector<std::string>& userNames) {
    std::string store = R"({"store": "Personal Folders", "storeId": "pf", "folders": [)";
    const char* const kItemTypes[] = {"appointment", "contact", "journal", "mail", "task"};
    for (std::size_t i = 0; i < std::size(kFolders); ++i) {
      store += std::string(R"({"name": ")") + kFolders[i] + R"(", "itemType": ")" + kItemTypes[i] +
               R"(", "entryId": "f)" + std::to_string(i) + "\"},";
    }
    store += R"({"name": "People", "itemType": "contact", "entryId": "people", "items": [)";
    // One contact each: names that differ only in case cannot share an item.
    for (std::size_t i = 0; i < userNames.size(); ++i) {
      if (i != 0) store += ",";
      store += R"({"FullName": "Ann", "UserProperties": [{"Name": ")" + userNames[i] +
               R"(", "Type": 1, "Value": "v"}]})";
    }
    store += "]}]}";
    Write("pf.json", store);
  }
  // The field names of `folder` opened as `itemType`, as the driver gives them.
  std::vector<std::string> FieldNames(const std::string& folder, const std::string& itemType) {
    host::Connection::Options options;
    options.strProfile = "Main";
    options.strLocation = "Personal Folders@" + folder;
    options.strItemType = itemType;
    zv::Result r = 0;
    std::string error;
    std::unique_ptr<host::Connection> pConnection =
        host::Connection::LogOn(*s_pDriver, options, r, error);
    EXPECT_EQ(r, zv::kResultOk) << error;
    std::vector<std::string> names;
    if (pConnection == nullptr) return names;
    std::unique_ptr<host::Table> pTable = host::Table::Open(*pConnection, "table", r, error);
    EXPECT_EQ(r, zv::kResultOk) << error;
    if (pTable == nullptr) return names;
    for (const host::FieldInfo& field : pTable->Fields()) names.push_back(field.strName);
    return names;
  }
  // The user-defined fields of the oracle's Contact list: its texts that the built-in list
  // lacks, without the suffix (UTF-8).
  std::vector<std::string> UserNames(const CLanguage& language) {
    std::vector<std::string> names;
    const auto* pBuiltIn =
        FindOrder(m_orders, language.pszCode, std::string("fields-contact-") + language.pszCode);
    const auto* pAll =
        FindOrder(m_orders, language.pszCode, std::string("contact-user-") + language.pszCode);
    EXPECT_NE(pBuiltIn, nullptr);
    EXPECT_NE(pAll, nullptr);
    if (pBuiltIn == nullptr || pAll == nullptr) return names;
    const std::string suffix = language.pszSuffix;
    for (const testsupport::COrderedText& t : pAll->texts) {
      bool bBuiltIn = false;
      for (const testsupport::COrderedText& b : pBuiltIn->texts) bBuiltIn |= b.strUtf8 == t.strUtf8;
      if (bBuiltIn) continue;
      EXPECT_EQ(t.strUtf8.substr(t.strUtf8.size() - suffix.size()), suffix) << t.strUtf8;
      names.push_back(t.strUtf8.substr(0, t.strUtf8.size() - suffix.size()));
    }
    return names;
  }

  // The driver's `names` are the oracle's list, in its order: texts that compare equal may come
  // in either order. `encode` gives the bytes the driver delivers for a text of the list.
  template <class Encode>
  void ExpectOracleOrder(const std::vector<std::string>& names, const std::string& locale,
                         const std::string& list, Encode encode) {
    SCOPED_TRACE(locale + " " + list);
    const testsupport::CTextOrder* pOrder = FindOrder(m_orders, locale, list);
    ASSERT_NE(pOrder, nullptr);
    std::map<std::string, int> groups;  // text -> its place among the unequal texts
    int nGroup = 0;
    for (const testsupport::COrderedText& t : pOrder->texts) {
      if (t.cRelation == '<') ++nGroup;
      groups[encode(t.strUtf8)] = nGroup;
    }
    ASSERT_EQ(names.size(), pOrder->texts.size());
    int nLast = 0;
    for (const std::string& name : names) {
      auto it = groups.find(name);
      ASSERT_NE(it, groups.end()) << name << " is not in the list";
      EXPECT_GE(it->second, nLast) << name << " comes too early";
      nLast = it->second;
      groups.erase(it);
    }
  }

  testsupport::TempDir m_dir;
  std::vector<testsupport::CTextOrder> m_orders;
};

TEST_F(FieldOrderE2E, EveryTablesFieldsInEnglishAndGermanComeInTheOracleOrder) {
  for (const CLanguage& language : kLanguages) {
    WriteStore(UserNames(language));
    ASSERT_EQ(host::SetLanguage(*s_pDriver, language.pszCode), zv::kResultOk);
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
      std::vector<std::string> names = FieldNames(kFolders[i], Western(language.apszItemTypes[i]));
      ExpectOracleOrder(names, language.pszCode,
                        std::string("fields-") + kTables[i] + "-" + language.pszCode, Western);
    }
    ExpectOracleOrder(FieldNames("People", Western(language.apszItemTypes[1])), language.pszCode,
                      std::string("contact-user-") + language.pszCode, Western);
  }
}

#ifndef _WIN32
// POSIX only: under a UTF-8 locale the names of user properties come in UTF-8 while the German
// driver's own texts are in code page 1252; a Windows ANSI code page is never UTF-8 here.
TEST_F(FieldOrderE2E, UserFieldsFromAUtf8LocaleSortAmongTheGermanFields) {
  testsupport::SetEnvironment("LC_ALL", "C.UTF-8");
  const CLanguage& german = kLanguages[1];
  std::vector<std::string> userNames = UserNames(german);
  WriteStore(userNames);
  ASSERT_EQ(host::SetLanguage(*s_pDriver, german.pszCode), zv::kResultOk);
  const std::string suffix = german.pszSuffix;
  auto encode = [&](const std::string& utf8) {
    for (const std::string& user : userNames)
      if (utf8 == user + suffix) return utf8;  // the item's name as it came, in UTF-8
    return Western(utf8);
  };
  ExpectOracleOrder(FieldNames("People", Western(german.apszItemTypes[1])), german.pszCode,
                    "contact-user-de", encode);
}
#endif

}  // namespace
