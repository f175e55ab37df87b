// outlook/session.cpp: starting the Outlook session, the profile logon and folder-path walks.
#include "outlook/session.h"

#include <vector>

#include "abi/records.h"
#include "automation/create_object.h"
#include "automation/dispids.h"
#include "automation/outlook_enums.h"
#include "language/language.h"
#include "platform/exception.h"
#include "platform/platform.h"

namespace outlook {

using automation::DispatchDriver;
using automation::Variant;
namespace dispid = automation::dispid;

namespace {

// The string the logon shows when a location names no usable folder.
constexpr std::uint16_t kFolderNotFoundId = 3001;

// ---------------------------------------------------------------------------------------------
// Multi-byte text
// ---------------------------------------------------------------------------------------------

// The first "@" that is no trail byte of a double-byte character in the ANSI code page.
std::string::size_type FindSeparator(const std::string& text) {
  const unsigned nCodePage = platform::GetAnsiCodePage();
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (text[i] == '@') return i;
    if (platform::IsLeadByte(nCodePage, static_cast<unsigned char>(text[i])) && i + 1 < text.size())
      ++i;
  }
  return std::string::npos;
}

ObjectFactory g_pObjectFactory = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Session
// ---------------------------------------------------------------------------------------------

void SetObjectFactory(ObjectFactory factory) noexcept { g_pObjectFactory = factory; }

SessionResult StartSession(DispatchDriver& application, DispatchDriver& nameSpace,
                           const std::string& strProfile, const std::string& strPassword,
                           std::uint16_t nLogonMode, std::string* pstrReason) {
  {
    // Outlook can take a while to start; the cursor comes back whether it starts or not.
    platform::CScopedWaitCursor waitCursor;
    const char* const kProgId = "Outlook.Application";
    automation::DispatchPtr object =
        g_pObjectFactory != nullptr ? g_pObjectFactory(kProgId) : automation::CreateObject(kProgId);
    if (!object) return SessionResult::kNotInstalled;
    application.AttachDispatch(std::move(object));
  }

  // Without a namespace the driver stays empty and the logon check below fails.
  nameSpace = application.CallObjectMethod(dispid::kGetNamespace, {automation::StringArg("MAPI")});

  if (!LogonProfile(nameSpace, strProfile, strPassword, nLogonMode, pstrReason)) {
    return SessionResult::kLogonFailed;
  }
  return SessionResult::kReady;
}

bool LogonProfile(DispatchDriver& nameSpace, const std::string& strProfile,
                  const std::string& strPassword, std::uint16_t nLogonMode,
                  std::string* pstrReason) {
  const bool bShowDialog = !(nLogonMode == 0 || (nLogonMode == 1 && !strProfile.empty()));
  {
    // Logon's parameters in their declared order. The two flags carry 1 for true, not
    // VARIANT_TRUE.
    std::vector<Variant> args;
    // Declared first, so the password's UTF-16 copy is wiped on every way out of this block.
    automation::CWipeStringArgs wipe(args);
    args.reserve(4);
    args.push_back(automation::StringArg(strProfile));
    args.push_back(automation::SecretStringArg(strPassword));
    args.push_back(Variant::Bool(bShowDialog ? 1 : 0));
    args.push_back(Variant::Bool(1));
    try {
      nameSpace.CallMethod(dispid::kLogon, args);
    } catch (const automation::AutomationError& error) {
      if (pstrReason != nullptr) *pstrReason = error.GetMessage();
      return false;
    }
  }  // the arguments, password included, are gone before anything else is asked

  // Logon can return without error on a profile that does not work; only a real folder proves it.
  try {
    const DispatchDriver inbox = nameSpace.CallObjectMethod(
        dispid::kGetDefaultFolder,
        {Variant::I4(automation::ol::NumberOf(automation::ol::DefaultFolder::kInbox))});
    return static_cast<bool>(inbox);
  } catch (const automation::AutomationError& error) {
    if (pstrReason != nullptr) *pstrReason = error.GetMessage();
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Folder paths
// ---------------------------------------------------------------------------------------------

void SplitLocation(std::string& strHead, std::string& strRest, const std::string& strLocation) {
  std::string::size_type nAt = FindSeparator(strLocation);
  if (nAt == std::string::npos) {
    strHead = strLocation;
    strRest.clear();
    return;
  }
  // Copies first: the caller may pass one of the outputs as the location.
  std::string head = strLocation.substr(0, nAt);
  std::string rest = strLocation.substr(nAt + 1);
  strHead = std::move(head);
  strRest = std::move(rest);
}

bool FindFolder(const std::string& strLocation, std::string& strEntryId, std::string& strStoreId,
                DispatchDriver& folders, bool& bFound) {
  std::string head, rest, head2, rest2;
  SplitLocation(head, rest, strLocation);
  SplitLocation(head2, rest2, rest);
  const std::string joined = head + "@" + head2;

  // Count is read again before every step, as collections are walked everywhere.
  for (std::int32_t i = 1; i <= folders.GetCount(); ++i) {
    DispatchDriver folder = folders.GetItem(i);
    if (!folder) return false;
    const std::string name = folder.GetString(dispid::kName);
    if (name != head && name != joined) continue;

    // A name holding one "@" uses up two path names. The rest is this folder's own: a sibling
    // of the same first name still looks for the path as written.
    const std::string& folderRest = name == joined ? rest2 : rest;
    if (folderRest.empty()) {
      strEntryId = folder.GetString(dispid::kEntryID);
      strStoreId = folder.GetString(dispid::kStoreID);
      bFound = true;
      return true;
    }

    DispatchDriver subfolders = folder.GetObject(dispid::kFolders);
    folder.ReleaseDispatch();
    if (!FindFolder(folderRest, strEntryId, strStoreId, subfolders, bFound)) return false;
    if (bFound) return true;
    // Not below this one: two siblings may carry the same name, so the walk goes on.
  }
  return true;
}

bool ResolveFolder(DispatchDriver& nameSpace, const std::string& strLocation,
                   std::string& strEntryId, std::string& strStoreId, char* pszMessage) {
  bool bFound = false;
  // An empty location names no folder, not even one whose name happens to be empty.
  if (!strLocation.empty()) {
    DispatchDriver folders = nameSpace.GetObject(dispid::kFolders);
    if (!FindFolder(strLocation, strEntryId, strStoreId, folders, bFound)) return false;
  }
  if (!bFound || strEntryId.empty() || strStoreId.empty()) {
    if (pszMessage != nullptr) {
      CopyMessageText(language::LoadEngineString(kFolderNotFoundId), pszMessage,
                      zv::kErrorBufferSize);
    }
    return false;
  }
  return true;
}

DispatchDriver GetFolderFromID(DispatchDriver& nameSpace, const std::string& strEntryId,
                               const std::string& strStoreId) {
  return nameSpace.CallObjectMethod(dispid::kGetFolderFromID, {automation::StringArg(strEntryId),
                                                               automation::StringArg(strStoreId)});
}

}  // namespace outlook
