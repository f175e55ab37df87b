// driver/connection.cpp: COutlookConnection's life, its open data files, data-file destruction.
#include "driver/connection.h"

#include <algorithm>
#include <exception>
#include <new>

#include "automation/dispids.h"
#include "abi/allocator.h"
#include "driver/data_file.h"

// ---------------------------------------------------------------------------------------------
// Life of a connection
// ---------------------------------------------------------------------------------------------

COutlookConnection* COutlookConnection::Create() noexcept {
  void* pMemory = zv::EngineAlloc(sizeof(COutlookConnection));
  if (pMemory == nullptr) return nullptr;
  return new (pMemory) COutlookConnection();
}

COutlookConnection::~COutlookConnection() { CloseDataFiles(); }

void COutlookConnection::Destroy(COutlookConnection* pConnection) {
  if (pConnection == nullptr) return;
  // Tables hold Outlook objects of the session: they go before the session ends.
  pConnection->CloseDataFiles();
  // An error of Logoff is held until the connection is gone, so a failing Logoff leaks nothing.
  std::exception_ptr pLogoffError;
  try {
    pConnection->m_namespace.CallMethod(automation::dispid::kLogoff);
  } catch (...) {
    pLogoffError = std::current_exception();
  }
  pConnection->m_namespace.ReleaseDispatch();
  pConnection->m_application.ReleaseDispatch();
  pConnection->~COutlookConnection();
  zv::EngineFree(pConnection);
  if (pLogoffError) std::rethrow_exception(pLogoffError);
}

void COutlookConnection::DestroyQuietly(COutlookConnection* pConnection) noexcept {
  try {
    Destroy(pConnection);
  } catch (...) {
    // The connection is freed either way; the logon reports its own failure.
  }
}

// ---------------------------------------------------------------------------------------------
// Open data files
// ---------------------------------------------------------------------------------------------

bool COutlookConnection::LinkDataFile(CDataFile* pDataFile) noexcept {
  try {
    m_apDataFiles.push_back(pDataFile);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool COutlookConnection::UnlinkDataFile(const CDataFile* pDataFile) noexcept {
  const auto it = std::find(m_apDataFiles.begin(), m_apDataFiles.end(), pDataFile);
  if (it == m_apDataFiles.end()) return false;
  m_apDataFiles.erase(it);
  return true;
}

bool COutlookConnection::HoldsDataFile(const CDataFile* pDataFile) const noexcept {
  return std::find(m_apDataFiles.begin(), m_apDataFiles.end(), pDataFile) != m_apDataFiles.end();
}

void COutlookConnection::CloseDataFiles() noexcept {
  while (!m_apDataFiles.empty()) {
    CDataFile* pDataFile = m_apDataFiles.back();
    m_apDataFiles.pop_back();
    zv::DestroyDataFile(pDataFile);
  }
}

// ---------------------------------------------------------------------------------------------
// Data files
// ---------------------------------------------------------------------------------------------

namespace zv {

CDataFile* CreateDataFile() noexcept {
  void* pMemory = EngineAlloc(sizeof(CDataFile));
  if (pMemory == nullptr) return nullptr;
  return new (pMemory) CDataFile();
}

void DestroyDataFile(CDataFile* pDataFile) noexcept {
  if (pDataFile == nullptr) return;
  pDataFile->m_pTable.reset();
  pDataFile->m_pMemoFile.reset();
  pDataFile->~CDataFile();
  EngineFree(pDataFile);
}

}  // namespace zv
