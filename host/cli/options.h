// host/cli/options.h: the command line of every zedovova command, the exit codes, and the
// connection file that `choose --save` writes and `--connection` reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/output.h"

namespace cli {

// Exit codes, as the manual page lists them.
enum Exit : int {
  kExitOk = 0,
  kExitFailed = 1,        // the driver or Outlook failed; its own text is shown
  kExitUsage = 2,         // unknown command or option, missing or bad value
  kExitUnknownField = 3,  // --fields or --key-field names no field of the table
  kExitNoFolder = 4,      // the location names no folder of the profile
  kExitLogon = 5,         // the logon was refused: unknown profile, wrong password
  kExitStore = 6,         // a store or profiles file cannot be read
  kExitNoDriver = 7,      // the driver module cannot be loaded
  kExitOutput = 8,        // the output (SQLite file, connection file) cannot be written
  kExitCancelled = 9,     // the Choose Folder dialog was cancelled
};

// Every option of every command; a command accepts the ones its usage lists.
struct Options {
  std::string strProfile, strLocation, strType, strLang;
  bool bProfile = false, bLocation = false, bType = false, bLang = false;
  std::string strPasswordFile;
  bool bPasswordStdin = false;
  std::string strConnection;  // --connection FILE
  std::string strSave;        // choose --save FILE
  // --store FILE (repeatable): PST, OST, MSG-folder or fixture store files that make an ad-hoc
  // profile in place of the profiles file, in the order given.
  std::vector<std::string> stores;
  // --code-page CP: the Windows code page of the --store stores' 8-bit texts that name none.
  unsigned nCodePage = 0;  // 0: not given
  Format nFormat = Format::Table;
  std::vector<std::string> fields;  // --fields, each value split at commas
  bool bFields = false;
  std::int64_t nLimit = -1;  // -1: no limit
  bool bMemo = false, bSkipLists = false;
  std::string strKeyField, strKey;
  bool bKeyField = false, bKey = false, bRestart = false;
  std::string strSqlite;
  std::string strPattern;
  bool bHelp = false;
};

// Parses the arguments after the command name. `allowed` lists the options the command takes
// (without the leading dashes); "help" is always allowed. False on a usage error, with the text.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                  Options& options, std::string& error);

// The saved choice of a data source: never a password.
struct ConnectionFile {
  std::string strProfile, strLocation, strType;  // UTF-8
};

// Writes the file (replacing it); false with the reason.
bool SaveConnectionFile(const std::string& strPath, const ConnectionFile& file, std::string& error);
// Reads the file; false with the reason (cannot be read, a line that is no key=value, an
// unknown key).
bool LoadConnectionFile(const std::string& strPath, ConnectionFile& file, std::string& error);

}  // namespace cli
