// abi/language_module.h: the language modules' contract: their file names, what they export, and
// how a reader finds, checks and reads one, for the driver and the engine's side alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// A module's exports are marked ZV_RESOURCE_EXPORT, which its build defines for the platform
// (zv_add_language_module).

namespace zv {

// ---------------------------------------------------------------------------------------------
// What a module exports
// ---------------------------------------------------------------------------------------------

// The answer of GetResDllVersion that marks a module built for this driver's string ids; a
// module answering anything else (or exporting no GetResDllVersion) is never used.
constexpr unsigned kResourceModuleVersion = 0x07000100;

// Export names. GetResDllVersion takes no arguments, so its calling convention does not matter.
constexpr const char* kVersionSymbol = "GetResDllVersion";
// POSIX only (ELF has no resource section): the module's string and image look-ups.
//   int ZvResourceString(unsigned nId, const char16_t** ppText, unsigned* pnLength);
//   int ZvResourceImage(const char* pszType, const char* pszName, const unsigned char** ppData,
//                       unsigned* pnBytes);
// Both answer 1 and point at data owned by the module (valid while it stays loaded), or 0.
// Windows modules carry their strings and images in their resource section instead.
constexpr const char* kStringSymbol = "ZvResourceString";
constexpr const char* kImageSymbol = "ZvResourceImage";

using VersionFunction = unsigned (*)();
using StringFunction = int (*)(unsigned, const char16_t**, unsigned*);
using ImageFunction = int (*)(const char*, const char*, const unsigned char**, unsigned*);

// ---------------------------------------------------------------------------------------------
// What a module holds
// ---------------------------------------------------------------------------------------------

// The string id of the name of the table that reads folders of DefaultItemType `nItemType`
// (automation::ol::ItemType): the engine lists a folder's table by that name in the current
// language. 0 for an item type no table reads (notes, and anything newer).
std::uint16_t TableNameIdOfItemType(std::int32_t nItemType) noexcept;

// ---------------------------------------------------------------------------------------------
// Which module a language code names
// ---------------------------------------------------------------------------------------------

// A module's file: the prefix, the key of a language code and the platform's suffix (abi/posix,
// abi/win32: ".so", ".dll"), in the driver's own folder.
constexpr const char* kLanguageModulePrefix = "VOVIZ";
const char* LanguageModuleSuffix() noexcept;

// The language code the engine sets holds at most this many characters; a longer one is ignored.
constexpr std::size_t kMaxLanguageCodeLength = 5;

// The language code a process starts with: the profile's [intl] sLanguage, cut to the length
// above.
std::string LanguageCodeOfProfile();

// The key of a language code: its first 7 characters, ASCII letters lower-cased, trailing spaces
// removed ("" for null).
std::string KeyOfLanguageCode(const char* pszCode);
// Whether `key` may name a module: not empty, and only letters, digits, '_' and '-', so that no
// code names a file outside the driver's folder.
bool IsUsableLanguageKey(const std::string& key) noexcept;
// The files a usable key's module may be, in the order they are tried: the key's own, then the
// key without its last character ("deu" falls back to "de"); none for a key that is not usable.
std::vector<std::string> FileNamesOfLanguageKey(const std::string& key);

// ---------------------------------------------------------------------------------------------
// Reading a module
// ---------------------------------------------------------------------------------------------

// The module of `key` in `strDirectory` (with its trailing separator): the first of its file
// names that loads and answers kResourceModuleVersion, or null. Free it with
// platform::FreeModule.
platform::ModuleHandle LoadLanguageModule(const std::string& strDirectory, const std::string& key);

// String `nId` of a language module (abi/posix, abi/win32). False (and `text` empty) when the
// module has no text for the id or is null.
[[nodiscard]] bool ReadLanguageModuleString(platform::ModuleHandle module, std::uint16_t nId,
                                            std::u16string& text);

}  // namespace zv
