// tests/standin/pst_store_test.cpp: PST, OST and MSG-folder stores on the shared corpus of
// real files: folder trees, item counts, every property of every item read without a crash,
// damaged files and items, passwords, and the files left byte for byte as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "automation/item_dispids.h"
#include "automation/ole_date.h"
#include "standin/fixture_store.h"
#include "standin/mapi_item.h"
#include "standin/msg_store.h"
#include "standin/objects.h"
#include "standin/profiles.h"
#include "standin/property_table.h"
#include "standin/pst_store.h"
#include "standin/text.h"
#include "tests/standin/standin_test_util.h"
#include "tests/support/corpus.h"
#include "tests/support/heap_faults.h"
#include "tests/support/msg_file.h"
#include "tests/support/temp_dir.h"

namespace {

using standin::CStoreFolder;
using standin::CStoreItem;
using standintest::ExpectAutomationError;
using standintest::WriteFile;

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on. Use it directly in the test body, before
// anything that touches the corpus.
#define SKIP_WITHOUT_CORPUS()                                           \
  if (!testsupport::CorpusPresent()) {                                  \
    GTEST_SKIP() << "the corpus is not at " << testsupport::CorpusDir() \
                 << " (set ZEDOVOVA_CORPUS_DIR)";                       \
  }

std::string Pst(const std::string& strName) { return testsupport::CorpusDir() + "/pst/" + strName; }

// What Walk gathers from one folder tree. Paths start below the folder the walk began at, whose
// own path is empty, so a top-level Inbox is "/Inbox".
struct CWalk {
  std::map<std::string, std::size_t> m_items;   // folder path -> items, for folders with any
  // Empty folders are entered here too, unlike in m_items.
  std::map<std::string, std::int32_t> m_types;  // folder path -> DefaultItemType
  // Items whose reading raised. They still count in m_items, because the count comes from the
  // folder.
  std::size_t m_nDamaged = 0;
};

// Reads every member of the item's kind, its pattern and its user properties, as a table read
// would.
void ReadItem(CStoreItem& item) {
  // Goes through the one table that serves all kinds of item and picks the rows that apply. The
  // values are thrown away: what matters is that each read returns or raises an AutomationError.
  std::size_t nCount = 0;
  const standin::CPropertyDef* pTable = standin::GetPropertyTable(nCount);
  const standin::ItemKind nKind = item.GetKind();
  for (std::size_t j = 0; j < nCount; ++j) {
    const standin::CPropertyDef& def = pTable[j];
    automation::Variant value;
    // A row may serve several kinds, so its mask is tested for this item's bit. Members that are
    // not stored are passed over.
    if ((def.m_nKinds & standin::KindBit(nKind)) != 0 &&
        def.m_nSource == standin::MemberSource::kStored) {
      (void)item.GetProperty(def, value);
    }
    // Pattern members are not the item's own and are read through its recurrence pattern, which
    // only a recurring item has.
    if (def.m_nKinds == standin::KindBit(standin::ItemKind::kPattern) &&
        item.HasRecurrencePattern()) {
      (void)item.GetPatternProperty(def, value);
    }
  }
  for (std::size_t u = 0; u < item.GetUserPropertyCount(); ++u) (void)item.GetUserProperty(u);
}

// Reads every member of every item below `pFolder`, as a table read would.
void Walk(const std::shared_ptr<CStoreFolder>& pFolder, const std::string& strPath, CWalk& walk) {
  // Visits this folder, then its subfolders, adding to the same CWalk. Two sibling folders of the
  // same name would share one entry, and the later would replace the earlier.
  walk.m_types[strPath] = pFolder->GetDefaultItemType();
  if (pFolder->GetItemCount() > 0) walk.m_items[strPath] = pFolder->GetItemCount();
  for (std::size_t i = 0; i < pFolder->GetItemCount(); ++i) {
    // Fetching the item stands outside the try block: handing out an item must not raise, even for
    // a damaged one, as the damage shows up on reading.
    std::shared_ptr<CStoreItem> pItem = pFolder->GetItem(i);
    try {
      // The catch is for each item, so one damaged item costs only its own remaining members and
      // the walk goes on. Other kinds of exception are not caught and fail the test.
      ReadItem(*pItem);
    } catch (const automation::AutomationError& error) {
      ++walk.m_nDamaged;
      EXPECT_NE(std::string(error.what()).find("cannot be read"), std::string::npos)
          << error.what();
    }
  }
  for (std::size_t i = 0; i < pFolder->GetFolderCount(); ++i) {
    std::shared_ptr<CStoreFolder> pSub = pFolder->GetFolder(i);
    // The name is added to the parent's path, so subfolders of equal name in different places stay
    // apart.
    Walk(pSub, strPath + "/" + pSub->GetName(), walk);
  }
}

// One corpus file with the password that opens it and what a full walk must find.
struct CCorpusCase {
  const char* pszFile;
  const char* pszPassword;
  const char* pszTop;  // the top folder's name
  // Keyed as CWalk::m_items, so the two maps can be compared whole. An empty key means items that
  // lie in the top folder itself.
  std::map<std::string, std::size_t> items;
  std::size_t nDamaged;
};

// What each readable file holds (as its manifest counts it): folders with items only.
const std::vector<CCorpusCase>& CorpusCases() {
  // Built on the first call and kept for the process. For aspose-net_SampleOstFile.ost the
  // expected top name is the file's name without its extension, and Test_part1 is the one file
  // here with damaged items, 12 of its 61.
  static const std::vector<CCorpusCase> cases = {
      {"aspose-java_MapiNoteToPST_out.pst", "", "Personal folders", {{"/Notes", 3}}, 0},
      {"aspose-java_Outlook.pst",
       "",
       "Outlook",
       {{"/Inbox", 8}, {"/Sent Items", 6}, {"/Calendar", 1}, {"/Contacts", 1}},
       0},
      {"aspose-java_SampleContacts.pst", "", "Personal folders", {{"/Contacts", 6}}, 0},
      {"aspose-net_SampleOstFile.ost",
       "",
       "aspose-net_SampleOstFile",
       {{"/Deleted Items", 10},
        {"/Inbox", 12},
        {"/Inbox/sub1", 25},
        {"/Inbox/sub2", 29},
        {"/Sent Items", 6},
        {"/Calendar", 1},
        {"/Sync Issues", 9}},
       0},
      {"aspose-net_Test_part1.pst",
       "",
       "Personal folders",
       {{"/Sent Items", 31}, {"/Calendar", 9}, {"/Contacts", 21}},
       12},
      {"go-pst_32-bit.pst", "", "Personal Folders", {{"/Calendar", 1}}, 0},
      {"go-pst_support.pst", "", "support", {{"/Drafts", 6}, {"/Sent Messages", 11}}, 0},
      {"go-pst_test-from-aspose.ost", "", "Personal folders", {{"/myInbox", 18}}, 0},
      {"java-libpst_dist-list.pst",
       "",
       "Personal Folders",
       {{"/Calendar", 1}, {"/Contacts", 2}},
       0},
      {"libyal-testdata_outlook.pst",
       "",
       "Personal Folders",
       {{"/Inbox", 1}, {"/Recovered_Group2", 1}},
       0},
      {"outlook-pst-rs_Empty.pst", "", "Empty", {}, 0},
      {"pstsdk_sample1.pst", "", "sample1", {{"/Sample1", 1}}, 0},
      {"pstsdk_submessage.pst", "", "submessage", {{"/submessage", 1}}, 0},
      {"pstsdk_test_ansi.pst", "test", "Personal Folders", {{"/Folder", 1}}, 0},
      {"pstsdk_test_unicode.pst", "test", "Personal Folders", {{"", 1}, {"/Folder", 1}}, 0},
      {"tghanem-PST_user1@test.lab.pst",
       "user1",
       "user1@test.lab",
       {{"/FolderWithSingleMessage", 1},
        {"/FolderWithSingleUnreadMessage", 1},
        {"/FolderWithMessagesWithAttachments", 2},
        {"/FolderWithSampleMessages", 2}},
       0},
      {"tika_testPST.pst", "", "hong-thai.nguyen", {{"", 7}}, 0},
      {"tika_testPST_variousBodyTypes.pst", "", "Outlook Data File", {{"/Inbox/tmp", 4}}, 0},
  };
  return cases;
}

TEST(PstStore, EveryReadableCorpusFileWalksToTheEndWithItsItemCounts) {
  SKIP_WITHOUT_CORPUS();
  for (const CCorpusCase& c : CorpusCases()) {
    SCOPED_TRACE(c.pszFile);
    const std::string strPath = Pst(c.pszFile);
    // Taken before the file is first opened. The store is released at the end of the inner block,
    // so the comparison after it also covers whatever closing might write.
    const testsupport::CFileState before = testsupport::StateOf(strPath);
    {
      std::shared_ptr<standin::CStore> pStore;
      // The assertion ends the test if opening raises, since the store is used straight away.
      ASSERT_NO_THROW(pStore = standin::OpenPstStore(strPath, c.pszPassword));
      std::shared_ptr<CStoreFolder> pTop = pStore->GetRootFolder();
      EXPECT_EQ(pTop->GetName(), c.pszTop);
      CWalk walk;
      Walk(pTop, "", walk);
      // Comparing whole maps also catches a folder with items that the table does not list, not
      // just a missing or wrong count.
      EXPECT_EQ(walk.m_items, c.items);
      EXPECT_EQ(walk.m_nDamaged, c.nDamaged);
      // Folders are found again by their EntryID.
      for (std::size_t i = 0; i < pTop->GetFolderCount(); ++i) {
        auto pFolder = pTop->GetFolder(i);
        // The EntryID has to lead back to the same folder by way of the store alone, so name and
        // item count are compared, not the pointers.
        auto pFound = pStore->FindFolder(pFolder->GetEntryId());
        ASSERT_NE(pFound, nullptr) << pFolder->GetName();
        EXPECT_EQ(pFound->GetName(), pFolder->GetName());
        EXPECT_EQ(pFound->GetItemCount(), pFolder->GetItemCount());
      }
      EXPECT_EQ(pStore->FindFolder("00"), nullptr);
      // 48 hex digits are 24 bytes, the length of a PST folder's EntryID. This one therefore has
      // the right form and must be refused for its content, while "00" is already too short.
      EXPECT_EQ(pStore->FindFolder(std::string(48, '0')), nullptr) << "another store's record key";
    }
    EXPECT_TRUE(testsupport::StateOf(strPath) == before) << "the file changed";
  }
}

// Runs `read` with the Nth allocation failing, for every N until it succeeds, opening the file
// anew each time: each run must end in an automation error or std::bad_alloc, and lose no libpff
// handle or other block on the way out.
void ExpectNoLeakWhenAnAllocationFails(const std::function<void()>& read) {
  // ForgetKeptPstFiles is passed along so that no file stays open from one run to the next. With a
  // kept file the later runs would skip the opening, and its allocations would go untested.
  const long nRuns = testsupport::RunFailingEachAllocation(
      [&] {
        // Only the automation error is swallowed here; a std::bad_alloc passes on to the helper
        // that made the allocation fail.
        try {
          read();
        } catch (const automation::AutomationError&) {
        }
      },
      standin::ForgetKeptPstFiles);
  // Guards against a test that proves nothing: a loop that stopped after a few runs would find no
  // leaks either.
  EXPECT_GT(nRuns, 100) << "the loop ended before the reads";
  EXPECT_TRUE(testsupport::NothingLeaked()) << "the leaks are listed above";
}

// The folder tree and the first item of each folder, every member read: a calendar's series,
// and mail with HTML and compressed RTF bodies.
TEST(PstStore, AnAllocationThatFailsWhileReadingItemsLeaksNothing) {
  SKIP_WITHOUT_CORPUS();
  // A lambda cannot call itself by name, so it is held in a std::function and captured by
  // reference.
  std::function<void(const std::shared_ptr<CStoreFolder>&)> readTree;
  readTree = [&readTree](const std::shared_ptr<CStoreFolder>& pFolder) {
    (void)pFolder->GetDefaultItemType();
    // One item for each folder keeps the time bearable. The whole tree is read again for each
    // allocation that is made to fail, so the work grows with about the square of the allocations.
    if (pFolder->GetItemCount() > 0) ReadItem(*pFolder->GetItem(0));
    for (std::size_t i = 0; i < pFolder->GetFolderCount(); ++i) readTree(pFolder->GetFolder(i));
  };
  for (const char* pszFile : {"go-pst_32-bit.pst", "tika_testPST_variousBodyTypes.pst"}) {
    SCOPED_TRACE(pszFile);
    // The temporary store lives until the whole expression ends, so it is still there while the
    // tree below its root is read.
    ExpectNoLeakWhenAnAllocationFails(
        [&] { readTree(standin::OpenPstStore(Pst(pszFile), "")->GetRootFolder()); });
  }
}

// An OST names no top folder: it is searched for below the root.
TEST(PstStore, AnAllocationThatFailsWhileLookingForAnOstsTopFolderLeaksNothing) {
  SKIP_WITHOUT_CORPUS();
  // Stops at the top folder and reads no items, so the failures fall on the opening and the
  // search.
  ExpectNoLeakWhenAnAllocationFails([] {
    (void)standin::OpenPstStore(Pst("aspose-net_SampleOstFile.ost"), "")->GetRootFolder();
  });
}

TEST(PstStore, ItemsAreDecodedOnlyWhenRead) {
  SKIP_WITHOUT_CORPUS();
  auto pStore = standin::OpenPstStore(Pst("aspose-net_SampleOstFile.ost"), "");
  std::shared_ptr<CStoreFolder> pInbox;
  for (std::size_t i = 0; i < pStore->GetRootFolder()->GetFolderCount(); ++i) {
    auto pFolder = pStore->GetRootFolder()->GetFolder(i);
    // Picks the Inbox's second subfolder by position; the count of 29 below confirms that it is
    // the one meant.
    if (pFolder->GetName() == "Inbox") pInbox = pFolder->GetFolder(1);  // sub2, 29 items
  }
  ASSERT_NE(pInbox, nullptr);
  // The counter runs for the whole process, so only its difference says anything. It is read
  // before the items are counted, to include that step.
  const long nBefore = standin::CountMapiItemsDecoded();
  ASSERT_EQ(pInbox->GetItemCount(), 29u);
  std::vector<std::shared_ptr<CStoreItem>> items;
  for (std::size_t i = 0; i < pInbox->GetItemCount(); ++i) items.push_back(pInbox->GetItem(i));
  EXPECT_EQ(standin::CountMapiItemsDecoded(), nBefore) << "counting and handing out decode nothing";
  automation::Variant value;
  const auto* pSubject = standin::FindMemberByName(standin::ItemKind::kMail, "Subject");
  (void)items[28]->GetProperty(*pSubject, value);
  (void)items[28]->GetProperty(*pSubject, value);
  // The last of 29 items is read twice. The first read decodes it and the second finds it decoded;
  // a result of 29 would mean that the whole folder was decoded, and 2 that nothing was kept.
  EXPECT_EQ(standin::CountMapiItemsDecoded(), nBefore + 1) << "one item, decoded once";
}

TEST(PstStore, FoldersTakeTheirTypeFromTheContainerClassElseFromTheirFirstItem) {
  SKIP_WITHOUT_CORPUS();
  // nType holds Outlook's item types: 0 mail, 1 appointment, 2 contact, 3 task, 4 journal, 5 note.
  // The two Contacts rows differ because a container class, where there is one, outweighs the
  // items in the folder.
  struct {
    const char* pszFile;
    const char* pszFolder;
    std::int32_t nType;
  } cases[] = {
      {"aspose-java_Outlook.pst", "/Calendar", 1},
      {"aspose-java_Outlook.pst", "/Contacts", 2},
      {"aspose-java_Outlook.pst", "/Journal", 4},
      {"aspose-java_Outlook.pst", "/Tasks", 3},
      {"aspose-java_Outlook.pst", "/Notes", 5},
      {"aspose-java_Outlook.pst", "/Inbox", 0},
      {"aspose-java_SampleContacts.pst", "/Contacts", 0},  // its class says mail
      {"go-pst_support.pst", "/Attività", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pszFile) + c.pszFolder);
    auto pStore = standin::OpenPstStore(Pst(c.pszFile), "");
    CWalk walk;
    Walk(pStore->GetRootFolder(), "", walk);
    EXPECT_EQ(walk.m_types[c.pszFolder], c.nType);
  }
}

