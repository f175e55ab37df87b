// host/cli/folder_tree.cpp: browsing the folder tree through the automation layer.
#include "host/cli/folder_tree.h"

#include <algorithm>
#include <cctype>

#include "automation/create_object.h"
#include "automation/dispatch_driver.h"
#include "automation/dispids.h"
#include "automation/outlook_enums.h"
#include "platform/exception.h"

namespace cli {
namespace {

namespace dispid = automation::dispid;

// Appends depth first: a folder goes into `out` before the call recurses into its subfolders, with
// its location as their parent. The reads below sit in separate try blocks, so a property that
// throws costs just its own value and the walk goes on.
void ReadFolders(automation::DispatchDriver& folders, const std::string& strParent, int nDepth,
                 std::vector<CFolderEntry>& out) {
  std::int32_t nCount = 0;
  try {
    nCount = folders.GetCount();
  } catch (const CException&) {
    // With no count this level is skipped without an error. The parent folder is already listed;
    // at the top level the tree stays empty and BrowseFolders still answers true.
    return;
  }
  // Outlook collections are numbered from 1, so the last valid index is nCount itself.
  for (std::int32_t i = 1; i <= nCount; ++i) {
    automation::DispatchDriver folder;
    CFolderEntry entry;
    try {
      folder = folders.GetItem(i);
      if (!folder) continue;
      entry.m_strName = folder.GetString(dispid::kName);
    } catch (const CException&) {
      continue;  // a folder without a name has no location to offer
    }
    entry.m_nDepth = nDepth;
    // A store's root folder is its bare name; below it the names pile up: parent "A@B" and name
    // "C" give "A@B@C".
    entry.m_strLocation = strParent.empty() ? entry.m_strName : strParent + "@" + entry.m_strName;
    try {
      entry.m_nItemType = folder.GetLong(dispid::kDefaultItemType);
    } catch (const CException&) {
    }
    try {
      automation::DispatchDriver items = folder.GetObject(dispid::kItems);
      if (items) entry.m_nItems = items.GetCount();
    } catch (const CException&) {
    }
    // The entry id is read first, so it is kept even when reading the store id throws.
    try {
      entry.m_strEntryId = folder.GetString(dispid::kEntryID);
      entry.m_strStoreId = folder.GetString(dispid::kStoreID);
    } catch (const CException&) {
    }
    // Copied before the entry is moved away. A reference into `out` would not do for the
    // recursion, since its push_back calls can reallocate the vector.
    std::string strLocation = entry.m_strLocation;
    out.push_back(std::move(entry));
    try {
      automation::DispatchDriver subfolders = folder.GetObject(dispid::kFolders);
      if (subfolders) ReadFolders(subfolders, strLocation, nDepth + 1, out);
    } catch (const CException&) {
    }
  }
}

std::string Lower(const std::string& text) {
  std::string out = text;
  // The cast matters for ANSI bytes above 127: as a negative char they would be undefined
  // behaviour in std::tolower.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Levenshtein distance in a single row: after pass i, row[j] is the cost of turning the first i
// bytes of `a` into the first j bytes of `b`. For "ab" and "b" the row goes from {0, 1} to {1, 1}
// to {2, 1}, so the answer is 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t nDiagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, because the next column needs the previous pass's
      // value as its diagonal.
      std::size_t nAbove = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, nDiagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      nDiagonal = nAbove;
    }
  }
  return row[b.size()];
}

// Outlook's MAPI namespace, logged on to `strProfile` without any dialog in a session of its
// own; empty with why in `error`. Throws CException when the logon fails.
automation::DispatchDriver LogOnNameSpace(const std::string& strProfile,
                                          const std::string& strPassword, std::string& error) {
  automation::DispatchPtr app = automation::CreateObject("Outlook.Application");
  if (!app) {
    error = "Outlook.Application cannot be created";
    return {};
  }
  automation::DispatchDriver application(app);
  automation::DispatchDriver nameSpace =
      application.CallObjectMethod(dispid::kGetNamespace, {automation::StringArg("MAPI")});
  if (!nameSpace) {
    error = "Outlook gave no MAPI namespace";
    return {};
  }
  {
    // Profile, password, no profile dialog, a session of its own. Moved into the list, never
    // copied, and wiped on every way out: the password's UTF-16 text has no other copy.
    std::vector<automation::Variant> args;
    // Declared after `args`, so it is destroyed first, while the list still exists, including when
    // the logon call throws.
    automation::CWipeStringArgs wipe(args);
    // Room for all four arguments up front, so that no push_back reallocates and shifts the
    // password to another buffer.
    args.reserve(4);
    args.push_back(automation::StringArg(strProfile));
    args.push_back(automation::SecretStringArg(strPassword));
    args.push_back(automation::Variant::Bool(0));
    args.push_back(automation::Variant::Bool(1));
    nameSpace.CallMethod(dispid::kLogon, args);
  }
  return nameSpace;
}

// Also called from a catch handler and just before failure returns, so a failed logoff is
// swallowed rather than replacing the error being reported.
void LogOff(automation::DispatchDriver& nameSpace) noexcept {
  try {
    nameSpace.CallMethod(dispid::kLogoff);
  } catch (const CException&) {
  }
}

}  // namespace

