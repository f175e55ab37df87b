// bench/options.h: the command lines of the benchmark programs: the options each one takes, its
// --help text, and the refusal of anything else with a usage message.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

// What an option's value must be.
enum class COptionKind {
  kText,     // any text
  kInteger,  // a whole number
  kNumber,   // a number, fractions allowed
  kChoice,   // one of the alternatives of the option's pszValue, separated by "|"
  kFlag,     // no value: given, it reads as "1" (pszValue is null, pszDefault "0")
};

struct COption {
  const char* pszName;     // without the leading "--"
  COptionKind nKind;
  const char* pszValue;    // how the value is shown ("N", "FILE", "floor|driver"); null for a flag
  // The value when the option is not given: null for a required option, "" for one whose
  // default the help text describes.
  const char* pszDefault;
  const char* pszHelp;
};

// One program's command line.
struct CCommand {
  const char* pszProgram;
  const char* pszSummary;  // one line: what the program does
  std::vector<COption> options;
};

// The options of one command line: every option given as "--name value", each at most once.
class CArgs {
 public:
  enum class COutcome {
    kRun,      // the options are good
    kHelp,     // --help was asked for
    kRefused,  // an unknown option, a value missing or of the wrong kind, or a stray word
  };

  // Reads `argv` against `command`. For kHelp `message` is the help text, for kRefused the
  // problem followed by the usage; options not given hold their defaults.
  COutcome Parse(const CCommand& command, int argc, char** argv, std::string& message);
  // Parse, then for --help prints the help on stdout and exits with 0, and for a refusal prints
  // the message on stderr and exits with 2, before the program does any work.
  static CArgs ParseOrExit(const CCommand& command, int argc, char** argv);

  // The usage line and every option with its value, default and meaning.
  static std::string HelpText(const CCommand& command);

  // The option's value; empty (0) for an option that was not given and has no default.
  std::string Get(const std::string& strName) const;
  long GetLong(const std::string& strName) const;
  double GetDouble(const std::string& strName) const;

 private:
  std::map<std::string, std::string> m_values;
};

}  // namespace bench
