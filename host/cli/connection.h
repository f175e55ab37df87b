// host/cli/connection.h: a command's data source: the driver module, the password, the profile,
// location and item type settled, the logon through the driver and the folder's table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/folder_tree.h"
#include "host/cli/options.h"
#include "host/driver_module.h"
#include "host/engine.h"
#include "platform/secret.h"

namespace cli {

// Functions answering std::optional<int> give the exit code when the command is to stop (the
// failure already reported), and nothing when it goes on.

// Loads the driver at `strPath` (empty: $ZEDOVOVA_DRIVER, else the one beside the command);
// null when it cannot be loaded, the failure reported.
std::unique_ptr<host::CDriverModule> LoadDriver(std::string strPath);

// Where the password came from, so a refused one is not asked for again.
enum class PasswordSource { kNone, kFile, kEnvironment, kStdin, kPrompt };

struct CPassword {
  platform::CSecretString m_secret;
  PasswordSource m_nSource = PasswordSource::kNone;
};

// Everything a data-source command needs once it is set up.
struct CContext {
  std::string m_strDriverPath;  // --driver; empty: the default
  COptions m_options;
  std::unique_ptr<host::CDriverModule> m_driver;
  std::unique_ptr<host::CSession> m_session;
  CPassword m_password;
  std::string m_strProfile;   // ANSI, as the logon takes it
  std::string m_strLocation;  // in the driver's code page
  std::string m_strType;      // in the driver's code page; empty: from the folder
  std::optional<CFolderTree> m_tree;
};

// Hands the stores to Outlook, loads the driver, sets the language, reads the password and turns
// profile, location and item type (from the options or the connection file) into the driver's
// code pages.
std::optional<int> Prepare(CContext& c);

// Reads the folder tree once; on a refused password asks on the terminal when it may.
std::optional<int> EnsureTree(CContext& c);

// Settles location and item type (from the folder tree where not given).
std::optional<int> SettleFolder(CContext& c);

// A logon through the driver, with what tells a failed one apart.
struct CDriverLogon {
  std::unique_ptr<host::CConnection> m_pConnection;  // null when the logon failed
  zv::Result m_nResult = zv::kResultOk;
  std::string m_strError;  // the driver's text
  // Result 6 only: whether Outlook's own logon takes the profile and password (the driver then
  // refused for a reason of its own), and Outlook's reason when it does not.
  bool m_bOutlookAccepts = false;
  std::string m_strRefusal;
};

// Logs on through the driver in `nLogonMode`. The driver gives no text for a refused logon
// (result 6): Outlook's own logon then says why, and when it refused the password and none was
// given, one is asked for on the terminal and the logon tried again.
CDriverLogon LogOnThroughDriver(CContext& c, std::uint16_t nLogonMode,
                                const std::string& strItemType);

// Reports a failed driver logon and answers its exit code: `nAccepted` with `strAccepted` when
// Outlook's own logon takes what the driver refused.
int LogonFailed(const CDriverLogon& logon, int nAccepted, const std::string& strAccepted);

// Logs on to the settled folder (logon mode 0: the stored location, no dialog).
std::optional<int> LogOn(CContext& c, std::unique_ptr<host::CConnection>& connection);

// Opens the folder's one table.
std::optional<int> OpenTable(CContext& c, host::CConnection& connection,
                             std::unique_ptr<host::CTable>& table);

}  // namespace cli
