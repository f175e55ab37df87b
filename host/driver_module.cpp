// host/driver_module.cpp: resolving the driver's exports by name.
#include "host/driver_module.h"

#include <cstring>

namespace host {
namespace {
// In the order of the members of Exports.
const char* const kNames[kExportCount + 1] = {
    "PhysSQLVersionNumber", "SQLGetCapability", "SQLServerCompatible", "SQLCanBuildIndex",
    "SQLCanFetchDataFileIndexInfo", "SQLCanFetchDataFileInfo", "SQLCanFetchNRecurringRecords",
    "SQLCanRecognizeDataFile", "SQLCanReadRangeOfValues", "SQLCanReadSortedOrder",
    "SQLCanUseFileLocking", "SQLCanUseRecordLocking", "SQLFetchJoinOptionInfo",
    "SQLFreeJoinOptionInfo", "SQLChooseSQLTable", "SQLLogOnSQLServerWithPrivateInfo",
    "SQLUseFileLocking", "SQLUseRecordLocking", "SQLOpenDataAndIndexFileIfRecog",
    "SQLOpenDataFileAndIndexChoice", "SQLFreeSQLQueryVer110", "SQLInitPhysicalDatabase",
    "SQLTermPhysicalDatabase", "SetPLangCode", "SQLFetchDatabasebitmap", "SQLFreeDatabasebitmap",
    "SQLFetchDatabaseNameVer17", "SQLFreeDatabaseNameVer17", "SQLLogOnSQLServerVer16",
    "SQLLogOnSQLServerWithExtendableOptions", "SQLLogOffSQLServer", "SQLFetchTableNameListVer19",
    "SQLFreeTableNameList", "SQLOpenDataFileIfRecognizedVer19", "SQLCloseDataFile",
    "SQLTermDataFileForReading", "SQLFetchDataFileInfo", "SQLFreeDataFileInfo",
    "SQLFetchDataFileIndexInfo", "SQLFreeDataFileIndexInfo", "SQLBuildAndExecSQLQueryVer110",
    "SQLReadFlatRecord", "SQLReadNextRecurringRecord", "SQLLookupMatchingRecurringRecord",
    "SQLNRecurringRecordsToRead", "SQLFetchMemoField", "SQLFreeMemoField",
    "SQLFetchPersistentMemoField", "SQLFreePersistentMemoField", nullptr};

// Load copies its slots over CExports as if it were a plain array of pointers, so a member added
// without raising kExportCount must stop the build. Only the size is compared: the order of kNames
// and of the members has to be kept equal by hand.
static_assert(sizeof(CExports) == kExportCount * sizeof(void*),
              "Exports holds exactly one pointer per export name");
}  // namespace

// The list ends with a null pointer, so a caller can walk it without knowing kExportCount.
const char* const* CDriverModule::ExportNames() noexcept { return kNames; }

std::unique_ptr<CDriverModule> CDriverModule::Load(const std::string& path, std::string& error) {
  // Owned from the start, so an early return below runs the destructor, which unloads a module
  // that was already opened.
  std::unique_ptr<CDriverModule> module(new CDriverModule());
  module->m_strPath = path;
  module->m_pModule = OpenModule(path, error);
  if (module->m_pModule == nullptr) return nullptr;
  // Collected aside first: m_exports is filled only once every name has resolved, and the first
  // missing one ends the load.
  void* slots[kExportCount];
  for (int i = 0; i < kExportCount; ++i) {
    slots[i] = FindSymbol(module->m_pModule, kNames[i]);
    if (slots[i] == nullptr) {
      error = std::string("the driver does not export ") + kNames[i];
      return nullptr;
    }
  }
  // The members of Exports are function pointers laid out in the order of kNames.
  std::memcpy(&module->m_exports, slots, sizeof slots);
  // Optional, unlike the exports above: a null result does not fail Load, it only makes
  // TestControl answer -1.
  module->m_pTestControl = reinterpret_cast<std::int32_t(ZVH_CALL*)(std::int32_t, std::int32_t)>(
      FindSymbol(module->m_pModule, "ZedovovaTestControl"));
  return module;
}

CDriverModule::~CDriverModule() {
  // Every pointer in m_exports dies with the module, so sessions, connections and tables, whose
  // destructors still call the driver, must be gone before this.
  if (m_pModule != nullptr) CloseModule(m_pModule);
}

std::int32_t CDriverModule::TestControl(std::int32_t nOperation, std::int32_t nArgument) const {
  return m_pTestControl != nullptr ? m_pTestControl(nOperation, nArgument) : -1;
}

}  // namespace host
