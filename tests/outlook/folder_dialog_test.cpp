// tests/outlook/folder_dialog_test.cpp: the Choose Folder dialog over a scripted tree.
#include "outlook/folder_dialog.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/outlook/fake_folders.h"
#include "tests/outlook/scripted_tree.h"

namespace {

using platform::DialogResult;
using platform::kTreeRoot;
using testsupport::CFakeFolder;
using testsupport::CFakeOutlook;
using testsupport::CScriptedDialog;
using testsupport::CScriptedTree;
namespace dispid = automation::dispid;
using automation::ol::ItemType;

using Messages = std::vector<std::pair<std::string, std::string>>;

// Two stores. "Personal Folders" holds, in the store's own order: Inbox (with Projects, which
// holds Alpha, and Archive), Calendar, Notes (a notes folder), Contacts and Journal (which holds
// only Old). "Backup" has no subfolders.
class FolderDialogTest : public ::testing::Test {
 protected:
  // Add takes the parent first, null for a store, and the order of the calls matters. Inbox comes
  // first under Personal Folders and Projects first under Inbox, which makes the initial chain
  // Inbox, Projects, Alpha.
  void SetUp() override {
    m_pPersonal = m_outlook.Add(nullptr, "Personal Folders", ItemType::kMail);
    m_pInbox = m_outlook.Add(m_pPersonal, "Inbox", ItemType::kMail);
    m_pProjects = m_outlook.Add(m_pInbox, "Projects", ItemType::kMail);
    m_outlook.Add(m_pProjects, "Alpha", ItemType::kTask);
    m_outlook.Add(m_pInbox, "Archive", ItemType::kMail);
    m_outlook.Add(m_pPersonal, "Calendar", ItemType::kAppointment);
    m_outlook.Add(m_pPersonal, "Notes", ItemType::kNote);
    m_outlook.Add(m_pPersonal, "Contacts", ItemType::kContact);
    m_pJournal = m_outlook.Add(m_pPersonal, "Journal", ItemType::kJournal);
    m_outlook.Add(m_pJournal, "Old", ItemType::kJournal);
    m_pBackup = m_outlook.Add(nullptr, "Backup", ItemType::kMail);

    // The current location is shared by the whole program and decides what gets preselected, so it
    // is emptied before and after each test; otherwise a path left by one test would select a
    // folder in the next.
    outlook::CurrentLocation().clear();
    platform::SetMessageSink([this](const std::string& caption, const std::string& text) {
      m_messages.emplace_back(caption, text);
    });
  }
  void TearDown() override {
    // The sink's lambda captures this fixture, so it has to go before the fixture is destroyed.
    platform::SetMessageSink({});
    outlook::CurrentLocation().clear();
  }

  // A dialog over the fake model, initialised on `m_pTree`.
  bool Init() {
    // The dialog writes its choice and the identities into the fixture's members. Init may be
    // called several times in a test and does not empty those members: a test that looks up
    // identities after a second call clears the arrays first.
    m_pDialog = std::make_unique<outlook::CFoldersTreeDlg>(
        automation::DispatchDriver(m_outlook.Application()), m_strChosenName, m_nChosenIndex,
        m_entryIds, m_storeIds);
    m_pTree = std::make_unique<CScriptedTree>(*m_pDialog);
    return m_pDialog->OnInitDialog(*m_pTree);
  }

  platform::TreeItem Item(const std::vector<std::string>& path) {
    platform::TreeItem h = m_pTree->Find(path);
    EXPECT_NE(h, kTreeRoot) << "no item " << path.back();
    return h;
  }
  // Turns the chosen index into an entry ID by looking it up in m_entryIds. Both -1 and an index
  // past the end give "(none)", so a wrong index fails a comparison instead of reading outside the
  // array.
  std::string ChosenEntryId() const {
    if (m_nChosenIndex < 0 || static_cast<std::size_t>(m_nChosenIndex) >= m_entryIds.size()) {
      return "(none)";
    }
    return m_entryIds[static_cast<std::size_t>(m_nChosenIndex)];
  }

  CFakeOutlook m_outlook;
  CFakeFolder* m_pPersonal = nullptr;
  CFakeFolder* m_pInbox = nullptr;
  CFakeFolder* m_pProjects = nullptr;
  CFakeFolder* m_pJournal = nullptr;
  CFakeFolder* m_pBackup = nullptr;
  Messages m_messages;

