// driver/reader.h: the query set-up, record delivery, reading and key lookups over data files.
#pragma once

#include <cstdint>

#include "driver/data_file.h"
#include "abi/records.h"

namespace zv {

// Prepares `nFiles` data files for reading: deletes each one's memo file, lets each table take
// its field selection from the engine's marks in `ppInfos[i]` (creating a memo file when a memo
// is read in value form), then sets each key field from the engine's index choice in
// `ppIndexInfos[i]`. Returns 0; 2 when a table cannot take its selection (later files are left
// unprepared and no key field is set), or when a data file has no table.
Result SetUpQuery(CDataFile** ppFiles, DataFileInfo** ppInfos, IndexInfo** ppIndexInfos,
                  std::uint16_t nFiles);

// The engine's two buffers for one record, each with its null flags (one per selected field).
struct CRecordBuffers {
  void* m_pFlat;
  std::uint16_t* m_pFlatNulls;
  void* m_pKey;
  std::uint16_t* m_pKeyNulls;
};

// Whether the buffers are there for what the data file's selections write: a flat record and its
// null flags for a value selection, a key buffer and its null flags for a key selection.
bool BuffersFit(const CDataFile& file, const CRecordBuffers& buffers) noexcept;

// Writes record `record` of `file` into the buffers: the value selection into the flat record,
// then the key selection into the key buffer. Returns 0, or kResultSkipped when the record
// cannot be read (nothing written). Values that cannot be delivered only set their null flag.
Result DeliverRecord(CDataFile& file, tablemodel::CSQLRecord& record, const CRecordBuffers& buffers);

// Reads the next readable record. `bRead` is 1 when one was delivered, 0 at the end of the data;
// `nSkipped` counts the unreadable records passed over. Automation errors propagate.
Result ReadNextRecord(CDataFile& file, const CRecordBuffers& buffers, std::uint16_t& bRead,
                      std::uint32_t& nSkipped);

// Scans forward (from the first record when `bRestart`) for the next readable record whose key
// field equals the key; `bFound` is 1 when one was delivered. Automation errors propagate.
Result LookupMatchingRecord(CDataFile& file, const void* pKeyValue, const std::uint16_t* pbKeyNull,
                            bool bRestart, const CRecordBuffers& buffers, std::uint16_t& bFound);

}  // namespace zv
