// host/cli/folder_tree.cpp: browsing the folder tree through the automation layer.
#include "host/cli/folder_tree.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "automation/create_object.h"
#include "automation/dispatch_driver.h"
#include "automation/dispids.h"
#include "automation/outlook_enums.h"
#include "platform/exception.h"

namespace cli {
namespace {

namespace dispid = automation::dispid;

void ReadFolders(automation::DispatchDriver& folders, const std::string& strParent, int nDepth,
                 std::vector<FolderEntry>& out) {
  std::int32_t nCount = 0;
  try {
    nCount = folders.GetCount();
  } catch (const CException&) {
    return;
  }
  for (std::int32_t i = 1; i <= nCount; ++i) {
    std::unique_ptr<automation::DispatchDriver> pFolder;
    FolderEntry entry;
    try {
      pFolder = folders.GetItem(i);
      if (!pFolder) continue;
      entry.strName = pFolder->GetString(dispid::kName);
    } catch (const CException&) {
      continue;  // a folder without a name has no location to offer
    }
    entry.nDepth = nDepth;
    entry.strLocation = strParent.empty() ? entry.strName : strParent + "@" + entry.strName;
    try {
      entry.nItemType = pFolder->GetLong(dispid::kDefaultItemType);
    } catch (const CException&) {
    }
    try {
      std::unique_ptr<automation::DispatchDriver> pItems = pFolder->GetObject(dispid::kItems);
      if (pItems) entry.nItems = pItems->GetCount();
    } catch (const CException&) {
    }
    try {
      entry.strEntryId = pFolder->GetString(dispid::kEntryID);
      entry.strStoreId = pFolder->GetString(dispid::kStoreID);
    } catch (const CException&) {
    }
    std::string strLocation = entry.strLocation;
    out.push_back(std::move(entry));
    try {
      std::unique_ptr<automation::DispatchDriver> pSubfolders =
          pFolder->GetObject(dispid::kFolders);
      if (pSubfolders) ReadFolders(*pSubfolders, strLocation, nDepth + 1, out);
    } catch (const CException&) {
    }
  }
}

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t nDiagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t nAbove = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, nDiagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      nDiagonal = nAbove;
    }
  }
  return row[b.size()];
}

// Outlook's MAPI namespace, logged on to `strProfile` without any dialog in a session of its
// own; null with why in `error`. Throws CException when the logon fails.
std::unique_ptr<automation::DispatchDriver> LogOnNameSpace(const std::string& strProfile,
                                                           const std::string& strPassword,
                                                           std::string& error) {
  automation::DispatchPtr app = automation::CreateObject("Outlook.Application");
  if (!app) {
    error = "Outlook.Application cannot be created";
    return nullptr;
  }
  automation::DispatchDriver application(app);
  std::unique_ptr<automation::DispatchDriver> pNameSpace =
      application.CallObjectMethod(dispid::kGetNamespace, {automation::StringArg("MAPI")});
  if (!pNameSpace) {
    error = "Outlook gave no MAPI namespace";
    return nullptr;
  }
  {
    // Profile, password, no profile dialog, a session of its own. Moved into the list, never
    // copied, and wiped on every way out: the password's UTF-16 text has no other copy.
    std::vector<automation::Variant> args;
    automation::CWipeStringArgs wipe(args);
    args.reserve(4);
    args.push_back(automation::StringArg(strProfile));
    args.push_back(automation::SecretStringArg(strPassword));
    args.push_back(automation::Variant::Bool(0));
    args.push_back(automation::Variant::Bool(1));
    pNameSpace->CallMethod(dispid::kLogon, args);
  }
  return pNameSpace;
}

void LogOff(automation::DispatchDriver& nameSpace) noexcept {
  try {
    nameSpace.CallMethod(dispid::kLogoff);
  } catch (const CException&) {
  }
}

}  // namespace

