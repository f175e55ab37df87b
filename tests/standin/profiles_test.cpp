// tests/standin/profiles_test.cpp: profiles files, passwords, logon, and the embedded sample.
#include "standin/profiles.h"

#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "automation/dispids.h"
#include "standin/fixture_store.h"
#include "standin/objects.h"
#include "standin/pst_store.h"
#include "tests/standin/standin_test_util.h"
#include "tests/support/corpus.h"

namespace {

using automation::DispatchPtr;
using automation::Variant;
using namespace standintest;
namespace dispid = automation::dispid;

// Hashes a password the way a profiles file stores it. The salt is fresh on each call, so two
// hashes of one password differ as strings, and a test has to go through CheckPassword instead of
// comparing hashes. The null prefix and zero count leave the method and its cost to the library's
// defaults.
std::string HashOf(const char* pszPassword) {
  char szSetting[CRYPT_GENSALT_OUTPUT_SIZE];
  EXPECT_NE(::crypt_gensalt_rn(nullptr, 0, nullptr, 0, szSetting, sizeof szSetting), nullptr);
  // crypt_r needs its work area zeroed before the first use. The hash it returns lies inside this
  // local, so the function returns a std::string copy and not the pointer.
  crypt_data data{};
  const char* pszHash = ::crypt_r(pszPassword, szSetting, &data);
  EXPECT_NE(pszHash, nullptr);
  return pszHash;
}

// =============================================================================================

TEST(ProfileSetTest, ProfilesListTheirStoresInNumberOrderFromTheFilesFolder) {
  // One text mixes what the parser has to accept: a comment, a blank line, a CRLF ending, extra
  // blanks in a heading and around the equals sign, and keys in any letter case.
  const auto set = standin::CProfileSet::Parse(
      "; comment\n[Profiles]\nDefault=Work\n\n[Profile Home]\nStore1=/abs/home.json\n"
      "[profile  Work ]\r\nstore10 = ten.json\nStore2=sub/two.json\nSTORE1=one.json\n",
      "/cfg/profiles.ini", "/cfg");
  // An empty name asks for the default profile, here the one that Default=Work names, although
  // Home comes first in the file.
  const standin::CProfile& work = set.Find("");
  EXPECT_EQ(work.m_strName, "Work");
  // The order is by number, not by text or by place in the file: 1, 2, 10, where sorting the keys
  // as text would put store10 before Store2. The gap between 2 and 10 is allowed. Relative paths
  // are joined to the folder given as the last argument.
  EXPECT_EQ(work.m_storePaths,
            (std::vector<std::string>{"/cfg/one.json", "/cfg/sub/two.json", "/cfg/ten.json"}));
  // Names match without regard to case, and an absolute path is not joined to the folder.
  EXPECT_EQ(set.Find("HOME").m_storePaths, std::vector<std::string>{"/abs/home.json"});
  EXPECT_TRUE(set.Find("home").m_strPasswordHash.empty());
  ExpectAutomationError([&] { set.Find("Nobody"); }, automation::kDispE_Exception,
                        {"no profile is named \"Nobody\"", "/cfg/profiles.ini"});
  // One profile needs no Default=.
  EXPECT_EQ(standin::CProfileSet::Parse("[Profile Only]\nStore1=a.json\n", "p.ini", "/d")
                .Find("")
                .m_strName,
            "Only");
}

TEST(ProfileSetTest, EachStoreHasTheCodePageNamedBesideIt) {
  // CodePage2 stands before Store2, and codepage3 before Store3: the pairing goes by number, so
  // either line may come first. Store1 has no partner and gets 1252, which gives 1252, 932, 1251
  // in store order.
  const auto set = standin::CProfileSet::Parse(
      "[Profile Work]\nStore1=a.pst\nCodePage2=932\nStore2=b.pst\ncodepage3 = 1251\n"
      "Store3=msgs\n",
      "p.ini", "/d");
  EXPECT_EQ(set.Find("").m_storeCodePages, (std::vector<unsigned>{1252, 932, 1251}))
      << "1252 where the profile names none";

  // Stores given on a command line share the code page it names.
  ScopedEnv stores("ZEDOVOVA_STORES", "/x/a.pst\n/x/b");
  {
    // The variable holds two stores, one to a line, but only one code page, which therefore
    // appears twice in the result. The blocks end one setting of the code page before the next
    // begins.
    ScopedEnv codePage("ZEDOVOVA_STORE_CODE_PAGE", "932");
    EXPECT_EQ(standin::CProfileSet::Load().Find("").m_storeCodePages,
              (std::vector<unsigned>{932, 932}));
  }
  {
    ScopedEnv codePage("ZEDOVOVA_STORE_CODE_PAGE", nullptr);
    EXPECT_EQ(standin::CProfileSet::Load().Find("").m_storeCodePages,
              (std::vector<unsigned>{1252, 1252}));
  }
  // The value has to be a number; a character set's name is refused, and the message gives both
  // the variable and the text it held.
  ScopedEnv codePage("ZEDOVOVA_STORE_CODE_PAGE", "shift-jis");
  ExpectAutomationError([] { (void)standin::CProfileSet::Load(); }, automation::kDispE_Exception,
                        {"$ZEDOVOVA_STORE_CODE_PAGE", "shift-jis"});
}

// Runs each row through Parse under the name p.ini and expects the error to hold three things: the
// file, the place and the reason.
TEST(ProfileSetTest, MalformedProfilesFilesNameTheFileAndLine) {
  // pszWhere is a line number where one line is to blame. For something that is absent, such as a
  // profile without stores, there is no such line, and the quoted file name stands in its place.
  struct Case {
    const char* pszText;
    const char* pszWhere;
    const char* pszWhat;
  };
  const Case aCases[] = {
      {"Default=A\n", "line 1", "before any section"},
      {"[Profiles\n", "line 1", "must end with"},
      {"[Profile A]\nStore1=a\n[Others]\n", "line 3", "unknown section [Others]"},
      {"[Profiles]\nDefault=A\nDefault=B\n", "line 3", "given twice"},
      {"[Profiles]\nUser=A\n", "line 2", "only the key Default"},
      {"[Profile A]\nStore1=a\n[Profile a]\nStore1=b\n", "line 3", "\"a\" is given twice"},
      {"[Profile A]\nStore1=a\nPasswort=x\n", "line 3", "unknown key Passwort"},
      {"[Profile A]\nStore0=a\n", "line 2", "numbered from Store1"},
      {"[Profile A]\nStore1=\n", "line 2", "names no file"},
      {"[Profile A]\nStore1=a\nPassword=\n", "line 3", "Password is empty"},
      {"[Profile A]\nStore1=a\nno equals sign\n", "line 3", "KEY=VALUE"},
      {"[Profiles]\nDefault=B\n[Profile A]\nStore1=a\n", "line 2", "\"B\", which the file"},
      {"[Profile A]\n", "'p.ini'", "names no store"},
      {"[Profile A]\nStore1=a\nCodePage1=sjis\n", "line 3", "CodePage1 takes a Windows code page"},
      {"[Profile A]\nStore1=a\nCodePage1=70000\n", "line 3", "takes a Windows code page"},
      {"[Profile A]\nStore1=a\nCodePage0=932\n", "line 3", "numbered as the stores"},
      {"[Profile A]\nStore1=a\nCodePage1=932\ncodepage1=936\n", "line 4", "given twice"},
      {"[Profile A]\nStore1=a\nCodePage1=932\nCodePage01=936\n", "line 4", "given twice"},
      {"[Profile A]\nStore1=a\nCodePage2=932\n", "'p.ini'", "CodePage2 but no Store2"},
  };
  for (const Case& c : aCases) {
    // The rows share the assertion below, so the trace is what tells which text failed.
    SCOPED_TRACE(c.pszText);
    ExpectAutomationError([&] { standin::CProfileSet::Parse(c.pszText, "p.ini", "/d"); },
                          automation::kDispE_Exception, {"p.ini", c.pszWhere, c.pszWhat});
  }
}

TEST(ProfileSetTest, PasswordsAreCheckedAgainstCryptHashes) {
  // The initialiser gives the name, the store paths and the password hash, in that order.
  standin::CProfile profile{"P", {"/s.json"}, HashOf("s3cret pass")};
  EXPECT_TRUE(standin::CheckPassword(profile, "s3cret pass"));
  // A correct beginning is not enough: the whole password has to match, and an empty one is no way
  // around the hash.
  EXPECT_FALSE(standin::CheckPassword(profile, "s3cret"));
  EXPECT_FALSE(standin::CheckPassword(profile, ""));
  // A profile without a password takes any.
  EXPECT_TRUE(standin::CheckPassword(standin::CProfile{"Q", {"/s.json"}, ""}, "anything"));

  // A password kept in the clear, or a weak legacy hash, never lets anyone in; the message
  // never repeats the stored value.
  for (const char* pszStored : {"s3cret pass", "abJnggxhB/yWI"}) {
    // Each stored value is also offered as the password, so a check that merely compared the two
    // strings would accept it here.
    SCOPED_TRACE(pszStored);
    standin::CProfile clear{"P", {"/s.json"}, pszStored};
    // A stored value that is no supported hash raises instead of returning false, which sets a
    // faulty profile apart from a wrong password. The try block is written out because the test
    // must also show that a text is absent from the message.
    try {
      (void)standin::CheckPassword(clear, pszStored);
      ADD_FAILURE() << "accepted a value that is not a supported hash";
    } catch (const automation::AutomationError& error) {
      EXPECT_NE(std::string(error.what()).find("not a crypt(3) hash"), std::string::npos);
      EXPECT_EQ(std::string(error.what()).find(pszStored), std::string::npos);
    }
  }
}

// =============================================================================================

class ProfileLogonTest : public ::testing::Test {
 protected:
  // Builds stores that each serve a purpose: a.json has an Inbox and b.json has none, bad.json
  // lacks a folder's itemType, and c1.json and c2.json are valid alone but claim the same storeId.
  void SetUp() override {
    WriteFile(m_dir.Path(), "a.json", R"({"store": "Store A", "folders": [
                                          {"name": "Inbox", "itemType": "mail"}]})");
    WriteFile(m_dir.Path(), "b.json", R"({"store": "Store B"})");
    WriteFile(m_dir.Path(), "bad.json", R"({"store": "Bad", "folders": [{"name": "X"}]})");
    WriteFile(m_dir.Path(), "c1.json", R"({"store": "C1", "storeId": "same"})");
    WriteFile(m_dir.Path(), "c2.json", R"({"store": "C2", "storeId": "same"})");
    // Locked lists the stores of Main in reverse, so the order of the store names tells a test
    // which of the two profiles is open.
    m_strIni = WriteFile(m_dir.Path(), "profiles.ini",
                         "[Profiles]\nDefault=Main\n"
                         "[Profile Main]\nStore1=a.json\nStore2=b.json\n"
                         "[Profile Locked]\nStore1=b.json\nStore2=a.json\nPassword=" +
                             HashOf("open sesame") +
                             "\n"
                             "[Profile Broken]\nStore1=a.json\nStore2=bad.json\n"
                             "[Profile Twice]\nStore1=a.json\nStore2=./a.json\nStore3=a.json\n"
                             "[Profile Clash]\nStore1=c1.json\nStore2=c2.json\n");
    // The variable is set before the application is created, so the logons of every test read this
    // file. It sits behind a pointer because the path is known only once the file is written.
    m_pEnv = std::make_unique<ScopedEnv>("ZEDOVOVA_PROFILES", m_strIni.c_str());
    m_ns = CallObject(standin::CreateApplication(), dispid::kGetNamespace, {Text("MAPI")});
  }

  // The two last arguments are ShowDialog and NewSession of Outlook's Logon, both true here.
  // Errors pass through to the caller, which the failure tests rely on.
  void Logon(const char* pszProfile, const char* pszPassword) {
    Call(m_ns, dispid::kLogon,
         {Text(pszProfile), Text(pszPassword), Variant::Bool(1), Variant::Bool(1)});
  }

  // The namespace's Folders collection holds one root folder for each open store, so its names in
  // order are the stores in order. This is how the tests see which profile is open.
  std::vector<std::string> StoreNames() {
    DispatchPtr top = GetObject(m_ns, dispid::kFolders);
    std::vector<std::string> names;
    // Automation collections count from 1, so the last index is Count itself.
    for (std::int32_t i = 1; i <= Get(top, dispid::kCount).GetI4(); ++i) {
      names.push_back(TextOf(Get(ItemAt(top, i), dispid::kName)));
    }
    return names;
  }

  // Members are destroyed from the last to the first: the namespace goes before the variable, and
  // the directory with the files goes last. Keep this order when adding members.
  testsupport::TempDir m_dir;
  std::string m_strIni;
  std::unique_ptr<ScopedEnv> m_pEnv;
  DispatchPtr m_ns;
};

