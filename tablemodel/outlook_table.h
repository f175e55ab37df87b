// tablemodel/outlook_table.h: an Outlook folder read as a table (COutlookTable).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/dispatch_driver.h"
#include "tablemodel/conversions.h"
#include "tablemodel/field_row.h"
#include "tablemodel/sql_table.h"

namespace tablemodel {

class COutlookRecord;

// What an item's recurrence answered, each part read once for all the pattern values of its
// records in both forms: its answers cannot change within one read, and each pattern row would
// otherwise ask IsRecurring, fetch the pattern and read its RecurrenceType or NoEndDate again. A
// read that fails keeps nothing: the next value asks again.
struct CKeptRecurrence {
  std::optional<bool> m_bRecurring;                     // IsRecurring is true
  std::optional<automation::DispatchDriver> m_pattern;  // empty: no object
  std::optional<std::int32_t> m_nType;                  // the pattern's RecurrenceType
  std::optional<bool> m_bNoEndDate;                     // the pattern's NoEndDate is true
};

// How a record writes one field of the value selection into the flat record: a built-in field
// read from the item by a plain conversion goes straight from its property into the record;
// every other field through a value of its own (the path of FetchValues).
struct CValueStep {
  COutlookField* m_pField;  // null: an index past the field list, which selects nothing
  const CFieldRow* m_pRow;  // the row read straight into the record, or null
  std::uint16_t m_nOffset;  // the field's offset in the flat record
};

// One Outlook folder read as a table: the folder's Items, walked item by item, one record per
// item or per combination of elements of the selected multi-valued fields. A table definition
// (field rows, list properties and the departures of its item kind) makes it an item table.
class COutlookTable : public CSQLTable {
 public:
  // `definition` must outlive the table (the item tables pass static data).
  explicit COutlookTable(const CTableDefinition& definition) noexcept;
  // Releases the current item, then Items, then the generic parts.
  ~COutlookTable() override;

  // Takes `name` as the table's name, finds the folder (EntryID, StoreID) through the
  // NameSpace and keeps its Items. False when Items cannot be obtained; automation errors (an
  // EntryID that names no folder) propagate.
  [[nodiscard]] bool OpenFolder(const automation::DispatchDriver& nameSpace,
                                const std::string& entryId, const std::string& storeId,
                                const std::string& name);

  [[nodiscard]] bool CreateFields(std::uint16_t nCount) override;
  // The built-in fields of the definition plus one field per user-defined property found on the
  // folder's items (two for a date-and-time property), sorted by name ignoring case. False when
  // the user fields cannot be collected or the fields cannot be made.
  [[nodiscard]] bool BuildFields() override;
  // The generic selections, and the expand flags of the multi-valued fields selected in value
  // form (flags are never cleared). False when a selection cannot be allocated.
  [[nodiscard]] bool SelectFields(const zv::DataFileInfo* pInfo,
                                  std::unique_ptr<MemoFile>* ppMemoFile) override;
  // The next record (owned by the caller; valid until the next call, since it reads through the
  // table's current item), or null after the last item and when Items answers no item. An
  // item is fetched once for all the records of its elements. An item that Items cannot hand
  // out (an automation error: its store cannot open it) gives one record that is not readable.
  std::unique_ptr<CSQLRecord> NextRecord() override;
  // Back to the first item, all element counters 0.
  bool Rewind() override;
  // 0: an item table reads each item once, recurring or not.
  std::int32_t RecurringRecordCount() override { return 0; }

 private:
  friend class COutlookRecord;
  friend class COutlookTableTestPeer;

  const CTableDefinition& GetDefinition() const noexcept { return m_definition; }

  // Appends to `infos` the user-defined fields of every item of the folder not already known,
  // in order of first appearance; an item that Items cannot hand out (an automation error)
  // adds none. False when no driver can be made for an item, its user properties (unless the
  // definition guards that fetch) or one user property.
  [[nodiscard]] bool CollectUserFields(std::vector<CQXFieldInfo>& infos);
  // Gives field r the name and shape of definition row r, and fields after them those of the
  // user-defined infos.
  void FillBuiltInFields();
  void FillUserFields(const std::vector<CQXFieldInfo>& infos);

  // The texts of the engine's language that every record needs, loaded once and kept until the
  // fields are built again or a query is set up (where the language may have changed): the
  // suffix of user-defined field names, and the text of an enumeration value.
  const std::string& UserSuffix();
  const std::string& EnumTextOf(EnumerationId nEnumeration, std::int32_t nValue);
  void ForgetEngineTexts() noexcept;
  // The row of built-in field `nStringId`, or null for an id the table does not declare.
  const CFieldRow* FindRow(std::uint16_t nStringId) const;
  bool IsExpanded(ExpandFlag nFlag) const noexcept { return m_abExpand[nFlag] != 0; }

