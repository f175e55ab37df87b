// driver/exports_logon.cpp: the logon and log-off exports.
#include <cstring>
#include <memory>
#include <string>

#include "abi/allocator.h"
#include "abi/language_module.h"
#include "automation/dispids.h"
#include "driver/capture.h"
#include "driver/connection.h"
#include "driver/exports.h"
#include "language/language.h"
#include "outlook/folder_dialog.h"
#include "outlook/session.h"
#include "platform/platform.h"
#include "platform/secret.h"

using zv::NotRead;
using zv::Result;

namespace {

// The string the logon writes when Outlook cannot be started.
constexpr std::uint16_t kNotInstalledId = 3000;

// A text field of the logon record holds 255 bytes; the driver writes at most 254 and a NUL.
constexpr std::size_t kRecordTextSize = 255;

// The text of a logon-record field, which need not be NUL-terminated within its 255 bytes.
std::string ReadRecordText(const char (&field)[kRecordTextSize]) {
  return std::string(field, strnlen(field, kRecordTextSize));
}

void WriteRecordText(char (&field)[kRecordTextSize], const std::string& text) {
  std::size_t nLength = text.size() < kRecordTextSize - 1 ? text.size() : kRecordTextSize - 1;
  std::memcpy(field, text.data(), nLength);
  field[nLength] = '\0';
}

// The logon proper, once the logon mode is accepted and the cursor shows. The new connection is
// left in `pConnection`; the caller hands it to the engine on success and tears it down
// otherwise (also when this throws).
Result LogOn(zv::LogonRecord* pLogon, COutlookConnection*& pConnection,
             const std::string& strProfile, const std::string& strPassword,
             std::uint16_t nLogonMode, char* pszError) {
  pConnection = COutlookConnection::Create();
  if (pConnection == nullptr) return zv::kResultFailed;

  std::string strReason;
  switch (outlook::StartSession(pConnection->Application(), pConnection->NameSpace(), strProfile,
                                strPassword, nLogonMode, &strReason)) {
    case outlook::SessionResult::kReady:
      break;
    case outlook::SessionResult::kNotInstalled:
      if (pszError != nullptr) {
        CopyMessageText(language::LoadEngineString(kNotInstalledId), pszError,
                        zv::kErrorBufferSize);
      }
      return zv::kResultMessage;
    case outlook::SessionResult::kLogonFailed:
      // Outlook's reason (no such profile, a store that cannot be read) tells the engine more
      // than the result alone.
      if (pszError != nullptr && !strReason.empty())
        CopyMessageText(strReason, pszError, zv::kErrorBufferSize);
      return zv::kResultLogonFailed;
  }

  const std::string location = ReadRecordText(pLogon->szLocation);
  const bool bResolve = nLogonMode == 0 || (nLogonMode == 1 && !location.empty());
  if (bResolve) {
    // The identity is found again by every table open; here the location only has to hold.
    std::string entryId, storeId;
    if (!outlook::ResolveFolder(pConnection->NameSpace(), location, entryId, storeId, pszError)) {
      return zv::kResultMessage;
    }
    return zv::kResultOk;
  }

  // The dialog starts at the stored location and leaves the chosen folder's in its place.
  outlook::CurrentLocation() = location;
  automation::DispatchDriver folder;
  if (!outlook::ChooseFolder(pConnection->Application(), folder) || !folder) {
    return zv::kResultLogonFailed;
  }
  const std::uint16_t nNameId =
      zv::TableNameIdOfItemType(folder.GetLong(automation::dispid::kDefaultItemType));
  const std::string tableName = nNameId != 0 ? language::LoadEngineString(nNameId) : std::string();
  folder.ReleaseDispatch();

  // The engine stores the chosen folder and its table type, so the next logon needs no dialog;
  // the profile is cleared so that Outlook's default profile serves that logon.
  WriteRecordText(pLogon->szItemType, tableName);
  WriteRecordText(pLogon->szLocation, outlook::CurrentLocation());
  pLogon->szProfile[0] = '\0';
  pLogon->nCleared = 0;
  return zv::kResultOk;
}

}  // namespace

// =============================================================================================
// Logon
// =============================================================================================

ZV_API Result SQLLogOnSQLServerVer16(zv::LogonRecord* pLogon, COutlookConnection** ppConnection,
                                     const char* pszPassword, std::uint16_t bNoPrompting,
                                     char* pszError) {
  zv::ExtendableOptions options{};
  options.nSize = sizeof options;
  options.nLogonMode = bNoPrompting == 0 ? 1 : 0;
  return SQLLogOnSQLServerWithExtendableOptions(pLogon, ppConnection, pszPassword, bNoPrompting,
                                                &options, pszError);
}

ZV_API Result SQLLogOnSQLServerWithExtendableOptions(
    zv::LogonRecord* pLogon, COutlookConnection** ppConnection, const char* pszPassword,
    std::uint16_t bNoPrompting, const zv::ExtendableOptions* pOptions, char* pszError) {
  // A record shorter than 8 bytes carries no mode: then the no-prompting flag decides.
  std::uint16_t nLogonMode = bNoPrompting != 0 ? 0 : 1;
  if (pOptions != nullptr && pOptions->nSize >= sizeof(zv::ExtendableOptions)) {
    nLogonMode = pOptions->nLogonMode;
  }
  // Rejected before anything is created, shown or written.
  if (nLogonMode >= 3 || pLogon == nullptr || ppConnection == nullptr) {
    return zv::kResultBadArgument;
  }

  platform::CScopedWaitCursor cursor;
  COutlookConnection* pConnection = nullptr;
  Result nResult = zv::CaptureExceptions(pszError, [&] {
    const std::string profile = ReadRecordText(pLogon->szProfile);
    // Wiped on every way out of the logon.
    const platform::CSecretString password(pszPassword != nullptr ? pszPassword : "");
    return LogOn(pLogon, pConnection, profile, password.Get(), nLogonMode, pszError);
  });
  if (nResult == zv::kResultOk) {
    *ppConnection = pConnection;
    return nResult;
  }
  COutlookConnection::DestroyQuietly(pConnection);
  *ppConnection = nullptr;
  return nResult;
}

// =============================================================================================
// Log-off
// =============================================================================================

ZV_API Result SQLLogOffSQLServer(COutlookConnection* pConnection, NotRead) {
  // The connection is gone even when Logoff fails; the failure is all that is left to report.
  return zv::GuardExport([&] {
    COutlookConnection::Destroy(pConnection);
    return zv::kResultOk;
  });
}