TEST_F(ProfileLogonTest, TheDefaultProfileOpensItsStoresInOrder) {
  Logon("", "");
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Store A", "Store B"}));
}

TEST_F(ProfileLogonTest, PasswordProtectedProfilesNeedTheirPassword) {
  ExpectAutomationError([&] { Logon("Locked", "wrong"); }, automation::kDispE_Exception,
                        {"password for profile \"Locked\" is wrong"});
  ExpectAutomationError([&] { Logon("Locked", ""); }, automation::kDispE_Exception, {"is wrong"});
  // The lower-case name finds Locked, and the right password works after two refusals. Store B
  // coming first shows that this is not the default profile.
  Logon("locked", "open sesame");
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Store B", "Store A"}));
}

TEST_F(ProfileLogonTest, UnknownProfilesAndBadStoresFailWithoutHalfOpening) {
  ExpectAutomationError([&] { Logon("Nobody", ""); }, automation::kDispE_Exception,
                        {"no profile is named \"Nobody\""});
  // A working session has to exist first, or there would be nothing to show that the failures
  // below leave it alone.
  Logon("Main", "");
  // The first store of Broken is fine and only the second fails, so the logon has to drop a store
  // it has already opened. The message locates the fault by file, place in the JSON and missing
  // key.
  ExpectAutomationError([&] { Logon("Broken", ""); }, automation::kDispE_Exception,
                        {"bad.json", "/folders/0", "itemType"});
  // Neither file is at fault alone, so the clash shows only when both are compared, and the
  // message names both.
  ExpectAutomationError([&] { Logon("Clash", ""); }, automation::kDispE_Exception,
                        {"c2.json", "has the StoreID of", "c1.json"});
  // The failed logons left the session as it was.
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Store A", "Store B"}));
}