TEST(PstStore, CategoriesAndTheWeeklySeriesOfTheSamples) {
  SKIP_WITHOUT_CORPUS();
  auto pSample = standin::OpenPstStore(Pst("pstsdk_sample1.pst"), "");
  auto pItem = pSample->GetRootFolder()->GetFolder(1)->GetItem(0);
  automation::Variant value;
  ASSERT_TRUE(pItem->GetProperty(*standin::FindMemberByName(standin::ItemKind::kMail, "Categories"),
                                 value));
  // An assertion, because the two elements are indexed next. The categories must come in the order
  // given here.
  ASSERT_EQ(value.GetArray().m_elements.size(), 2u);
  EXPECT_EQ(standin::Utf16ToUtf8(value.GetArray().m_elements[0].GetBstr()), "Green Category");
  EXPECT_EQ(standin::Utf16ToUtf8(value.GetArray().m_elements[1].GetBstr()), "Blue Category");

  auto pStore = standin::OpenPstStore(Pst("java-libpst_dist-list.pst"), "");
  std::shared_ptr<CStoreFolder> pCalendar;
  for (std::size_t i = 0; i < pStore->GetRootFolder()->GetFolderCount(); ++i) {
    auto pFolder = pStore->GetRootFolder()->GetFolder(i);
    if (pFolder->GetName() == "Calendar") pCalendar = pFolder;
  }
  ASSERT_NE(pCalendar, nullptr);
  auto pAppointment = pCalendar->GetItem(0);
  bool bRecurring = false;
  // There are two answers: the return value says whether the item stores the flag at all, the
  // argument what it says.
  ASSERT_TRUE(pAppointment->GetStoredIsRecurring(bRecurring));
  EXPECT_TRUE(bRecurring);
  // Reports a member that is missing by its name, and then hands back an empty variant.
  auto pattern = [&](const char* pszName) {
    automation::Variant v;
    EXPECT_TRUE(pAppointment->GetPatternProperty(
        *standin::FindMemberByName(standin::ItemKind::kPattern, pszName), v))
        << pszName;
    return v;
  };
  // 1 is a weekly series.
  EXPECT_EQ(pattern("RecurrenceType").GetI4(), 1);
  // The mask has a bit for each weekday, Sunday 1, Monday 2, Tuesday 4. So 4 is Tuesday, which
  // agrees with the start date, as 2 August 2016 was a Tuesday.
  EXPECT_EQ(pattern("DayOfWeekMask").GetI4(), 4);
  EXPECT_EQ(pattern("Interval").GetI4(), 1);
  EXPECT_EQ(pattern("NoEndDate").GetBool(), automation::kVariantTrue);
  // A series without an end still answers with a count, so NoEndDate has to be consulted before
  // Occurrences is taken as a limit.
  EXPECT_EQ(pattern("Occurrences").GetI4(), 10);
  EXPECT_DOUBLE_EQ(pattern("PatternStartDate").GetDate(),
                   automation::OleDateOfCivil(2016, 8, 2, 0, 0, 0));
  EXPECT_EQ(pattern("Duration").GetI4(), 30);
}

