// standin/win32/outlook_files.cpp: Win32 only. PST, OST and MSG stores are read through libpff
// and libgsf, which the Windows build of the stand-in does not carry: such a store fails its
// logon with a message saying so, and fixture stores work as on POSIX.
#include "automation/dispatch.h"
#include "standin/msg_store.h"
#include "standin/pst_store.h"

namespace standin {

std::shared_ptr<CStore> OpenPstStore(const std::string& strPath, const std::string&, unsigned) {
  throw automation::AutomationError(
      automation::kDispE_Exception,
      "Stand-in: store file '" + strPath + "': PST and OST files need the POSIX stand-in");
}

std::shared_ptr<CStore> OpenMsgFolderStore(const std::string& strPath, unsigned) {
  throw automation::AutomationError(
      automation::kDispE_Exception,
      "Stand-in: store folder '" + strPath + "': folders of MSG files need the POSIX stand-in");
}

}  // namespace standin