// One file listed under several spellings is one store; its own StoreID depends on the spelling,
// so without the file's identity it would appear once per spelling.
TEST_F(ProfileLogonTest, TheSameFileListedTwiceOpensOnce) {
  // The profile lists a.json, ./a.json and a.json again. Unlike two different files with one
  // StoreID, which fail the logon in Clash, repeats of one file are dropped.
  Logon("Twice", "");
  EXPECT_EQ(StoreNames(), (std::vector<std::string>{"Store A"}));
}

TEST_F(ProfileLogonTest, TheDefaultInboxIsFoundAndItsAbsenceFailsTheProbe) {
  Logon("Main", "");
  // 6 is Outlook's olFolderInbox.
  DispatchPtr inbox = CallObject(m_ns, dispid::kGetDefaultFolder, {Variant::I4(6)});
  EXPECT_EQ(TextOf(Get(inbox, dispid::kName)), "Inbox");
  // The first store is the default store: b.json has no mail folder.
  Logon("Locked", "open sesame");
  // Locked also opens a.json, which has an Inbox, but as its second store. The search does not go
  // on to it.
  ExpectAutomationError([&] { Call(m_ns, dispid::kGetDefaultFolder, {Variant::I4(6)}); },
                        automation::kDispE_Exception, {"Store B has no Inbox"});
}