TEST(PstStore, DamagedAndForeignFilesRaiseNamingTheFile) {
  SKIP_WITHOUT_CORPUS();
  testsupport::TempDir dir;
  // A copy cut short, and a file that is no PST at all.
  const std::string strSource = Pst("java-libpst_dist-list.pst");
  const testsupport::CFileState source = testsupport::StateOf(strSource);
  const std::string strCut = dir.Path() + "/cut.pst";
  // The first 64 KiB keep the file's header, so the copy still looks like a PST and the fault
  // shows up only further in.
  std::ofstream(strCut, std::ios::binary) << source.m_strBytes.substr(0, 64 * 1024);
  const std::string strText = dir.Path() + "/text.pst";
  std::ofstream(strText) << "not a personal folders file\n";
  // Four ways for opening to fail, each with a reason of its own, so that a user can tell a
  // damaged file from a wrong path.
  struct {
    std::string strPath;
    const char* pszReason;
  } cases[] = {
      {Pst("aspose-net_AddingBulkMessagesWithImprovedPerformance.pst"), "is damaged"},
      {strText, "is not a PST or OST file"},
      {dir.Path() + "/missing.pst", "does not exist"},
      {dir.Path(), "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strPath);
    try {
      (void)standin::OpenPstStore(c.strPath, "");
      ADD_FAILURE() << "opened";
    } catch (const automation::AutomationError& error) {
      const std::string strError = error.what();
      // The path is looked for in its quotes, so a message that gives only part of it does not
      // pass.
      EXPECT_NE(strError.find("'" + c.strPath + "'"), std::string::npos) << strError;
      EXPECT_NE(strError.find(c.pszReason), std::string::npos) << strError;
    }
  }
  // The cut copy either refuses to open or opens with parts that raise; it never crashes.
  try {
    // Both outcomes are accepted, since where the cut takes effect depends on what is read. Walk
    // itself checks the damaged items; an error from anywhere else must name the file.
    auto pStore = standin::OpenPstStore(strCut, "");
    CWalk walk;
    Walk(pStore->GetRootFolder(), "", walk);
  } catch (const automation::AutomationError& error) {
    EXPECT_NE(std::string(error.what()).find(strCut), std::string::npos) << error.what();
  }
  ::unlink(strCut.c_str());
  ::unlink(strText.c_str());
  EXPECT_TRUE(testsupport::StateOf(strSource) == source);
}

TEST(PstStore, APasswordChecksumAdmitsOnlyItsPassword) {
  SKIP_WITHOUT_CORPUS();
  // No password, another letter case and a trailing blank: the comparison is exact and nothing is
  // trimmed.
  for (const char* pszWrong : {"", "Test", "test "}) {
    SCOPED_TRACE(pszWrong);
    try {
      (void)standin::OpenPstStore(Pst("pstsdk_test_ansi.pst"), pszWrong);
      ADD_FAILURE() << "opened";
    } catch (const automation::AutomationError& error) {
      const std::string strError = error.what();
      EXPECT_NE(strError.find("protected by a password"), std::string::npos) << strError;
      // Any text contains the empty string, so this check makes sense only for the other
      // passwords.
      if (*pszWrong != '\0') {
        EXPECT_EQ(strError.find(pszWrong), std::string::npos) << "the password is never shown";
      }
    }
  }
  // The right password still opens the file after three refusals.
  EXPECT_NO_THROW((void)standin::OpenPstStore(Pst("pstsdk_test_ansi.pst"), "test"));
  EXPECT_THROW((void)standin::OpenPstStore(Pst("java-libpst_passworded.pst"), ""),
               automation::AutomationError);
  EXPECT_NO_THROW((void)standin::OpenPstStore(Pst("java-libpst_dist-list.pst"), "anything"))
      << "a file without a checksum takes any password";
}

// ----- Files kept for later logons -------------------------------------------------------------

// Sets how long a file must have stood unchanged to be kept, for the scope.
class CQuietTime {
 public:
  // While an object of this class lives, another quiet time applies. The tests use it to have
  // files kept that they have just written.
  explicit CQuietTime(int nSeconds) { standin::SetPstQuietSeconds(nSeconds); }
  // Puts back the standard time and not the one found before, so these objects must not be nested.
  ~CQuietTime() { standin::SetPstQuietSeconds(standin::kPstQuietSeconds); }
  // A copy would reset the time when the first of the two objects ended, while the other was still
  // meant to hold it.
  CQuietTime(const CQuietTime&) = delete;
  CQuietTime& operator=(const CQuietTime&) = delete;
};

// How many files each call of `open` opened.
template <typename F>
long Opened(F open) {
  // Works by the difference of a counter for the whole process, so earlier openings do not matter.
  // 1 means that the file was opened, 0 that a kept one served or that the call was refused before
  // opening.
  const long nBefore = standin::CountPstFilesOpened();
  open();
  return standin::CountPstFilesOpened() - nBefore;
}

// The store is a temporary and is gone on return, so after this call only the cache can still hold
// the file.
std::string RootName(const std::string& strPath, const std::string& strPassword = "") {
  return standin::OpenPstStore(strPath, strPassword)->GetRootFolder()->GetName();
}

TEST(PstStore, AFileKeptForOneCodePageIsOpenedAgainForAnother) {
  SKIP_WITHOUT_CORPUS();
  // Folder names are read in the store's code page when a file is opened: a file kept for one
  // code page must not serve a logon that names another.
  standin::ForgetKeptPstFiles();
  const std::string strAnsi = Pst("go-pst_32-bit.pst");
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strAnsi, "", 1252); }), 1);
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strAnsi, "", 932); }), 1);
  // The two entries live side by side: opening for 932 has not pushed out the one for 1252, so
  // neither opens the file again.
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strAnsi, "", 1252); }), 0);
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strAnsi, "", 932); }), 0);
  // A code page that cannot be used is refused before the file is touched, hence no opening is
  // counted.
  EXPECT_EQ(Opened([&] {
              ExpectAutomationError([&] { (void)standin::OpenPstStore(strAnsi, "", 50220); },
                                    automation::kDispE_Exception,
                                    {strAnsi, "cannot be read in code page 50220"});
            }),
            0);
  standin::ForgetKeptPstFiles();
}

