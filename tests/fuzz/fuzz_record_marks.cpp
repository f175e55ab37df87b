// tests/fuzz/fuzz_record_marks.cpp: the engine's marks in a data-file info record (which fields
// go into the flat record and the key buffer, at which offsets) and its index choice, any
// values: with buffers exactly as large as those marks make them, the query set-up, reading every
// record and key lookups write nothing outside them, give driver results, and the spill file is
// gone once reading ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/fuzz/driver_session.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

struct OpenFile {
  void* pConnection = nullptr;
  void* pDataFile = nullptr;
  zv::LogonRecord record{};
  zv::DataFileInfo* pInfo = nullptr;
  zv::IndexInfo* pIndex = nullptr;
  // Aligned copies of the pointers inside the packed records, which the leak checker cannot
  // read there: without them it takes the arrays for leaked while they are in use.
  const void* apHeld[3] = {nullptr, nullptr, nullptr};
};

OpenFile& TheFile() {
  static OpenFile* pOpen = [] {
    auto* p = new OpenFile();  // lives as long as the process
    fuzz::CDriverSession& session = fuzz::CDriverSession::Get();
    p->record = session.InboxRecord();
    p->pConnection = session.LogOn(p->record);
    FUZZ_CHECK(p->pConnection != nullptr);
    std::uint16_t bRecognised = 0;
    char szError[zv::kErrorBufferSize] = {};
    FUZZ_CHECK(session.X().SQLOpenDataFileIfRecognizedVer19(p->pConnection, &p->record, "Inbox",
                                                            0, 0, &bRecognised, &p->pDataFile,
                                                            szError) == zv::kResultOk);
    FUZZ_CHECK(session.X().SQLFetchDataFileInfo(p->pDataFile, 0, &p->pInfo, szError) == 0);
    FUZZ_CHECK(session.X().SQLFetchDataFileIndexInfo(p->pDataFile, 0, &p->pIndex, 0) == 0);
    p->apHeld[0] = p->pInfo->pFields;
    p->apHeld[1] = p->pInfo->pszTableName;
    p->apHeld[2] = p->pIndex->pIndexes;
    // Everything goes back at exit; the leak checker cannot follow the pointers inside the
    // engine's packed records, so they must not be left to the end.
    std::atexit([] {
      OpenFile& f = TheFile();
      const host::CExports& x = fuzz::CDriverSession::Get().X();
      x.SQLFreeDataFileInfo(&f.pInfo, 0);
      x.SQLFreeDataFileIndexInfo(&f.pIndex, 0);
      char szError[zv::kErrorBufferSize] = {};
      x.SQLCloseDataFile(f.pConnection, &f.pDataFile, szError);
      x.SQLLogOffSQLServer(f.pConnection, 0);
    });
    return p;
  }();
  return *pOpen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  fuzz::CDriverSession& session = fuzz::CDriverSession::Get();
  const host::CExports& x = session.X();
  OpenFile& file = TheFile();
  zv::DataFileInfo& info = *file.pInfo;
  std::size_t n = 0;
  auto next = [&]() -> std::uint8_t { return n < nSize ? pData[n++] : 0; };
  auto nextWord = [&]() -> std::uint16_t {
    std::uint16_t lo = next();
    return static_cast<std::uint16_t>(lo | (next() << 8));
  };

  // Five bytes a field: the two flags, then the flat and the key offset (kept below 4 KiB, so
  // the buffers stay small); fields the input does not reach are not selected.
  std::size_t nFlat = 0, nKey = 0, nValues = 0, nKeys = 0;
  for (std::uint16_t i = 0; i < info.nFields; ++i) {
    zv::FieldDescription& d = info.pFields[i];
    std::uint8_t nFlags = next();
    d.bInFlat = nFlags & 1;
    d.bInKey = (nFlags >> 1) & 1;
    d.nFlatOffset = nextWord() & 0x0FFF;
    d.nKeyBufOffset = nextWord() & 0x0FFF;
    if (d.bInFlat != 0) {
      nFlat = std::max(nFlat, std::size_t{d.nFlatOffset} + zv::FlatWidthOfType(d.nType, d.nLength));
      ++nValues;
    }
    if (d.bInKey != 0) {
      nKey = std::max(nKey, std::size_t{d.nKeyBufOffset} + d.nKeySize);
      ++nKeys;
    }
  }
  zv::IndexInfo& index = *file.pIndex;
  index.nIndex = nextWord();
  index.bUseAlternate = next() & 1;
  index.nAlternateIndex = nextWord();

  // Exactly the engine's sizes: a byte written past any of them is a finding.
  std::unique_ptr<std::uint8_t[]> pFlat(new std::uint8_t[std::max<std::size_t>(nFlat, 1)]);
  std::unique_ptr<std::uint8_t[]> pKey(new std::uint8_t[std::max<std::size_t>(nKey, 1)]);
  std::unique_ptr<std::uint16_t[]> pFlatNulls(new std::uint16_t[std::max<std::size_t>(nValues, 1)]);
  std::unique_ptr<std::uint16_t[]> pKeyNulls(new std::uint16_t[std::max<std::size_t>(nKeys, 1)]);
  std::unique_ptr<std::uint8_t[]> pBlock36(new std::uint8_t[zv::kQueryBlock36Size]);
  std::unique_ptr<std::uint8_t[]> pBlock34(new std::uint8_t[zv::kQueryBlock34Size]);

  void* files[1] = {file.pDataFile};
  zv::DataFileInfo* infos[1] = {file.pInfo};
  zv::IndexInfo* indexes[1] = {file.pIndex};
  zv::Result r = x.SQLBuildAndExecSQLQueryVer110(0, 0, files, infos, 0, indexes, 1, 0, 0, 0, 0, 0,
                                                 0, pBlock36.get(), pBlock34.get(), 0);
  FUZZ_CHECK(fuzz::IsDriverResult(r));
  if (r == zv::kResultOk) {
    char szError[zv::kErrorBufferSize] = {};
    for (int k = 0; k < 16; ++k) {
      std::uint16_t bRead = 0;
      std::uint32_t nSkipped = 0;
      r = x.SQLReadNextRecurringRecord(0, file.pDataFile, pFlat.get(), pFlatNulls.get(),
                                       pKey.get(), pKeyNulls.get(), &bRead, &nSkipped, szError);
      FUZZ_CHECK(fuzz::IsDriverResult(r));
      if (r != zv::kResultOk || bRead == 0) break;
    }
    // A key value as long as any key form, from the rest of the input.
    std::vector<std::uint8_t> keyValue(512, 0);
    for (std::size_t k = 0; k < keyValue.size() && n < nSize; ++k) keyValue[k] = next();
    const std::uint16_t bKeyNull = keyValue[0] == 0xFF ? 1 : 0;
    for (std::uint16_t bRestart : {1, 0}) {
      std::uint16_t bFound = 0;
      r = x.SQLLookupMatchingRecurringRecord(0, file.pDataFile, keyValue.data(), &bKeyNull, 0,
                                             bRestart, pFlat.get(), pFlatNulls.get(), pKey.get(),
                                             pKeyNulls.get(), &bFound, szError);
      FUZZ_CHECK(fuzz::IsDriverResult(r));
    }
  }
  FUZZ_CHECK(x.SQLTermDataFileForReading(file.pDataFile, 0) == zv::kResultOk);
  FUZZ_CHECK(session.SpillFiles().empty());
  return 0;
}
