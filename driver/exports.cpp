// driver/exports.cpp: the fixed-answer and memo exports; the other areas have files of their own.
#include "driver/exports.h"

#include <cstring>

#include "abi/allocator.h"
#include "abi/test_control.h"
#include "driver/capture.h"
#include "driver/data_file.h"
#include "driver/heap_faults.h"
#include "driver/module_state.h"
#include "platform/platform.h"

using zv::NotRead;
using zv::Result;

// =============================================================================================
// Version and capability queries
// =============================================================================================

ZV_API Result PhysSQLVersionNumber(std::uint16_t* pnMajor, std::uint16_t* pnMinor, NotRead) {
  // Both pointers are checked before either is written, so a rejected call leaves the caller's
  // values as they were.
  if (pnMajor == nullptr || pnMinor == nullptr) return zv::kResultBadArgument;
  *pnMajor = 1;
  *pnMinor = 12;
  return zv::kResultOk;
}

ZV_API Result SQLGetCapability(NotRead, NotRead, std::int32_t nCapability, std::int32_t* pnAnswer,
                               NotRead) {
  // Only the pointer is checked here; nCapability goes to AnswerCapability whatever its value.
  if (pnAnswer == nullptr) return zv::kResultBadArgument;
  *pnAnswer = zv::AnswerCapability(nCapability);
  return zv::kResultOk;
}

ZV_API Result SQLServerCompatible(std::uint16_t* pn1, std::uint16_t* pn2, std::uint16_t* pn3,
                                  NotRead) {
  if (pn1 == nullptr || pn2 == nullptr || pn3 == nullptr) return zv::kResultBadArgument;
  *pn1 = 1;
  *pn2 = 0;
  *pn3 = 0;
  return zv::kResultOk;
}

ZV_API Result SQLCanBuildIndex(std::int32_t* pnAnswer, NotRead) {
  if (pnAnswer == nullptr) return zv::kResultBadArgument;
  *pnAnswer = 0;
  return zv::kResultOk;
}

ZV_API Result SQLCanFetchDataFileIndexInfo(std::int32_t* pnAnswer, NotRead) {
  if (pnAnswer == nullptr) return zv::kResultBadArgument;
  *pnAnswer = 3;
  return zv::kResultOk;
}

ZV_API Result SQLCanFetchDataFileInfo(std::uint16_t* pnAnswer, NotRead) {
  if (pnAnswer == nullptr) return zv::kResultBadArgument;
  *pnAnswer = 1;
  return zv::kResultOk;
}

ZV_API Result SQLCanReadRangeOfValues(std::uint16_t* pnAnswer, NotRead) {
  if (pnAnswer == nullptr) return zv::kResultBadArgument;
  *pnAnswer = 0;
  return zv::kResultOk;
}

ZV_API Result SQLCanUseFileLocking(std::uint16_t* pn1, std::uint16_t* pn2, NotRead) {
  if (pn1 == nullptr || pn2 == nullptr) return zv::kResultBadArgument;
  *pn1 = 0;
  *pn2 = 0;
  return zv::kResultOk;
}

ZV_API Result SQLFetchJoinOptionInfo(NotRead, NotRead, std::uint16_t* pnCount, NotRead) {
  // The count is the only output. The slots before it are not read, so nothing is stored for the
  // caller to walk, and zero entries is the whole answer.
  if (pnCount == nullptr) return zv::kResultBadArgument;
  *pnCount = 0;
  return zv::kResultOk;
}

// Has nothing to release, because SQLFetchJoinOptionInfo reports zero entries and allocates
// nothing.
ZV_API Result SQLFreeJoinOptionInfo(NotRead, NotRead, NotRead) { return zv::kResultOk; }

// =============================================================================================
// Not supported
// =============================================================================================

ZV_API Result SQLChooseSQLTable(NotRead, NotRead, NotRead, NotRead) {
  // No output is written on this path, so a caller must go by the result code.
  return zv::kResultNotSupported;
}

ZV_API Result SQLUseFileLocking(NotRead, NotRead) { return zv::kResultNotSupported; }

ZV_API Result SQLOpenDataAndIndexFileIfRecog(NotRead, NotRead, NotRead, NotRead,
                                             std::uint16_t* pbRecognised, NotRead,
                                             std::uint32_t* pnOut, NotRead) {
  // Declining a file is a successful call: the result is ok and the zero in pbRecognised carries
  // the answer. A bad-argument result is kept for missing output pointers.
  if (pbRecognised == nullptr || pnOut == nullptr) return zv::kResultBadArgument;
  *pbRecognised = 0;
  *pnOut = 0;
  return zv::kResultOk;
}

ZV_API Result SQLOpenDataFileAndIndexChoice(NotRead, NotRead, NotRead, NotRead, NotRead, NotRead,
                                            NotRead) {
  return zv::kResultOk;
}

ZV_API Result SQLFreeSQLQueryVer110(NotRead, NotRead) { return zv::kResultOk; }

// =============================================================================================
// Memo fields
// =============================================================================================

ZV_API Result SQLFetchMemoField(const char* pszText, char** ppszCopy, NotRead) {
  if (ppszCopy == nullptr) return zv::kResultBadArgument;
  // A copy that cannot be made is a null text; the call still succeeds.
  *ppszCopy = zv::EngineCopyText(pszText);
  return zv::kResultOk;
}

