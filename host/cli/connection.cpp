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

// Takes a command from its parsed options to an open table, keeping what it settles in the
// CContext. Prepare comes first: it loads the driver, starts the session and fills in password,
// profile, location and type. SettleFolder then supplies a missing location or type from the
// folder tree, LogOn connects with them, and OpenTable opens the folder's table. Where a function
// returns an optional exit code, an empty one means go on and a value means stop, with the message
// already given through Fail. The tree and a password typed at the prompt stay in the context for
// later steps.
std::string DefaultDriverPath() {
  const char* env = std::getenv("ZEDOVOVA_DRIVER");
  // A variable that is set but empty counts as not set.
  if (env != nullptr && *env != '\0') return env;
  return host::ExecutableDirectory() + host::DriverFileName();
}

// The file and standard input are read without a stdio buffer, which would keep the password
// for the life of the process.
std::optional<int> ReadPassword(const COptions& o, CPassword& password) {
  // One source is used, in this order: the file, standard input, the environment. A later one is
  // not tried when an earlier one was chosen.
  if (!o.m_strPasswordFile.empty()) {
    if (!host::ReadSecretLine(o.m_strPasswordFile, password.m_secret))
      return Fail(kExitUsage, "cannot read the password file '" + o.m_strPasswordFile + "'");
    password.m_nSource = PasswordSource::kFile;
  } else if (o.m_bPasswordStdin) {
    (void)host::ReadSecretLine(std::string(), password.m_secret);
    // Set whatever the read returned, so a password asked for on standard input is never followed
    // by a prompt.
    password.m_nSource = PasswordSource::kStdin;
  } else if (const char* env = std::getenv("ZEDOVOVA_PASSWORD")) {
    password.m_secret.Assign(env);
    // A variable that is set but empty still counts as a given password, which keeps AskPassword
    // from prompting.
    password.m_nSource = PasswordSource::kEnvironment;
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
  // Tested first, because a refused store password may also mention the store file and would
  // otherwise end as kExitStore.
  if (SaysWrongPassword(text)) {
    return Fail(kExitLogon, "the password was refused: " + shown +
                                " (give the right one with --password-file, --password-stdin, "
                                "$ZEDOVOVA_PASSWORD or at the prompt)");
  }
  // These tests see the text as it came, case included. A text with both "profiles file" and "no
  // profile is named" is left to the profile test below: the file could be read, only the name was
  // not in it.
  bool bFile = text.find("store file") != std::string::npos ||
               text.find("cannot be read") != std::string::npos ||
               text.find("crypt(3)") != std::string::npos ||
               (text.find("profiles file") != std::string::npos &&
                text.find("no profile is named") == std::string::npos);
  if (bFile) {
    return Fail(kExitStore, "a store or the profiles file cannot be read: " + shown +
                                " (fix or replace the file, or choose another --profile)");
  }
  // "profiles file" also contains "profile", so this test has to stay after the one for unreadable
  // files.
  if (text.find("profile") != std::string::npos) {
    return Fail(kExitLogon, "the logon was refused: " + shown +
                                " (check --profile; zedovova folders shows the default)");
  }
  return Fail(kExitFailed, "Outlook cannot be reached: " + shown);
}

// After Outlook refused the password: asks for one on the terminal, once, when none was given.
bool AskPassword(CContext& c, const std::string& why) {
  // Once a password has come from any source, the prompt included, this returns false. The retry
  // loops of EnsureTree and LogOnThroughDriver rely on that to end.
  if (!SaysWrongPassword(why) || c.m_password.m_nSource != PasswordSource::kNone ||
      !host::IsTerminal(host::Stream::kInput)) {
    return false;
  }
  std::string name = c.m_strProfile.empty() ? "the default profile"
                                            : "profile '" + ShownAnsi(c.m_strProfile) + "'";
  if (!host::ReadSecret("Password for " + name + ": ", c.m_password.m_secret)) return false;
  c.m_password.m_nSource = PasswordSource::kPrompt;
  return true;
}

// The message for a location that names no folder, with the nearest ones.
int NoFolder(CContext& c, const std::string& strLocation) {
  std::string text = "no folder is at location '" + Shown(strLocation) + "'";
  // EnsureTree returns an empty optional on success, so `!` here means the tree is there. Without
  // a tree, or with an empty one, the message goes out without suggestions.
  if (!EnsureTree(c) && !c.m_tree->m_folders.empty()) {
    std::vector<std::string> nearest = NearestLocations(*c.m_tree, strLocation, 3);
    text += "; the nearest are:";
    for (const std::string& n : nearest) text += "\n  " + ShownAnsi(n);
    text += "\n(zedovova folders lists them all)";
  }
  return Fail(kExitNoFolder, text);
}

// Whether the settled location names no folder of the tree (false when the tree cannot be read).
bool NamesNoFolder(CContext& c) {
  // The order matters: `c.m_tree` may be dereferenced only after EnsureTree has succeeded.
  return !EnsureTree(c) && FindLocation(*c.m_tree, c.m_strLocation) == nullptr;
}

// Points Outlook's stand-in at the --store stores: it takes them from $ZEDOVOVA_STORES (absolute
// paths, one a line) as one profile, "Stores", in place of the profiles file.
std::optional<int> HandOverStores(const COptions& o) {
  // `--profile Stores` and an empty profile name agree with the profile made here and are let
  // through; `--profile Work` is refused.
  if (o.m_bProfile && !o.m_strProfile.empty() && o.m_strProfile != "Stores") {
    return Fail(kExitUsage, "--store makes its own profile; leave out --profile");
  }
  std::string list;
  for (const std::string& store : o.m_stores) {
    // The list separates its paths by line breaks, so a name containing one would be read as two
    // stores.
    if (store.find('\n') != std::string::npos || store.empty()) {
      return Fail(kExitUsage, "--store takes a file name without line breaks");
    }
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(store, ec);
    // `exists` is skipped when `absolute` failed, since it would overwrite `ec`. For a file that
    // is simply missing it returns false and leaves `ec` clear, which is how the two messages
    // below are told apart.
    const bool bExists = !ec && std::filesystem::exists(path, ec);
    // A loop of links, or a folder that may not be looked into, is not "missing".
    if (ec) {
      return Fail(kExitStore,
                  "the store file '" + Shown(store) + "' cannot be examined: " + ec.message());
    }
    if (!bExists) {
      return Fail(kExitStore, "the store file '" + Shown(store) + "' does not exist");
    }
    // The separator goes between paths only: `a` and `b` given in /data become "/data/a", a line
    // break and "/data/b".
    if (!list.empty()) list += '\n';
    list += path.string();
  }
  if (!host::SetEnvironmentValue("ZEDOVOVA_STORES", list)) {
    return Fail(kExitFailed, "the store list cannot be handed to Outlook");
  }
  // Without --code-page the variable is left as the environment has it.
  if (o.m_nCodePage != 0 &&
      !host::SetEnvironmentValue("ZEDOVOVA_STORE_CODE_PAGE", std::to_string(o.m_nCodePage))) {
    return Fail(kExitFailed, "the code page cannot be handed to Outlook");
  }
  return std::nullopt;
}

}  // namespace

