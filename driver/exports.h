// driver/exports.h: the exported functions, as the driver defines them (stdcall, unmangled).
// Names that share a body (driver/exports.txt) are exported as aliases of the body named here.
#pragma once

#include <cstdint>

#include "abi/records.h"

#ifndef ZV_EXPORT
#define ZV_EXPORT
#endif
// With stdcall on 32-bit x86 the called function removes its arguments from the stack, so the
// number of parameters is part of the contract. Dropping or adding one, even an ignored one,
// unbalances the caller's stack. ZV_EXPORT is empty unless the build defines it before this
// header.
#define ZV_API extern "C" ZV_EXPORT __attribute__((stdcall))

// Forward declarations are enough, as the exports pass these types by pointer only. Both live in
// the global namespace, not in zv.
struct CDataFile;
class COutlookConnection;

namespace zv {
// A parameter the engine passes and the driver ignores; it still occupies its 32-bit slot.
using NotRead = std::uintptr_t;
}  // namespace zv

// Version and capability queries
ZV_API zv::Result PhysSQLVersionNumber(std::uint16_t* pnMajor, std::uint16_t* pnMinor, zv::NotRead);
ZV_API zv::Result SQLGetCapability(zv::NotRead, zv::NotRead, std::int32_t nCapability,
                                   std::int32_t* pnAnswer, zv::NotRead);
// All three pointers are required; one null makes the call fail with none of them written.
ZV_API zv::Result SQLServerCompatible(std::uint16_t* pn1, std::uint16_t* pn2, std::uint16_t* pn3,
                                      zv::NotRead);
ZV_API zv::Result SQLCanBuildIndex(std::int32_t* pnAnswer, zv::NotRead);
// The answer is 32 bits wide here but 16 bits in SQLCanFetchDataFileInfo. Mixing the widths up
// would write past a 16-bit variable or leave half of a 32-bit one unset.
ZV_API zv::Result SQLCanFetchDataFileIndexInfo(std::int32_t* pnAnswer, zv::NotRead);
// Also SQLCanFetchNRecurringRecords and SQLCanRecognizeDataFile.
ZV_API zv::Result SQLCanFetchDataFileInfo(std::uint16_t* pnAnswer, zv::NotRead);
// Also SQLCanReadSortedOrder.
ZV_API zv::Result SQLCanReadRangeOfValues(std::uint16_t* pnAnswer, zv::NotRead);
// Also SQLCanUseRecordLocking.
ZV_API zv::Result SQLCanUseFileLocking(std::uint16_t* pn1, std::uint16_t* pn2, zv::NotRead);
// A null pnCount is a bad argument; otherwise the count is set to 0.
ZV_API zv::Result SQLFetchJoinOptionInfo(zv::NotRead, zv::NotRead, std::uint16_t* pnCount,
                                         zv::NotRead);
ZV_API zv::Result SQLFreeJoinOptionInfo(zv::NotRead, zv::NotRead, zv::NotRead);

// Not supported
// Also SQLLogOnSQLServerWithPrivateInfo.
ZV_API zv::Result SQLChooseSQLTable(zv::NotRead, zv::NotRead, zv::NotRead, zv::NotRead);
// Also SQLUseRecordLocking.
ZV_API zv::Result SQLUseFileLocking(zv::NotRead, zv::NotRead);
// The two outputs are the fifth and seventh parameters and differ in width, 16 and 32 bits. Both
// must be non-null, and both are set to 0.
ZV_API zv::Result SQLOpenDataAndIndexFileIfRecog(zv::NotRead, zv::NotRead, zv::NotRead,
                                                 zv::NotRead, std::uint16_t* pbRecognised,
                                                 zv::NotRead, std::uint32_t* pnOut, zv::NotRead);
// Succeeds without reading or writing anything, so an ok result does not mean that a file was
// opened.
ZV_API zv::Result SQLOpenDataFileAndIndexChoice(zv::NotRead, zv::NotRead, zv::NotRead, zv::NotRead,
                                                zv::NotRead, zv::NotRead, zv::NotRead);