  // The item's UserProperties collection, or null when none is fetched: with a guarded
  // definition a failing fetch gives null; otherwise null means no driver could be made, and
  // automation errors propagate. An item of a kind without the member has an empty driver,
  // which counts none. The current item's answer is fetched once and kept until the next item
  // (a record asks for it once per field) and points at the table's own driver; for another
  // item the collection is fetched into `fetched`, which the answer then points at.
  automation::DispatchDriver* FetchUserProperties(automation::DispatchDriver& item,
                                                  automation::DispatchDriver& fetched);
  // Whether FetchUserProperties(item) answers a collection.
  bool HasUserProperties(automation::DispatchDriver& item);
  // The elements of list property `nLevel` of the definition on the current item, read once per
  // item (an item without the member has none); valid until the current item changes.
  const std::vector<std::string>& CurrentElements(std::uint8_t nLevel);
  // Whether `pItem` is the driver of the current item, whose lists CurrentElements keeps.
  bool HoldsCurrentItem(const automation::DispatchDriver* pItem) const noexcept {
    return pItem != nullptr && pItem == m_pCurrentItem.get();
  }

  // The value arrays of the records' fetches: an array given back is kept (its values reset,
  // their text storage with its capacity) and handed out again for a fetch of the same size, so
  // that reading does not make an array and its texts for every record.
  std::unique_ptr<CSQLFieldValue[]> TakeValueArray(std::uint16_t nCount);
  void KeepValueArray(std::unique_ptr<CSQLFieldValue[]> pValues, std::uint16_t nCount) noexcept;

  // The steps of the value selection, made on first use after the fields or the selection
  // change; `bAnyField` tells whether one of them has a field.
  const std::vector<CValueStep>& ValueSteps(bool& bAnyField);
  void MakeValueSteps();

  // Forgets the current item's UserProperties collection.
  void ForgetUserProperties() noexcept;
  // Forgets everything kept of the current item (its collection, its element lists and its
  // recurrence).
  void ForgetCurrentItem() noexcept;
  // Whether `item` is the current item, and whether its UserProperties answer is kept.
  bool IsCurrentItem(const automation::DispatchDriver& item) const noexcept;
  bool IsUserPropertiesKeptFor(const automation::DispatchDriver& item) const noexcept;

  const CTableDefinition& m_definition;
  // The conversion messages shown since the fields were built or the query was last set up.
  CShownMessages m_shownMessages;
  automation::DispatchDriver m_items;  // the folder's Items
  std::int32_t m_nNextItem = 1;        // 1-based index of the item the next record comes from
  std::int32_t m_abExpand[kExpandFlagCount] = {};              // expand flags, by ExpandFlag
  std::unique_ptr<automation::DispatchDriver> m_pCurrentItem;  // the last record's item
  std::int32_t m_nCurrentItem = 0;  // the index of the item m_pCurrentItem holds (0: none)
  // Per list property of the definition: the element index the next record reads.
  std::int32_t m_anCounters[kMaxListLevels] = {};
  // The current item's UserProperties collection as FetchUserProperties answered it (empty when
  // it answered null), valid while m_bUserPropertiesKept. Every change of the current item
  // forgets it first, and the current item's driver holds its object meanwhile, so the answer
  // cannot pass to another item that takes the same address.
  automation::DispatchDriver m_userProperties;
  bool m_bUserPropertiesKept = false;
  bool m_bUserPropertiesAnswered = false;  // the kept answer is a collection (maybe empty)
  CKeptRecurrence m_recurrence;            // the current item's, forgotten with it
  // The current item's element lists by list level, once read.
  std::vector<std::string> m_aElements[kMaxListLevels];
  bool m_abElementsRead[kMaxListLevels] = {};
  std::string m_strUserSuffix;
  bool m_bUserSuffixKept = false;
  std::map<std::pair<EnumerationId, std::int32_t>, std::string> m_enumTexts;
  // (string id, row) of every row, sorted by id; made on first use.
  mutable std::vector<std::pair<std::uint16_t, const CFieldRow*>> m_rowIndex;
  std::vector<CValueStep> m_valueSteps;
  bool m_bValueStepsMade = false;
  bool m_bStepsHaveField = false;
  // What the steps read through, kept with their buffers from record to record.
  CSQLFieldValue m_stepValue;
  std::string m_strStepText;
  std::string m_strStepName;  // the name of each user property a record's search looks at
  std::unique_ptr<CSQLFieldValue[]> m_pSpareValues;  // the array kept by KeepValueArray
  std::uint16_t m_nSpareValues = 0;                  // its number of values
};

}  // namespace tablemodel