  // From here to m_storeIds are the dialog's outputs. m_nChosenIndex is a position in both arrays,
  // which run in parallel: the entry ID and store ID of one folder stand at the same index. A
  // value of -1 means no choice.
  std::string m_strChosenName;
  std::int32_t m_nChosenIndex = -1;
  std::vector<std::string> m_entryIds, m_storeIds;
  std::unique_ptr<outlook::CFoldersTreeDlg> m_pDialog;
  std::unique_ptr<CScriptedTree> m_pTree;
};

// ---------------------------------------------------------------------------------------------
// Filling the tree
// ---------------------------------------------------------------------------------------------

TEST_F(FolderDialogTest, OpensWithStoresAndOneChainOfFirstSubfoldersEach) {
  ASSERT_TRUE(Init());
  // Stores sorted and shown with the store image; below a folder only its first subfolder, and
  // below that its own first one; Backup has nothing to expand.
  EXPECT_EQ(m_pTree->Dump(),
            "Backup [6]\n"
            "Personal Folders [6]\n"
            "  Inbox [0]\n"
            "    Projects [0]\n"
            "      Alpha [3]\n");
  // Only the first subfolder of each collection was fetched.
  EXPECT_EQ(m_outlook.Log()["Personal Folders.Item"], 1);
  EXPECT_EQ(m_outlook.Log()["Inbox.Item"], 1);
  EXPECT_EQ(m_outlook.Log().count("Calendar.Folders"), 0u);
  // Each item's data is its index into the identity arrays, in insertion order.
  EXPECT_EQ(m_entryIds,
            (std::vector<std::string>{"Personal Folders", "Personal Folders/Inbox",
                                      "Personal Folders/Inbox/Projects",
                                      "Personal Folders/Inbox/Projects/Alpha", "Backup"}));
  EXPECT_EQ(m_storeIds[4], "store:Backup");
  EXPECT_EQ(m_storeIds[3], "store:Personal Folders");
  for (const auto& path : std::vector<std::vector<std::string>>{
           {"Backup"}, {"Personal Folders", "Inbox", "Projects"}}) {
    // Display order and insertion order differ: Backup is the first row but holds data 4, as it
    // was inserted after the chain of Personal Folders, while Projects holds data 2.
    platform::TreeItem h = Item(path);
    EXPECT_EQ(m_entryIds[static_cast<std::size_t>(m_pTree->GetItemData(h))],
              path.size() == 1 ? "Backup" : "Personal Folders/Inbox/Projects");
  }
  // Nothing selected without a location; the wait cursor was put back.
  EXPECT_EQ(m_pTree->GetSelectedItem(), kTreeRoot);
  EXPECT_EQ(m_nChosenIndex, -1);
}

TEST_F(FolderDialogTest, WaitCursorIsRestoredAfterFillingEvenWhenFillingFails) {
  platform::CCursorCounts before = platform::GetCursorCounts();
  ASSERT_TRUE(Init());
  platform::CCursorCounts after = platform::GetCursorCounts();
  EXPECT_GE(after.m_nShown - before.m_nShown, 1);
  EXPECT_EQ(after.m_nShown - before.m_nShown, after.m_nRestored - before.m_nRestored);

  // Now the collection of top-level folders yields no object for an item. Init returns false with
  // the wait cursor already shown, and must still restore it once.
  m_outlook.NameSpace().m_pTop->m_bItemGivesNothing = true;
  before = platform::GetCursorCounts();
  EXPECT_FALSE(Init());
  after = platform::GetCursorCounts();
  EXPECT_EQ(after.m_nShown - before.m_nShown, 1);
  EXPECT_EQ(after.m_nRestored - before.m_nRestored, 1);
}

TEST_F(FolderDialogTest, FolderWithAnUnreadablePropertyIsLeftOut) {
  // The dialog needs these four properties for an item's image, identity and text. Failing them
  // one at a time shows that each one alone is enough to drop the folder.
  for (const char* member : {"DefaultItemType", "StoreID", "EntryID", "Name"}) {
    SCOPED_TRACE(member);
    m_pInbox->m_failing = {member};
    m_entryIds.clear();
    m_storeIds.clear();
    ASSERT_TRUE(Init());
    // Inbox is skipped, so Calendar becomes Personal Folders' first readable subfolder.
    EXPECT_EQ(m_pTree->Dump(),
              "Backup [6]\n"
              "Personal Folders [6]\n"
              "  Calendar [1]\n");
  }
}

TEST_F(FolderDialogTest, FolderWhoseSubfoldersCannotBeReadShowsNoExpander) {
  m_pInbox->m_failing = {"Folders"};
  ASSERT_TRUE(Init());
  EXPECT_EQ(m_pTree->Dump(),
            "Backup [6]\n"
            "Personal Folders [6]\n"
            "  Inbox [0]\n");
}

TEST_F(FolderDialogTest, InitFailsWithAnEmptyTreeWhenOutlookGivesNoFolders) {
  struct Case {
    const char* name;
    std::function<void(CFakeOutlook&)> breakIt;
  };
  const Case cases[] = {
      {"no namespace", [](CFakeOutlook& o) { o.App().m_bNoNamespace = true; }},
      {"no top-level folders", [](CFakeOutlook& o) { o.NameSpace().m_bFoldersFail = true; }},
      {"a store gives no object",
       [](CFakeOutlook& o) { o.NameSpace().m_pTop->m_bItemGivesNothing = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeOutlook outlook;
    outlook.Add(nullptr, "Store", ItemType::kMail);
    c.breakIt(outlook);
    std::string strName;
    std::int32_t nIndex = -1;
    std::vector<std::string> entryIds, storeIds;
    outlook::CFoldersTreeDlg dialog(automation::DispatchDriver(outlook.Application()), strName,
                                    nIndex, entryIds, storeIds);
    CScriptedTree tree(dialog);
    // The location names a store that exists in the model, so an index of -1 afterwards shows that
    // a failed fill makes no preselection.
    outlook::CurrentLocation() = "Store";
    EXPECT_FALSE(dialog.OnInitDialog(tree));
    EXPECT_EQ(tree.GetChildItem(kTreeRoot), kTreeRoot);
    EXPECT_EQ(nIndex, -1);
    // OK is pressed anyway: nothing was chosen, so there is no folder to reopen.
    EXPECT_TRUE(dialog.OpenFolder(nIndex).IsEmpty());
  }
}

// ---------------------------------------------------------------------------------------------
// Expanding
// ---------------------------------------------------------------------------------------------

TEST_F(FolderDialogTest, ExpandingAFolderWithSeveralSubfoldersReadsItsWholeLevelOnce) {
  ASSERT_TRUE(Init());
  // At this point Personal Folders has one child in the tree but five subfolders in the model.
  // Expanding it deletes that chain and inserts the whole level, giving every subfolder its own
  // chain of first subfolders: Journal comes with Old, while Inbox gets Projects but not Archive,
  // its second subfolder. That makes eight insertions below the store: five subfolders plus
  // Projects, Alpha and Old.
  m_pTree->UserExpand(Item({"Personal Folders"}));
  EXPECT_EQ(m_pTree->Dump(),
            "Backup [6]\n"
            "Personal Folders [6] +\n"
            "  Calendar [1]\n"
            "  Contacts [2]\n"
            "  Inbox [0]\n"
            "    Projects [0]\n"
            "      Alpha [3]\n"
            "  Journal [4]\n"
            "    Old [4]\n"
            "  Notes [5]\n");
  // The deleted chain's identities stay: indexes only grow.
  EXPECT_EQ(m_entryIds.size(), 5u + 8u);
  int nItems = m_outlook.Log()["Personal Folders.Item"];
  int nInsertions = m_pTree->m_nInsertions;
  // Now the item has several children: opening it again reads no level.
  m_pTree->UserExpand(Item({"Personal Folders"}));
  EXPECT_EQ(m_outlook.Log()["Personal Folders.Item"], nItems);
  EXPECT_EQ(m_pTree->m_nInsertions, nInsertions);
}

TEST_F(FolderDialogTest, ExpandingAFolderWithOneSubfolderKeepsTheChainAndReadsNothingNew) {
  ASSERT_TRUE(Init());
  m_pTree->UserExpand(Item({"Personal Folders"}));
  int nItems = m_outlook.Log()["Journal.Item"];
  int nInsertions = m_pTree->m_nInsertions;
  int nDeletions = m_pTree->m_nDeletions;
  // A single child can mean an unread level or a folder that really has one subfolder. Journal is
  // the second kind: its level is already complete, so the dialog must keep Old's item and fetch,
  // insert and delete nothing.
  m_pTree->UserExpand(Item({"Personal Folders", "Journal"}));
  EXPECT_EQ(m_outlook.Log()["Journal.Item"], nItems);
  EXPECT_EQ(m_pTree->m_nInsertions, nInsertions);
  EXPECT_EQ(m_pTree->m_nDeletions, nDeletions);
  EXPECT_NE(m_pTree->Find({"Personal Folders", "Journal", "Old"}), kTreeRoot);
}

TEST_F(FolderDialogTest, ExpandingAFolderThatCannotBeReopenedChangesNothing) {
  ASSERT_TRUE(Init());
  // Removes the folder from the fake namespace's table of entry IDs. The tree item remains, but
  // the dialog can no longer get the folder behind it.
  m_outlook.NameSpace().m_byEntryId.erase("Personal Folders");
  m_pTree->UserExpand(Item({"Personal Folders"}));
  // The old chain must survive, since deleting it before a failed reopening would lose items. The
  // "+" comes from the scripted tree, which marks an opened item as expanded while it still has
  // children.
  EXPECT_EQ(m_pTree->Dump(),
            "Backup [6]\nPersonal Folders [6] +\n  Inbox [0]\n"
            "    Projects [0]\n      Alpha [3]\n");
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(m_nChosenIndex, -1);  // expanding never chooses
}

// ---------------------------------------------------------------------------------------------
// Preselection of the stored location
// ---------------------------------------------------------------------------------------------

TEST_F(FolderDialogTest, StoredLocationIsPreselected) {
  struct Case {
    const char* location;
    const char* chosenEntryId;  // "(none)": nothing selected
    const char* locationAfter;
  };
  const Case cases[] = {
      {"", "(none)", ""},
      {"Personal Folders@Inbox@Archive", "Personal Folders/Inbox/Archive",
       "Personal Folders@Inbox@Archive"},
      {"Personal Folders@Inbox@Projects@Alpha", "Personal Folders/Inbox/Projects/Alpha",
       "Personal Folders@Inbox@Projects@Alpha"},
      {"Personal Folders@Calendar", "Personal Folders/Calendar", "Personal Folders@Calendar"},
      {"Personal Folders", "Personal Folders", "Personal Folders"},
      {"Personal Folders@", "Personal Folders", "Personal Folders"},
      {"Backup", "Backup", "Backup"},
      // Names nothing: the first store is selected, and its location becomes the current one.
      {"Nowhere", "Backup", "Backup"},
      {"Personal Folders@Inbox@Missing", "Backup", "Backup"},
      {"personal folders@inbox", "Backup", "Backup"},  // names are case-sensitive
      {"Backup@Inbox", "Backup", "Backup"},            // a path below a folder without children
      {"@Inbox", "Backup", "Backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // Set before Init, because initialising reads the location and, through the selection it
    // makes, rewrites it. "Personal Folders@" thus comes back as "Personal Folders", and "Nowhere"
    // as "Backup", the first store in sorted order.
    outlook::CurrentLocation() = c.location;
    m_nChosenIndex = -1;
    m_entryIds.clear();
    m_storeIds.clear();
    ASSERT_TRUE(Init());
    EXPECT_EQ(ChosenEntryId(), c.chosenEntryId);
    EXPECT_EQ(outlook::CurrentLocation(), c.locationAfter);
    if (std::string(c.chosenEntryId) != "(none)") {
      // Checks the tree against the outputs: the selected item's data, used as an index, must lead
      // to the same entry ID as m_nChosenIndex. With no selection the left side is an empty
      // string, which matches no expected ID.
      EXPECT_EQ(m_pTree->GetSelectedItem() != kTreeRoot
                    ? m_entryIds[static_cast<std::size_t>(
                          m_pTree->GetItemData(m_pTree->GetSelectedItem()))]
                    : "",
                c.chosenEntryId);
    }
    EXPECT_TRUE(m_messages.empty());
  }
}

TEST_F(FolderDialogTest, PreselectionOpensTheStoreAndFolderOnTheWay) {
  // Archive is Inbox's second subfolder, so it is not in the first fill: both Personal Folders and
  // Inbox need their whole level read before it can be found.
  outlook::CurrentLocation() = "Personal Folders@Inbox@Archive";
  ASSERT_TRUE(Init());
  EXPECT_EQ(m_pTree->Dump(),
            "Backup [6]\n"
            "Personal Folders [6] +\n"
            "  Calendar [1]\n"
            "  Contacts [2]\n"
            "  Inbox [0] +\n"
            "    Archive [0]\n"
            "    Projects [0]\n"
            "      Alpha [3]\n"
            "  Journal [4]\n"
            "    Old [4]\n"
            "  Notes [5]\n");
  EXPECT_EQ(m_strChosenName, "Archive");
}

// ---------------------------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------------------------

TEST_F(FolderDialogTest, SelectingAFolderChoosesItAndMakesItsLocation) {
  ASSERT_TRUE(Init());
  // Alpha is reachable without expanding, as it ends the first chain. SelectItem calls
  // OnSelChanged before it returns, so the outputs can be checked at once.
  m_pTree->UserSelect(Item({"Personal Folders", "Inbox", "Projects", "Alpha"}));
  EXPECT_EQ(m_strChosenName, "Alpha");
  EXPECT_EQ(ChosenEntryId(), "Personal Folders/Inbox/Projects/Alpha");
  EXPECT_EQ(outlook::CurrentLocation(), "Personal Folders@Inbox@Projects@Alpha");
  EXPECT_EQ(m_pDialog->BuildLocation(Item({"Personal Folders", "Inbox"})),
            "Personal Folders@Inbox");
  EXPECT_EQ(m_pDialog->BuildLocation(Item({"Backup"})), "Backup");
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(FolderDialogTest, NotesFolderIsRefusedAndTheSelectionReturnsToTheFirstStore) {
  ASSERT_TRUE(Init());
  m_pTree->UserSelect(Item({"Personal Folders", "Inbox"}));
  m_pTree->UserExpand(Item({"Personal Folders"}));
  // The dialog reports the folder and selects the first item in display order, Backup, although
  // Personal Folders was added first. That selection notifies the dialog again before the first
  // notification has returned, so the outer call must not overwrite what the nested one chose.
  m_pTree->UserSelect(Item({"Personal Folders", "Notes"}));
  EXPECT_EQ(m_messages,
            (Messages{{"Brontel Report", "Brontel Report cannot report on Notes item"}}));
  EXPECT_EQ(m_pTree->GetSelectedItem(), Item({"Backup"}));
  // The choice and the location both follow the selection back: the notes folder leaves
  // nothing behind.
  EXPECT_EQ(m_strChosenName, "Backup");
  EXPECT_EQ(ChosenEntryId(), "Backup");
  EXPECT_EQ(outlook::CurrentLocation(), "Backup");
}

TEST_F(FolderDialogTest, NotesStoreAsTheFirstTopLevelItemLeavesNothingChosen) {
  // Regression: refusing the first top-level item itself would select it again for ever.
  CFakeOutlook outlook;
  // The name sorts first, so the refused item is also the one a refusal would normally fall back
  // to.
  outlook.Add(nullptr, "A Notes Store", ItemType::kNote);
  outlook.Add(nullptr, "B Mail", ItemType::kMail);
  std::string strName;
  std::int32_t nIndex = -1;
  std::vector<std::string> entryIds, storeIds;
  outlook::CFoldersTreeDlg dialog(automation::DispatchDriver(outlook.Application()), strName,
                                  nIndex, entryIds, storeIds);
  CScriptedTree tree(dialog);
  outlook::CurrentLocation() = "B Mail";
  ASSERT_TRUE(dialog.OnInitDialog(tree));
  ASSERT_EQ(nIndex, 1);
  tree.UserSelect(tree.Find({"A Notes Store"}));
  EXPECT_EQ(m_messages.size(), 1u);
  // With the fallback itself refused, the earlier choice of B Mail at index 1 goes as well: the
  // index returns to -1, the name empties and the tree has no selection. The location is the
  // exception and keeps the last accepted folder.
  EXPECT_EQ(nIndex, -1);
  EXPECT_EQ(strName, "");
  EXPECT_EQ(tree.GetSelectedItem(), kTreeRoot);
  EXPECT_EQ(outlook::CurrentLocation(), "B Mail");
}

TEST_F(FolderDialogTest, FolderWhoseTypeCannotBeReadIsReportedButStaysChosen) {
  ASSERT_TRUE(Init());
  // Done after Init, so the tree item and its identity are already in place and only reopening the
  // folder to read its type fails. The choice needs just the stored identity, which is why it can
  // stand.
  m_outlook.NameSpace().m_byEntryId.erase("Personal Folders/Inbox");
  m_pTree->UserSelect(Item({"Personal Folders", "Inbox"}));
  EXPECT_EQ(m_messages, (Messages{{"Brontel Report", "Brontel Report cannot get the item type"}}));
  EXPECT_EQ(ChosenEntryId(), "Personal Folders/Inbox");
  EXPECT_EQ(outlook::CurrentLocation(), "Personal Folders@Inbox");
}

// ---------------------------------------------------------------------------------------------
// ChooseFolder through the dialog runner
// ---------------------------------------------------------------------------------------------

std::string NameOf(automation::DispatchDriver& folder) { return folder.GetString(dispid::kName); }

TEST_F(FolderDialogTest, DoubleClickChoosesTheFolderAsOkDoes) {
  // The object installs itself as the runner until it goes out of scope, so it must be alive when
  // ChooseFolder is called. The script first expands the store because Calendar is not in the
  // first chain.
  CScriptedDialog dialog([](CScriptedTree& tree, platform::CFolderDialogHandler&) {
    tree.UserExpand(tree.Find({"Personal Folders"}));
    return tree.UserDoubleClick(tree.Find({"Personal Folders", "Calendar"}))
               ? DialogResult::kOk
               : DialogResult::kCancel;
  });
  automation::DispatchDriver folder;
  ASSERT_TRUE(outlook::ChooseFolder(automation::DispatchDriver(m_outlook.Application()), folder));
  EXPECT_EQ(dialog.m_strCaption, "Choose Folder");
  ASSERT_TRUE(folder);
  EXPECT_EQ(NameOf(folder), "Calendar");
  EXPECT_EQ(folder.GetLong(dispid::kDefaultItemType),
            automation::ol::NumberOf(ItemType::kAppointment));
  EXPECT_EQ(outlook::CurrentLocation(), "Personal Folders@Calendar");
}

TEST_F(FolderDialogTest, OkWithTheStoredLocationReturnsThatFolder) {
  CScriptedDialog dialog([](CScriptedTree&, platform::CFolderDialogHandler& handler) {
    // The script selects nothing itself. The runner calls OnInitDialog before the script, so by
    // now the stored path has been preselected, and OK accepts that selection.
    return handler.OnOK() ? DialogResult::kOk : DialogResult::kCancel;
  });
  outlook::CurrentLocation() = "Personal Folders@Inbox@Projects";
  automation::DispatchDriver folder;
  ASSERT_TRUE(outlook::ChooseFolder(automation::DispatchDriver(m_outlook.Application()), folder));
  EXPECT_EQ(NameOf(folder), "Projects");
  EXPECT_EQ(outlook::CurrentLocation(), "Personal Folders@Inbox@Projects");
}

TEST_F(FolderDialogTest, NothingIsChosenWithoutOkAndASelection) {
  struct Case {
    const char* name;
    const char* location;
    CScriptedDialog::Script script;
  };
  const Case cases[] = {
      {"OK without a selection", "",
       [](CScriptedTree&, platform::CFolderDialogHandler& h) {
         return h.OnOK() ? DialogResult::kOk : DialogResult::kCancel;
       }},
      {"Cancel after selecting", "Backup",
       [](CScriptedTree& tree, platform::CFolderDialogHandler& h) {
         // Selecting moves the current location to Inbox's path; the check after the call shows
         // that cancelling puts "Backup" back.
         tree.UserSelect(tree.Find({"Personal Folders", "Inbox"}));
         h.OnCancel();
         return DialogResult::kCancel;
       }},
      {"no dialog could be shown", "Backup",
       [](CScriptedTree&, platform::CFolderDialogHandler&) { return DialogResult::kCancel; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedDialog dialog(c.script);
    outlook::CurrentLocation() = c.location;
    // What the caller held stays: here an object that is no folder at all.
    automation::DispatchDriver folder(m_outlook.Application());
    EXPECT_FALSE(
        outlook::ChooseFolder(automation::DispatchDriver(m_outlook.Application()), folder));
    // Compares object pointers: without a choice the output is not assigned, so the caller keeps
    // the very object it passed in.
    EXPECT_EQ(folder.GetDispatch().Get(), m_outlook.Application().Get());
    EXPECT_EQ(outlook::CurrentLocation(), c.location);
    EXPECT_EQ(dialog.m_nRuns, 1);
  }
}

}  // namespace