TEST(PstStore, ALaterOpenOfTheSameFileReusesTheOpenedFileAndItsFolders) {
  SKIP_WITHOUT_CORPUS();
  standin::ForgetKeptPstFiles();
  const std::string strOst = Pst("java-libpst_dist-list.pst");
  std::shared_ptr<standin::CStore> pFirst;
  EXPECT_EQ(Opened([&] { pFirst = standin::OpenPstStore(strOst, ""); }), 1);
  CWalk first;
  // Walks the first store completely before the second is opened, so the comparison below sets a
  // freshly opened file against a reused one.
  Walk(pFirst->GetRootFolder(), "", first);
  std::shared_ptr<standin::CStore> pSecond;
  EXPECT_EQ(Opened([&] { pSecond = standin::OpenPstStore(strOst, ""); }), 0);
  // The stores are separate objects over one opened file, and the StoreID is the same because it
  // belongs to the file and not to the logon.
  EXPECT_NE(pSecond, pFirst) << "every logon has a store of its own";
  EXPECT_EQ(pSecond->GetStoreId(), pFirst->GetStoreId());
  CWalk second;
  Walk(pSecond->GetRootFolder(), "", second);
  EXPECT_EQ(second.m_items, first.m_items);
  EXPECT_EQ(second.m_types, first.m_types);
  EXPECT_EQ(second.m_nDamaged, first.m_nDamaged);
  // The first store's objects still read after the file was handed to the second.
  pSecond.reset();
  // The reading is the point here: the first store must still answer after the second, which
  // shared its file, has been destroyed.
  EXPECT_EQ(pFirst->GetRootFolder()->GetFolderCount(), pFirst->GetRootFolder()->GetFolderCount());
  // Drops the cache's hold on the file while pFirst still uses it. The next open has to start
  // anew, and the walk after it shows that pFirst kept what it needs.
  standin::ForgetKeptPstFiles();
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strOst, ""); }), 1) << "forgotten";
  CWalk third;
  Walk(pFirst->GetRootFolder(), "", third);
  EXPECT_EQ(third.m_items, first.m_items) << "objects outlive their file's place in the cache";
}

