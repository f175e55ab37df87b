// host/cli/connection.cpp: driver loading, the password, settling the data source, the logon.
#include "host/cli/connection.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/cli/item_types.h"
#include "host/cli/messages.h"
#include "host/environment.h"
#include "host/terminal.h"
#include "host/text_encoding.h"
#include "platform/ascii.h"

namespace cli {
namespace {

std::string DefaultDriverPath() {
  const char* env = std::getenv("ZEDOVOVA_DRIVER");
  if (env != nullptr && *env != '\0') return env;
  return host::ExecutableDirectory() + host::DriverFileName();
}

// The file and standard input are read without a stdio buffer, which would keep the password
// for the life of the process.
std::optional<int> ReadPassword(const Options& o, Password& password) {
  if (!o.strPasswordFile.empty()) {
    if (!host::ReadSecretLine(o.strPasswordFile, password.secret))
      return Fail(kExitUsage, "cannot read the password file '" + o.strPasswordFile + "'");
    password.nSource = PasswordSource::File;
  } else if (o.bPasswordStdin) {
    (void)host::ReadSecretLine(std::string(), password.secret);
    password.nSource = PasswordSource::Stdin;
  } else if (const char* env = std::getenv("ZEDOVOVA_PASSWORD")) {
    password.secret.Assign(env);
    password.nSource = PasswordSource::Environment;
  }
  return std::nullopt;
}

// Whether a logon failure text of Outlook's says the password was refused: a profile's or a
// store file's password that was wrong or missing, not a profile whose password entry is broken.
bool SaysWrongPassword(const std::string& text) {
  const std::string lower = platform::ascii::Lower(text);
  return lower.find("password") != std::string::npos &&
         (lower.find("wrong") != std::string::npos ||
          lower.find("does not match") != std::string::npos);
}

// Turns Outlook's logon failure into the command's message and exit code. Outlook's texts are
// all there is to tell a refused logon from a file that cannot be read.
int LogonFailure(const std::string& text) {
  std::string shown = ShownAnsi(text);
  if (SaysWrongPassword(text)) {
    return Fail(kExitLogon, "the password was refused: " + shown +
                                " (give the right one with --password-file, --password-stdin, "
                                "$ZEDOVOVA_PASSWORD or at the prompt)");
  }
  bool bFile = text.find("store file") != std::string::npos ||
               text.find("cannot be read") != std::string::npos ||
               text.find("crypt(3)") != std::string::npos ||
               (text.find("profiles file") != std::string::npos &&
                text.find("no profile is named") == std::string::npos);
  if (bFile) {
    return Fail(kExitStore, "a store or the profiles file cannot be read: " + shown +
                                " (fix or replace the file, or choose another --profile)");
  }
  if (text.find("profile") != std::string::npos) {
    return Fail(kExitLogon, "the logon was refused: " + shown +
                                " (check --profile; zedovova folders shows the default)");
  }
  return Fail(kExitFailed, "Outlook cannot be reached: " + shown);
}

// After Outlook refused the password: asks for one on the terminal, once, when none was given.
bool AskPassword(Context& c, const std::string& why) {
  if (!SaysWrongPassword(why) || c.password.nSource != PasswordSource::None ||
      !host::IsTerminal(host::Stream::Input)) {
    return false;
  }
  std::string name =
      c.strProfile.empty() ? "the default profile" : "profile '" + ShownAnsi(c.strProfile) + "'";
  if (!host::ReadSecret("Password for " + name + ": ", c.password.secret)) return false;
  c.password.nSource = PasswordSource::Prompt;
  return true;
}

// The message for a location that names no folder, with the nearest ones.
int NoFolder(Context& c, const std::string& strLocation) {
  std::string text = "no folder is at location '" + Shown(strLocation) + "'";
  if (!EnsureTree(c) && !c.tree->folders.empty()) {
    std::vector<std::string> nearest = NearestLocations(*c.tree, strLocation, 3);
    text += "; the nearest are:";
    for (const std::string& n : nearest) text += "\n  " + ShownAnsi(n);
    text += "\n(zedovova folders lists them all)";
  }
  return Fail(kExitNoFolder, text);
}

// Whether the settled location names no folder of the tree (false when the tree cannot be read).
bool NamesNoFolder(Context& c) {
  return !EnsureTree(c) && FindLocation(*c.tree, c.strLocation) == nullptr;
}

// Points Outlook's stand-in at the --store stores: it takes them from $ZEDOVOVA_STORES (absolute
// paths, one a line) as one profile, "Stores", in place of the profiles file.
std::optional<int> HandOverStores(const Options& o) {
  if (o.bProfile && !o.strProfile.empty() && o.strProfile != "Stores") {
    return Fail(kExitUsage, "--store makes its own profile; leave out --profile");
  }
  std::string list;
  for (const std::string& store : o.stores) {
    if (store.find('\n') != std::string::npos || store.empty()) {
      return Fail(kExitUsage, "--store takes a file name without line breaks");
    }
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(store, ec);
    const bool bExists = !ec && std::filesystem::exists(path, ec);
    // A loop of links, or a folder that may not be looked into, is not "missing".
    if (ec) {
      return Fail(kExitStore,
                  "the store file '" + Shown(store) + "' cannot be examined: " + ec.message());
    }
    if (!bExists) {
      return Fail(kExitStore, "the store file '" + Shown(store) + "' does not exist");
    }
    if (!list.empty()) list += '\n';
    list += path.string();
  }
  if (!host::SetEnvironmentValue("ZEDOVOVA_STORES", list)) {
    return Fail(kExitFailed, "the store list cannot be handed to Outlook");
  }
  if (o.nCodePage != 0 &&
      !host::SetEnvironmentValue("ZEDOVOVA_STORE_CODE_PAGE", std::to_string(o.nCodePage))) {
    return Fail(kExitFailed, "the code page cannot be handed to Outlook");
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<host::DriverModule> LoadDriver(std::string strPath) {
  if (strPath.empty()) strPath = DefaultDriverPath();
  std::string error;
  auto driver = host::DriverModule::Load(strPath, error);
  if (!driver) {
    Fail(kExitNoDriver, error + " (give the driver with --driver PATH or $ZEDOVOVA_DRIVER)");
  }
  return driver;
}

std::optional<int> Prepare(Context& c) {
  const Options& o = c.options;
  if (!o.stores.empty()) {
    if (std::optional<int> exit = HandOverStores(o)) return exit;
  } else if (o.nCodePage != 0) {
    return Fail(kExitUsage,
                "--code-page goes with --store; a profile names its stores' code pages itself "
                "(CodePage1=CP beside Store1=FILE)");
  }
  ConnectionFile saved;
  if (!o.strConnection.empty()) {
    std::string error;
    if (!LoadConnectionFile(o.strConnection, saved, error)) return Fail(kExitUsage, error);
  }
  c.driver = LoadDriver(c.strDriverPath);
  if (!c.driver) return kExitNoDriver;
  if (o.bLang) {
    if (o.strLang.size() > 5) {
      return Fail(kExitUsage, "--lang takes a language code of at most 5 characters");
    }
    const zv::Result r = host::SetLanguage(*c.driver, o.strLang);
    if (r != zv::kResultOk)
      return Fail(kExitFailed,
                  "the driver did not take the language (result " + std::to_string(r) + ")");
  }
  SelectLanguage(o.bLang ? o.strLang : std::string());
  c.session = std::make_unique<host::Session>(*c.driver);
  if (c.session->InitResult() != zv::kResultOk) {
    return Fail(kExitFailed, "the driver did not initialise (result " +
                                 std::to_string(c.session->InitResult()) + ")");
  }
  if (std::optional<int> exit = ReadPassword(o, c.password)) return exit;

  const unsigned nCodePage = DriverCodePage();
  auto toDriver = [nCodePage](const std::string& utf8, unsigned nPage, std::string& out,
                              const char* pszWhat) -> bool {
    if (host::FromUtf8(utf8, nPage, out)) return true;
    Fail(kExitUsage, std::string("the ") + pszWhat + " cannot be written in code page " +
                         std::to_string(nPage == 0 ? nCodePage : nPage));
    return false;
  };
  std::string profile = o.bProfile ? o.strProfile : saved.strProfile;
  std::string location = o.bLocation ? o.strLocation : saved.strLocation;
  std::string type = o.bType ? o.strType : saved.strType;
  if (!toDriver(profile, 0, c.strProfile, "profile name")) return kExitUsage;
  if (!location.empty() && !toDriver(location, nCodePage, c.strLocation, "location"))
    return kExitUsage;
  if (!type.empty() && !toDriver(type, nCodePage, c.strType, "item-type name")) return kExitUsage;
  return std::nullopt;
}

std::optional<int> EnsureTree(Context& c) {
  if (c.tree) return std::nullopt;
  for (;;) {
    FolderTree tree;
    std::string error;
    if (BrowseFolders(c.strProfile, c.password.secret.Get(), tree, error)) {
      c.tree = std::move(tree);
      return std::nullopt;
    }
    if (AskPassword(c, error)) continue;
    return LogonFailure(error);
  }
}

std::optional<int> SettleFolder(Context& c) {
  if (c.strLocation.empty()) {
    if (std::optional<int> exit = EnsureTree(c)) return exit;
    if (c.tree->strInbox.empty()) {
      return Fail(kExitUsage,
                  "the profile has no Inbox to read by default; give --location "
                  "(zedovova folders lists the locations)");
    }
    c.strLocation = c.tree->strInbox;
  }
  if (c.strType.empty()) {
    if (std::optional<int> exit = EnsureTree(c)) return exit;
    const FolderEntry* pFolder = FindLocation(*c.tree, c.strLocation);
    if (pFolder == nullptr) return NoFolder(c, c.strLocation);
    c.strType = TableTypeName(pFolder->nItemType);
    if (c.strType.empty()) {
      return Fail(kExitFailed, "the folder '" + Shown(c.strLocation) + "' holds items of type " +
                                   std::to_string(pFolder->nItemType) +
                                   " (notes or others), which the driver has no table for");
    }
  }
  return std::nullopt;
}

DriverLogon LogOnThroughDriver(Context& c, std::uint16_t nLogonMode,
                               const std::string& strItemType) {
  for (;;) {
    host::Connection::Options options;
    options.strProfile = c.strProfile;
    options.strLocation = c.strLocation;
    options.strItemType = strItemType;
    options.pPassword = &c.password.secret;
    options.nLogonMode = nLogonMode;
    DriverLogon logon;
    logon.pConnection = host::Connection::LogOn(*c.driver, options, logon.nResult, logon.strError);
    if (logon.pConnection || logon.nResult != zv::kResultLogonFailed) return logon;
    FolderTree tree;
    if (BrowseFolders(c.strProfile, c.password.secret.Get(), tree, logon.strRefusal)) {
      logon.bOutlookAccepts = true;
      return logon;
    }
    if (!AskPassword(c, logon.strRefusal)) return logon;
  }
}

int LogonFailed(const DriverLogon& logon, int nAccepted, const std::string& strAccepted) {
  if (logon.nResult == zv::kResultLogonFailed) {
    return logon.bOutlookAccepts ? Fail(nAccepted, strAccepted) : LogonFailure(logon.strRefusal);
  }
  return Fail(kExitFailed, "the logon failed (result " + std::to_string(logon.nResult) + ")" +
                               (logon.strError.empty() ? "" : ": " + Shown(logon.strError)));
}

std::optional<int> LogOn(Context& c, std::unique_ptr<host::Connection>& connection) {
  DriverLogon logon = LogOnThroughDriver(c, 0, c.strType);
  if (logon.pConnection) {
    connection = std::move(logon.pConnection);
    return std::nullopt;
  }
  if (logon.nResult == zv::kResultMessage) {
    // A location that names no folder is the usual cause; say which are near.
    if (NamesNoFolder(c)) return NoFolder(c, c.strLocation);
    return Fail(kExitFailed, "the logon failed: " + Shown(logon.strError));
  }
  return LogonFailed(logon, kExitLogon, "the driver's logon failed (result 6)");
}

std::optional<int> OpenTable(Context& c, host::Connection& connection,
                             std::unique_ptr<host::Table>& table) {
  zv::Result r = zv::kResultOk;
  std::optional<std::string> name = connection.TableName("", r);
  if (!name)
    return Fail(kExitFailed, "the driver offers no table name (result " + std::to_string(r) + ")");
  std::string error;
  table = host::Table::Open(connection, *name, r, error);
  if (table) return std::nullopt;
  if (r == zv::kResultFailed) {
    std::string names;
    for (std::int32_t nItemType = 0; nItemType <= 4; ++nItemType)
      names += (nItemType > 0 ? ", " : "") + Shown(TableTypeName(nItemType));
    return Fail(c.options.bType ? kExitUsage : kExitFailed,
                "the item type '" + Shown(c.strType) +
                    "' names no table of the driver (in this language: " + names + ")");
  }
  if (NamesNoFolder(c)) return NoFolder(c, c.strLocation);
  return Fail(kExitFailed, "the folder cannot be opened as a table" +
                               (error.empty() ? std::string() : ": " + Shown(error)));
}

}  // namespace cli