ZV_API zv::Result SQLFreeSQLQueryVer110(zv::NotRead, zv::NotRead);

// Initialisation and language
ZV_API zv::Result SQLInitPhysicalDatabase(zv::NotRead);
ZV_API zv::Result SQLTermPhysicalDatabase(zv::NotRead);
// Has a single parameter and no trailing ignored slot. Adding one to match its neighbours would
// make the function take 8 bytes off the stack instead of 4.
ZV_API zv::Result SetPLangCode(const char* pszCode);
ZV_API zv::Result SQLFetchDatabasebitmap(void** ppModule, char** ppszName, zv::NotRead);
ZV_API zv::Result SQLFreeDatabasebitmap(char** ppszName, zv::NotRead);
ZV_API zv::Result SQLFetchDatabaseNameVer17(char** ppszNames, zv::NotRead, std::uint16_t* pnCount,
                                            zv::NotRead, zv::NotRead);
// The count comes in by value and is 16 bits wide, like the one SQLFetchDatabaseNameVer17 gives
// out.
ZV_API zv::Result SQLFreeDatabaseNameVer17(char** ppszNames, std::uint16_t nCount, zv::NotRead);

// Logon
ZV_API zv::Result SQLLogOnSQLServerVer16(zv::LogonRecord* pLogon, COutlookConnection** ppConnection,
                                         const char* pszPassword, std::uint16_t bNoPrompting,
                                         char* pszError);
// Takes the parameters of SQLLogOnSQLServerVer16 with pOptions inserted before the error buffer:
// six slots, 24 bytes, against five slots, 20 bytes. The two therefore cannot share one body as
// aliases.
ZV_API zv::Result SQLLogOnSQLServerWithExtendableOptions(zv::LogonRecord* pLogon,
                                                         COutlookConnection** ppConnection,
                                                         const char* pszPassword,
                                                         std::uint16_t bNoPrompting,
                                                         const zv::ExtendableOptions* pOptions,
                                                         char* pszError);
// There is no error buffer, so a failure can show in the result code alone.
// COutlookConnection::Destroy frees the connection before it rethrows an error of Logoff, so the
// handle is gone even then.
ZV_API zv::Result SQLLogOffSQLServer(COutlookConnection* pConnection, zv::NotRead);

// Tables
ZV_API zv::Result SQLFetchTableNameListVer19(zv::NotRead, const zv::LogonRecord* pLogon,
                                             char** ppszNames, std::uint16_t* pbReturned,
                                             zv::NotRead, std::int32_t* pnCount,
                                             const zv::TableNameRequest* pRequest, char* pszError);
// The count is 32 bits wide, as in SQLFetchTableNameListVer19, not 16 as for the database names.
ZV_API zv::Result SQLFreeTableNameList(char** ppszNames, std::int32_t nCount, zv::NotRead);
// An opened data file is also held in its connection's list, and destroying the connection
// destroys those still in it. Its handle must not be used after the log-off.
ZV_API zv::Result SQLOpenDataFileIfRecognizedVer19(COutlookConnection* pConnection,
                                                   const zv::LogonRecord* pLogon,
                                                   const char* pszTableName, zv::NotRead,
                                                   zv::NotRead, std::uint16_t* pbRecognised,
                                                   CDataFile** ppDataFile, char* pszError);
// Needs the connection as well as the file, because a data file must be unlinked before it is
// destroyed. One left in the list would be destroyed again when the connection goes.
ZV_API zv::Result SQLCloseDataFile(COutlookConnection* pConnection, CDataFile** ppDataFile,
                                   char* pszError);
// Has no connection parameter, so it has no list to unlink the data file from; closing is the work
// of SQLCloseDataFile.
ZV_API zv::Result SQLTermDataFileForReading(CDataFile* pDataFile, zv::NotRead);
ZV_API zv::Result SQLFetchDataFileInfo(CDataFile* pDataFile, zv::NotRead,
                                       zv::DataFileInfo** ppInfo, char* pszError);
