// outlook/session.h: the Outlook session (start, profile logon) and folder paths (resolve, find).
#pragma once

#include <cstdint>
#include <string>

#include "automation/dispatch_driver.h"

namespace outlook {

// What StartSession reports.
enum class SessionResult : std::int32_t {
  kReady = 0,         // the namespace is logged on and answers
  kNotInstalled = 1,  // "Outlook.Application" could not be created
  kLogonFailed = 6,   // Logon raised an error, or the Inbox probe gave no folder
};

// How StartSession creates "Outlook.Application": automation::CreateObject unless a test put
// another factory in its place (null: no object).
using ObjectFactory = automation::DispatchPtr (*)(const std::string& strProgId);
// Installs `factory` in CreateObject's place; null restores CreateObject. For tests.
void SetObjectFactory(ObjectFactory factory) noexcept;

// Creates "Outlook.Application" into `application` (showing the wait cursor while Outlook
// starts), attaches its MAPI namespace to `nameSpace` and logs on to `strProfile` with
// LogonProfile. Automation errors of GetNamespace travel to the caller. The password is used for
// the Logon call only. On kLogonFailed `*pstrReason` (when given) gets Outlook's text of why.
[[nodiscard]] SessionResult StartSession(automation::DispatchDriver& application,
                                         automation::DispatchDriver& nameSpace,
                                         const std::string& strProfile,
                                         const std::string& strPassword, std::uint16_t nLogonMode,
                                         std::string* pstrReason = nullptr);

// Calls the namespace's Logon with the profile, the password, the show-dialog flag of the logon
// mode (mode 0: never; mode 1: only for an empty profile name; mode 2: always) and new-session,
// then checks the logon by asking for the Inbox. False when Logon raises an error or the Inbox
// cannot be had, with the error's text in `*pstrReason` when given (empty when the Inbox was
// simply not there); other failures (memory) travel to the caller. The password's UTF-16 copy
// is wiped before this returns.
[[nodiscard]] bool LogonProfile(automation::DispatchDriver& nameSpace,
                                const std::string& strProfile, const std::string& strPassword,
                                std::uint16_t nLogonMode, std::string* pstrReason = nullptr);

// Splits the first folder name off a location: `strHead` is the text before the first "@"
// (found multi-byte aware in the ANSI code page), `strRest` the text after it; without an "@"
// the head is the whole location and the rest is empty.
void SplitLocation(std::string& strHead, std::string& strRest, const std::string& strLocation);

// Looks for the folder that `strLocation` names among the folders of the collection `folders`
// and below them, visiting at each level only the folders up to a match and descending only into
// matching ones. A folder matches by its first path name, or by its first two joined with "@"
// (a name holding one "@"); names compare exactly. When found: `bFound` is set and the folder's
// EntryID and StoreID are in the two strings. False when an item of a collection gives no
// object (`bFound` stays clear); true otherwise, found or not. Automation errors travel.
[[nodiscard]] bool FindFolder(const std::string& strLocation, std::string& strEntryId,
                              std::string& strStoreId, automation::DispatchDriver& folders,
                              bool& bFound);

// Resolves a location into the identity of its folder, starting at the namespace's top-level
// folders. False when the walk met an item without an object (the message buffer is left as it
// was), or when the location (an empty one among them) names no folder or the folder lacks an
// EntryID or StoreID: then string 3001 of the current language goes into `pszMessage` (the
// engine's 255-byte buffer; may be null). Automation errors travel to the caller.
[[nodiscard]] bool ResolveFolder(automation::DispatchDriver& nameSpace,
                                 const std::string& strLocation, std::string& strEntryId,
                                 std::string& strStoreId, char* pszMessage);

// Reopens a folder from its identity with the namespace's GetFolderFromID: empty when Outlook
// gives no object. Automation errors travel to the caller.
automation::DispatchDriver GetFolderFromID(automation::DispatchDriver& nameSpace,
                                           const std::string& strEntryId,
                                           const std::string& strStoreId);

}  // namespace outlook
