// outlook/folder_dialog.h: the Choose Folder dialog and the module-wide current location.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/dispatch_driver.h"
#include "platform/platform.h"

namespace outlook {

// Runs the modal Choose Folder dialog over the folder tree of `application`'s MAPI namespace,
// preselecting the folder named by CurrentLocation(). On OK with a folder chosen, CurrentLocation()
// holds the chosen folder's location, `folder` holds the folder and the result is true. On
// Cancel, on OK with nothing chosen, or when no dialog can be shown, `folder` and
// CurrentLocation() are left as they were and the result is false. An automation error while
// reopening the chosen folder travels to the caller.
[[nodiscard]] bool ChooseFolder(const automation::DispatchDriver& application,
                                automation::DispatchDriver& folder);

// The location text of the folder the session currently reads (folder names joined by "@",
// store root first), shared by the logon and the dialog for the life of the module.
std::string& CurrentLocation();

// The texts the dialog shows.
extern const char kChooseFolderCaption[];  // "Choose Folder"
extern const char kMessageCaption[];       // "Brontel Report"
extern const char kNotesRefusedText[];     // "Brontel Report cannot report on Notes item"
extern const char kNoItemTypeText[];       // "Brontel Report cannot get the item type"

// The image of every top-level item (a store); folders show their DefaultItemType (0 to 5).
constexpr int kStoreImage = 6;

// The logic of the Choose Folder dialog, over the platform's tree control. Every tree item's data
// is its index into the two identity arrays, which grow with every insertion and never shrink, so
// an index stays valid for the dialog's whole life. The tree is filled lazily: the top level and
// one chain of first subfolders under each folder at first, a full level when an item with more
// than one subfolder is opened.
class CFoldersTreeDlg final : public platform::CFolderDialogHandler {
 public:
  // `app` is copied (the dialog holds its own reference); the other arguments are the caller's
  // and receive the chosen item's text and index and the identity of every inserted folder.
  CFoldersTreeDlg(const automation::DispatchDriver& app, std::string& strChosenName,
                  std::int32_t& nChosenIndex, std::vector<std::string>& entryIds,
                  std::vector<std::string>& storeIds);
  CFoldersTreeDlg(const CFoldersTreeDlg&) = delete;
  CFoldersTreeDlg& operator=(const CFoldersTreeDlg&) = delete;

  // Shows the dialog through the platform and returns how it ended.
  platform::DialogResult DoModal();

  // Reopens the folder behind identity index `nIndex` through the dialog's namespace: empty when
  // the index is out of range, there is no namespace or no object came back. Automation errors
  // travel to the caller.
  automation::DispatchDriver OpenFolder(std::int32_t nIndex);

  // Dialog events.
  bool OnInitDialog(platform::CTreeControl& tree) override;
  void OnItemExpanding(platform::TreeItem hItem) override;
  void OnSelChanged(platform::TreeItem hNew) override;
  bool OnOK() override;
  void OnCancel() override;

  // Tree operations.
  // Replaces the children of `hParent` with the readable folders of `folders` (the new items at
  // depth nDepth + 1), each with its chain of first subfolders. False when an item of the
  // collection gives no object.
  [[nodiscard]] bool FillTreeLevel(automation::DispatchDriver& folders, platform::TreeItem hParent,
                                   int nDepth);
  // Inserts under `hParent` the first readable subfolder of `folder` (at depth nDepth) and, under
  // it, its own first readable subfolder, and so on; the chain ends at an item that gives no
  // object.
  void AddFirstChild(automation::DispatchDriver& folder, platform::TreeItem hParent, int nDepth);
  platform::TreeItem InsertFolderItem(const std::string& strName, const std::string& strEntryId,
                                      const std::string& strStoreId, std::int32_t nItemType,
                                      platform::TreeItem hParent, int nDepth);
  // True when `hItem` has exactly one child in the tree.
  bool HasSingleChild(platform::TreeItem hItem) const;
  // The location of `hItem`: the texts from its top-level ancestor down to it, joined by "@".
  std::string BuildLocation(platform::TreeItem hItem) const;
  // The item that `strLocation` names, starting among `hFirst` and its following siblings and
  // opening each matched item on the way (which fills its children); kTreeRoot when none.
  platform::TreeItem FindTreeItem(platform::TreeItem hFirst, const std::string& strLocation);

 private:
  // GetFolderFromID for index `nIndex` (bounds checked), through the dialog's namespace.
  automation::DispatchDriver FolderFromIndex(std::intptr_t nIndex);

  automation::DispatchDriver m_app;
  automation::DispatchDriver m_nameSpace;
  platform::CTreeControl* m_pTree = nullptr;
  std::string* m_pstrChosenName;
  std::int32_t* m_pnChosenIndex;
  std::vector<std::string>* m_pEntryIds;
  std::vector<std::string>* m_pStoreIds;
};

}  // namespace outlook
