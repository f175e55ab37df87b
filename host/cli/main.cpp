// host/cli/main.cpp: the zedovova command: Outlook folders as tables, through the driver's exports.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/cli/commands.h"
#include "host/cli/help.h"
#include "host/cli/messages.h"
#include "host/environment.h"

namespace {

// Runs the command line; its exit code.
int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::CContext c;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      cli::StandardOutput().Write(cli::UsageText());
      return cli::kExitOk;
    }
    if (args[i] != "--driver") break;
    if (i + 1 >= args.size()) return cli::Fail(cli::kExitUsage, "--driver needs a path");
    c.m_strDriverPath = args[++i];
  }
  if (i >= args.size()) {
    std::fputs(cli::UsageText().c_str(), stderr);
    return cli::kExitUsage;
  }
  const std::string name = args[i++];
  const cli::CCommand* pCommand = cli::FindCommand(name);
  if (pCommand == nullptr) {
    return cli::Fail(cli::kExitUsage, "unknown command '" + name + "' (try zedovova --help)");
  }
  cli::SetCommandName("zedovova " + name);
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  std::string error;
  if (!cli::ParseOptions(rest, cli::OptionsOf(*pCommand), c.m_options, error)) {
    return cli::Fail(cli::kExitUsage, error + " (zedovova " + name + " --help lists the options)");
  }
  if (c.m_options.m_bHelp) {
    cli::PrintCommandHelp(*pCommand);
    return cli::kExitOk;
  }
  if (pCommand->m_nShared != cli::OptionSet::kNone) {
    if (std::optional<int> exit = cli::Prepare(c)) return *exit;
  }
  return pCommand->m_pRun(c);
}

}  // namespace

int main(int argc, char** argv) {
  host::FailWritesToClosedPipes();
  int nExit = Run(argc, argv);
  // Everything the command printed is out only once the stream takes its last bytes.
  cli::COutput& out = cli::StandardOutput();
  if (out.Flush() || out.Error() == EPIPE) return nExit;
  cli::Fail(cli::kExitOutput,
            std::string("cannot write to standard output: ") + std::strerror(out.Error()));
  return nExit == cli::kExitOk ? cli::kExitOutput : nExit;
}