TEST_F(ProfileLogonTest, ANamedProfilesFileThatIsMissingFails) {
  // This hides the fixture's own setting until the test ends. A file that is named but missing is
  // an error; the built-in profile is used only when no file is named or found.
  ScopedEnv missing("ZEDOVOVA_PROFILES", (m_dir.Path() + "/none.ini").c_str());
  ExpectAutomationError([&] { Logon("", ""); }, automation::kDispE_Exception,
                        {"none.ini", "cannot be read"});
}

// A logon per data source opens the same PST again and again: the file is opened once, and
// every logon still checks the password and serves the whole store.
TEST_F(ProfileLogonTest, LogonsAfterLogoffsReuseTheOpenedPstAndStillCheckItsPassword) {
  if (!testsupport::CorpusPresent())
    GTEST_SKIP() << "the corpus is not at " << testsupport::CorpusDir();
  const std::string strPst = testsupport::CorpusDir() + "/pst/pstsdk_test_ansi.pst";
  const std::string strIni =
      WriteFile(m_dir.Path(), "pst.ini", "[Profile Pst]\nStore1=" + strPst + "\n");
  ScopedEnv env("ZEDOVOVA_PROFILES", strIni.c_str());
  // Another test in this process may have left the PST open for reuse. Without this the first
  // logon would open nothing and the count at the end would be 0.
  standin::ForgetKeptPstFiles();
  const long nBefore = standin::CountPstFilesOpened();
  auto items = [&] {  // the items of the store's top-level folders
    // Item 1 of the namespace's folders is the root of the only store, and its subfolders are
    // summed one level deep.
    DispatchPtr folders = GetObject(ItemAt(GetObject(m_ns, dispid::kFolders), 1), dispid::kFolders);
    std::int32_t nItems = 0;
    for (std::int32_t i = 1; i <= Get(folders, dispid::kCount).GetI4(); ++i)
      nItems += Get(GetObject(ItemAt(folders, i), dispid::kItems), dispid::kCount).GetI4();
    return nItems;
  };
  Logon("Pst", "test");
  const std::int32_t nItems = items();
  EXPECT_EQ(nItems, 1);  // the file's one post
  for (int i = 0; i < 3; ++i) {
    // Logging off first leaves no session holding the store, so the next logon depends on the kept
    // file alone.
    Call(m_ns, dispid::kLogoff);
    ExpectAutomationError([&] { Logon("Pst", "wrong"); }, automation::kDispE_Exception,
                          {"pstsdk_test_ansi.pst", "protected by a password"});
    Logon("Pst", "test");
    EXPECT_EQ(StoreNames(), std::vector<std::string>{"Personal Folders"});
    EXPECT_EQ(items(), nItems);
  }
  // Four logons succeeded and three were refused, seven in all, yet the file was opened once. The
  // counter runs for the whole process, hence the difference.
  EXPECT_EQ(standin::CountPstFilesOpened() - nBefore, 1);
  standin::ForgetKeptPstFiles();
}

