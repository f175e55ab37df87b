// standin/pst_store.h: PST and OST files as stores, read through libpff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "standin/code_pages.h"
#include "standin/store.h"

namespace standin {

// Opens the PST or OST file `strPath` read-only. The store's top folder is the file's IPM
// subtree named by the store's display name; folders and items are decoded only when they are
// asked for. 8-bit texts that name no code page of their own (folder names; items without a
// code page, internet code page or locale) are read in `nCodePage`, the code page of the
// Outlook that wrote an ANSI file. A file that carries a password checksum opens only when
// `strPassword` matches it.
// Throws automation::AutomationError naming the file and the fault when the file cannot be
// opened, is not a PST or OST file, is damaged or the password does not match.
//
// The process keeps the last kPstFilesKept files opened (with the folders read from them) for
// later opens of the same path, as a logon per data source opens the same file again and again.
// A kept file serves only while its identity (standin/file_identity.h) is what it was when it
// was opened, and only files that had stood unchanged for kPstQuietSeconds then are kept; the
// password is checked against the file's checksum at every open.
std::shared_ptr<CStore> OpenPstStore(const std::string& strPath, const std::string& strPassword,
                                     unsigned nCodePage = kDefaultStoreCodePage);

constexpr std::size_t kPstFilesKept = 4;
constexpr int kPstQuietSeconds = 3;

// How many times a PST or OST file has been opened since the process started (kept files
// opened again do not count), which tests observe.
long CountPstFilesOpened() noexcept;
// Drops the kept files (they close once no object of theirs is held).
void ForgetKeptPstFiles() noexcept;
// Replaces kPstQuietSeconds, for tests that keep files they have just written.
void SetPstQuietSeconds(int nSeconds) noexcept;

// The checksum a PST keeps of its password (PidTagPstPassword): the file format's CRC-32 of the
// password's bytes.
std::uint32_t PstPasswordChecksum(const std::string& strPassword) noexcept;

}  // namespace standin
