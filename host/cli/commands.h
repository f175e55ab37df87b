// host/cli/commands.h: the command table: each command's name, help, options and handler.
#pragma once

#include <string>
#include <vector>

#include "host/cli/connection.h"

namespace cli {

// Which of the options shared between commands a command takes.
enum class OptionSet {
  kNone,        // none: the command needs no data source
  kLogon,       // the profile, its stores, the password and the language
  kDataSource,  // those, and the folder: location, item type, connection file
};

struct Command {
  const char* pszName;
  const char* pszSummary;   // its line in the usage text
  const char* pszSynopsis;  // what follows "usage: zedovova NAME " in its help
  const char* pszHelp;      // what it does
  const char* pszOwnHelp;   // the help lines of the options of its own
  OptionSet nShared;
  bool bFormat;                         // takes --format
  std::vector<const char*> ownOptions;  // without the leading dashes; --format aside
  int (*pRun)(Context& c);              // the data source is prepared unless nShared is kNone
};

// The commands, in the order the usage text lists them.
const std::vector<Command>& Commands();
// The command named `strName`, or null.
const Command* FindCommand(const std::string& strName);
// The options `command` takes, without the leading dashes.
std::vector<std::string> OptionsOf(const Command& command);

// The handlers (run_*.cpp).
int RunInfo(Context& c);
int RunFolders(Context& c);
int RunChoose(Context& c);
int RunTables(Context& c);
int RunDescribe(Context& c);
int RunRead(Context& c);
int RunLookup(Context& c);
int RunExport(Context& c);

}  // namespace cli
