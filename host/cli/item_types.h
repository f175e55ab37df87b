// host/cli/item_types.h: the language the command shares with the driver: the table-type names
// of Outlook's item types and the code page of the driver's texts.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// Makes `strCode` the command's language as SetPLangCode makes it the driver's (empty: the
// profile's sLanguage). Loads the language's module from beside the command, as the driver does
// from beside itself.
void SelectLanguage(const std::string& strCode);
// The code page of the driver's texts in the current language (0: the system's ANSI code page).
unsigned DriverCodePage();
// The suffix of the driver's user-defined field names (string 4000) in the current language and
// its code page.
std::string UserFieldSuffix();
// The table-type name of Outlook item type `nItemType` (0 Mail, 1 Appointment, 2 Contact,
// 3 Task, 4 Journal Entry) in the current language and its code page, as a dialog logon writes
// it; empty for an item type that has no table.
std::string TableTypeName(std::int32_t nItemType);

}  // namespace cli