TEST(PstStore, AKeptFileThatIsReplacedOrChangedIsOpenedAfresh) {
  SKIP_WITHOUT_CORPUS();
  testsupport::TempDir dir;
  CQuietTime quiet(0);  // the copies below are written moments before they are opened
  // Replaced: a link that comes to name another file (the corpus files stay untouched).
  const std::string strLink = dir.Path() + "/store.pst";
  // Makes the link under another name and renames it into place, because symlink fails if the name
  // exists, while rename replaces it in one step.
  auto link = [&](const std::string& strTarget) {
    const std::string strNew = dir.Path() + "/new.pst";
    ASSERT_EQ(::symlink(strTarget.c_str(), strNew.c_str()), 0);
    ASSERT_EQ(::rename(strNew.c_str(), strLink.c_str()), 0);
  };
  link(Pst("pstsdk_sample1.pst"));
  std::string strName;
  EXPECT_EQ(Opened([&] { strName = RootName(strLink); }), 1);
  EXPECT_EQ(Opened([&] { EXPECT_EQ(RootName(strLink), strName); }), 0);
  // The path is the same as before but leads to another file, so a cache that went by the path
  // alone would serve the old store.
  link(Pst("go-pst_32-bit.pst"));
  std::string strOther;
  // The new file is opened once and is then itself kept, as the next line shows.
  EXPECT_EQ(Opened([&] { strOther = RootName(strLink); }), 1);
  EXPECT_EQ(Opened([&] { EXPECT_EQ(RootName(strLink), strOther); }), 0);

  // Changed: a copy whose times are set, and one rewritten with other bytes of the same size.
  const testsupport::CFileState source = testsupport::StateOf(Pst("go-pst_32-bit.pst"));
  const std::string strCopy = WriteFile(dir.Path(), "copy.pst", source.m_strBytes);
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strCopy, ""); }), 1);
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strCopy, ""); }), 0);
  // Access and modification time, both far from the present. The bytes stay the same, so the new
  // opening below is due to the times alone.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, strCopy.c_str(), times, 0), 0);
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strCopy, ""); }), 1) << "touched";
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strCopy, ""); }), 0);
  std::string strDamaged = source.m_strBytes;
  strDamaged[0] = 'X';  // no longer a PST: a kept store handed out in error would still open
  {
    // Opening for both reading and writing does not truncate, so the same file is overwritten in
    // place. Neither the path nor the size nor the file's identity gives the change away.
    std::ofstream out(strCopy, std::ios::binary | std::ios::in | std::ios::out);
    out << strDamaged;
  }
  // A time that differs from the one set before, so that the change shows whatever the resolution
  // of the file system's clock.
  const timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, strCopy.c_str(), later, 0), 0);
  EXPECT_THROW((void)standin::OpenPstStore(strCopy, ""), automation::AutomationError)
      << "rewritten in place with the same size";
  EXPECT_TRUE(testsupport::StateOf(Pst("go-pst_32-bit.pst")) == source);
}

TEST(PstStore, AFileWrittenMomentsAgoIsNotKept) {
  SKIP_WITHOUT_CORPUS();
  testsupport::TempDir dir;
  const std::string strCopy =
      WriteFile(dir.Path(), "fresh.pst", testsupport::StateOf(Pst("go-pst_32-bit.pst")).m_strBytes);
  // Its times may not change when it is rewritten within the file system's clock tick.
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strCopy, ""); }), 1);
  // The second open counts too, because here the normal quiet time applies. The test before this
  // one sets it to 0 and gets 0 openings for its copies.
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strCopy, ""); }), 1);
}

TEST(PstStore, AKeptFileChecksThePasswordOfEveryOpen) {
  SKIP_WITHOUT_CORPUS();
  standin::ForgetKeptPstFiles();
  const std::string strAnsi = Pst("pstsdk_test_ansi.pst");
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strAnsi, "test"); }), 1);
  for (const char* pszWrong : {"", "nope", "Test"}) {
    SCOPED_TRACE(pszWrong);
    // The count is 0 and the message is the same as for a first open: the kept file can judge a
    // password without being opened again.
    EXPECT_EQ(Opened([&] {
                ExpectAutomationError([&] { (void)standin::OpenPstStore(strAnsi, pszWrong); },
                                      automation::kDispE_Exception,
                                      {"'" + strAnsi + "'", "protected by a password"});
              }),
              0)
        << "refused by the kept file";
  }
  // The refusals have not cost the file its place in the cache.
  EXPECT_EQ(Opened([&] { (void)standin::OpenPstStore(strAnsi, "test"); }), 0);
  // Refused at its first open, a file is refused again when it is opened next.
  standin::ForgetKeptPstFiles();
  EXPECT_THROW((void)standin::OpenPstStore(strAnsi, "nope"), automation::AutomationError);
  // The first refusal must not leave behind a file that a later open could reach without the
  // check.
  EXPECT_THROW((void)standin::OpenPstStore(strAnsi, "nope"), automation::AutomationError);
  EXPECT_NO_THROW((void)standin::OpenPstStore(strAnsi, "test"));
}

