// host/driver_module.h: the engine's side of the boundary: loads a driver module by path and
// resolves every export by name with its exact stdcall signature.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "abi/records.h"

namespace host {

#define ZVH_CALL __attribute__((stdcall))
using R = zv::Result;
using N = std::uintptr_t;  // a parameter the driver does not read
using H = void*;           // an opaque handle (connection or data file)

// Every export of the driver, as the engine calls it. Pointers are null until Load resolves
// them; Load fails unless every one of them resolves.
struct Exports {
  R(ZVH_CALL* PhysSQLVersionNumber)(std::uint16_t*, std::uint16_t*, N);
  R(ZVH_CALL* SQLGetCapability)(N, N, std::int32_t, std::int32_t*, N);
  R(ZVH_CALL* SQLServerCompatible)(std::uint16_t*, std::uint16_t*, std::uint16_t*, N);
  R(ZVH_CALL* SQLCanBuildIndex)(std::int32_t*, N);
  R(ZVH_CALL* SQLCanFetchDataFileIndexInfo)(std::int32_t*, N);
  R(ZVH_CALL* SQLCanFetchDataFileInfo)(std::uint16_t*, N);
  R(ZVH_CALL* SQLCanFetchNRecurringRecords)(std::uint16_t*, N);
  R(ZVH_CALL* SQLCanRecognizeDataFile)(std::uint16_t*, N);
  R(ZVH_CALL* SQLCanReadRangeOfValues)(std::uint16_t*, N);
  R(ZVH_CALL* SQLCanReadSortedOrder)(std::uint16_t*, N);
  R(ZVH_CALL* SQLCanUseFileLocking)(std::uint16_t*, std::uint16_t*, N);
  R(ZVH_CALL* SQLCanUseRecordLocking)(std::uint16_t*, std::uint16_t*, N);
  R(ZVH_CALL* SQLFetchJoinOptionInfo)(N, N, std::uint16_t*, N);
  R(ZVH_CALL* SQLFreeJoinOptionInfo)(N, N, N);
  R(ZVH_CALL* SQLChooseSQLTable)(N, N, N, N);
  R(ZVH_CALL* SQLLogOnSQLServerWithPrivateInfo)(N, N, N, N);
  R(ZVH_CALL* SQLUseFileLocking)(N, N);
  R(ZVH_CALL* SQLUseRecordLocking)(N, N);
  R(ZVH_CALL* SQLOpenDataAndIndexFileIfRecog)(N, N, N, N, std::uint16_t*, N, std::uint32_t*, N);
  R(ZVH_CALL* SQLOpenDataFileAndIndexChoice)(N, N, N, N, N, N, N);
  R(ZVH_CALL* SQLFreeSQLQueryVer110)(N, N);
  R(ZVH_CALL* SQLInitPhysicalDatabase)(N);
  R(ZVH_CALL* SQLTermPhysicalDatabase)(N);
  R(ZVH_CALL* SetPLangCode)(const char*);
  R(ZVH_CALL* SQLFetchDatabasebitmap)(void**, char**, N);
  R(ZVH_CALL* SQLFreeDatabasebitmap)(char**, N);
  R(ZVH_CALL* SQLFetchDatabaseNameVer17)(char**, N, std::uint16_t*, N, N);
  R(ZVH_CALL* SQLFreeDatabaseNameVer17)(char**, std::uint16_t, N);
  R(ZVH_CALL* SQLLogOnSQLServerVer16)(zv::LogonRecord*, H*, const char*, std::uint16_t, char*);
  R(ZVH_CALL* SQLLogOnSQLServerWithExtendableOptions)(zv::LogonRecord*, H*, const char*,
                                                      std::uint16_t, const zv::ExtendableOptions*,
                                                      char*);
  R(ZVH_CALL* SQLLogOffSQLServer)(H, N);
  R(ZVH_CALL* SQLFetchTableNameListVer19)(N, const zv::LogonRecord*, char**, std::uint16_t*, N,
                                          std::int32_t*, const zv::TableNameRequest*, char*);
  R(ZVH_CALL* SQLFreeTableNameList)(char**, std::int32_t, N);
  R(ZVH_CALL* SQLOpenDataFileIfRecognizedVer19)(H, const zv::LogonRecord*, const char*, N, N,
                                                std::uint16_t*, H*, char*);
  R(ZVH_CALL* SQLCloseDataFile)(H, H*, char*);
  R(ZVH_CALL* SQLTermDataFileForReading)(H, N);
  R(ZVH_CALL* SQLFetchDataFileInfo)(H, N, zv::DataFileInfo**, char*);
  R(ZVH_CALL* SQLFreeDataFileInfo)(zv::DataFileInfo**, N);
  R(ZVH_CALL* SQLFetchDataFileIndexInfo)(H, N, zv::IndexInfo**, N);
  R(ZVH_CALL* SQLFreeDataFileIndexInfo)(zv::IndexInfo**, N);
  R(ZVH_CALL* SQLBuildAndExecSQLQueryVer110)(N, N, H*, zv::DataFileInfo**, N, zv::IndexInfo**,
                                             std::uint16_t, N, N, N, N, N, std::uint16_t, void*,
                                             void*, N);
  R(ZVH_CALL* SQLReadFlatRecord)(N, H, void*, std::uint16_t*, void*, std::uint16_t*,
                                 std::uint16_t*, char*);
  R(ZVH_CALL* SQLReadNextRecurringRecord)(N, H, void*, std::uint16_t*, void*, std::uint16_t*,
                                          std::uint16_t*, std::uint32_t*, char*);
  R(ZVH_CALL* SQLLookupMatchingRecurringRecord)(N, H, const void*, const std::uint16_t*, N,
                                                std::uint16_t, void*, std::uint16_t*, void*,
                                                std::uint16_t*, std::uint16_t*, char*);
  R(ZVH_CALL* SQLNRecurringRecordsToRead)(H, std::int32_t*, N);
  R(ZVH_CALL* SQLFetchMemoField)(const char*, char**, N);
  R(ZVH_CALL* SQLFreeMemoField)(char**, N);
  R(ZVH_CALL* SQLFetchPersistentMemoField)(H, const zv::MemoReference*, char**, N);
  R(ZVH_CALL* SQLFreePersistentMemoField)(N, char*, N);
};

// Number of exports in Exports, which is the driver's whole engine surface.
constexpr int kExportCount = 49;

// A loaded driver module. Unloads the module when destroyed.
class DriverModule {
 public:
  // Loads the module at `path` and resolves every export. Null on failure, with `error` saying
  // which step failed (missing file, missing export).
  static std::unique_ptr<DriverModule> Load(const std::string& path, std::string& error);
  ~DriverModule();
  DriverModule(const DriverModule&) = delete;
  DriverModule& operator=(const DriverModule&) = delete;

  const Exports& Calls() const noexcept { return m_exports; }
  const std::string& Path() const noexcept { return m_strPath; }
  // The names of all exports, in the order of Exports.
  static const char* const* ExportNames() noexcept;

  // The test builds' control export, or -1 when the module has none (a release build).
  std::int32_t TestControl(std::int32_t nOperation, std::int32_t nArgument) const;
  bool HasTestControl() const noexcept { return m_pTestControl != nullptr; }

 private:
  DriverModule() = default;
  void* m_pModule = nullptr;
  std::string m_strPath;
  Exports m_exports{};
  std::int32_t(ZVH_CALL* m_pTestControl)(std::int32_t, std::int32_t) = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Loading, one implementation per platform (host/posix, host/win32)
// ---------------------------------------------------------------------------------------------

void* OpenModule(const std::string& path, std::string& error);
void* FindSymbol(void* pModule, const char* name);
void CloseModule(void* pModule);
// The directory of the running executable, with a trailing separator.
std::string ExecutableDirectory();
// The platform's file name of the driver module ("zedovova.so" or "ZEDOVOVA.DLL").
const char* DriverFileName();

}  // namespace host
