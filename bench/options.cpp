// bench/options.cpp: reading the benchmark programs' command lines against their option tables.
#include "bench/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {
namespace {

// The name comes without its dashes. The pointer leads into command.options, so it is good only as
// long as the command is.
const COption* FindOption(const CCommand& command, const std::string& strName) {
  for (const COption& option : command.options)
    if (strName == option.pszName) return &option;
  return nullptr;
}

// strtol leaves errno alone on success, so it is cleared first. The end pointer must stand on the
// terminator: 12x stops at x and is refused, -5 passes. An empty text would pass that test too,
// hence the check before it.
bool IsWholeNumber(const std::string& strValue) {
  if (strValue.empty()) return false;
  errno = 0;
  char* pszEnd = nullptr;
  std::strtol(strValue.c_str(), &pszEnd, 10);
  return errno == 0 && *pszEnd == '\0';
}

bool IsNumber(const std::string& strValue) {
  if (strValue.empty()) return false;
  errno = 0;
  char* pszEnd = nullptr;
  std::strtod(strValue.c_str(), &pszEnd);
  return errno == 0 && *pszEnd == '\0';
}

// The alternatives are the option's pszValue, which the usage line prints as well: for a|b the
// values a and b pass, a|b itself does not.
bool IsChoice(const std::string& strAlternatives, const std::string& strValue) {
  std::stringstream stream(strAlternatives);
  std::string strAlternative;
  while (std::getline(stream, strAlternative, '|'))
    if (strAlternative == strValue) return true;
  return false;
}

// Why `strValue` does not suit `option`; empty when it does.
std::string CheckValue(const COption& option, const std::string& strValue) {
  const std::string strName = std::string("--") + option.pszName;
  switch (option.nKind) {
    case COptionKind::kText:
      return {};
    case COptionKind::kInteger:
      return IsWholeNumber(strValue) ? std::string()
                                     : strName + " takes a whole number, not '" + strValue + "'";
    case COptionKind::kNumber:
      return IsNumber(strValue) ? std::string()
                                : strName + " takes a number, not '" + strValue + "'";
    case COptionKind::kChoice:
      return IsChoice(option.pszValue, strValue)
                 ? std::string()
                 : strName + " is " + option.pszValue + ", not '" + strValue + "'";
    // Not reached from Parse, which stores a flag without taking a value for it.
    case COptionKind::kFlag:
      return {};
  }
  return {};
}

std::string UsageLine(const CCommand& command) {
  std::string strLine = std::string("usage: ") + command.pszProgram + " [--help]";
  for (const COption& option : command.options) {
    std::string strOption = std::string("--") + option.pszName;
    if (option.nKind != COptionKind::kFlag) strOption += std::string(" ") + option.pszValue;
    // A null default leaves the option without brackets; any other default, even the empty text,
    // puts brackets round it.
    strLine += option.pszDefault != nullptr ? " [" + strOption + "]" : " " + strOption;
  }
  return strLine + "\n";
}

}  // namespace

std::string CArgs::HelpText(const CCommand& command) {
  std::string strText = UsageLine(command) + "\n" + command.pszSummary + "\n\noptions:\n";
  for (const COption& option : command.options) {
    strText += std::string("  --") + option.pszName;
    if (option.nKind != COptionKind::kFlag) strText += std::string(" ") + option.pszValue;
    strText += std::string("\n      ") + option.pszHelp;
    if (option.pszDefault == nullptr) {
      strText += " (required)";
    } else if (*option.pszDefault != '\0' && option.nKind != COptionKind::kFlag) {
      strText += std::string(" (default: ") + option.pszDefault + ")";
    }
    strText += "\n";
  }
  strText += "  --help\n      print this text and do nothing else\n";
  return strText;
}

CArgs::COutcome CArgs::Parse(const CCommand& command, int argc, char** argv,
                             std::string& message) {
  m_values.clear();
  message.clear();
  // Defaults go in first so that given values overwrite them. They do not pass through CheckValue,
  // so the option tables must hold valid ones.
  for (const COption& option : command.options)
    if (option.pszDefault != nullptr) m_values[option.pszName] = option.pszDefault;
  // The help asked for anywhere wins, so that a mistyped line still shows it.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      message = HelpText(command);
      return COutcome::kHelp;
    }
  }
  // m_values cannot tell a given option from a default, so repeats are tracked apart; the first
  // lookup of a name creates its entry as false.
  std::map<std::string, bool> given;
  std::string strProblem;
  for (int i = 1; i < argc && strProblem.empty(); ++i) {
    const std::string strArg = argv[i];
    const COption* pOption =
        strArg.rfind("--", 0) == 0 ? FindOption(command, strArg.substr(2)) : nullptr;
    if (pOption == nullptr) {
      // The whole argument is looked up as a name, so --name=value ends here as an unknown option.
      strProblem = strArg.rfind("-", 0) == 0 ? "unknown option '" + strArg + "'"
                                              : "unexpected argument '" + strArg + "'";
    } else if (given[pOption->pszName]) {
      strProblem = strArg + " is given twice";
    } else if (pOption->nKind == COptionKind::kFlag) {
      given[pOption->pszName] = true;
      m_values[pOption->pszName] = "1";
    } else if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
      strProblem = strArg + " needs a value (" + pOption->pszValue + ")";
    } else {
      // Only two leading dashes mark the next argument as an option, so -5 can be a value. Moving
      // i on keeps the loop from reading the value as an argument of its own.
      const std::string strValue = argv[++i];
      strProblem = CheckValue(*pOption, strValue);
      given[pOption->pszName] = true;
      m_values[pOption->pszName] = strValue;
    }
  }
  if (!strProblem.empty()) {
    message = std::string(command.pszProgram) + ": " + strProblem + "\n" + UsageLine(command) +
              "(--help lists the options)\n";
    return COutcome::kRefused;
  }
  return COutcome::kRun;
}

// Returns to the caller only for kRun. Requested help goes to stdout with status 0, a refusal to
// stderr with status 2, so a calling script can tell them apart.
CArgs CArgs::ParseOrExit(const CCommand& command, int argc, char** argv) {
  CArgs args;
  std::string message;
  switch (args.Parse(command, argc, argv, message)) {
    case COutcome::kRun:
      return args;
    case COutcome::kHelp:
      std::fputs(message.c_str(), stdout);
      std::exit(0);
    case COutcome::kRefused:
      std::fputs(message.c_str(), stderr);
      std::exit(2);
  }
  return args;
}

// A name with no entry gives the empty text, which GetLong and GetDouble turn into 0.
std::string CArgs::Get(const std::string& strName) const {
  auto it = m_values.find(strName);
  return it == m_values.end() ? std::string() : it->second;
}

// Makes no check of its own: Parse has refused bad values for options of kind kInteger. A given
// flag is stored as 1 and so reads as nonzero.
long CArgs::GetLong(const std::string& strName) const {
  return std::strtol(Get(strName).c_str(), nullptr, 10);
}

double CArgs::GetDouble(const std::string& strName) const {
  return std::strtod(Get(strName).c_str(), nullptr);
}

}  // namespace bench