// An empty path selects the default one. A failure is reported here and gives null, so a caller
// adds no message and only returns kExitNoDriver, as Prepare does.
std::unique_ptr<host::CDriverModule> LoadDriver(std::string strPath) {
  if (strPath.empty()) strPath = DefaultDriverPath();
  std::string error;
  auto driver = host::CDriverModule::Load(strPath, error);
  if (!driver) {
    Fail(kExitNoDriver, error + " (give the driver with --driver PATH or $ZEDOVOVA_DRIVER)");
  }
  return driver;
}

// The stores go into the environment and the connection file is read before the driver is loaded,
// so mistakes in those options end the command early. The language is set before the session
// starts.
std::optional<int> Prepare(CContext& c) {
  const COptions& o = c.m_options;
  if (!o.m_stores.empty()) {
    if (std::optional<int> exit = HandOverStores(o)) return exit;
  } else if (o.m_nCodePage != 0) {
    return Fail(kExitUsage,
                "--code-page goes with --store; a profile names its stores' code pages itself "
                "(CodePage1=CP beside Store1=FILE)");
  }
  CConnectionFile saved;
  if (!o.m_strConnection.empty()) {
    std::string error;
    if (!LoadConnectionFile(o.m_strConnection, saved, error)) return Fail(kExitUsage, error);
  }
  c.m_driver = LoadDriver(c.m_strDriverPath);
  if (!c.m_driver) return kExitNoDriver;
  if (o.m_bLang) {
    // The size counts bytes: `en-US` has 5 and passes.
    if (o.m_strLang.size() > 5) {
      return Fail(kExitUsage, "--lang takes a language code of at most 5 characters");
    }
    const zv::Result r = host::SetLanguage(*c.m_driver, o.m_strLang);
    if (r != zv::kResultOk)
      return Fail(kExitFailed,
                  "the driver did not take the language (result " + std::to_string(r) + ")");
  }
  SelectLanguage(o.m_bLang ? o.m_strLang : std::string());
  c.m_session = std::make_unique<host::CSession>(*c.m_driver);
  if (c.m_session->InitResult() != zv::kResultOk) {
    return Fail(kExitFailed, "the driver did not initialise (result " +
                                 std::to_string(c.m_session->InitResult()) + ")");
  }
  if (std::optional<int> exit = ReadPassword(o, c.m_password)) return exit;

  const unsigned nCodePage = DriverCodePage();
  // Converts one UTF-8 option into `out` and reports a text the code page cannot hold. The profile
  // name is converted with page 0, for which the message shows the driver's code page instead of
  // 0.
  auto toDriver = [nCodePage](const std::string& utf8, unsigned nPage, std::string& out,
                              const char* pszWhat) -> bool {
    if (host::FromUtf8(utf8, nPage, out)) return true;
    Fail(kExitUsage, std::string("the ") + pszWhat + " cannot be written in code page " +
                         std::to_string(nPage == 0 ? nCodePage : nPage));
    return false;
  };
  // An option given on the command line wins over the connection file even when it is empty:
  // `--profile ""` replaces a saved profile name with the default profile.
  std::string profile = o.m_bProfile ? o.m_strProfile : saved.m_strProfile;
  std::string location = o.m_bLocation ? o.m_strLocation : saved.m_strLocation;
  std::string type = o.m_bType ? o.m_strType : saved.m_strType;
  if (!toDriver(profile, 0, c.m_strProfile, "profile name")) return kExitUsage;
  // An empty location or type stays empty in the context, which is the sign for SettleFolder to
  // find one.
  if (!location.empty() && !toDriver(location, nCodePage, c.m_strLocation, "location"))
    return kExitUsage;
  if (!type.empty() && !toDriver(type, nCodePage, c.m_strType, "item-type name")) return kExitUsage;
  return std::nullopt;
}