// =============================================================================================
// Without a profiles file: the built-in profile and the embedded sample.

TEST(BuiltInProfileTest, WithoutAProfilesFileTheSampleStoreOpens) {
  testsupport::TempDir config;
  ScopedEnv noFile("ZEDOVOVA_PROFILES", nullptr);
  // An empty configuration directory keeps the test from finding a profiles file that belongs to
  // whoever runs it.
  ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().c_str());
  const standin::CProfileSet set = standin::CProfileSet::Load();
  const standin::CProfile& profile = set.Find("");
  EXPECT_EQ(profile.m_strName, "Outlook");
  // This must stop the test on failure, since the next line indexes the vector.
  ASSERT_EQ(profile.m_storePaths.size(), 1u);
  EXPECT_EQ(profile.m_storePaths[0], standin::GetSampleStorePath());
}

TEST(BuiltInProfileTest, TheXdgProfilesFileIsRead) {
  testsupport::TempDir config;
  ScopedEnv noFile("ZEDOVOVA_PROFILES", nullptr);
  ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().c_str());
  // The folder has to exist before the profiles file can be written into it.
  ASSERT_EQ(::mkdir((config.Path() + "/zedovova").c_str(), 0700), 0);
  WriteFile(config.Path() + "/zedovova", "profiles.ini", "[Profile Mine]\nStore1=m.json\n");
  const standin::CProfileSet set = standin::CProfileSet::Load();
  // A relative store is resolved from the folder of the profiles file. m.json does not exist:
  // loading a profile does not open its stores.
  EXPECT_EQ(set.Find("").m_storePaths,
            std::vector<std::string>{config.Path() + "/zedovova/m.json"});
}

