// driver/connection.cpp: COutlookConnection's life, its open-files list, data-file destruction.
#include "driver/connection.h"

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
// Open-files list
// ---------------------------------------------------------------------------------------------

bool COutlookConnection::LinkDataFile(CDataFile* pDataFile) noexcept {
  CNode* pNode = new (std::nothrow) CNode{pDataFile, m_pFirstFile, nullptr};
  if (pNode == nullptr) return false;
  if (m_pFirstFile != nullptr) m_pFirstFile->m_pPrev = pNode;
  m_pFirstFile = pNode;
  return true;
}

COutlookConnection::CNode* COutlookConnection::FindNode(const CDataFile* pDataFile) const noexcept {
  for (CNode* pNode = m_pFirstFile; pNode != nullptr; pNode = pNode->m_pNext) {
    if (pNode->m_pDataFile == pDataFile) return pNode;
  }
  return nullptr;
}

bool COutlookConnection::UnlinkDataFile(const CDataFile* pDataFile) noexcept {
  CNode* pNode = FindNode(pDataFile);
  if (pNode == nullptr) return false;
  if (pNode->m_pPrev != nullptr) {
    pNode->m_pPrev->m_pNext = pNode->m_pNext;
  } else {
    m_pFirstFile = pNode->m_pNext;
  }
  if (pNode->m_pNext != nullptr) pNode->m_pNext->m_pPrev = pNode->m_pPrev;
  delete pNode;
  return true;
}

CDataFile* COutlookConnection::FirstDataFile() const noexcept {
  return m_pFirstFile != nullptr ? m_pFirstFile->m_pDataFile : nullptr;
}

bool COutlookConnection::HoldsDataFile(const CDataFile* pDataFile) const noexcept {
  return FindNode(pDataFile) != nullptr;
}

std::size_t COutlookConnection::CountDataFiles() const noexcept {
  std::size_t nCount = 0;
  for (CNode* pNode = m_pFirstFile; pNode != nullptr; pNode = pNode->m_pNext) ++nCount;
  return nCount;
}

void COutlookConnection::CloseDataFiles() noexcept {
  while (m_pFirstFile != nullptr) {
    CDataFile* pDataFile = m_pFirstFile->m_pDataFile;
    UnlinkDataFile(pDataFile);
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
