// host/cli/options.cpp: option parsing and the connection file.
#include "host/cli/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace cli {
namespace {

// Turns command-line arguments into COptions and keeps a chosen data source in a small text file.
// ParseOptions looks each name up in one table, whose row says whether the value sets a flag, is
// stored as text or goes to a parser such as this splitter. The connection file functions stand
// apart and share no state with the parser. On bad input the parsing and file functions return
// false and put the reason in the caller's error string.
void SplitFields(const std::string& value, std::vector<std::string>& out) {
  std::size_t nStart = 0;
  for (;;) {
    std::size_t nComma = value.find(',', nStart);
    std::string part =
        value.substr(nStart, nComma == std::string::npos ? std::string::npos : nComma - nStart);
    // Blanks around a name in "A, B" are not part of it.
    std::size_t nFirst = part.find_first_not_of(' ');
    std::size_t nLast = part.find_last_not_of(' ');
    // A piece that is empty or all blanks is dropped: "A,, B" gives A and B.
    if (nFirst != std::string::npos) out.push_back(part.substr(nFirst, nLast - nFirst + 1));
    if (nComma == std::string::npos) break;
    nStart = nComma + 1;
  }
}

// The parsers of the values that are more than a text; false with the reason.
bool ParseStore(const std::string& value, COptions& o, std::string&) {
  o.m_stores.push_back(value);
  return true;
}

bool ParseFields(const std::string& value, COptions& o, std::string&) {
  // SplitFields appends, so a repeated --fields adds to the earlier names.
  SplitFields(value, o.m_fields);
  return true;
}

bool ParseCodePage(const std::string& value, COptions& o, std::string& error) {
  char* pEnd = nullptr;
  errno = 0;
  const unsigned long n = std::strtoul(value.c_str(), &pEnd, 10);
  // strtoul alone would accept leading blanks and a sign and would wrap "-1" to a huge number,
  // hence the test for a leading digit. "1252x" fails because pEnd stops at the x. Zero is
  // refused, as m_nCodePage uses it for "not given".
  if (value.empty() || value[0] < '0' || value[0] > '9' || *pEnd != '\0' || errno != 0 || n < 1 ||
      n > 65535) {
    error = "--code-page takes a Windows code page number such as 1252 or 932, not '" + value + "'";
    return false;
  }
  o.m_nCodePage = static_cast<unsigned>(n);
  return true;
}

bool ParseFormatOption(const std::string& value, COptions& o, std::string& error) {
  // ParseFormat leaves the format untouched when it does not know the word.
  if (ParseFormat(value, o.m_nFormat)) return true;
  error = "--format takes table, csv or json, not '" + value + "'";
  return false;
}

bool ParseLimit(const std::string& value, COptions& o, std::string& error) {
  char* pEnd = nullptr;
  errno = 0;
  long long n = std::strtoll(value.c_str(), &pEnd, 10);
  // For an empty value strtoll would give 0 with pEnd at the terminator, so emptiness is tested
  // separately. Negative numbers are refused, which keeps -1 free to mean no limit; 0 is accepted.
  if (value.empty() || *pEnd != '\0' || errno != 0 || n < 0) {
    error = "--limit takes a whole number of records, not '" + value + "'";
    return false;
  }
  o.m_nLimit = n;
  return true;
}

// One option: a flag sets `pbGiven`; an option with a value keeps it in `pstrValue` or hands it
// to `pParse`, and sets `pbGiven` when it has one.
struct COptionSpec {
  const char* m_pszName;
  // Null for an option whose presence is not recorded separately from its value.
  bool COptions::*m_pbGiven;
  std::string COptions::*m_pstrValue;
  bool (*m_pParse)(const std::string& value, COptions& o, std::string& error);