TEST(PstStore, OnlyTheLastFilesOpenedAreKept) {
  SKIP_WITHOUT_CORPUS();
  standin::ForgetKeptPstFiles();
  const std::vector<std::string> files = {Pst("pstsdk_sample1.pst"), Pst("pstsdk_submessage.pst"),
                                          Pst("go-pst_32-bit.pst"), Pst("outlook-pst-rs_Empty.pst"),
                                          Pst("java-libpst_dist-list.pst")};
  // The list must be exactly one longer than the cache. If the limit changes, this stops the test,
  // and files have to be added or removed.
  ASSERT_EQ(files.size(), standin::kPstFilesKept + 1);
  auto open = [&](std::size_t i) { return Opened([&] { (void)RootName(files[i]); }); };
  // Fills the cache with files 0 to 3, each opened for the first time.
  for (std::size_t i = 0; i < standin::kPstFilesKept; ++i) EXPECT_EQ(open(i), 1) << i;
  // Besides reusing file 0, this makes it the most recent. From the oldest use on, the order is
  // now 1, 2, 3, 0.
  EXPECT_EQ(open(0), 0);
  EXPECT_EQ(open(standin::kPstFilesKept), 1);  // drops the least recently used: file 1
  // After file 4 has pushed out file 1, the cache holds 2, 3, 0 and 4. Files 0 and 2 are therefore
  // served from it, and file 1 has to be opened again; dropping by age of opening would have lost
  // file 0 instead.
  EXPECT_EQ(open(0), 0);
  EXPECT_EQ(open(2), 0);
  EXPECT_EQ(open(1), 1);
  standin::ForgetKeptPstFiles();
}

TEST(PstStore, LogonRaisesNamingTheFileAndKeepsNothingOfAFailedProfile) {
  SKIP_WITHOUT_CORPUS();
  using namespace standintest;
  testsupport::TempDir dir;
  const std::string strBad = Pst("aspose-net_AddingBulkMessagesWithImprovedPerformance.pst");
  // Bad lists a readable store before the damaged one, so its logon fails after a store has
  // already been opened.
  const std::string strProfiles = WriteFile(
      dir.Path(), "profiles.ini",
      "[Profile Good]\nStore1=" + Pst("pstsdk_test_ansi.pst") +
          "\n[Profile Bad]\nStore1=" + Pst("pstsdk_sample1.pst") + "\nStore2=" + strBad + "\n");
  ScopedEnv env("ZEDOVOVA_PROFILES", strProfiles.c_str());
  DispatchPtr app = standin::CreateApplication();
  DispatchPtr ns = CallObject(app, automation::dispid::kGetNamespace, {Text("MAPI")});
  auto logon = [&](const char* pszProfile, const char* pszPassword) {
    Call(ns, automation::dispid::kLogon,
         {Text(pszProfile), Text(pszPassword), Variant::Bool(0), Variant::Bool(0)});
  };
  ExpectAutomationError([&] { logon("Bad", ""); }, automation::kDispE_Exception,
                        {"'" + strBad + "'", "is damaged"});
  // The second failure is of another kind, a refused password, and comes before any logon has
  // succeeded in this session.
  ExpectAutomationError([&] { logon("Good", "nope"); }, automation::kDispE_Exception,
                        {"pstsdk_test_ansi.pst", "protected by a password"});
  logon("Good", "test");
  DispatchPtr folders = GetObject(ns, automation::dispid::kFolders);
  // One folder means that the readable store of Bad was not left over in the session.
  EXPECT_EQ(Get(folders, automation::dispid::kCount).GetI4(), 1);
  // The member is given by its number here, and it answers with the folder's name.
  EXPECT_EQ(TextOf(Get(ItemAt(folders, 1), 0x3001)), "Personal Folders");
  ::unlink(strProfiles.c_str());
}

// ----- MSG folders -----------------------------------------------------------------------------

class MsgStore : public ::testing::Test {
 protected:
  // Links corpus MSG files into folder `strFolder` of the store directory, with an optional
  // .folder file naming its container class.
  void Folder(const std::string& strFolder, const std::vector<std::string>& files,
              const std::string& strClass = {}) {
    // From the second call on, the store directory exists already. The results of mkdir are not
    // checked; a missing directory makes the links or files below fail.
    const std::string strDir = m_dir.Path() + "/store/" + strFolder;
    ::mkdir((m_dir.Path() + "/store").c_str(), 0700);
    ::mkdir(strDir.c_str(), 0700);
    m_created.push_back(strDir);
    for (const std::string& strFile : files) {
      const std::string strLink = strDir + "/" + strFile;
      // Links spare copying the corpus files, and TearDown then removes the links and not their
      // targets.
      ASSERT_EQ(::symlink((testsupport::CorpusDir() + "/msg/" + strFile).c_str(), strLink.c_str()),
                0);
      m_links.push_back(strLink);
    }
    // Without a class no .folder file is written, and the folder's type has to come from its
    // items.
    if (!strClass.empty()) {
      std::ofstream(strDir + "/.folder") << strClass << "\n";
      // Whatever is put into the directories must be listed here, or TearDown cannot remove them.
      m_links.push_back(strDir + "/.folder");
    }
  }
  // Writes the MSG file `strName` with `properties` into folder `strFolder` (made by Folder).
  void Write(const std::string& strFolder, const std::string& strName,
             const std::vector<testsupport::CMsgProperty>& properties) {
    // The directory has to exist, so Folder is called first, with an empty list if no corpus files
    // are wanted.
    const std::string strPath = m_dir.Path() + "/store/" + strFolder + "/" + strName;
    ASSERT_TRUE(testsupport::WriteMsgFile(strPath, properties)) << strPath;
    m_links.push_back(strPath);
  }
  void TearDown() override {
    // Files go before directories, since rmdir removes only empty ones; the store directory, which
    // holds the others, comes last.
    for (const auto& s : m_links) ::unlink(s.c_str());
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) ::rmdir(it->c_str());
    ::rmdir((m_dir.Path() + "/store").c_str());
  }
  // Searches only the folders directly below the root and returns null if none has the name, so
  // callers check the result before they use it.
  std::shared_ptr<CStoreFolder> Find(standin::CStore& store, const std::string& strName) {
    auto pRoot = store.GetRootFolder();
    for (std::size_t i = 0; i < pRoot->GetFolderCount(); ++i) {
      if (pRoot->GetFolder(i)->GetName() == strName) return pRoot->GetFolder(i);
    }
    return nullptr;
  }
  testsupport::TempDir m_dir;
  std::vector<std::string> m_links, m_created;
};

