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

struct CCommand {
  const char* m_pszName;
  const char* m_pszSummary;   // its line in the usage text
  const char* m_pszSynopsis;  // what follows "usage: zedovova NAME " in its help
  const char* m_pszHelp;      // what it does
  const char* m_pszOwnHelp;   // the help lines of the options of its own
  OptionSet m_nShared;
  bool m_bFormat;                         // takes --format
  std::vector<const char*> m_ownOptions;  // without the leading dashes; --format aside
  int (*m_pRun)(CContext& c);             // the data source is prepared unless m_nShared is kNone
};

// The commands, in the order the usage text lists them.
const std::vector<CCommand>& Commands();
// The command named `strName`, or null.
const CCommand* FindCommand(const std::string& strName);
// The options `command` takes, without the leading dashes.
std::vector<std::string> OptionsOf(const CCommand& command);

// The handlers (run_*.cpp).
int RunInfo(CContext& c);
int RunFolders(CContext& c);
int RunChoose(CContext& c);
int RunTables(CContext& c);
int RunDescribe(CContext& c);
int RunRead(CContext& c);
int RunLookup(CContext& c);
int RunExport(CContext& c);

}  // namespace cli
