// standin/pst_store.h: PST and OST files as stores, read through libpff.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "standin/store.h"

namespace standin {

// Opens the PST or OST file `strPath` read-only. The store's top folder is the file's IPM
// subtree named by the store's display name; folders and items are decoded only when they are
// asked for. A file that carries a password checksum opens only when `strPassword` matches it.
// Throws automation::AutomationError naming the file and the fault when the file cannot be
// opened, is not a PST or OST file, is damaged or the password does not match.
std::shared_ptr<CStore> OpenPstStore(const std::string& strPath, const std::string& strPassword);

// The checksum a PST keeps of its password (PidTagPstPassword): the file format's CRC-32 of the
// password's bytes.
std::uint32_t PstPasswordChecksum(const std::string& strPassword) noexcept;

}  // namespace standin