std::optional<int> EnsureTree(CContext& c) {
  if (c.m_tree) return std::nullopt;
  // Runs at most twice: a refused password may bring one prompt, and after that AskPassword
  // returns false. `c.m_tree` is set only from a successful read, so a failed try leaves it empty.
  for (;;) {
    CFolderTree tree;
    std::string error;
    if (BrowseFolders(c.m_strProfile, c.m_password.m_secret.Get(), tree, error)) {
      c.m_tree = std::move(tree);
      return std::nullopt;
    }
    if (AskPassword(c, error)) continue;
    return LogonFailure(error);
  }
}

// With both location and type given, the tree is not read here, so a location that names no folder
// shows up only at the logon or when the table is opened.
std::optional<int> SettleFolder(CContext& c) {
  if (c.m_strLocation.empty()) {
    if (std::optional<int> exit = EnsureTree(c)) return exit;
    if (c.m_tree->m_strInbox.empty()) {
      return Fail(kExitUsage,
                  "the profile has no Inbox to read by default; give --location "
                  "(zedovova folders lists the locations)");
    }
    c.m_strLocation = c.m_tree->m_strInbox;
  }
  if (c.m_strType.empty()) {
    if (std::optional<int> exit = EnsureTree(c)) return exit;
    const CFolderEntry* pFolder = FindLocation(*c.m_tree, c.m_strLocation);
    if (pFolder == nullptr) return NoFolder(c, c.m_strLocation);
    // An empty name marks an item type without a table, such as notes.
    c.m_strType = TableTypeName(pFolder->m_nItemType);
    if (c.m_strType.empty()) {
      return Fail(kExitFailed, "the folder '" + Shown(c.m_strLocation) + "' holds items of type " +
                                   std::to_string(pFolder->m_nItemType) +
                                   " (notes or others), which the driver has no table for");
    }
  }
  return std::nullopt;
}

