// tablemodel/outlook_table.h: an Outlook folder as a table (COutlookTable) and its records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/dispatch_driver.h"
#include "tablemodel/conversions.h"
#include "tablemodel/field_row.h"
#include "tablemodel/sql_table.h"

class COutlookRecord;

// Compares two texts as the system's comparison that ignores case does, in the current
// language's code page and locale (the field-list order and the key match of buffer-held
// texts): negative, 0 or positive. Throws CException when texts cannot be ordered at all.
int CompareTextNoCase(const char* pszLeft, const char* pszRight);

// One Outlook folder read as a table: the folder's Items, walked item by item, one record per
// item or per combination of elements of the selected multi-valued fields. An item table
// supplies its definition (field rows and list properties), its field class and its record
// class; everything else is shared here.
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

  // The built-in fields of the definition plus one field per user-defined property found on the
  // folder's items (two for a date-and-time property), sorted by name ignoring case. False when
  // the user fields cannot be collected or the fields cannot be made.
  [[nodiscard]] bool BuildFields() override;
  // The generic selections, and the expand flags of the multi-valued fields selected in value
  // form (flags are never cleared). False when a selection cannot be allocated.
  [[nodiscard]] bool SelectFields(const zv::DataFileInfo* pInfo,
                                  std::unique_ptr<zv::MemoFile>* ppMemoFile) override;
  // The next record (owned by the caller; valid until the next call, since it reads through the
  // table's current item), or null after the last item and when Items answers no item. An
  // item is fetched once for all the records of its elements. An item that Items cannot hand
  // out (an automation error: its store cannot open it) gives one record that is not readable.
  std::unique_ptr<CSQLRecord> NextRecord() override;
  // Back to the first item, all element counters 0.
  bool Rewind() override;
  // Items.Count (0 without Items); the item tables answer 0.
  std::int32_t RecurringRecordCount() override;

  // Appends to `infos` the user-defined fields of every item of the folder not already known,
  // in order of first appearance; an item that Items cannot hand out (an automation error)
  // adds none. False when no driver can be made for an item, its user properties (unless the
  // definition guards that fetch) or one user property.
  [[nodiscard]] bool CollectUserFields(std::vector<CQXFieldInfo>& infos);
  // True when the field(s) that a user property `strName` of type `nUserType` makes already
  // have an info in `infos` (exact comparison).
  static bool IsUserFieldKnown(const std::string& strName, std::int32_t nUserType,
                               const std::vector<CQXFieldInfo>& infos);
  // The same with the user-defined suffix given.
  static bool IsUserFieldKnown(const std::string& strName, std::int32_t nUserType,
                               const std::vector<CQXFieldInfo>& infos,
                               const std::string& strSuffix);
  // The field shape of a user-property type (never used for type 5, which makes two fields).
  static std::int32_t UserTypeToType(std::int32_t nUserType) noexcept;
  static std::int32_t UserTypeToLength(std::int32_t nUserType) noexcept;
  static std::int32_t UserTypeToKeyType(std::int32_t nUserType) noexcept;
  static std::int32_t UserTypeToKeySize(std::int32_t nUserType) noexcept;

  const CTableDefinition& GetDefinition() const noexcept { return m_definition; }
  // The texts of the engine's language that every record needs, loaded once and kept until the
  // fields are built again or a query is set up (where the language may have changed): the
  // suffix of user-defined field names, and the text of an enumeration value.
  const std::string& UserSuffix();
  const std::string& EnumTextOf(EnumerationId nEnumeration, std::int32_t nValue);
  // The row of built-in field `nStringId`, or null for an id the table does not declare.
  const CFieldRow* FindRow(std::uint16_t nStringId) const;
  bool IsExpanded(ExpandFlag nFlag) const noexcept { return m_abExpand[nFlag] != 0; }

  // The item's UserProperties collection, or null when none is fetched: with a guarded
  // definition a failing fetch gives null; otherwise null means no driver could be made, and
  // automation errors propagate. An item of a kind without the member has no user properties:
  // the answer is then an empty driver, which counts none. For the current item the answer is
  // fetched once and kept until the next item (a record asks for it once per field), and the driver
  // answered is the table's own, valid until then; for another item the collection is fetched into
  // `fetched`, which the answer then points at.
  automation::DispatchDriver* FetchUserProperties(automation::DispatchDriver& item,
                                                  automation::DispatchDriver& fetched);
  // Whether FetchUserProperties(item) answers a collection.
  bool HasUserProperties(automation::DispatchDriver& item);
  // The elements of list property `nLevel` of the definition on the current item, read once per
  // item (an item without the member has none); valid until the current item changes.
  const std::vector<std::string>& CurrentElements(std::uint8_t nLevel);

  // The value arrays of the records' fetches: an array given back is kept (its values reset,
  // their text storage with its capacity) and handed out again for a fetch of the same size, so
  // that reading does not make an array and its texts for every record.
  std::unique_ptr<CSQLFieldValue[]> TakeValueArray(std::uint16_t nCount);
  void KeepValueArray(std::unique_ptr<CSQLFieldValue[]> pValues, std::uint16_t nCount) noexcept;

  // The conversion messages shown since the fields were built or the query was last set up.
  CShownMessages m_shownMessages;

  std::unique_ptr<automation::DispatchDriver> m_pItems;  // the folder's Items
  std::int32_t m_nNextItem = 1;  // 1-based index of the item the next record comes from
  std::int32_t m_abExpand[kExpandFlagCount] = {};              // expand flags, by ExpandFlag
  std::unique_ptr<automation::DispatchDriver> m_pCurrentItem;  // the last record's item
  std::int32_t m_nCurrentItem = 0;  // the index of the item m_pCurrentItem holds (0: none)
  // Per list property of the definition: the element index the next record reads.
  std::int32_t m_anCounters[kMaxListLevels] = {};

 protected:
  // A new record of the item table's own record class.
  virtual std::unique_ptr<COutlookRecord> MakeRecord() = 0;
  // Whether a user property of an item makes a field (the Contact table refuses some).
  virtual bool AcceptsUserProperty(automation::DispatchDriver& property);

  // Gives field r the name and shape of definition row r, and fields after them those of the
  // user-defined infos.
  void FillBuiltInFields();
  void FillUserFields(const std::vector<CQXFieldInfo>& infos);

 private:
  // Forgets the current item's UserProperties collection.
  void ForgetUserProperties() noexcept;
  // Forgets everything kept of the current item (its collection and its element lists).
  void ForgetCurrentItem() noexcept;
  // Whether `item` is the current item, and whether its UserProperties answer is kept.
  bool IsCurrentItem(const automation::DispatchDriver& item) const noexcept;
  bool IsUserPropertiesKeptFor(const automation::DispatchDriver& item) const noexcept;
  // Forgets the kept language texts.
  void ForgetEngineTexts() noexcept;

  const CTableDefinition& m_definition;
  // The current item's UserProperties collection as FetchUserProperties answered it (empty when
  // it answered null), valid while m_bUserPropertiesKept. Every change of the current item
  // forgets it first, and the current item's driver holds its object meanwhile, so the answer
  // cannot pass to another item that takes the same address.
  automation::DispatchDriver m_userProperties;
  bool m_bUserPropertiesKept = false;
  bool m_bUserPropertiesAnswered = false;  // the kept answer is a collection (maybe empty)
  // The current item's element lists by list level, once read.
  std::vector<std::string> m_aElements[kMaxListLevels];
  bool m_abElementsRead[kMaxListLevels] = {};
  std::string m_strUserSuffix;
  bool m_bUserSuffixKept = false;
  std::map<std::pair<EnumerationId, std::int32_t>, std::string> m_enumTexts;
  // (string id, row) of every row, sorted by id; made on first use.
  mutable std::vector<std::pair<std::uint16_t, const CFieldRow*>> m_rowIndex;
  std::unique_ptr<CSQLFieldValue[]> m_pSpareValues;  // the array kept by KeepValueArray
  std::uint16_t m_nSpareValues = 0;                  // its number of values
};