TEST_F(MsgStore, FoldersOfMsgFilesServeTheirItemKinds) {
  SKIP_WITHOUT_CORPUS();
  // Calendar and Notes name their container class, while Contacts, Tasks and Mail do not. The
  // cases below thus cover both ways to a folder's type.
  Folder("Calendar",
         {"aspose-java_Meeting_with_Recurring_Occurrences.msg", "poi_msgClassAppointment.msg"},
         "IPF.Appointment");
  Folder("Contacts", {"poi_msgClassContact.msg", "ruby-msg_contact-unicode.msg"});
  Folder("Notes", {"poi_msgClassStickyNote.msg"}, "IPF.StickyNote");
  Folder("Tasks", {"aspose-java_MapiTask.msg", "poi_msgClassTask.msg"});
  Folder("Mail", {"poi_keywords.msg", "ruby-msg_qwerty_2-with_custom_properties.msg",
                  "poi_ASCII_CP1251_LCID1049.msg",
                  "poi_clusterfuzz-testcase-minimized-POIHSMFFuzzer-5336473854148608.msg"});
  auto pStore = standin::OpenMsgFolderStore(m_dir.Path() + "/store");
  // The store takes its name from the directory.
  EXPECT_EQ(pStore->GetRootFolder()->GetName(), "store");
  struct {
    const char* pszFolder;
    std::int32_t nType;
    standin::ItemKind nKind;
  } cases[] = {{"Calendar", 1, standin::ItemKind::kAppointment},
               {"Contacts", 2, standin::ItemKind::kContact},
               {"Notes", 5, standin::ItemKind::kNote},
               {"Tasks", 3, standin::ItemKind::kTask},
               {"Mail", 0, standin::ItemKind::kMail}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszFolder);
    auto pFolder = Find(*pStore, c.pszFolder);
    ASSERT_NE(pFolder, nullptr);
    EXPECT_EQ(pFolder->GetDefaultItemType(), c.nType);
    EXPECT_EQ(pFolder->GetItem(0)->GetKind(), c.nKind);
    ASSERT_NE(pStore->FindFolder(pFolder->GetEntryId()), nullptr);
    EXPECT_EQ(pStore->FindFolder(pFolder->GetEntryId())->GetName(), c.pszFolder);
  }
  // The recurring meeting kept in the calendar reads as its weekly series.
  auto pMeeting = Find(*pStore, "Calendar")->GetItem(0);
  EXPECT_TRUE(pMeeting->HasRecurrencePattern());
  automation::Variant value;
  ASSERT_TRUE(pMeeting->GetPatternProperty(
      *standin::FindMemberByName(standin::ItemKind::kPattern, "RecurrenceType"), value));
  EXPECT_EQ(value.GetI4(), 1);

  // Keywords, a user property, 8-bit text in its code page; the fuzzed file never crashes.
  auto pMail = Find(*pStore, "Mail");
  CWalk walk;
  // Reads every member of the four mails, the fuzzed one included. It may raise, which Walk
  // accepts, but it must not bring the process down.
  Walk(pMail, "", walk);
  // Items come in the order of their file names, not in the order they were linked: 0 is the
  // CP1251 file, 1 the fuzzed one, 2 the keywords and 3 the custom properties.
  ASSERT_TRUE(pMail->GetItem(0)->GetProperty(
      *standin::FindMemberByName(standin::ItemKind::kMail, "Subject"), value));
  EXPECT_EQ(standin::Utf16ToUtf8(value.GetBstr()),
            "Subject "
            "\xD0\xB0\xD0\xB2\xD1\x82\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x82\xD0\xB8\xD1\x87\xD0\xB5\xD1"
            "\x81\xD0\xBA\xD0\xB8 Subject");
  ASSERT_TRUE(pMail->GetItem(2)->GetProperty(
      *standin::FindMemberByName(standin::ItemKind::kMail, "Categories"), value));
  EXPECT_EQ(value.GetArray().m_elements.size(), 4u);
  auto pCustom = pMail->GetItem(3);
  ASSERT_EQ(pCustom->GetUserPropertyCount(), 1u);
  EXPECT_EQ(pCustom->GetUserProperty(0).m_strName, "MY_NAMED_PROPERTY");
  // 1 is olText in Outlook's numbering of user property types.
  EXPECT_EQ(pCustom->GetUserProperty(0).m_nType, 1);
  // Entry IDs from outside the store lead nowhere.
  const std::string strUp = "F:../..";
  EXPECT_EQ(pStore->FindFolder(
                standin::HexOf(reinterpret_cast<const std::uint8_t*>(strUp.data()), strUp.size())),
            nullptr);
}

// A logon to a folder of MSG files and a read of its items, with the Nth allocation failing for
// every N until they succeed: each run ends in an automation error or std::bad_alloc, and leaves
// no file or folder open (the profiles file, the listings, the MSG files) and nothing leaked.
TEST_F(MsgStore, AnAllocationThatFailsInALogonOrAReadLeavesNothingBehind) {
  using namespace standintest;
  using testsupport::BytesOf;
  // This test writes its own messages and so runs without the corpus.
  Folder("Mail", {});
  // In a tag the upper half is the property and the lower half its type: 001E 8-bit text, 0003 a
  // number, 0102 binary. This mail has only a compressed RTF body and the next only HTML, so both
  // ways of making a plain text body are run.
  Write("Mail", "1.msg",
        {{0x001A001E, BytesOf("IPM.Note")},
         {0x0037001E, BytesOf("Hello")},
         {0x0E040003, testsupport::Le32Bytes(1)},
         {0x10090102, testsupport::LiteralLzfu("{\\rtf1\\ansi Body\\par}")}});
  Write("Mail", "2.msg",
        {{0x001A001E, BytesOf("IPM.Note")},
         {0x1013001E, BytesOf("<html><body><p>Hello</p><p>there</p></body></html>")}});
  const std::string strProfiles =
      WriteFile(m_dir.Path(), "profiles.ini", "[Profile Msg]\nStore1=" + m_dir.Path() + "/store\n");
  m_links.push_back(strProfiles);
  ScopedEnv env("ZEDOVOVA_PROFILES", strProfiles.c_str());
  // Everything is created anew in each call, from the application down to the bodies, and released
  // at its end. Whatever is left after a run is therefore a leak.
  auto logOnAndRead = [] {
    DispatchPtr app = standin::CreateApplication();
    DispatchPtr ns = CallObject(app, automation::dispid::kGetNamespace, {Text("MAPI")});
    Call(ns, automation::dispid::kLogon,
         {Text("Msg"), Text(""), Variant::Bool(0), Variant::Bool(0)});
    DispatchPtr root = ItemAt(GetObject(ns, automation::dispid::kFolders), 1);
    DispatchPtr items = GetObject(ItemAt(GetObject(root, automation::dispid::kFolders), 1),
                                  automation::dispid::kItems);
    for (std::int32_t i = 1; i <= 2; ++i) {
      DispatchPtr item = ItemAt(items, i);
      (void)Get(item, automation::dispid::kSubject);
      (void)Get(item, automation::dispid::kBody);
    }
  };
  // The first logon loads what the libraries keep for the process.
  logOnAndRead();
  // Measured after the warm-up, as the number to which every run has to return.
  const std::size_t nOpen = CountOpenDescriptors();
  const long nRuns = testsupport::RunFailingEachAllocation(
      [&] {
        try {
          logOnAndRead();
        } catch (const automation::AutomationError&) {
        }
      },
      [&] { EXPECT_EQ(CountOpenDescriptors(), nOpen); });
  EXPECT_GT(nRuns, 100) << "the loop ended before the reads";
  EXPECT_TRUE(testsupport::NothingLeaked()) << "the leaks are listed above";
}

