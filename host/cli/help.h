// host/cli/help.h: the usage text and each command's help, made from the command table.
#pragma once

#include <string>

#include "host/cli/commands.h"

namespace cli {

// The text of `zedovova --help`, which also goes to standard error when no command is given.
std::string UsageText();

// Prints `zedovova COMMAND --help` on standard output.
void PrintCommandHelp(const CCommand& command);

}  // namespace cli