// One record of an Outlook table: one item, or one element combination of an item.
class COutlookRecord : public CSQLRecord {
 public:
  // The values of the value selection; null (nothing kept) when a value lost its field, which
  // marks the record unreadable.
  CSQLFieldValue* FetchValues() override;
  // The values of the key selection.
  CSQLFieldValue* FetchKeyValues() override;
  // Gives the fetched array back to the table for the next record's fetch.
  void DeleteValues() noexcept override;
  // Compares the record's key form of `pField` with the key at `pKey` by the field's key type;
  // a set key-null flag never matches. `nKeyField` is not used.
  bool MatchesKey(std::uint16_t nKeyField, CSQLField* pField, const void* pKey,
                  const std::uint16_t* pbKeyIsNull) override;
  bool IsReadable() const override { return !m_bUnreadable; }

  // Reads `field`'s value form into `value` (its field set, not null). False when a user value
  // could not be converted (the value is then left empty); the value says as much, so no caller
  // needs the answer.
  virtual bool GetValue(COutlookField& field, CSQLFieldValue& value);
  // Reads `field`'s key form into `value`.
  virtual bool GetKeyValue(COutlookField& field, CSQLFieldValue& value);

  // Finds the item's user property behind the user-defined field `strFieldName` and leaves
  // `property` attached to it; `bFound` tells whether there is one, `*pnUserType` receives its
  // type. False only when the collection cannot be had (and the definition does not guard it).
  [[nodiscard]] bool FindUserProperty(const std::string& strFieldName,
                                      automation::DispatchDriver& property, bool& bFound,
                                      std::int32_t* pnUserType = nullptr);

  COutlookTable* m_pTable = nullptr;  // the table that made the record (not owned)
  // The item: the table's current item, so the record is valid until the next NextRecord.
  automation::DispatchDriver* m_pItem = nullptr;
  std::uint32_t m_nItem = 0;    // the item's 1-based index in Items
  bool m_bUnreadable = false;   // Items could not hand the item out (m_pItem is null)
  std::uint16_t m_nValues = 0;  // the number of values in m_pValues
  // Per list property of the table: the element the record reads (0 when not expanded).
  std::int32_t m_anElements[kMaxListLevels] = {};

 protected:
  // The value form of a user-defined field (the Contact table has its own).
  [[nodiscard]] virtual bool ConvertUserFieldValue(COutlookField& field, CSQLFieldValue& value);
  // The value of a row of kind kCustom; the base sets nothing.
  virtual void ReadCustomValue(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm);
  // Reads a built-in row by its conversion kind; a member the item lacks reads null.
  void ReadBuiltIn(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm);

 private:
  template <bool bKeyForm>
  CSQLFieldValue* Fetch(const CFieldSelection& selection);
  // ReadBuiltIn's reading, which lets the item's automation errors through.
  void ReadProperty(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm);
  // The definition row of a built-in field (kept in the field after the first search).
  const CFieldRow* RowOf(const COutlookField& field) const;
};
