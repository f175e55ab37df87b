// standin/win32/outlook_files.cpp: Win32 only. PST, OST and MSG stores are read through libpff
// and libgsf, which the Windows build of the stand-in does not carry: such a store fails its
// logon with a message saying so, and fixture stores work as on POSIX.
#include "standin/error.h"
#include "standin/msg_store.h"
#include "standin/pst_store.h"

namespace standin {

std::shared_ptr<CStore> OpenPstStore(const std::string& strPath, const std::string&, unsigned) {
  ThrowStandIn("store file '" + strPath + "': PST and OST files need the POSIX stand-in");
}

std::shared_ptr<CStore> OpenMsgFolderStore(const std::string& strPath, unsigned) {
  ThrowStandIn("store folder '" + strPath + "': folders of MSG files need the POSIX stand-in");
}

}  // namespace standin
