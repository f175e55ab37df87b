// standin/fixture_store.h: fixture stores, JSON files that describe a store, its folders and items.
#pragma once

#include <memory>
#include <string>

#include "automation/variant.h"
#include "standin/store.h"

namespace standin {

// Opens the fixture store file `strPath` (the format is in docs/fixture-stores.md). The file is
// read and checked whole before anything is handed out, so a store either opens completely or
// not at all. Throws automation::AutomationError whose text names the file and the place of the
// fault (a line and column for JSON syntax, a JSON pointer such as /folders/0/items/2/Subject
// for a wrong value) when the file cannot be read or is malformed.
//
// Only the folders are kept: the file stays open, and an item is read back from it (and checked
// again) each time it is made, so the store's memory does not grow with its items. An item whose
// bytes no longer read as they did at the open, or any item once the file's size or time of last
// write differs, throws automation::AutomationError saying the file changed since it was opened.
std::shared_ptr<CStore> OpenFixtureStore(const std::string& strPath);

// The same from the file's text (the store keeps a copy to read its items from);
// `strSourceName` stands for the file in messages and is what the default StoreID is made from.
std::shared_ptr<CStore> ParseFixtureStore(const std::string& strText,
                                          const std::string& strSourceName);

// Whether stores opened now keep every item's document after its first read, as the setting
// ZEDOVOVA_FIXTURE_ITEMS says: "read" (or unset) reads an item from the file whenever it is
// made, so memory stays flat; "keep" holds each item read, so later reads cost no parse (and a
// later change of the file is no longer noticed for those items). Throws
// automation::AutomationError for any other value.
bool FixtureItemsAreKept();

// How many item objects the fixture stores have made since the process started: items are made
// only when asked for, which tests observe through this count.
long CountFixtureItemsMade() noexcept;

}  // namespace standin