ZV_API Result SQLFreeMemoField(char** ppszCopy, NotRead) {
  if (ppszCopy == nullptr) return zv::kResultBadArgument;
  // The text comes from the engine allocator through SQLFetchMemoField and must go back to the
  // same one. Clearing the caller's pointer afterwards keeps a repeated call from freeing the
  // block twice.
  zv::EngineFree(*ppszCopy);
  *ppszCopy = nullptr;
  return zv::kResultOk;
}

// Turns a memo reference into a newly allocated, null-terminated text that the caller releases
// with SQLFreePersistentMemoField. The output is cleared before the other arguments are checked,
// so each later exit without a text leaves null there, not a stale pointer.
ZV_API Result SQLFetchPersistentMemoField(CDataFile* pDataFile, const zv::MemoReference* pReference,
                                          char** ppszText, NotRead) {
  if (ppszText == nullptr) return zv::kResultBadArgument;
  *ppszText = nullptr;
  if (pDataFile == nullptr || pReference == nullptr) return zv::kResultBadArgument;
  // The memo file exists only once a query set-up has selected a memo; without one the text is
  // null and the call succeeds.
  if (pDataFile->m_pMemoFile == nullptr) return zv::kResultOk;
  zv::MemoReference reference;
  // Works on a private copy, so the checks and the read below use the same position and length.
  // Copying bytes also puts no alignment demand on the source record.
  std::memcpy(&reference, pReference, sizeof reference);
  // The marker is compared before position and length are used, so a record that is not a memo
  // reference is refused as a bad argument.
  if (reference.nMagic != zv::kMemoReferenceMagic) return zv::kResultBadArgument;
  // An empty memo comes back as null with an ok result, not as an allocated empty string.
  if (reference.nLength == 0) return zv::kResultOk;
  // A reference past the texts of this data file (a damaged one, or one of another data file)
  // reads as a null text, as a failed read does, and never sizes a buffer by its length.
  if (!pDataFile->m_pMemoFile->Holds(reference.nPosition, reference.nLength)) {
    return zv::kResultOk;
  }
  // The whole text is handed back, however long: the buffer holds length + 1 bytes.
  if (reference.nLength == UINT32_MAX) return zv::kResultFailed;
  // A length of 5 asks for 6 bytes. With a 32-bit size_t, UINT32_MAX + 1 would wrap to 0, which is
  // why that length is turned away first.
  auto* pszBuffer = static_cast<char*>(zv::EngineAlloc(std::size_t{reference.nLength} + 1));
  // Running out of memory is reported as a failure, unlike an unreadable text, which is an ok
  // result with null.
  if (pszBuffer == nullptr) return zv::kResultFailed;
  std::uint32_t nRead = 0;
  if (!pDataFile->m_pMemoFile->Read(pszBuffer, reference.nLength, reference.nPosition, nRead)) {
    // The buffer has not been handed out yet, so it is freed here; *ppszText is still null from
    // the start of the call.
    zv::EngineFree(pszBuffer);
    return zv::kResultOk;
  }
  // Terminates after the bytes actually read. When nRead equals nLength, this is the extra byte of
  // the allocation.
  pszBuffer[nRead] = '\0';
  *ppszText = pszBuffer;
  return zv::kResultOk;
}

ZV_API Result SQLFreePersistentMemoField(NotRead, char* pszText, NotRead) {
  // The pointer arrives by value, so the caller's own copy is not cleared as SQLFreeMemoField
  // does; it must not be used or freed again.
  zv::EngineFree(pszText);
  return zv::kResultOk;
}

// =============================================================================================
// Test builds: fault injection and counters
// =============================================================================================

#if defined(ZEDOVOVA_TEST_HOOKS)
ZV_API std::int32_t ZedovovaTestControl(std::int32_t nOperation, std::int32_t nArgument) {
  namespace tc = zv::test_control;
  // Operations that set something return 0, and counters return their value narrowed to 32 bits. A
  // counter can therefore also return 0.
  switch (nOperation) {
    case tc::kFailEngineAllocation:
      zv::SetEngineAllocFailure(nArgument);
      return 0;
    case tc::kFailOsCall:
      platform::SetOsCallFailure(nArgument);
      return 0;
    case tc::kLiveEngineAllocations:
      return static_cast<std::int32_t>(zv::CountLiveEngineAllocations());
    case tc::kCursorsShown:
      return static_cast<std::int32_t>(platform::GetCursorCounts().m_nShown);
    case tc::kCursorsRestored:
      return static_cast<std::int32_t>(platform::GetCursorCounts().m_nRestored);
    case tc::kFailHeapAllocation:
      zv::SetHeapAllocFailure(nArgument);
      return 0;
    case tc::kHeapAllocations:
      return static_cast<std::int32_t>(zv::CountHeapAllocations());
    case tc::kOsCalls:
      return static_cast<std::int32_t>(platform::CountOsCalls());
    case tc::kEngineAllocations:
      return static_cast<std::int32_t>(zv::CountEngineAllocations());
    case tc::kFirstMemoPosition:
      // The cast lets a signed argument reach the upper half of the position range: -1 becomes
      // 4294967295.
      tablemodel::MemoFile::SetFirstPosition(static_cast<std::uint32_t>(nArgument));
      return 0;
    default:
      // Tells an unknown operation apart from a setter's 0.
      return -1;
  }
}
#endif

// The names that share one of the bodies above (generated from driver/exports.txt).
#include "export_aliases.inc"
