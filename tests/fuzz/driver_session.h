// tests/fuzz/driver_session.h: the built module logged on to a small fixture store, for the fuzz
// targets that drive the exports: a private folder for the store, the profiles file and the
// memo spill files, set up once per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/driver_module.h"

namespace fuzz {

class CDriverSession {
 public:
  // The one session of the process (loaded, initialised, not yet logged on).
  static CDriverSession& Get();

  const host::CDriverModule& Driver() const { return *m_pDriver; }
  const host::CExports& X() const { return m_pDriver->Calls(); }
  // A logon record for the store's Inbox as a Mail table.
  zv::LogonRecord InboxRecord() const;
  // Logs on with the record in mode 0; null when that fails.
  void* LogOn(zv::LogonRecord& record) const;
  // The names in the spill folder ($TMPDIR of the driver), and those of the spill files this
  // process holds open there (which have no name in the folder while they are open).
  std::vector<std::string> SpillFiles() const;
  // The fixture store's bytes as written, and as they are now.
  const std::string& StoreText() const { return m_strStore; }
  std::string StoreOnDisk() const;

 private:
  CDriverSession();
  host::CDriverModule* m_pDriver = nullptr;
  std::string m_strDir, m_strSpillDir, m_strStore;
};

// A result the driver's exports may give.
bool IsDriverResult(zv::Result r);

}  // namespace fuzz