// When the driver answers kResultLogonFailed, the folders are browsed with the same profile and
// password to learn why. If that works, the credentials are not the cause and `m_bOutlookAccepts`
// is set; if not, `m_strRefusal` holds the reason and decides whether to prompt and try once more.
CDriverLogon LogOnThroughDriver(CContext& c, std::uint16_t nLogonMode,
                                const std::string& strItemType) {
  for (;;) {
    host::CConnection::COptions options;
    options.m_strProfile = c.m_strProfile;
    options.m_strLocation = c.m_strLocation;
    options.m_strItemType = strItemType;
    // Points at the context's own password, so the next round uses what AskPassword has read into
    // it.
    options.m_pPassword = &c.m_password.m_secret;
    options.m_nLogonMode = nLogonMode;
    CDriverLogon logon;
    logon.m_pConnection =
        host::CConnection::LogOn(*c.m_driver, options, logon.m_nResult, logon.m_strError);
    if (logon.m_pConnection || logon.m_nResult != zv::kResultLogonFailed) return logon;
    CFolderTree tree;
    if (BrowseFolders(c.m_strProfile, c.m_password.m_secret.Get(), tree, logon.m_strRefusal)) {
      logon.m_bOutlookAccepts = true;
      return logon;
    }
    if (!AskPassword(c, logon.m_strRefusal)) return logon;
  }
}

// `nAccepted` and `strAccepted` serve the case where the driver refused the logon but browsing
// with the same credentials worked; otherwise the refusal text decides the exit code.
int LogonFailed(const CDriverLogon& logon, int nAccepted, const std::string& strAccepted) {
  if (logon.m_nResult == zv::kResultLogonFailed) {
    return logon.m_bOutlookAccepts ? Fail(nAccepted, strAccepted)
                                   : LogonFailure(logon.m_strRefusal);
  }
  return Fail(kExitFailed, "the logon failed (result " + std::to_string(logon.m_nResult) + ")" +
                               (logon.m_strError.empty() ? "" : ": " + Shown(logon.m_strError)));
}

std::optional<int> LogOn(CContext& c, std::unique_ptr<host::CConnection>& connection) {
  CDriverLogon logon = LogOnThroughDriver(c, 0, c.m_strType);
  if (logon.m_pConnection) {
    connection = std::move(logon.m_pConnection);
    return std::nullopt;
  }
  if (logon.m_nResult == zv::kResultMessage) {
    // A location that names no folder is the usual cause; say which are near.
    if (NamesNoFolder(c)) return NoFolder(c, c.m_strLocation);
    return Fail(kExitFailed, "the logon failed: " + Shown(logon.m_strError));
  }
  return LogonFailed(logon, kExitLogon, "the driver's logon failed (result 6)");
}

std::optional<int> OpenTable(CContext& c, host::CConnection& connection,
                             std::unique_ptr<host::CTable>& table) {
  zv::Result r = zv::kResultOk;
  std::optional<std::string> name = connection.TableName("", r);
  if (!name)
    return Fail(kExitFailed, "the driver offers no table name (result " + std::to_string(r) + ")");
  std::string error;
  table = host::CTable::Open(connection, *name, r, error);
  if (table) return std::nullopt;
  // Taken as an item type that names no table. It is a usage error only when the type came from
  // --type; one from the connection file or the folder itself gives kExitFailed.
  if (r == zv::kResultFailed) {
    std::string names;
    // Lists the names of item types 0 to 4, with a comma before each but the first.
    for (std::int32_t nItemType = 0; nItemType <= 4; ++nItemType)
      names += (nItemType > 0 ? ", " : "") + Shown(TableTypeName(nItemType));
    return Fail(c.m_options.m_bType ? kExitUsage : kExitFailed,
                "the item type '" + Shown(c.m_strType) +
                    "' names no table of the driver (in this language: " + names + ")");
  }
  // Checked only after the open has failed, so a successful open costs no reading of the tree.
  if (NamesNoFolder(c)) return NoFolder(c, c.m_strLocation);
  return Fail(kExitFailed, "the folder cannot be opened as a table" +
                               (error.empty() ? std::string() : ": " + Shown(error)));
}

}  // namespace cli
