// host/cli/folder_tree.h: the profile's folder tree as the automation layer shows it: locations,
// item types, item counts, the default Inbox; the locations nearest a mistyped one; and the items
// of a folder that its store cannot decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// One folder, texts as Outlook gives them (the system's ANSI code page).
struct CFolderEntry {
  std::string m_strLocation;  // folder names from the store down, joined by '@'
  std::string m_strName;
  int m_nDepth = 0;               // 0 for a store's root folder
  std::int32_t m_nItemType = -1;  // DefaultItemType; -1 when it cannot be read
  std::int32_t m_nItems = -1;     // Items.Count; -1 when it cannot be read
  std::string m_strEntryId;
  std::string m_strStoreId;
};

struct CFolderTree {
  std::vector<CFolderEntry> m_folders;  // depth first, in Outlook's order
  std::string m_strInbox;               // location of the default store's Inbox; empty if none
};

// Logs on to `strProfile` (empty: the default) through Outlook's object model, without any
// dialog, and reads every folder. False when Outlook cannot be started or the logon fails, with
// Outlook's own text in `error`. A folder whose members cannot be read is listed with what could.
bool BrowseFolders(const std::string& strProfile, const std::string& strPassword, CFolderTree& tree,
                   std::string& error);

// The folder at `strLocation`, compared exactly, or null.
const CFolderEntry* FindLocation(const CFolderTree& tree, const std::string& strLocation);

// Up to `nCount` locations of the tree nearest `strWanted` by edit distance (ignoring case), the
// nearest first.
std::vector<std::string> NearestLocations(const CFolderTree& tree, const std::string& strWanted,
                                          std::size_t nCount);

// An item that its store cannot decode, as the Outlook stand-in names it (texts in the system's
// ANSI code page, as Outlook gives them).
struct CUnreadableItem {
  std::int32_t m_nNumber = 0;  // its place among the folder's Items, from 1
  std::string m_strSource;     // where it comes from: its file, or its place in one
  std::string m_strFault;      // what keeps it from being read
};

// Logs on as BrowseFolders does, opens the folder `strEntryId` of store `strStoreId` and asks its
// items in order, through the stand-in's own members (automation/dispids.h), whether they can be
// decoded, until `nWanted` that cannot are found or the items end. False when the items do not
// tell (Outlook has no such members) or the folder cannot be opened, with why in `error`.
bool FindUnreadableItems(const std::string& strProfile, const std::string& strPassword,
                         const std::string& strEntryId, const std::string& strStoreId,
                         std::size_t nWanted, std::vector<CUnreadableItem>& items,
                         std::string& error);

}  // namespace cli
