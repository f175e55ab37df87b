// tablemodel/outlook_record.h: one record of an Outlook table (COutlookRecord).
#pragma once

#include <cstdint>
#include <string>

#include "automation/dispatch_driver.h"
#include "tablemodel/field_row.h"
#include "tablemodel/sql_table.h"

namespace tablemodel {

class COutlookTable;
struct CValueStep;

// One record of an Outlook table: one item, or one element combination of an item. Only the
// table makes records; a record reads through the table's current item, so it is used and
// deleted before the table's next NextRecord.
class COutlookRecord : public CSQLRecord {
 public:
  // The values of the value selection; null (nothing kept) when a value lost its field, which
  // marks the record unreadable.
  CSQLFieldValue* FetchValues() override;
  // The values of the key selection.
  CSQLFieldValue* FetchKeyValues() override;
  // Gives the fetched array back to the table for the next record's fetch.
  void DeleteValues() noexcept override;
  // FetchValues and each value's CopyTo in one pass, by the table's steps for its value
  // selection: the same bytes, flags, memo texts and calls. A record whose values need the
  // item's user properties and that has none is found unreadable before anything is written.
  bool DeliverValues(const CFieldSelection& values, void* pFlat, std::uint16_t* pNulls,
                     MemoFile* pMemoFile) override;
  // Compares the record's key form of `pField` with the key at `pKey` by the field's key type;
  // a set key-null flag never matches. `nKeyField` is not used.
  bool MatchesKey(std::uint16_t nKeyField, CSQLField* pField, const void* pKey,
                  const std::uint16_t* pbKeyIsNull) override;
  bool IsReadable() const override { return m_pItem != nullptr; }

  // Finds the item's user property behind the user-defined field `strFieldName` and leaves
  // `property` attached to it; `bFound` tells whether there is one, `*pnUserType` receives its
  // type. The search goes through `property`: what it holds is unspecified when `bFound` is
  // false. False only when the collection cannot be had (and the definition does not guard it).
  [[nodiscard]] bool FindUserProperty(const std::string& strFieldName,
                                      automation::DispatchDriver& property, bool& bFound,
                                      std::int32_t* pnUserType = nullptr);
  const CTableDefinition& GetDefinition() const noexcept;

 private:
  friend class COutlookTable;
  friend class COutlookTableTestPeer;

  // Item `nItem` (1-based) of `table`, read through `pItem`, the table's current item; null for
  // an item that Items could not hand out, which makes the record unreadable.
  COutlookRecord(COutlookTable& table, std::uint32_t nItem,
                 automation::DispatchDriver* pItem) noexcept;

  template <bool bKeyForm>
  CSQLFieldValue* Fetch(const CFieldSelection& selection);
  // Reads `field`'s value form into `value` (its field set, not null); the value loses its field
  // when the definition reads no values of an item without user properties.
  void GetValue(COutlookField& field, CSQLFieldValue& value);
  // Reads `field`'s key form into `value`.
  void GetKeyValue(COutlookField& field, CSQLFieldValue& value);
  // Reads a built-in row from its source by its conversion kind; a member the item (or its
  // pattern) lacks reads null.
  void ReadBuiltIn(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm);
  // The row's member of the item's recurrence pattern: null in value form (0 in key form)
  // unless the item is recurring and answers a pattern, and null in value form where the row's
  // condition does not hold.
  void ReadFromPattern(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm);
  // A built-in step's field read from the item and written at `pDest` as CopyTo writes its
  // value; false, before any call, when the field's type code is not one it writes.
  bool DeliverBuiltIn(const CValueStep& step, void* pDest, MemoFile* pMemoFile,
                      std::uint16_t* pIsNull);
  // A field read through a value of its own, then written by the value's CopyTo; false when
  // the value lost its field (the record is unreadable).
  bool DeliverOwnValue(COutlookField& field, void* pDest, MemoFile* pMemoFile,
                       std::uint16_t* pIsNull);
  // DeliverBuiltIn's field when the item lacks its member.
  void DeliverMissingMember(const CValueStep& step, void* pDest, MemoFile* pMemoFile,
                            std::uint16_t* pIsNull);
  // The value of a row whose member the item (or its pattern) lacks.
  static void SetMissingMember(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm);
  // The reading of one row from `source` (the item or its pattern), which lets automation
  // errors through.
  void ReadProperty(automation::DispatchDriver& source, const CFieldRow& row, CSQLFieldValue& value,
                    bool bKeyForm);
  // ReadProperty's element of an expanded list (the record's element of the row's list).
  void ReadElement(automation::DispatchDriver& source, const CFieldRow& row, CSQLFieldValue& value);
  // The definition row of a built-in field (kept in the field after the first search).
  const CFieldRow* RowOf(const COutlookField& field) const;

  COutlookTable& m_table;
  automation::DispatchDriver* m_pItem;  // the table's current item; null: unreadable
  std::uint32_t m_nItem;                // the item's 1-based index in Items
  std::uint16_t m_nValues = 0;          // the number of values in the fetched array
  // Per list property of the table: the element the record reads (0 when not expanded).
  std::int32_t m_anElements[kMaxListLevels] = {};
};

}  // namespace tablemodel
