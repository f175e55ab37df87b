// driver/data_file.h: CDataFile, the object behind the engine's data-file handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tablemodel/memo_file.h"
#include "tablemodel/sql_table.h"

// One open table as the engine holds it.
struct CDataFile {
  std::uint32_t m_nKeyField = 0;                    // low 16 bits: the field number key lookups use
  std::unique_ptr<tablemodel::CSQLTable> m_pTable;  // set only when the open succeeded
  std::unique_ptr<tablemodel::MemoFile>
      m_pMemoFile;              // made by the query set-up when a memo is selected
  std::string m_strQueryError;  // why the last query set-up failed; the reads fail with it
};
