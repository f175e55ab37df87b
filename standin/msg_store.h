// standin/msg_store.h: a directory of MSG files as a store: subdirectories are its folders.
#pragma once

#include <memory>
#include <string>

#include "standin/code_pages.h"
#include "standin/mapi_props.h"
#include "standin/store.h"

namespace standin {

// Opens the directory `strPath` as a store named after the directory. Each subdirectory is a
// folder (hidden ones, whose names start with '.', are left out) and each `.msg` file an item,
// both in the byte order of their names. A folder's DefaultItemType comes from the container
// class in its `.folder` file (its first line, e.g. "IPF.Task"), else from its first item's
// message class. Items are decoded when first opened; a file that is no MSG file, or a damaged
// one, is an item that cannot be opened (its Open raises). 8-bit texts of items that name no
// code page, internet code page or locale are read in `nCodePage`. Throws
// automation::AutomationError naming the directory when it cannot be listed.
std::shared_ptr<CStore> OpenMsgFolderStore(const std::string& strPath,
                                           unsigned nCodePage = kDefaultStoreCodePage);

// Reads the MSG file `strPath` (an OLE compound file) into `bag`: its properties, named ones
// through the file's name-to-id map, and its recipient table (8-bit names in the message's code
// page, else `nStoreCodePage`). Throws automation::AutomationError naming the file and the
// fault.
void ReadMsgFile(const std::string& strPath, CPropertyBag& bag,
                 unsigned nStoreCodePage = kDefaultStoreCodePage);

}  // namespace standin
