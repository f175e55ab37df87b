// driver/connection.h: COutlookConnection, the object behind the engine's connection handle.
#pragma once

#include <vector>

#include "automation/dispatch_driver.h"

struct CDataFile;

// One logon: the Outlook session (Application and NameSpace drivers) and the data files opened
// through it that are still open. Created by the logon, destroyed by the log-off (or by the
// logon itself when it fails); the engine holds it through its connection handle.
class COutlookConnection {
 public:
  // A new connection without a session and without data files, allocated with the engine
  // allocator (so tests can make it fail); null when memory runs out.
  static COutlookConnection* Create() noexcept;
  // Tears a connection down, in this order: destroys every open data file (its table, then its
  // memo file, then the data file), calls Logoff on the namespace (nothing when the session never
  // started), releases the namespace, then the application, and frees the connection. An
  // automation error of Logoff is thrown after all of that is done. Null does nothing.
  static void Destroy(COutlookConnection* pConnection);
  // Destroy for the failure paths of the logon, which already have their result: an error of
  // Logoff is dropped.
  static void DestroyQuietly(COutlookConnection* pConnection) noexcept;

  automation::DispatchDriver& Application() noexcept { return m_application; }
  automation::DispatchDriver& NameSpace() noexcept { return m_namespace; }

  // The open data files. They are told apart by identity, not by their table: two data files
  // whose open failed both have no table, and closing one must never unlink the other.
  // Adds `pDataFile` as the newest; false (nothing added) when memory runs out.
  [[nodiscard]] bool LinkDataFile(CDataFile* pDataFile) noexcept;
  // Takes `pDataFile` out (the data file itself is not freed); false when the connection does
  // not hold it.
  bool UnlinkDataFile(const CDataFile* pDataFile) noexcept;
  bool HoldsDataFile(const CDataFile* pDataFile) const noexcept;

 private:
  friend class COutlookConnectionTestPeer;

  COutlookConnection() = default;
  ~COutlookConnection();
  COutlookConnection(const COutlookConnection&) = delete;
  COutlookConnection& operator=(const COutlookConnection&) = delete;

  // Destroys every open data file, newest first.
  void CloseDataFiles() noexcept;

  automation::DispatchDriver m_application;  // Outlook's Application; empty until the session
  automation::DispatchDriver m_namespace;    // its "MAPI" NameSpace; empty until the session
  std::vector<CDataFile*> m_apDataFiles;     // the open data files, newest at the back
};

namespace zv {

// A new, empty data file allocated with the engine allocator (it becomes the engine's handle);
// null when memory runs out. Destroy it with DestroyDataFile.
CDataFile* CreateDataFile() noexcept;
// Destroys a data file: its table first (which releases its Outlook objects), then its memo
// file (which removes the spill file), then the data file. Null does nothing. The caller unlinks
// it from its connection first.
void DestroyDataFile(CDataFile* pDataFile) noexcept;

}  // namespace zv