  // A row without a target and without a parser must name m_pbGiven, because ParseOptions writes
  // through it unchecked for flags.
  bool IsFlag() const noexcept { return m_pstrValue == nullptr && m_pParse == nullptr; }
};

const COptionSpec kOptionSpecs[] = {
    {"help", &COptions::m_bHelp, nullptr, nullptr},
    {"memo", &COptions::m_bMemo, nullptr, nullptr},
    {"skip-lists", &COptions::m_bSkipLists, nullptr, nullptr},
    {"restart", &COptions::m_bRestart, nullptr, nullptr},
    {"password-stdin", &COptions::m_bPasswordStdin, nullptr, nullptr},
    {"profile", &COptions::m_bProfile, &COptions::m_strProfile, nullptr},
    {"location", &COptions::m_bLocation, &COptions::m_strLocation, nullptr},
    {"type", &COptions::m_bType, &COptions::m_strType, nullptr},
    {"lang", &COptions::m_bLang, &COptions::m_strLang, nullptr},
    {"password-file", nullptr, &COptions::m_strPasswordFile, nullptr},
    {"connection", nullptr, &COptions::m_strConnection, nullptr},
    {"save", nullptr, &COptions::m_strSave, nullptr},
    {"store", nullptr, nullptr, ParseStore},
    {"code-page", nullptr, nullptr, ParseCodePage},
    {"format", nullptr, nullptr, ParseFormatOption},
    {"fields", &COptions::m_bFields, nullptr, ParseFields},
    {"limit", nullptr, nullptr, ParseLimit},
    {"key-field", &COptions::m_bKeyField, &COptions::m_strKeyField, nullptr},
    {"key", &COptions::m_bKey, &COptions::m_strKey, nullptr},
    {"sqlite", nullptr, &COptions::m_strSqlite, nullptr},
    {"pattern", nullptr, &COptions::m_strPattern, nullptr},
};

// The option `name` if the command takes it ("help" always), else null.
const COptionSpec* FindAllowed(const std::vector<std::string>& allowed, const std::string& name) {
  // A name the command does not list gives null, just like a name that does not exist, so both are
  // reported as unknown.
  if (name != "help" && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
    return nullptr;
  for (const COptionSpec& spec : kOptionSpecs)
    if (name == spec.m_pszName) return &spec;
  return nullptr;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                  COptions& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    std::string value;
    bool bInlineValue = false;
    if (a == "-h") a = "--help";
    // rfind with position 0 tests only the start of the argument, so it is a prefix check.
    if (a.rfind("--", 0) != 0) {
      error = "unexpected argument '" + a + "'";
      return false;
    }
    // Only the first '=' separates, so "--key=a=b" gives the name "key" and the value "a=b".
    std::size_t nEquals = a.find('=');
    if (nEquals != std::string::npos) {
      value = a.substr(nEquals + 1);
      a = a.substr(0, nEquals);
      bInlineValue = true;
    }
    std::string name = a.substr(2);
    // Tested before the lookup so that the user gets this advice instead of "unknown option"; the
    // message does not repeat the value.
    if (name == "password") {
      error =
          "a password is never taken from the command line; use --password-file FILE, "
          "$ZEDOVOVA_PASSWORD, --password-stdin, or type it at the prompt";
      return false;
    }
    const COptionSpec* pSpec = FindAllowed(allowed, name);
    if (pSpec == nullptr) {
      error = "unknown option '" + a + "'";
      return false;
    }
    if (pSpec->IsFlag()) {
      if (bInlineValue) {
        error = a + " takes no value";
        return false;
      }
      o.*(pSpec->m_pbGiven) = true;
      continue;
    }
    if (!bInlineValue) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // The next argument is taken as it stands, even if it begins with dashes: "--key --memo"
      // sets the key to "--memo". Advancing i keeps it from being parsed again as an option.
      value = args[++i];
    }
    // A repeated text option overwrites the earlier value, so the last one wins.
    if (pSpec->m_pstrValue != nullptr) o.*(pSpec->m_pstrValue) = value;
    if (pSpec->m_pParse != nullptr && !pSpec->m_pParse(value, o, error)) return false;
    // Set only after the value was accepted. It lets a caller tell "--profile=" with an empty
    // value from no --profile at all.
    if (pSpec->m_pbGiven != nullptr) o.*(pSpec->m_pbGiven) = true;
  }
  // A value such as "," passes ParseFields but leaves no name, which shows only here.
  if (o.m_bFields && o.m_fields.empty()) {
    error = "--fields names no field";
    return false;
  }
  return true;
}

// =============================================================================================
// Connection file: "Key=Value" lines, '#' comments
// =============================================================================================

bool SaveConnectionFile(const std::string& strPath, const CConnectionFile& file,
                        std::string& error) {
  // Checked before the file is opened, since opening truncates it: a refused value leaves an
  // existing file as it was. A line break would otherwise split the value into a second line on
  // reading.
  for (const std::string* p : {&file.m_strProfile, &file.m_strLocation, &file.m_strType}) {
    if (p->find_first_of("\r\n") != std::string::npos) {
      error = "a line break in a value cannot be kept in a connection file";
      return false;
    }
  }
  std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write '" + strPath + "': " + std::strerror(errno);
    return false;
  }
  out << "# zedovova connection: the data source chosen, never a password\n"
      << "Profile=" << file.m_strProfile << "\n"
      << "Location=" << file.m_strLocation << "\n"
      << "ItemType=" << file.m_strType << "\n";
  // Closing writes out what is still buffered, so a full disk may show only now; the stream is
  // therefore tested again afterwards.
  out.close();
  if (!out) {
    error = "cannot write '" + strPath + "'";
    return false;
  }
  return true;
}

bool LoadConnectionFile(const std::string& strPath, CConnectionFile& file, std::string& error) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) {
    error = "cannot read connection file '" + strPath + "': " + std::strerror(errno);
    return false;
  }
  // Clears the earlier choice, so a key the file lacks ends up empty. If the file cannot be
  // opened, the caller's values stay; after a bad line, those read so far remain.
  file = CConnectionFile{};
  std::string line;
  int nLine = 0;
  while (std::getline(in, line)) {
    ++nLine;
    // Files saved with CRLF line ends are read too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The first '=' ends the key, so a value may hold more of them. Neither side is trimmed:
    // "Profile =x" has the key "Profile " and is rejected.
    std::size_t nEquals = line.find('=');
    std::string key = nEquals == std::string::npos ? line : line.substr(0, nEquals);
    std::string value = nEquals == std::string::npos ? "" : line.substr(nEquals + 1);
    if (nEquals != std::string::npos && key == "Profile") {
      file.m_strProfile = value;
    } else if (nEquals != std::string::npos && key == "Location") {
      file.m_strLocation = value;
    } else if (nEquals != std::string::npos && key == "ItemType") {
      file.m_strType = value;
    } else {
      error = "connection file '" + strPath + "', line " + std::to_string(nLine) +
              ": expected Profile=, Location= or ItemType=";
      return false;
    }
  }
  return true;
}

}  // namespace cli
