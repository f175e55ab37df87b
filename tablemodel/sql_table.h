// tablemodel/sql_table.h: the generic table (CSQLTable), its selections and records (CSQLRecord).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "abi/records.h"
#include "tablemodel/field_value.h"
#include "tablemodel/sql_field.h"

namespace tablemodel {

class MemoFile;

// The fields the engine reads in one form, with the byte offset of each in its buffer.
struct CFieldSelection {
  CFieldSelection() = default;
  ~CFieldSelection() { Free(); }
  CFieldSelection(const CFieldSelection&) = delete;
  CFieldSelection& operator=(const CFieldSelection&) = delete;

  // Frees the old arrays, then allocates both for `nCount` entries, zero-filled, with m_nCount
  // set to nCount. False (and an empty selection) when memory runs out.
  [[nodiscard]] bool Allocate(std::uint16_t nCount);
  void Free() noexcept;

  std::uint16_t m_nCount = 0;                // number of selected fields
  std::uint16_t* m_pFieldIndexes = nullptr;  // position of each selected field in the field list
  std::uint16_t* m_pOffsets = nullptr;       // byte offset of each in the engine's buffer
};

// One record of a table: fetches the values of the selected fields.
class CSQLRecord {
 public:
  CSQLRecord() = default;
  // Frees the last fetched values.
  virtual ~CSQLRecord() { DeleteValues(); }
  CSQLRecord(const CSQLRecord&) = delete;
  CSQLRecord& operator=(const CSQLRecord&) = delete;

  // The values of the value selection, in selection order (owned by the record until
  // DeleteValues), or null when the record cannot be read.
  virtual CSQLFieldValue* FetchValues() = 0;
  // The values of the key selection, or null when nothing can be delivered.
  virtual CSQLFieldValue* FetchKeyValues() = 0;
  // Frees the array that the last fetch produced; harmless when there is none.
  virtual void DeleteValues() noexcept;
  // Writes the value form of every field of `values` (the table's value selection) into the
  // flat record at `pFlat`, each at its offset, and its null flag into `pNulls`; memo texts go
  // to `pMemoFile`. False, with nothing written, when the record cannot be read. Here:
  // FetchValues, then each value's CopyTo. Throws what those throw.
  virtual bool DeliverValues(const CFieldSelection& values, void* pFlat, std::uint16_t* pNulls,
                             MemoFile* pMemoFile);
  // True when the record's key form of `pField` (at position `nKeyField`) equals the key at
  // `pKey` in that field's key form; a set key-null flag never matches. The generic record has
  // no key values and matches nothing; the Outlook records compare.
  virtual bool MatchesKey(std::uint16_t nKeyField, CSQLField* pField, const void* pKey,
                          const std::uint16_t* pbKeyIsNull);
  // False for a record that stands for a source row that cannot be read at all (an item its
  // store cannot open): the reader skips and counts it whichever fields are selected.
  virtual bool IsReadable() const { return true; }

 protected:
  // The array fetched last (new[]), or null; TakeValues hands it over and leaves null.
  CSQLFieldValue* GetValues() const noexcept { return m_pValues; }
  void SetValues(CSQLFieldValue* pValues) noexcept { m_pValues = pValues; }
  CSQLFieldValue* TakeValues() noexcept;

 private:
  CSQLFieldValue* m_pValues = nullptr;
};

// A table: owns its fields and the two selections, and hands out records one at a time.
class CSQLTable {
 public:
  CSQLTable() = default;
  // Deletes the fields; the selections free themselves.
  virtual ~CSQLTable();
  CSQLTable(const CSQLTable&) = delete;
  CSQLTable& operator=(const CSQLTable&) = delete;