TEST_F(MsgStore, EightBitTextsOfAnAnsiMsgReadInTheirCodePage) {
  // "日本語" in Shift-JIS, as a Japanese Outlook writes 8-bit texts.
  const std::vector<std::uint8_t> sjis = {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA};
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  using testsupport::BytesOf;
  using testsupport::Le32Bytes;
  Folder("Mail", {});
  Folder("Contacts", {}, "IPF.Contact");
  // ISO-2022-JP mail, whose 8-bit texts are in 932: once read as replacement characters.
  Write("Mail", "1.msg",
        {{0x001A001E, BytesOf("IPM.Note")}, {0x0037001E, sjis}, {0x3FDE0003, Le32Bytes(50220)}});
  // A message that says nothing of its code page: the store's.
  Write("Mail", "2.msg", {{0x001A001E, BytesOf("IPM.Note")}, {0x0037001E, sjis}});
  // A contact whose locale is Japanese.
  Write("Contacts", "1.msg",
        {{0x001A001E, BytesOf("IPM.Contact")}, {0x3A11001E, sjis}, {0x3FF10003, Le32Bytes(1041)}});
  // A rich-text-only mail.
  Write("Mail", "3.msg",
        {{0x001A001E, BytesOf("IPM.Note")},
         {0x10090102, testsupport::LiteralLzfu("{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\par ok}")}});

  auto read = [&](standin::CStore& store, const char* pszFolder, std::size_t nItem,
                  const char* pszMember) {
    auto pFolder = Find(store, pszFolder);
    EXPECT_NE(pFolder, nullptr);
    if (pFolder == nullptr) return std::string();
    auto pItem = pFolder->GetItem(nItem);
    automation::Variant value;
    const standin::CPropertyDef* pDef = standin::FindMemberByName(pItem->GetKind(), pszMember);
    EXPECT_NE(pDef, nullptr) << pszMember;
    if (pDef == nullptr || !pItem->GetProperty(*pDef, value)) return std::string("<none>");
    return standin::Utf16ToUtf8(value.GetBstr());
  };
  const std::string strStore = m_dir.Path() + "/store";
  auto pDefault = standin::OpenMsgFolderStore(strStore);
  // The message names 50220, but its 8-bit texts are read in 932, the Windows code page for the
  // same language.
  EXPECT_EQ(read(*pDefault, "Mail", 0, "Subject"), japanese);
  // The contact gives no code page, only a locale. 1041 is Japanese, which leads to 932.
  EXPECT_EQ(read(*pDefault, "Contacts", 0, "LastName"), japanese);
  // Byte by byte in 1252: 93 is an opening quotation mark, FA is ú, 96 a dash, 7B a brace, 8C is Œ
  // and EA is ê.
  EXPECT_EQ(read(*pDefault, "Mail", 1, "Subject"),
            "\xE2\x80\x9C\xC3\xBA\xE2\x80\x93{\xC5\x92\xC3\xAA")
      << "no code page anywhere: 1252";
  // The RTF names its own code page, so the escapes 93 and fa have to be joined into one character
  // before they are decoded. The paragraph mark becomes CR LF, and the blank after it only ends
  // the control word.
  EXPECT_EQ(read(*pDefault, "Mail", 2, "Body"), "\xE6\x97\xA5\r\nok");

  // The same files, opened with another default: only the message that says nothing of its code
  // page depends on it.
  auto pJapanese = standin::OpenMsgFolderStore(strStore, 932);
  EXPECT_EQ(read(*pJapanese, "Mail", 1, "Subject"), japanese);

  // The profile names the store's code page beside the store.
  const auto set = standin::CProfileSet::Parse(
      "[Profile Japan]\nStore1=" + strStore + "\nCodePage1=932\n", "profiles.ini", m_dir.Path());
  // Takes the way a logon takes, so it shows that the number from CodePage1 reaches the store at
  // the matching position.
  auto stores = standin::OpenProfileStores(set.Find("Japan"));
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(read(*stores[0], "Mail", 1, "Subject"), japanese);

  // 50220 is accepted inside a message, where 932 stands in for it, but not as the code page of a
  // store.
  ExpectAutomationError([&] { (void)standin::OpenMsgFolderStore(strStore, 50220); },
                        automation::kDispE_Exception, {strStore, "code page 50220"});
}

TEST_F(MsgStore, AFileThatIsNoMsgFileIsAnItemThatRaises) {
  Folder("Inbox", {});
  const std::string strBad = m_dir.Path() + "/store/Inbox/bad.msg";
  std::ofstream(strBad) << "plain text";
  m_links.push_back(strBad);
  auto pStore = standin::OpenMsgFolderStore(m_dir.Path() + "/store");
  auto pInbox = Find(*pStore, "Inbox");
  // The file counts as an item although it cannot be read, so the folder's count does not depend
  // on the state of its files.
  ASSERT_EQ(pInbox->GetItemCount(), 1u);
  automation::Variant value;
  try {
    (void)pInbox->GetItem(0)->GetProperty(
        *standin::FindMemberByName(standin::ItemKind::kMail, "Subject"), value);
    FAIL() << "read";
  } catch (const automation::AutomationError& error) {
    // The message must give the full path, since the folder may hold many files and only this one
    // is at fault.
    EXPECT_NE(std::string(error.what()).find(strBad), std::string::npos) << error.what();
  }
  // A missing directory raises at once on opening, unlike a bad file within a store, which raises
  // when its item is read.
  EXPECT_THROW((void)standin::OpenMsgFolderStore(m_dir.Path() + "/nowhere"),
               automation::AutomationError);
}

}  // namespace
