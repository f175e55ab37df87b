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
std::unique_ptr<host::DriverModule> LoadDriver(std::string strPath);

// Where the password came from, so a refused one is not asked for again.
enum class PasswordSource { None, File, Environment, Stdin, Prompt };

struct Password {
  platform::CSecretString secret;
  PasswordSource nSource = PasswordSource::None;
};

// Everything a data-source command needs once it is set up.
struct Context {
  std::string strDriverPath;  // --driver; empty: the default
  Options options;
  std::unique_ptr<host::DriverModule> driver;
  std::unique_ptr<host::Session> session;
  Password password;
  std::string strProfile;   // ANSI, as the logon takes it
  std::string strLocation;  // in the driver's code page
  std::string strType;      // in the driver's code page; empty: from the folder
  std::optional<FolderTree> tree;
};

// Hands the stores to Outlook, loads the driver, sets the language, reads the password and turns
// profile, location and item type (from the options or the connection file) into the driver's
// code pages.
std::optional<int> Prepare(Context& c);

// Reads the folder tree once; on a refused password asks on the terminal when it may.
std::optional<int> EnsureTree(Context& c);

// Settles location and item type (from the folder tree where not given).
std::optional<int> SettleFolder(Context& c);

// A logon through the driver, with what tells a failed one apart.
struct DriverLogon {
  std::unique_ptr<host::Connection> pConnection;  // null when the logon failed
  zv::Result nResult = zv::kResultOk;
  std::string strError;  // the driver's text
  // Result 6 only: whether Outlook's own logon takes the profile and password (the driver then
  // refused for a reason of its own), and Outlook's reason when it does not.
  bool bOutlookAccepts = false;
  std::string strRefusal;
};

// Logs on through the driver in `nLogonMode`. The driver gives no text for a refused logon
// (result 6): Outlook's own logon then says why, and when it refused the password and none was
// given, one is asked for on the terminal and the logon tried again.
DriverLogon LogOnThroughDriver(Context& c, std::uint16_t nLogonMode,
                               const std::string& strItemType);

// Reports a failed driver logon and answers its exit code: `nAccepted` with `strAccepted` when
// Outlook's own logon takes what the driver refused.
int LogonFailed(const DriverLogon& logon, int nAccepted, const std::string& strAccepted);

// Logs on to the settled folder (logon mode 0: the stored location, no dialog).
std::optional<int> LogOn(Context& c, std::unique_ptr<host::Connection>& connection);

// Opens the folder's one table.
std::optional<int> OpenTable(Context& c, host::Connection& connection,
                             std::unique_ptr<host::Table>& table);

}  // namespace cli