// The sample is the store people first see: it must open and hold what it promises.
TEST(SampleStoreTest, TheSampleHoldsEveryKindOfFolderAndEveryRecurrenceType) {
  auto pStore = standin::OpenFixtureStore(standin::GetSampleStorePath());
  auto pRoot = pStore->GetRootFolder();
  std::set<std::int32_t> itemTypes;
  std::set<std::int32_t> recurrenceTypes;
  bool bInboxSubfolders = false, bChildren = false, bCompanies = false, bTaskContacts = false;
  bool bUserProperties = false, bAllDay = false, bSingle = false;
  // Looked up once, since the definition depends on the kind and the name and not on the item.
  const auto* pPatternType =
      standin::FindMemberByName(standin::ItemKind::kPattern, "RecurrenceType");
  // Only the items of top-level folders are examined; subfolders matter just for the Inbox flag.
  for (std::size_t f = 0; f < pRoot->GetFolderCount(); ++f) {
    auto pFolder = pRoot->GetFolder(f);
    itemTypes.insert(pFolder->GetDefaultItemType());
    if (pFolder->GetName() == "Inbox") bInboxSubfolders = pFolder->GetFolderCount() > 0;
    for (std::size_t i = 0; i < pFolder->GetItemCount(); ++i) {
      auto pItem = pFolder->GetItem(i);
      Variant value;
      bUserProperties = bUserProperties || pItem->GetUserPropertyCount() > 0;
      if (pItem->GetKind() == standin::ItemKind::kAppointment) {
        if (pItem->HasRecurrencePattern()) {
          // The getter returns false when the item has no such value. The variant is shared by the
          // reads below, so it may be used only after a true result, or it could still hold an
          // earlier member's value.
          if (pItem->GetPatternProperty(*pPatternType, value))
            recurrenceTypes.insert(value.GetI4());
        } else {
          bSingle = true;
        }
        const auto* pAllDay =
            standin::FindMemberByName(standin::ItemKind::kAppointment, "AllDayEvent");
        // An automation true is -1, so the test is for anything but 0.
        if (pItem->GetProperty(*pAllDay, value) && value.GetBool() != 0) bAllDay = true;
      }
      if (pItem->GetKind() == standin::ItemKind::kContact) {
        const auto* pDef = standin::FindMemberByName(standin::ItemKind::kContact, "Children");
        bChildren =
            bChildren || (pItem->GetProperty(*pDef, value) && !value.GetArray().m_elements.empty());
      }
      if (pItem->GetKind() == standin::ItemKind::kTask) {
        const auto* pCompanies = standin::FindMemberByName(standin::ItemKind::kTask, "Companies");
        const auto* pContacts = standin::FindMemberByName(standin::ItemKind::kTask, "Contacts");
        bCompanies = bCompanies || (pItem->GetProperty(*pCompanies, value) &&
                                    !value.GetArray().m_elements.empty());
        bTaskContacts = bTaskContacts || (pItem->GetProperty(*pContacts, value) &&
                                          !value.GetArray().m_elements.empty());
      }
    }
  }
  // The item types 0 to 5 are mail, appointment, contact, task, journal and note.
  EXPECT_EQ(itemTypes, (std::set<std::int32_t>{0, 1, 2, 3, 4, 5}));
  // These are daily, weekly, monthly, monthly by weekday, yearly and yearly by weekday. Outlook's
  // numbering has no 4.
  EXPECT_EQ(recurrenceTypes, (std::set<std::int32_t>{0, 1, 2, 3, 5, 6}));
  EXPECT_TRUE(bInboxSubfolders);
  EXPECT_TRUE(bChildren);
  EXPECT_TRUE(bCompanies);
  EXPECT_TRUE(bTaskContacts);
  EXPECT_TRUE(bUserProperties);
  EXPECT_TRUE(bAllDay);
  EXPECT_TRUE(bSingle);
}

}  // namespace