bool BrowseFolders(const std::string& strProfile, const std::string& strPassword, FolderTree& tree,
                   std::string& error) {
  tree = FolderTree{};
  try {
    std::unique_ptr<automation::DispatchDriver> pNameSpace =
        LogOnNameSpace(strProfile, strPassword, error);
    if (!pNameSpace) return false;
    std::unique_ptr<automation::DispatchDriver> pTop = pNameSpace->GetObject(dispid::kFolders);
    if (pTop) ReadFolders(*pTop, "", 0, tree.folders);
    try {
      std::unique_ptr<automation::DispatchDriver> pInbox = pNameSpace->CallObjectMethod(
          dispid::kGetDefaultFolder, {automation::Variant::I4(automation::ol::NumberOf(
                                         automation::ol::DefaultFolder::kInbox))});
      std::string strId = pInbox ? pInbox->GetString(dispid::kEntryID) : std::string();
      for (const FolderEntry& f : tree.folders) {
        if (!strId.empty() && f.strEntryId == strId) {
          tree.strInbox = f.strLocation;
          break;
        }
      }
    } catch (const CException&) {
      // No Inbox: the caller asks for a location instead.
    }
    LogOff(*pNameSpace);
    return true;
  } catch (const CException& e) {
    error = e.what();
    return false;
  }
}

bool FindUnreadableItems(const std::string& strProfile, const std::string& strPassword,
                         const std::string& strEntryId, const std::string& strStoreId,
                         std::size_t nWanted, std::vector<UnreadableItem>& items,
                         std::string& error) {
  items.clear();
  std::unique_ptr<automation::DispatchDriver> pNameSpace;
  try {
    pNameSpace = LogOnNameSpace(strProfile, strPassword, error);
    if (!pNameSpace) return false;
    std::unique_ptr<automation::DispatchDriver> pFolder = pNameSpace->CallObjectMethod(
        dispid::kGetFolderFromID,
        {automation::StringArg(strEntryId), automation::StringArg(strStoreId)});
    std::unique_ptr<automation::DispatchDriver> pItems =
        pFolder ? pFolder->GetObject(dispid::kItems) : nullptr;
    if (!pItems) {
      error = "the folder gave no items";
      LogOff(*pNameSpace);
      return false;
    }
    const std::int32_t nCount = pItems->GetCount();
    automation::DispatchDriver item;
    for (std::int32_t i = 1; i <= nCount && items.size() < nWanted; ++i) {
      UnreadableItem unreadable;
      unreadable.nNumber = i;
      try {
        if (!pItems->GetItem(i, item)) continue;
        unreadable.strFault = item.GetString(dispid::kStandInFault);
        if (unreadable.strFault.empty()) continue;
        unreadable.strSource = item.GetString(dispid::kStandInSource);
      } catch (const automation::AutomationError& e) {
        if (e.GetHResult() == automation::kDispE_MemberNotFound) {
          error = "its items do not say which cannot be read";
          LogOff(*pNameSpace);
          return false;
        }
        unreadable.strFault = e.what();  // an item that cannot even be asked is one of them
      }
      items.push_back(std::move(unreadable));
    }
    LogOff(*pNameSpace);
    return true;
  } catch (const CException& e) {
    error = e.what();
    if (pNameSpace) LogOff(*pNameSpace);
    return false;
  }
}

const FolderEntry* FindLocation(const FolderTree& tree, const std::string& strLocation) {
  for (const FolderEntry& f : tree.folders)
    if (f.strLocation == strLocation) return &f;
  return nullptr;
}

std::vector<std::string> NearestLocations(const FolderTree& tree, const std::string& strWanted,
                                          std::size_t nCount) {
  std::string wanted = Lower(strWanted);
  std::vector<std::pair<std::size_t, std::size_t>> scored;  // (distance, index)
  for (std::size_t i = 0; i < tree.folders.size(); ++i) {
    scored.emplace_back(EditDistance(wanted, Lower(tree.folders[i].strLocation)), i);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (std::size_t k = 0; k < scored.size() && k < nCount; ++k)
    out.push_back(tree.folders[scored[k].second].strLocation);
  return out;
}

}  // namespace cli
