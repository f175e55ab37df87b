// host/cli/folder_tree.h: the profile's folder tree as the automation layer shows it: locations,
// item types, item counts, the default Inbox; and the locations nearest a mistyped one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// One folder, texts as Outlook gives them (the system's ANSI code page).
struct FolderEntry {
  std::string strLocation;  // folder names from the store down, joined by '@'
  std::string strName;
  int nDepth = 0;               // 0 for a store's root folder
  std::int32_t nItemType = -1;  // DefaultItemType; -1 when it cannot be read
  std::int32_t nItems = -1;     // Items.Count; -1 when it cannot be read
  std::string strEntryId;
};

struct FolderTree {
  std::vector<FolderEntry> folders;  // depth first, in Outlook's order
  std::string strInbox;              // location of the default store's Inbox; empty if none
};

// Logs on to `strProfile` (empty: the default) through Outlook's object model, without any
// dialog, and reads every folder. False when Outlook cannot be started or the logon fails, with
// Outlook's own text in `error`. A folder whose members cannot be read is listed with what could.
bool BrowseFolders(const std::string& strProfile, const std::string& strPassword, FolderTree& tree,
                   std::string& error);

// The folder at `strLocation`, compared exactly, or null.
const FolderEntry* FindLocation(const FolderTree& tree, const std::string& strLocation);

// Up to `nCount` locations of the tree nearest `strWanted` by edit distance (ignoring case), the
// nearest first.
std::vector<std::string> NearestLocations(const FolderTree& tree, const std::string& strWanted,
                                          std::size_t nCount);

}  // namespace cli
