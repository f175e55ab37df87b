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
struct COptions {
  std::string m_strProfile, m_strLocation, m_strType, m_strLang;
  bool m_bProfile = false, m_bLocation = false, m_bType = false, m_bLang = false;
  std::string m_strPasswordFile;
  bool m_bPasswordStdin = false;
  std::string m_strConnection;  // --connection FILE
  std::string m_strSave;        // choose --save FILE
  // --store FILE (repeatable): PST, OST, MSG-folder or fixture store files that make an ad-hoc
  // profile in place of the profiles file, in the order given.
  std::vector<std::string> m_stores;
  // --code-page CP: the Windows code page of the --store stores' 8-bit texts that name none.
  unsigned m_nCodePage = 0;  // 0: not given
  Format m_nFormat = Format::kTable;
  std::vector<std::string> m_fields;  // --fields, each value split at commas
  bool m_bFields = false;
  std::int64_t m_nLimit = -1;  // -1: no limit
  bool m_bMemo = false, m_bSkipLists = false;
  std::string m_strKeyField, m_strKey;
  bool m_bKeyField = false, m_bKey = false, m_bRestart = false;
  std::string m_strSqlite;
  std::string m_strPattern;
  bool m_bHelp = false;
};

// Parses the arguments after the command name. `allowed` lists the options the command takes
// (without the leading dashes); "help" is always allowed. False on a usage error, with the text.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                  COptions& options, std::string& error);

// The saved choice of a data source: never a password.
struct CConnectionFile {
  std::string m_strProfile, m_strLocation, m_strType;  // UTF-8
};

// Writes the file (replacing it); false with the reason.
bool SaveConnectionFile(const std::string& strPath, const CConnectionFile& file,
                        std::string& error);
// Reads the file; false with the reason (cannot be read, a line that is no key=value, an
// unknown key).
bool LoadConnectionFile(const std::string& strPath, CConnectionFile& file, std::string& error);

}  // namespace cli