  // Makes `nCount` default fields of the table's own field class as the field list.
  [[nodiscard]] virtual bool CreateFields(std::uint16_t nCount) = 0;
  // Builds the complete, sorted field list. False when it cannot be built.
  [[nodiscard]] virtual bool BuildFields() = 0;
  // Takes the engine's marks from `pInfo` into both selections and, when a memo field is
  // selected in value form, puts a new memo file into `*ppMemoFile` (null otherwise). Throws
  // CException naming the cause when that memo file cannot be created.
  [[nodiscard]] virtual bool SelectFields(const zv::DataFileInfo* pInfo,
                                          std::unique_ptr<MemoFile>* ppMemoFile) = 0;
  // The next record (owned by the caller), or null at the end of the data.
  virtual std::unique_ptr<CSQLRecord> NextRecord() = 0;
  // The next NextRecord starts again at the first record.
  virtual bool Rewind() = 0;
  // Fills the engine's index info header with one index per non-memo field. Returns 0, or 2
  // when memory runs out (then count 0 and a null array).
  [[nodiscard]] virtual zv::Result DescribeIndexes(zv::IndexInfo* pOut);
  // The number of records to read that SQLNRecurringRecordsToRead reports.
  virtual std::int32_t RecurringRecordCount() = 0;

  // Builds the field description array: one per field, in field order, each with a new copy of
  // the name and the running key offset. Returns 0; or 2 with a null array and count 0 when
  // memory runs out (everything built so far is freed). The array goes back through
  // FreeFieldDescriptions.
  [[nodiscard]] zv::Result DescribeFields(zv::FieldDescription** ppDescriptions,
                                          std::uint16_t* pnCount) const;

  // Free what DescribeFields and DescribeIndexes handed out; null does nothing.
  static void FreeFieldDescriptions(zv::FieldDescription* pDescriptions,
                                    std::uint16_t nCount) noexcept;
  static void FreeIndexDescriptions(zv::IndexDescription* pDescriptions,
                                    std::uint16_t nCount) noexcept;

  // The table's name, reported back to the engine.
  const std::string& GetName() const noexcept { return m_strName; }
  std::uint16_t CountFields() const noexcept { return m_nFields; }
  CSQLField* GetField(std::uint16_t nIndex) const noexcept {
    return nIndex < m_nFields ? m_ppFields[nIndex] : nullptr;
  }
  // The fields read in value form, with their offsets in the flat record, and those read in key
  // form, with their offsets in the key buffer.
  const CFieldSelection& GetValueSelection() const noexcept { return m_valueSelection; }
  const CFieldSelection& GetKeySelection() const noexcept { return m_keySelection; }

 protected:
  void SetName(std::string strName) { m_strName = std::move(strName); }
  // Installs `nCount` default fields of class Field as the field list. False (and no fields)
  // when memory runs out.
  template <class Field>
  [[nodiscard]] bool InstallFields(std::uint16_t nCount);
  // Puts the field list in the order of `fields`, which holds each of its fields once.
  void ReorderFields(const std::vector<CSQLField*>& fields) noexcept;
  // The generic part of SelectFields: fills both selections from the engine's marks and
  // creates the memo file when a memo field is read in value form. False when a selection
  // cannot be allocated; both selections are then empty. Throws CException when the memo file
  // cannot be created.
  [[nodiscard]] bool StoreSelections(const zv::DataFileInfo* pInfo,
                                     std::unique_ptr<MemoFile>* ppMemoFile);

 private:
  // Number of fields whose value form is not a memo.
  std::uint16_t CountIndexableFields() const noexcept;
  // Deletes every field and the field list.
  void DeleteFields() noexcept;

  CFieldSelection m_valueSelection;
  CFieldSelection m_keySelection;
  std::string m_strName;
  std::uint16_t m_nFields = 0;       // number of fields
  CSQLField** m_ppFields = nullptr;  // the field list (new[]); the table owns every field in it
};

template <class Field>
bool CSQLTable::InstallFields(std::uint16_t nCount) {
  DeleteFields();
  try {
    m_ppFields = new CSQLField*[nCount]();
    m_nFields = nCount;
    for (std::uint16_t i = 0; i < nCount; ++i) m_ppFields[i] = new Field();
  } catch (const std::bad_alloc&) {
    DeleteFields();
    return false;
  }
  return true;
}

}  // namespace tablemodel
