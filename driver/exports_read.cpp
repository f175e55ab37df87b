// driver/exports_read.cpp: the query set-up, reading records and key lookups.
#include "driver/exports.h"

#include "driver/allocator.h"
#include "driver/capture.h"
#include "driver/data_file.h"

using zv::NotRead;
using zv::Result;

// =============================================================================================
// Query and reading (built with the item tables)
// =============================================================================================

ZV_API Result SQLBuildAndExecSQLQueryVer110(NotRead, NotRead, CDataFile**, zv::DataFileInfo**,
                                            NotRead, zv::IndexInfo**, std::uint16_t, NotRead,
                                            NotRead, NotRead, NotRead, NotRead, std::uint16_t,
                                            void*, void*, NotRead) {
  return zv::kResultFailed;
}

ZV_API Result SQLReadFlatRecord(NotRead, CDataFile*, void*, std::uint16_t*, void*, std::uint16_t*,
                                std::uint16_t*, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLReadNextRecurringRecord(NotRead, CDataFile*, void*, std::uint16_t*, void*,
                                         std::uint16_t*, std::uint16_t*, std::uint32_t*, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLLookupMatchingRecurringRecord(NotRead, CDataFile*, const void*,
                                               const std::uint16_t*, NotRead, std::uint16_t,
                                               void*, std::uint16_t*, void*, std::uint16_t*,
                                               std::uint16_t*, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLNRecurringRecordsToRead(CDataFile* pDataFile, std::int32_t* pnCount, NotRead) {
  return zv::GuardExport([&] {
    *pnCount = (pDataFile != nullptr && pDataFile->m_pTable != nullptr)
                   ? pDataFile->m_pTable->RecurringRecordCount()
                   : 0;
    return zv::kResultOk;
  });
}