bool BrowseFolders(const std::string& strProfile, const std::string& strPassword, CFolderTree& tree,
                   std::string& error) {
  // Clears what an earlier call left, so a failed logon hands back an empty tree.
  tree = CFolderTree{};
  try {
    automation::DispatchDriver nameSpace = LogOnNameSpace(strProfile, strPassword, error);
    if (!nameSpace) return false;
    automation::DispatchDriver top = nameSpace.GetObject(dispid::kFolders);
    if (top) ReadFolders(top, "", 0, tree.m_folders);
    try {
      automation::DispatchDriver inbox = nameSpace.CallObjectMethod(
          dispid::kGetDefaultFolder, {automation::Variant::I4(automation::ol::NumberOf(
                                         automation::ol::DefaultFolder::kInbox))});
      std::string strId = inbox ? inbox.GetString(dispid::kEntryID) : std::string();
      // The Inbox object is matched to the tree by entry id to get its location. The check for an
      // empty id keeps an unread one from matching folders whose own id could not be read.
      for (const CFolderEntry& f : tree.m_folders) {
        if (!strId.empty() && f.m_strEntryId == strId) {
          tree.m_strInbox = f.m_strLocation;
          break;
        }
      }
    } catch (const CException&) {
      // No Inbox: the caller asks for a location instead.
    }
    LogOff(nameSpace);
    return true;
  } catch (const CException& e) {
    error = e.what();
    return false;
  }
}

bool FindUnreadableItems(const std::string& strProfile, const std::string& strPassword,
                         const std::string& strEntryId, const std::string& strStoreId,
                         std::size_t nWanted, std::vector<CUnreadableItem>& items,
                         std::string& error) {
  items.clear();
  // Declared outside the try block so that the handler at the end can still log off.
  automation::DispatchDriver nameSpace;
  try {
    nameSpace = LogOnNameSpace(strProfile, strPassword, error);
    if (!nameSpace) return false;
    automation::DispatchDriver folder = nameSpace.CallObjectMethod(
        dispid::kGetFolderFromID,
        {automation::StringArg(strEntryId), automation::StringArg(strStoreId)});
    // A folder that came back empty gives no items either.
    automation::DispatchDriver folderItems = folder.GetObject(dispid::kItems);
    if (!folderItems) {
      error = "the folder gave no items";
      LogOff(nameSpace);
      return false;
    }
    const std::int32_t nCount = folderItems.GetCount();
    automation::DispatchDriver item;
    // Stops as soon as nWanted items are found, so a true answer does not mean the whole folder
    // was examined. With nWanted 0 no item is asked.
    for (std::int32_t i = 1; i <= nCount && items.size() < nWanted; ++i) {
      CUnreadableItem unreadable;
      unreadable.m_nNumber = i;
      try {
        if (!folderItems.GetItem(i, item)) continue;
        unreadable.m_strFault = item.GetString(dispid::kStandInFault);
        // An empty fault text means the item can be decoded; it is passed over and its source is
        // not asked for.
        if (unreadable.m_strFault.empty()) continue;
        unreadable.m_strSource = item.GetString(dispid::kStandInSource);
      } catch (const automation::AutomationError& e) {
        // This ends the search instead of listing the item: without the member, a readable item
        // cannot be told from an unreadable one.
        if (e.GetHResult() == automation::kDispE_MemberNotFound) {
          error = "its items do not say which cannot be read";
          LogOff(nameSpace);
          return false;
        }
        // The error text replaces a fault already read if it was the source that failed; the
        // source then stays empty.
        unreadable.m_strFault = e.what();  // an item that cannot even be asked is one of them
      }
      items.push_back(std::move(unreadable));
    }
    LogOff(nameSpace);
    return true;
  } catch (const CException& e) {
    error = e.what();
    // Null when the logon itself threw, in which case there is no session to end.
    if (nameSpace) LogOff(nameSpace);
    return false;
  }
}

// The pointer leads into tree.m_folders, so it holds only while the tree lives and its list is not
// changed.
const CFolderEntry* FindLocation(const CFolderTree& tree, const std::string& strLocation) {
  for (const CFolderEntry& f : tree.m_folders)
    if (f.m_strLocation == strLocation) return &f;
  return nullptr;
}

std::vector<std::string> NearestLocations(const CFolderTree& tree, const std::string& strWanted,
                                          std::size_t nCount) {
  std::string wanted = Lower(strWanted);
  // Indexes rather than texts, so that the answer shows the locations in their original case
  // although the lowercased ones were compared.
  std::vector<std::pair<std::size_t, std::size_t>> scored;  // (distance, index)
  for (std::size_t i = 0; i < tree.m_folders.size(); ++i) {
    scored.emplace_back(EditDistance(wanted, Lower(tree.m_folders[i].m_strLocation)), i);
  }
  // Stable, so locations at equal distance stay in tree order: distances 2, 1, 1 for folders 0, 1,
  // 2 give the order 1, 2, 0.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (std::size_t k = 0; k < scored.size() && k < nCount; ++k)
    out.push_back(tree.m_folders[scored[k].second].m_strLocation);
  return out;
}

}  // namespace cli
