// standin/store.h: the Store interface behind the stand-in's objects: stores, folders and items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "automation/variant.h"
#include "standin/item_kind.h"
#include "standin/property_table.h"

namespace standin {

// A store is read lazily: a folder knows how many items it holds without decoding any, an item
// is made only when it is asked for and decodes a property only when that property is read, and
// no implementation keeps a whole file in memory (fixture stores keep their folders, and their
// items only when told to keep them). Every call may throw automation::AutomationError when the
// store cannot answer (a marker that makes a member fail, a damaged file); the objects pass that
// on to their caller.
//
// Objects are shared: a folder or item stays valid while anyone holds it, even after the session
// that opened its store has logged off, as COM objects outlive Logoff in Outlook.

// One user-defined property of an item.
struct CUserPropertyData {
  std::string m_strName;     // UTF-8
  std::int32_t m_nType = 0;  // Outlook's OlUserPropertyType
  automation::Variant m_value;
};

// Names a member ("Subject", "UserProperties", "Items") whose call the store makes fail.
class CRaiseSet {
 public:
  virtual ~CRaiseSet() = default;
  virtual bool Raises(const std::string& strMember) const = 0;
};

class CStoreItem : public CRaiseSet {
 public:
  // Opens the item as Items.Item hands it out (a store that decodes items on demand decodes it
  // here); throws automation::AutomationError when the store cannot decode it, as Outlook
  // cannot open a damaged item.
  virtual void Open() {}
  virtual ItemKind GetKind() const = 0;
  // The value the store holds for `def` (a Stored member of this item's kind); false when the
  // store does not set it (Outlook's empty value is then read).
  [[nodiscard]] virtual bool GetProperty(const CPropertyDef& def, automation::Variant& value) = 0;
  virtual std::size_t GetUserPropertyCount() = 0;
  // The user property at `nIndex` (0-based, below GetUserPropertyCount()).
  virtual CUserPropertyData GetUserProperty(std::size_t nIndex) = 0;
  // The same without its value (left empty), for a caller that wants the name or the type only:
  // a store whose values cost a decoding answers this without it.
  virtual CUserPropertyData GetUserPropertyHeader(std::size_t nIndex) {
    return GetUserProperty(nIndex);
  }
  // Whether user property `nIndex` makes the call of `strMember` ("Name", "Type", "Value") fail.
  virtual bool UserPropertyRaises(std::size_t nIndex, const std::string& strMember) = 0;
  virtual bool HasRecurrencePattern() = 0;
  // Explicitly stored IsRecurring (false when the store leaves it to the pattern's presence).
  [[nodiscard]] virtual bool GetStoredIsRecurring(bool& bRecurring) = 0;
  // A property of the recurrence pattern (a member of kind Pattern); false when not set.
  [[nodiscard]] virtual bool GetPatternProperty(const CPropertyDef& def,
                                                automation::Variant& value) = 0;
  // Whether the pattern makes the call of `strMember` fail.
  virtual bool PatternRaises(const std::string& strMember) = 0;
  // Where the item comes from, for a person who looks for it (its file, or its place in one);
  // empty when the store has nothing better than the item's place in its folder.
  virtual std::string GetSource() { return {}; }
  // Empty when the store can decode the item; else what keeps it from being read.
  virtual std::string GetFault() { return {}; }
  // About how many bytes the item holds of what it has decoded so far; 0 for an item that has
  // decoded nothing or whose store holds its values already, which Items.Item then need not
  // keep (standin/kept_items.h).
  virtual std::size_t GetDecodedBytes() { return 0; }
};

class CStoreFolder : public CRaiseSet {
 public:
  virtual std::string GetName() = 0;     // UTF-8
  virtual std::string GetEntryId() = 0;  // unique in its store
  virtual std::string GetStoreId() = 0;
  virtual std::int32_t GetDefaultItemType() = 0;
  virtual std::size_t GetFolderCount() = 0;
  // The subfolder at `nIndex` (0-based, below GetFolderCount()).
  virtual std::shared_ptr<CStoreFolder> GetFolder(std::size_t nIndex) = 0;
  // Constant time, decodes nothing.
  virtual std::size_t GetItemCount() = 0;
  // The item at `nIndex` (0-based, below GetItemCount()), made on demand; constant time.
  virtual std::shared_ptr<CStoreItem> GetItem(std::size_t nIndex) = 0;
};

class CStore {
 public:
  virtual ~CStore() = default;
  virtual std::string GetStoreId() = 0;
  // The root folder: a top-level folder of the namespace, named after the store.
  virtual std::shared_ptr<CStoreFolder> GetRootFolder() = 0;
  // The folder whose EntryID is `strEntryId`, or null.
  virtual std::shared_ptr<CStoreFolder> FindFolder(const std::string& strEntryId) = 0;
  // Where the store comes from, for messages (a file path).
  virtual std::string GetSourceName() = 0;
};

}  // namespace standin
