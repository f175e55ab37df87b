// outlook/folder_dialog.cpp: the Choose Folder dialog's logic and the shared current location.
#include "outlook/folder_dialog.h"

#include "automation/dispids.h"
#include "automation/outlook_enums.h"
#include "outlook/session.h"

namespace outlook {

namespace dispid = automation::dispid;
using platform::kTreeRoot;
using platform::TreeItem;

const char kChooseFolderCaption[] = "Choose Folder";
const char kMessageCaption[] = "Brontel Report";
const char kNotesRefusedText[] = "Brontel Report cannot report on Notes item";
const char kNoItemTypeText[] = "Brontel Report cannot get the item type";

std::string& CurrentLocation() {
  static std::string s_strLocation;
  return s_strLocation;
}

// ---------------------------------------------------------------------------------------------
// ChooseFolder
// ---------------------------------------------------------------------------------------------

bool ChooseFolder(const automation::DispatchDriver& application,
                  automation::DispatchDriver& folder) {
  std::string strChosenName;
  std::int32_t nChosenIndex = -1;
  std::vector<std::string> entryIds;
  std::vector<std::string> storeIds;
  // Every selection rewrites the current location; a dialog that chose nothing leaves it as the
  // caller had it.
  const std::string strLocationBefore = CurrentLocation();

  CFoldersTreeDlg dialog(application, strChosenName, nChosenIndex, entryIds, storeIds);
  if (dialog.DoModal() == platform::DialogResult::kOk) {
    // Reopened while the dialog's namespace is still alive.
    automation::DispatchDriver chosen = dialog.OpenFolder(nChosenIndex);
    if (chosen) {
      folder = std::move(chosen);
      return true;
    }
  }
  CurrentLocation() = strLocationBefore;
  return false;
}

// ---------------------------------------------------------------------------------------------
// CFoldersTreeDlg
// ---------------------------------------------------------------------------------------------

CFoldersTreeDlg::CFoldersTreeDlg(const automation::DispatchDriver& app, std::string& strChosenName,
                                 std::int32_t& nChosenIndex, std::vector<std::string>& entryIds,
                                 std::vector<std::string>& storeIds)
    : m_app(app),
      m_pstrChosenName(&strChosenName),
      m_pnChosenIndex(&nChosenIndex),
      m_pEntryIds(&entryIds),
      m_pStoreIds(&storeIds) {}

platform::DialogResult CFoldersTreeDlg::DoModal() {
  platform::DialogResult nResult = platform::RunFolderDialog(kChooseFolderCaption, *this);
  m_pTree = nullptr;  // the control went with the dialog
  return nResult;
}

automation::DispatchDriver CFoldersTreeDlg::OpenFolder(std::int32_t nIndex) {
  return FolderFromIndex(nIndex);
}

automation::DispatchDriver CFoldersTreeDlg::FolderFromIndex(std::intptr_t nIndex) {
  if (!m_nameSpace || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_pEntryIds->size() ||
      static_cast<std::size_t>(nIndex) >= m_pStoreIds->size()) {
    return {};
  }
  std::size_t i = static_cast<std::size_t>(nIndex);
  return m_nameSpace.CallObjectMethod(
      dispid::kGetFolderFromID,
      {automation::StringArg((*m_pEntryIds)[i]), automation::StringArg((*m_pStoreIds)[i])});
}

bool CFoldersTreeDlg::OnInitDialog(platform::CTreeControl& tree) {
  m_pTree = &tree;
  try {
    m_nameSpace = m_app.CallObjectMethod(dispid::kGetNamespace, {automation::StringArg("MAPI")});
  } catch (const CException&) {
    m_nameSpace.ReleaseDispatch();
  }
  if (!m_nameSpace) return false;

  automation::DispatchDriver top;
  bool bFilled = false;
  {
    platform::CScopedWaitCursor wait;
    try {
      top = m_nameSpace.GetObject(dispid::kFolders);
      bFilled = top && FillTreeLevel(top, kTreeRoot, 0);
    } catch (const CException&) {
      bFilled = false;
    }
  }
  if (!bFilled) return false;

  const std::string strLocation = CurrentLocation();
  if (!strLocation.empty()) {
    TreeItem hFirst = m_pTree->GetChildItem(kTreeRoot);
    TreeItem hItem = FindTreeItem(hFirst, strLocation);
    if (hItem == kTreeRoot) hItem = hFirst;
    if (hItem != kTreeRoot) m_pTree->SelectItem(hItem);
  }
  return true;
}

void CFoldersTreeDlg::OnItemExpanding(TreeItem hItem) {
  if (m_pTree == nullptr || hItem == kTreeRoot) return;
  try {
    automation::DispatchDriver folder = FolderFromIndex(m_pTree->GetItemData(hItem));
    if (!folder) return;
    automation::DispatchDriver subfolders = folder.GetObject(dispid::kFolders);
    if (!subfolders) return;
    // One subfolder is already in the tree (the chain AddFirstChild inserted); only a folder
    // with more needs its level read.
    if (subfolders.GetCount() > 1 && HasSingleChild(hItem)) {
      platform::CScopedWaitCursor wait;
      // A level cut short by an item without an object keeps the folders read before it.
      if (!FillTreeLevel(subfolders, hItem, 1)) return;
    }
  } catch (const CException&) {
    // A folder that cannot be opened keeps what the tree shows.
  }
}

void CFoldersTreeDlg::OnSelChanged(TreeItem hNew) {
  if (m_pTree == nullptr || hNew == kTreeRoot) return;
  std::intptr_t nIndex = m_pTree->GetItemData(hNew);
  *m_pstrChosenName = m_pTree->GetItemText(hNew);
  *m_pnChosenIndex = static_cast<std::int32_t>(nIndex);

  std::int32_t nItemType = -1;
  bool bTypeKnown = false;
  try {
    automation::DispatchDriver folder = FolderFromIndex(nIndex);
    if (folder) {
      nItemType = folder.GetLong(dispid::kDefaultItemType);
      bTypeKnown = true;
    }
  } catch (const CException&) {
    bTypeKnown = false;
  }

  if (bTypeKnown && nItemType == automation::ol::NumberOf(automation::ol::ItemType::kNote)) {
    platform::ShowMessageBox(kMessageCaption, kNotesRefusedText);
    // The selection goes back to the first store, which makes that the choice and its location
    // the current one. The notes folder must not stay chosen, nor leave its location behind.
    TreeItem hFirst = m_pTree->GetChildItem(kTreeRoot);
    if (hFirst != kTreeRoot && hFirst != hNew) {
      m_pTree->SelectItem(hFirst);
    } else {
      m_pstrChosenName->clear();
      *m_pnChosenIndex = -1;
      m_pTree->SelectItem(kTreeRoot);
    }
    return;
  }
  if (!bTypeKnown) platform::ShowMessageBox(kMessageCaption, kNoItemTypeText);

  CurrentLocation() = BuildLocation(hNew);
}

bool CFoldersTreeDlg::OnOK() { return true; }

void CFoldersTreeDlg::OnCancel() {}

// ---------------------------------------------------------------------------------------------
// Tree operations
// ---------------------------------------------------------------------------------------------

namespace {

// What the tree shows of a folder and keeps for reopening it.
struct CFolderEntry {
  std::int32_t m_nItemType = 0;
  std::string m_strStoreId, m_strEntryId, m_strName;
};

// Reads `folder`'s entry; false when one of its properties cannot be read.
bool ReadFolderEntry(automation::DispatchDriver& folder, CFolderEntry& entry) {
  try {
    entry.m_nItemType = folder.GetLong(dispid::kDefaultItemType);
    entry.m_strStoreId = folder.GetString(dispid::kStoreID);
    entry.m_strEntryId = folder.GetString(dispid::kEntryID);
    entry.m_strName = folder.GetString(dispid::kName);
  } catch (const CException&) {
    return false;
  }
  return true;
}

}  // namespace

bool CFoldersTreeDlg::FillTreeLevel(automation::DispatchDriver& folders, TreeItem hParent,
                                    int nDepth) {
  if (m_pTree->GetChildItem(hParent) != kTreeRoot) m_pTree->DeleteChildren(hParent);
  // Count is read again before every step, as every collection walk does.
  for (std::int32_t i = 1; i <= folders.GetCount(); ++i) {
    automation::DispatchDriver folder = folders.GetItem(i);
    if (!folder) return false;
    CFolderEntry entry;
    if (!ReadFolderEntry(folder, entry)) continue;  // a folder that cannot be read is left out
    const int nItemDepth = nDepth + 1;
    TreeItem hItem = InsertFolderItem(entry.m_strName, entry.m_strEntryId, entry.m_strStoreId,
                                      entry.m_nItemType, hParent, nItemDepth);
    // A folder whose subfolders cannot be walked simply shows no expander.
    AddFirstChild(folder, hItem, nItemDepth + 1);
  }
  return true;
}

void CFoldersTreeDlg::AddFirstChild(automation::DispatchDriver& folder, TreeItem hParent,
                                    int nDepth) {
  automation::DispatchDriver subfolders;
  try {
    subfolders = folder.GetObject(dispid::kFolders);
  } catch (const CException&) {
    return;  // no subfolders to show
  }
  if (!subfolders) return;
  for (std::int32_t i = 1; i <= subfolders.GetCount(); ++i) {
    automation::DispatchDriver child = subfolders.GetItem(i);
    if (!child) return;
    CFolderEntry entry;
    if (!ReadFolderEntry(child, entry)) continue;
    TreeItem hItem = InsertFolderItem(entry.m_strName, entry.m_strEntryId, entry.m_strStoreId,
                                      entry.m_nItemType, hParent, nDepth);
    AddFirstChild(child, hItem, nDepth + 1);
    return;
  }
}

TreeItem CFoldersTreeDlg::InsertFolderItem(const std::string& strName,
                                           const std::string& strEntryId,
                                           const std::string& strStoreId, std::int32_t nItemType,
                                           TreeItem hParent, int nDepth) {
  std::intptr_t nIndex = static_cast<std::intptr_t>(m_pEntryIds->size());
  int nImage = nDepth == 1 ? kStoreImage : static_cast<int>(nItemType);
  m_pEntryIds->push_back(strEntryId);
  m_pStoreIds->push_back(strStoreId);
  return m_pTree->InsertItem(hParent, strName, nImage, nIndex);
}

bool CFoldersTreeDlg::HasSingleChild(TreeItem hItem) const {
  TreeItem hChild = m_pTree->GetChildItem(hItem);
  return hChild != kTreeRoot && m_pTree->GetNextSiblingItem(hChild) == kTreeRoot;
}

std::string CFoldersTreeDlg::BuildLocation(TreeItem hItem) const {
  std::string strLocation = m_pTree->GetItemText(hItem);
  for (TreeItem h = m_pTree->GetParentItem(hItem); h != kTreeRoot; h = m_pTree->GetParentItem(h)) {
    strLocation = m_pTree->GetItemText(h) + "@" + strLocation;
  }
  return strLocation;
}

TreeItem CFoldersTreeDlg::FindTreeItem(TreeItem hFirst, const std::string& strLocation) {
  // The same split as resolving a stored location: an "@" inside a double-byte character of
  // the ANSI code page is not a separator.
  std::string strHead, strRest;
  SplitLocation(strHead, strRest, strLocation);
  for (TreeItem h = hFirst; h != kTreeRoot; h = m_pTree->GetNextSiblingItem(h)) {
    if (m_pTree->GetItemText(h) != strHead) continue;  // same length and bytes, case-sensitive
    if (strRest.empty()) return h;
    m_pTree->ExpandItem(h);  // fills the children through OnItemExpanding
    TreeItem hChild = m_pTree->GetChildItem(h);
    return hChild == kTreeRoot ? kTreeRoot : FindTreeItem(hChild, strRest);
  }
  return kTreeRoot;
}

}  // namespace outlook