ZV_API zv::Result SQLFreeDataFileInfo(zv::DataFileInfo** ppInfo, zv::NotRead);
// Unlike SQLFetchDataFileInfo, it ignores its last slot and has no way to return an error text.
ZV_API zv::Result SQLFetchDataFileIndexInfo(CDataFile* pDataFile, zv::NotRead,
                                            zv::IndexInfo** ppInfo, zv::NotRead);
ZV_API zv::Result SQLFreeDataFileIndexInfo(zv::IndexInfo** ppInfo, zv::NotRead);

// Query and reading
ZV_API zv::Result SQLBuildAndExecSQLQueryVer110(zv::NotRead, zv::NotRead, CDataFile** ppFiles,
                                                zv::DataFileInfo** ppInfos, zv::NotRead,
                                                zv::IndexInfo** ppIndexInfos, std::uint16_t nFiles,
                                                zv::NotRead, zv::NotRead, zv::NotRead, zv::NotRead,
                                                zv::NotRead, std::uint16_t bDoNothing,
                                                void* pBlock36, void* pBlock34, zv::NotRead);
// Can report a failure that happened earlier: the query set-up has no error buffer, so its reason
// waits in m_strQueryError and the reads fail with it.
ZV_API zv::Result SQLReadFlatRecord(zv::NotRead, CDataFile* pDataFile, void* pFlat,
                                    std::uint16_t* pFlatNulls, void* pKey, std::uint16_t* pKeyNulls,
                                    std::uint16_t* pbRead, char* pszError);
// Matches SQLReadFlatRecord except for pnSkipped, which sits before the error buffer and makes
// nine slots instead of eight.
ZV_API zv::Result SQLReadNextRecurringRecord(zv::NotRead, CDataFile* pDataFile, void* pFlat,
                                             std::uint16_t* pFlatNulls, void* pKey,
                                             std::uint16_t* pKeyNulls, std::uint16_t* pbRead,
                                             std::uint32_t* pnSkipped, char* pszError);
// pKeyValue and pbKeyNull are inputs, while pKey and pKeyNulls are written to. The field compared
// is the one in the low 16 bits of the data file's m_nKeyField.
ZV_API zv::Result SQLLookupMatchingRecurringRecord(zv::NotRead, CDataFile* pDataFile,
                                                   const void* pKeyValue,
                                                   const std::uint16_t* pbKeyNull, zv::NotRead,
                                                   std::uint16_t bRestart, void* pFlat,
                                                   std::uint16_t* pFlatNulls, void* pKey,
                                                   std::uint16_t* pKeyNulls, std::uint16_t* pbFound,
                                                   char* pszError);
ZV_API zv::Result SQLNRecurringRecordsToRead(CDataFile* pDataFile, std::int32_t* pnCount,
                                             zv::NotRead);

// Memo fields
ZV_API zv::Result SQLFetchMemoField(const char* pszText, char** ppszCopy, zv::NotRead);
// Takes the address of the text pointer so that it can set it to null after the free.
ZV_API zv::Result SQLFreeMemoField(char** ppszCopy, zv::NotRead);
// An ok result can still come with a null text: for an empty memo, a reference outside the memo
// file or a failed read. Callers must test the pointer too.
ZV_API zv::Result SQLFetchPersistentMemoField(CDataFile* pDataFile,
                                              const zv::MemoReference* pReference,
                                              char** ppszText, zv::NotRead);
ZV_API zv::Result SQLFreePersistentMemoField(zv::NotRead, char* pszText, zv::NotRead);

#if defined(ZEDOVOVA_TEST_HOOKS)
// Test builds only: fault injection and counters for the end-to-end suites (see test_control.h).
ZV_API std::int32_t ZedovovaTestControl(std::int32_t nOperation, std::int32_t nArgument);
#endif
