// host/cli/main.cpp: the zedovova command: Outlook folders as tables, through the driver's exports.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/folder_tree.h"
#include "host/cli/item_types.h"
#include "host/cli/options.h"
#include "host/cli/output.h"
#include "host/cli/sqlite_export.h"
#include "host/driver_module.h"
#include "host/engine.h"
#include "host/environment.h"
#include "host/terminal.h"
#include "host/text_encoding.h"

namespace {

using cli::Cell;
using cli::Options;

// =============================================================================================
// Usage texts
// =============================================================================================

const char kUsage[] =
    "usage: zedovova [--driver PATH] COMMAND [OPTIONS]\n"
    "\n"
    "Reads Outlook folders as tables through the zedovova driver, the way a report engine does.\n"
    "\n"
    "commands:\n"
    "  folders   the folder tree: location, item type and item count of every folder\n"
    "  choose    pick a folder in the driver's Choose Folder dialog; --save keeps the choice\n"
    "  tables    the table names the driver offers for a folder\n"
    "  describe  every field of a folder's table: value form, key form, index\n"
    "  read      the records of one folder\n"
    "  lookup    the records whose key field matches a key, through the driver's lookup\n"
    "  export    every folder into a SQLite database, one table per folder\n"
    "  info      the driver's version, capability and database answers\n"
    "\n"
    "options:\n"
    "  --driver PATH   the driver module to load (default: the one beside this program,\n"
    "                  or $ZEDOVOVA_DRIVER)\n"
    "  --help          this text; COMMAND --help for a command's own\n"
    "\n"
    "Without a profiles file the default profile opens the embedded sample mailbox:\n"
    "  zedovova read --location \"Personal Folders@Inbox\"\n";

// Shown for commands whose help entry has bCommon set. The other commands except info get the
// shorter text inside PrintHelp, so a change to a logon option's wording belongs in both.
const char kCommonHelp[] =
    "  --profile NAME        the Outlook profile (default: the default profile)\n"
    "  --store FILE          a PST, OST, MSG folder or fixture store as the only profile's\n"
    "                        store, in place of the profiles file (repeatable)\n"
    "  --code-page CP        the Windows code page of the --store stores' 8-bit texts that\n"
    "                        name none (an ANSI PST of a Japanese Outlook: 932; default 1252)\n"
    "  --location LOCATION   the folder: its names from the store down, joined by '@'\n"
    "                        (default: the Inbox of the default store)\n"
    "  --type NAME           the item-type name of the table (Mail, Appointment, Contact,\n"
    "                        Task, Journal Entry; default: the folder's own)\n"
    "  --lang CODE           the driver's language (SetPLangCode), which also sets the code\n"
    "                        page its texts come in\n"
    "  --connection FILE     profile, location and type saved by 'choose --save'\n"
    "  --password-file FILE  the profile's password: the file's first line\n"
    "  --password-stdin      the profile's password: the first line of standard input\n"
    "                        (else $ZEDOVOVA_PASSWORD, else a prompt on the terminal)\n";

const char kFormatHelp[] =
    "  --format FORMAT       table (aligned to the terminal's width), csv (RFC 4180, UTF-8)\n"
    "                        or json (one object per line)\n";

// One command's help. FindHelp also uses the table to decide whether a command exists, so a
// command without an entry is refused as unknown.
struct CommandHelp {
  const char* pszName;
  const char* pszSynopsis;
  const char* pszText;
  // Must be an empty string and not null when the command has no options of its own: PrintHelp
  // reads its first character.
  const char* pszOwnOptions;
  // These choose only which shared texts are printed. Which options a command accepts is decided
  // separately in AllowedOptions, and the two have to be kept in step.
  bool bCommon, bFormat;
};

const CommandHelp kHelp[] = {
    {"info", "",
     "Loads the driver and prints what it answers to the engine's version, capability\n"
     "and database-name calls.\n",
     "", false, false},
    {"folders", "[--profile NAME] [--format FORMAT] [password options]",
     "Logs on to a profile and prints every folder of every store: its location, its item\n"
     "type and its number of items (columns Location, Item Type, Items).\n",
     "", false, true},
    {"choose", "[--profile NAME] [--location LOCATION] [--save FILE] [password options]",
     "Logs on through the driver with the Choose Folder dialog (logon mode 2), the way a report\n"
     "engine does when the user is to pick the data source (on a terminal: arrow keys move,\n"
     "Right opens, Enter opens or chooses, Esc cancels). Prints the location and the item-type\n"
     "name the driver wrote back. Without a terminal the dialog counts as cancelled.\n",
     "  --location LOCATION   the stored location the dialog starts at\n"
     "  --save FILE           keep the profile, location and item type as a connection file\n"
     "                        for --connection (never the password)\n",
     false, false},
    {"tables", "[common options] [--pattern PATTERN] [--format FORMAT]",
     "Prints the table names the driver offers for the folder (one: the folder's name), those\n"
     "that match the pattern ('%' any run of characters, '_' one character, case ignored).\n",
     "  --pattern PATTERN     only names that match\n", true, true},
    {"describe", "[common options] [--format FORMAT]",
     "Prints every field of the folder's table as the driver describes it: its name, its value\n"
     "form (type code, length), its key form (type code, size) and whether it is indexed.\n",
     "", true, true},
    {"read",
     "[common options] [--fields F1,F2,...] [--format FORMAT] [--limit N] [--memo]\n"
     "                     [--skip-lists]",
     "Reads the records of one folder through the driver and prints them. A record per item,\n"
     "or per element of each multi-valued field read (Categories and the like).\n",
     "  --fields F1,F2,...    the fields to read, by the names describe shows (default: all\n"
     "                        but the memo fields); may be given more than once\n"
     "  --limit N             at most N records\n"
     "  --memo                include the memo fields (long texts) with their texts\n"
     "  --skip-lists          leave out the multi-valued fields: one record per item\n",
     true, true},
    {"lookup",
     "[common options] --key-field FIELD --key VALUE [--restart] [--fields ...]\n"
     "                     [--format FORMAT] [--limit N] [--memo] [--skip-lists]",
     "Prints the records whose key field equals the key, found through the driver's lookup\n"
     "(a forward scan). The key is given as the field's key form reads: a text, a whole\n"
     "number (enumerations by their code), a date as YYYY-MM-DD, a time as hh:mm:ss, a yes/no\n"
     "field as true or false.\n",
     "  --key-field FIELD     the field to match\n"
     "  --key VALUE           the key\n"
     "  --restart             the first lookup starts again from the first record\n"
     "  --fields, --limit, --memo, --skip-lists   as for read\n",
     true, true},
    {"export", "--sqlite FILE [common options] [--memo] [--skip-lists]",
     "Reads every folder of the profile (or only --location) through the driver and writes each\n"
     "into one table of a SQLite database, named after the folder's location, with typed\n"
     "columns (INTEGER, REAL, TEXT; dates as TEXT YYYY-MM-DD), one transaction per folder. A\n"
     "table of the same name is replaced. Folders of notes, which the driver has no table for,\n"
     "are left out. A folder that cannot be read is named with the reason and passed over; the\n"
     "command then exits non-zero at the end.\n",
     "  --sqlite FILE         the database to write (created when missing)\n"
     "  --memo, --skip-lists  as for read\n",
     true, false},
};

// Standard output: every result of the command goes through it, so a write that fails is seen.
cli::COutput g_out(stdout);

// Matches the whole name, case included. The result points into the static table, so it stays
// valid for the life of the program; null means there is no such command.
const CommandHelp* FindHelp(const std::string& command) {
  for (const CommandHelp& h : kHelp)
    if (command == h.pszName) return &h;
  return nullptr;
}

void PrintHelp(const CommandHelp& h) {
  g_out.Printf("usage: zedovova %s %s\n\n%s", h.pszName, h.pszSynopsis, h.pszText);
  // False only for info, which has no options at all; each other command takes at least the logon
  // options, even where the flags and its own text are empty.
  bool bAny =
      h.bCommon || h.bFormat || h.pszOwnOptions[0] != '\0' || std::strcmp(h.pszName, "info") != 0;
  if (bAny) g_out.Write("\noptions:\n");
  if (h.bCommon) {
    // The common text already contains the logon options, so the two blocks exclude each other.
    // Printing both would list --profile and its neighbours twice.
    g_out.Write(kCommonHelp);
  } else if (std::strcmp(h.pszName, "info") != 0) {
    g_out.Write(
        "  --profile NAME        the Outlook profile (default: the default profile)\n"
        "  --store FILE          a PST, OST, MSG folder or fixture store in place of the\n"
        "                        profiles file (repeatable)\n"
        "  --code-page CP        the code page of the --store stores' 8-bit texts\n"
        "  --password-file FILE, --password-stdin   the profile's password (else\n"
        "                        $ZEDOVOVA_PASSWORD, else a prompt on the terminal)\n"
        "  --lang CODE           the driver's language\n");
  }
  if (h.bFormat) g_out.Write(kFormatHelp);
  g_out.Write(h.pszOwnOptions);
  g_out.Write("\nSee zedovova(1) for the exit codes.\n");
}

// =============================================================================================
// Messages
// =============================================================================================

std::string g_strCommand;  // for messages: "zedovova read"

// While set, a failure's text is kept here (the first one) instead of printed: an export tells
// it as its folder's fault.
std::string* g_pFailure = nullptr;

// Messages quote folder names, field names and file names from the store: none of their control
// characters may reach the terminal as an escape sequence.
std::string Printable(const std::string& text) {
  // Line breaks stay, because messages such as the one for an unknown folder run over several
  // lines. An escape sequence like ESC "[31m" becomes "?[31m", which the terminal shows as plain
  // text.
  std::string shown = text;
  // The cast to unsigned char matters where char is signed: the bytes of a UTF-8 letter would
  // otherwise be negative, count as below 0x20 and turn into '?'.
  for (char& c : shown)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) c = '?';
  return shown;
}

// Goes to standard error, so that the records on standard output can be piped or parsed without
// messages in between.
void Note(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", g_strCommand.c_str(), Printable(text).c_str());
}

// Hands nExit back so that a caller can report and leave in one statement. The functions here
// share one convention: -1 means go on, and a value of zero or more is the exit code to stop with.
// Callers therefore test nExit >= 0, which also lets a quiet stop with kExitOk pass through.
int Fail(int nExit, const std::string& text) {
  if (g_pFailure != nullptr) {
    // Only the first text is kept, since a later failure on the way out is usually a consequence
    // of it. The exit code is returned either way.
    if (g_pFailure->empty()) *g_pFailure = text;
  } else {
    Note(text);
  }
  return nExit;
}

// Where a command stops when its output is lost: quietly when the reader has gone (`| head`),
// which is no failure of the command's; the message comes once the command has ended.
int OutputLost() { return g_out.Error() == EPIPE ? cli::kExitOk : cli::kExitOutput; }

// Driver and Outlook texts come in the driver's code page.
std::string Shown(const std::string& text) { return host::ToUtf8(text, cli::DriverCodePage()); }
// Page 0 is the system's ANSI code page. The folder tree's locations, the profile name and
// Outlook's failure texts come in it, while the driver's own texts go through Shown. Mixing the
// two garbles letters outside ASCII whenever the pages differ.
std::string ShownAnsi(const std::string& text) { return host::ToUtf8(text, 0); }
// A field's name: a user-defined field's begins with an item's text.
std::string ShownName(const host::FieldInfo& field) {
  // FindFieldOrFail compares the user's field names with this text, so a change in how a name is
  // shown also changes what --fields and --key-field accept.
  return cli::FieldNameText(field, cli::DriverCodePage(), cli::UserFieldSuffix());
}

// =============================================================================================
// Progress on the terminal
// =============================================================================================

// A line on stderr while a long read runs: only on a terminal and once a second has gone by.
class CProgress {
 public:
  // Whether stderr is a terminal is asked once. m_last stays at the clock's epoch, so the 200 ms
  // spacing does not hold back the first line once the opening second is over.
  CProgress() : m_bTerminal(host::IsTerminal(host::Stream::Error)), m_start(Clock::now()) {}
  // Clears the line on whichever path ReadAll returns, including a stop asked for by its sink.
  ~CProgress() { Finish(); }
  void Update(std::uint64_t nRecords, std::uint64_t nSkipped) {
    if (!m_bTerminal) return;
    auto now = Clock::now();
    // Two limits: nothing at all in the first second, so short reads stay silent, then at most
    // five lines a second, so that writing to the terminal does not slow the read.
    if (now - m_start < std::chrono::seconds(1) || now - m_last < std::chrono::milliseconds(200))
      return;
    m_last = now;
    // At least 1 here because of the test above, so the division below is never by zero. 12000
    // records after 4 seconds show as 3000 records/s.
    double dSeconds = std::chrono::duration<double>(now - m_start).count();
    // The carriage return and "erase to end of line" overwrite the previous line in place; without
    // the erase, a shorter line would leave the tail of a longer one standing.
    std::string line = "\r\x1b[K" + std::to_string(nRecords) + " records read, " +
                       std::to_string(nSkipped) + " skipped, " +
                       std::to_string(static_cast<std::uint64_t>(nRecords / dSeconds)) +
                       " records/s";
    // Written directly and not through Note, which would turn the carriage return and the escape
    // into '?' and add a line break.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    m_bShown = true;
  }
  // Can be called more than once: m_bShown lets only the first call after an update write. ReadAll
  // calls it before reporting an error, so that the message starts on a clean line.
  void Finish() {
    if (m_bShown) std::fputs("\r\x1b[K", stderr);
    m_bShown = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool m_bTerminal;
  bool m_bShown = false;
  Clock::time_point m_start, m_last;
};

// =============================================================================================
// Driver, password, data source
// =============================================================================================

std::string DefaultDriverPath() {
  // A variable that is set but empty counts as not set, so the search falls through to the driver
  // beside the program.
  const char* env = std::getenv("ZEDOVOVA_DRIVER");
  if (env != nullptr && *env != '\0') return env;
  // The two parts are joined without a separator, so the directory has to end in one.
  return host::ExecutableDirectory() + host::DriverFileName();
}

// An explicit --driver path wins over the environment variable, which wins over the program's
// directory. On failure the message has already been reported when null comes back, and the caller
// only picks the exit code.
std::unique_ptr<host::DriverModule> LoadDriver(std::string path) {
  if (path.empty()) path = DefaultDriverPath();
  std::string error;
  auto driver = host::DriverModule::Load(path, error);
  if (!driver) {
    Fail(cli::kExitNoDriver, error + " (give the driver with --driver PATH or $ZEDOVOVA_DRIVER)");
  }
  return driver;
}

// Where the password came from, so a refused one is not asked for again.
enum class PasswordSource { None, File, Environment, Stdin, Prompt };

// Held by the Context in Run, so the wipe happens when Run returns, whichever way the command
// ended.
struct Password {
  std::string strText;
  // Tells "no password was given" from "an empty one was given", which the text alone cannot.
  // AskPassword prompts only while this is None.
  PasswordSource nSource = PasswordSource::None;
  ~Password() {
    // Leave no copy of it in freed memory.
    if (!strText.empty()) platform::WipeMemory(&strText[0], strText.size());
  }
};

// The file and standard input are read without a stdio buffer, which would keep the password
// for the life of the process.
int ReadPassword(const Options& o, Password& password) {
  // The first source that applies wins: the file, then standard input, then the environment. Later
  // ones are not tried when the chosen one turns out wrong, because a source is recorded and
  // AskPassword then stays silent.
  if (!o.strPasswordFile.empty()) {
    if (!host::ReadSecretLine(o.strPasswordFile, password.strText))
      return Fail(cli::kExitUsage, "cannot read the password file '" + o.strPasswordFile + "'");
    password.nSource = PasswordSource::File;
  } else if (o.bPasswordStdin) {
    (void)host::ReadSecretLine(std::string(), password.strText);
    // The source is recorded even if the read brought nothing. Standard input has been used for
    // the password by then, so it counts as given and no prompt follows.
    password.nSource = PasswordSource::Stdin;
  } else if (const char* env = std::getenv("ZEDOVOVA_PASSWORD")) {
    // The test is for the variable's presence, so one that is set but empty supplies an empty
    // password and also rules out the prompt.
    password.strText = env;
    password.nSource = PasswordSource::Environment;
  }
  return -1;
}

// Everything a data-source command needs once it is set up.
struct Context {
  // Filled in stages: Run parses the options, Prepare adds the driver, session, password and
  // converted names, and SettleFolder completes location and type. The tree is added when
  // something first needs it.
  Options options;
  // Declared before the session on purpose. Members are destroyed in reverse order, so the
  // session, which was built on this driver, ends while the module is still loaded.
  std::unique_ptr<host::DriverModule> driver;
  std::unique_ptr<host::Session> session;
  Password password;
  std::string strProfile;   // ANSI, as the logon takes it
  std::string strLocation;  // in the driver's code page
  std::string strType;      // in the driver's code page; empty: from the folder
  // Empty until EnsureTree or ReportSkipped has read it, then kept, so that one command browses
  // the folders successfully at most once. Pointers from FindLocation lead into it and would be
  // lost if it were replaced.
  std::optional<cli::FolderTree> tree;
};

// Whether a logon failure text of Outlook's says the password was refused: a profile's or a
// store file's password that was wrong or missing, not a profile whose password entry is broken.
bool SaysWrongPassword(const std::string& text) {
  // Needs the word "password" together with "wrong" or "does not match", in any letter case. "The
  // password is wrong" qualifies; a text that only mentions a password entry does not, so no
  // prompt is offered that could not help.
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("password") != std::string::npos &&
         (lower.find("wrong") != std::string::npos ||
          lower.find("does not match") != std::string::npos);
}

// Turns Outlook's logon failure into the command's message and exit code. Outlook's texts are
// all there is to tell a refused logon from a file that cannot be read.
int LogonFailure(const std::string& text) {
  // The order of the tests is part of the result. A refused password comes first because its text
  // may also name a store file, and file faults come before profile faults because "profiles file"
  // itself contains "profile".
  std::string shown = ShownAnsi(text);
  if (SaysWrongPassword(text)) {
    return Fail(cli::kExitLogon, "the password was refused: " + shown +
                                     " (give the right one with --password-file, --password-stdin, "
                                     "$ZEDOVOVA_PASSWORD or at the prompt)");
  }
  // A text that mentions the profiles file but says "no profile is named" is excluded by the last
  // condition: there the file was readable and the name was wrong, so it belongs to the --profile
  // advice below.
  bool bFile = text.find("store file") != std::string::npos ||
               text.find("cannot be read") != std::string::npos ||
               text.find("crypt(3)") != std::string::npos ||
               (text.find("profiles file") != std::string::npos &&
                text.find("no profile is named") == std::string::npos);
  if (bFile) {
    return Fail(cli::kExitStore, "a store or the profiles file cannot be read: " + shown +
                                     " (fix or replace the file, or choose another --profile)");
  }
  if (text.find("profile") != std::string::npos) {
    return Fail(cli::kExitLogon, "the logon was refused: " + shown +
                                     " (check --profile; zedovova folders shows the default)");
  }
  // Reached when none of the known phrases occurs. The text is passed on in full, since it is the
  // only clue to the cause.
  return Fail(cli::kExitFailed, "Outlook cannot be reached: " + shown);
}

// After Outlook refused the password: asks for one on the terminal, once, when none was given.
bool AskPassword(Context& c, const std::string& why) {
  // All three must hold: the refusal is about the password, no source has supplied one yet, and
  // someone can type. The second also ends the retry loops of the callers, because a successful
  // prompt sets the source and the next refusal gets false.
  if (!SaysWrongPassword(why) || c.password.nSource != PasswordSource::None ||
      !host::IsTerminal(host::Stream::Input)) {
    return false;
  }
  std::string name =
      c.strProfile.empty() ? "the default profile" : "profile '" + ShownAnsi(c.strProfile) + "'";
  // When the read fails, the source stays None and the caller reports the refusal it already has
  // in `why`.
  if (!host::ReadSecret("Password for " + name + ": ", c.password.strText)) return false;
  c.password.nSource = PasswordSource::Prompt;
  return true;
}

// Reads the folder tree once; on a refused password asks on the terminal when it may.
int EnsureTree(Context& c) {
  // A tree that has been read is reused, so callers may ask freely. After a return of -1, c.tree
  // is certain to hold a value.
  if (c.tree) return -1;
  for (;;) {
    // A new tree for each attempt, so that nothing a failed browse may have left behind ends up in
    // the Context.
    cli::FolderTree tree;
    std::string error;
    if (cli::BrowseFolders(c.strProfile, c.password.strText, tree, error)) {
      c.tree = std::move(tree);
      return -1;
    }
    // Repeats with the password just typed. This can happen once at most, because AskPassword
    // refuses when a source is already recorded.
    if (AskPassword(c, error)) continue;
    return LogonFailure(error);
  }
}

// The message for a location that names no folder, with the nearest ones.
int NoFolder(Context& c, const std::string& strLocation) {
  // The location given by the caller is in the driver's code page, while the suggestions come from
  // the tree in the ANSI page. That is why one goes through Shown and the others through
  // ShownAnsi.
  std::string text = "no folder is at location '" + Shown(strLocation) + "'";
  // The tree only improves the message: if it can't be read or holds no folders, the unknown
  // location is still reported, without suggestions.
  if (EnsureTree(c) < 0 && c.tree && !c.tree->folders.empty()) {
    std::vector<std::string> nearest = cli::NearestLocations(*c.tree, strLocation, 3);
    text += "; the nearest are:";
    for (const std::string& n : nearest) text += "\n  " + ShownAnsi(n);
    text += "\n(zedovova folders lists them all)";
  }
  return Fail(cli::kExitNoFolder, text);
}

// Loads the driver, sets the language, reads the password and settles the data source.
int Prepare(const std::string& driverPath, Context& c) {
  // The steps depend on each other: the stores go into the environment before the driver is
  // loaded, the language is chosen before the session starts and before any name is converted, and
  // the password is read once the driver has initialised.
  const Options& o = c.options;
  // With --store the only profile is the made-up one, so another name could never be found in it.
  // The name "Stores" itself and an empty name are let through.
  if (!o.stores.empty()) {
    // The stand-in takes ad-hoc stores from $ZEDOVOVA_STORES (absolute paths, one a line) as
    // one profile, "Stores", in place of the profiles file.
    if (o.bProfile && !o.strProfile.empty() && o.strProfile != "Stores") {
      return Fail(cli::kExitUsage, "--store makes its own profile; leave out --profile");
    }
    std::string list;
    for (const std::string& store : o.stores) {
      // The list has one path a line, so a line break inside a name would split it into two
      // stores.
      if (store.find('\n') != std::string::npos || store.empty()) {
        return Fail(cli::kExitUsage, "--store takes a file name without line breaks");
      }
      std::error_code ec;
      // Made absolute while the working directory is still the one the user typed the name in. The
      // error_code forms are used so that a bad path becomes a message and not an exception.
      std::filesystem::path path = std::filesystem::absolute(store, ec);
      // The second call is skipped when the first failed; it would otherwise overwrite `ec` and
      // lose the reason.
      const bool bExists = !ec && std::filesystem::exists(path, ec);
      // A loop of links, or a folder that may not be looked into, is not "missing".
      if (ec) {
        return Fail(cli::kExitStore,
                    "the store file '" + Shown(store) + "' cannot be examined: " + ec.message());
      }
      if (!bExists) {
        return Fail(cli::kExitStore, "the store file '" + Shown(store) + "' does not exist");
      }
      // The separator goes between entries only: two stores give "/a.pst", a line break, "/b.pst",
      // with no empty last line.
      if (!list.empty()) list += '\n';
      list += path.string();
    }
    if (!host::SetEnvironmentValue("ZEDOVOVA_STORES", list)) {
      return Fail(cli::kExitFailed, "the store list cannot be handed to Outlook");
    }
    // Zero means the option was not given; the variable is then left as it is in the environment.
    if (o.nCodePage != 0 &&
        !host::SetEnvironmentValue("ZEDOVOVA_STORE_CODE_PAGE", std::to_string(o.nCodePage))) {
      return Fail(cli::kExitFailed, "the code page cannot be handed to Outlook");
    }
  } else if (o.nCodePage != 0) {
    return Fail(cli::kExitUsage,
                "--code-page goes with --store; a profile names its stores' code pages itself "
                "(CodePage1=CP beside Store1=FILE)");
  }
  // Stays empty without --connection. Its three values are only defaults, taken further down where
  // the matching option is absent.
  cli::ConnectionFile saved;
  if (!o.strConnection.empty()) {
    std::string error;
    if (!cli::LoadConnectionFile(o.strConnection, saved, error))
      return Fail(cli::kExitUsage, error);
  }
  // Comes after the store and connection checks, which need no driver, so that a mistake there is
  // reported even where the driver can't be loaded.
  c.driver = LoadDriver(driverPath);
  if (!c.driver) return cli::kExitNoDriver;
  // Tests the flag and not the text, so an empty code given explicitly is still handed to the
  // driver.
  if (o.bLang) {
    if (o.strLang.size() > 5) {
      return Fail(cli::kExitUsage, "--lang takes a language code of at most 5 characters");
    }
    const zv::Result r = host::SetLanguage(*c.driver, o.strLang);
    if (r != zv::kResultOk)
      return Fail(cli::kExitFailed,
                  "the driver did not take the language (result " + std::to_string(r) + ")");
  }
  // The command's own texts follow the driver's language. Shown, the table-type names and the
  // user-field suffix rely on this agreement; with two languages the type names sent at logon
  // could match no table.
  cli::SelectLanguage(o.bLang ? o.strLang : std::string());
  c.session = std::make_unique<host::Session>(*c.driver);
  if (c.session->InitResult() != zv::kResultOk) {
    return Fail(cli::kExitFailed, "the driver did not initialise (result " +
                                      std::to_string(c.session->InitResult()) + ")");
  }
  // Zero or more is an exit code whose message has already been reported; -1 lets the preparation
  // continue.
  int nExit = ReadPassword(o, c.password);
  if (nExit >= 0) return nExit;

  // Read only now, because the answer depends on the language selected above.
  const unsigned nCodePage = cli::DriverCodePage();
  // Converts one UTF-8 argument to the given page and reports the failure itself, so the callers
  // below only return the exit code.
  auto toDriver = [nCodePage](const std::string& utf8, unsigned nPage, std::string& out,
                              const char* pszWhat) -> bool {
    if (host::FromUtf8(utf8, nPage, out)) return true;
    Fail(cli::kExitUsage, std::string("the ") + pszWhat + " cannot be written in code page " +
                              std::to_string(nPage == 0 ? nCodePage : nPage));
    return false;
  };
  // An option beats the connection file, and the flag decides, not the text: --profile with an
  // empty name selects the default profile even when the file names another.
  std::string profile = o.bProfile ? o.strProfile : saved.strProfile;
  std::string location = o.bLocation ? o.strLocation : saved.strLocation;
  std::string type = o.bType ? o.strType : saved.strType;
  // The profile name goes to Outlook's logon in the ANSI page; location and type go to the driver
  // in its own page. The latter two are skipped when empty, which is what SettleFolder later
  // recognises as "not given".
  if (!toDriver(profile, 0, c.strProfile, "profile name")) return cli::kExitUsage;
  if (!location.empty() && !toDriver(location, nCodePage, c.strLocation, "location"))
    return cli::kExitUsage;
  if (!type.empty() && !toDriver(type, nCodePage, c.strType, "item-type name"))
    return cli::kExitUsage;
  return -1;
}

// Settles location and item type (from the folder tree where not given).
int SettleFolder(Context& c) {
  // When location and type are both given, neither block runs and the folder tree isn't read. A
  // wrong location then shows up only at the logon or when the table is opened, which is why LogOn
  // and OpenTable check for it again.
  if (c.strLocation.empty()) {
    int nExit = EnsureTree(c);
    if (nExit >= 0) return nExit;
    if (c.tree->strInbox.empty()) {
      return Fail(cli::kExitUsage,
                  "the profile has no Inbox to read by default; give --location "
                  "(zedovova folders lists the locations)");
    }
    c.strLocation = c.tree->strInbox;
  }
  // The table is chosen by item type, so a missing type is looked up from the folder. This has to
  // follow the block above, which may just have supplied the location.
  if (c.strType.empty()) {
    int nExit = EnsureTree(c);
    if (nExit >= 0) return nExit;
    const cli::FolderEntry* pFolder = cli::FindLocation(*c.tree, c.strLocation);
    // NoFolder reuses the tree that was just read, so this costs no second browse.
    if (pFolder == nullptr) return NoFolder(c, c.strLocation);
    c.strType = cli::TableTypeName(pFolder->nItemType);
    // TableTypeName is empty for item types without a table. Stopping here gives the reason, which
    // the driver's logon would not.
    if (c.strType.empty()) {
      return Fail(cli::kExitFailed, "the folder '" + Shown(c.strLocation) +
                                        "' holds items of type " +
                                        std::to_string(pFolder->nItemType) +
                                        " (notes or others), which the driver has no table for");
    }
  }
  return -1;
}

// Logs on through the driver (logon mode 0: the stored location, no dialog).
int LogOn(Context& c, std::unique_ptr<host::Connection>& connection) {
  // A second round happens only after AskPassword has obtained a password; every other outcome
  // returns. The logon options are rebuilt each time so that they carry the new one.
  for (;;) {
    host::Connection::Options logon;
    logon.strProfile = c.strProfile;
    logon.strLocation = c.strLocation;
    logon.strItemType = c.strType;
    logon.strPassword = c.password.strText;
    logon.nLogonMode = 0;
    zv::Result r = zv::kResultOk;
    std::string error;
    connection = host::Connection::LogOn(*c.driver, logon, r, error);
    if (connection) return -1;
    if (r == zv::kResultLogonFailed) {
      // The driver gives no text for a refused logon: Outlook's own says why.
      cli::FolderTree tree;
      std::string why;
      // Repeats the logon outside the driver just to learn the reason. If it succeeds, profile and
      // password are good and the refusal was the driver's own, so no password is asked for.
      if (cli::BrowseFolders(c.strProfile, c.password.strText, tree, why)) {
        return Fail(cli::kExitLogon, "the driver's logon failed (result 6)");
      }
      if (AskPassword(c, why)) continue;
      return LogonFailure(why);
    }
    if (r == zv::kResultMessage) {
      // A location that names no folder is the usual cause; say which are near.
      if (EnsureTree(c) < 0 && c.tree && cli::FindLocation(*c.tree, c.strLocation) == nullptr) {
        return NoFolder(c, c.strLocation);
      }
      return Fail(cli::kExitFailed, "the logon failed: " + Shown(error));
    }
    return Fail(cli::kExitFailed, "the logon failed (result " + std::to_string(r) + ")" +
                                      (error.empty() ? "" : ": " + Shown(error)));
  }
}

// Opens the folder's one table.
int OpenTable(Context& c, host::Connection& connection, std::unique_ptr<host::Table>& table) {
  zv::Result r = zv::kResultOk;
  std::optional<std::string> name = connection.TableName("", r);
  // The name must come from the driver and not from the location, because Open is given exactly
  // this text.
  if (!name)
    return Fail(cli::kExitFailed,
                "the driver offers no table name (result " + std::to_string(r) + ")");
  std::string error;
  table = host::Table::Open(connection, *name, r, error);
  if (table) return -1;
  // Read as an item type the driver does not know. It is a usage error when the user gave --type;
  // a type from a connection file or from the folder ends with kExitFailed. The five names are
  // listed in the current language, since only those would match.
  if (r == zv::kResultFailed) {
    return Fail(
        c.options.bType ? cli::kExitUsage : cli::kExitFailed,
        "the item type '" + Shown(c.strType) +
            "' names no table of the driver (in this language: " + Shown(cli::TableTypeName(0)) +
            ", " + Shown(cli::TableTypeName(1)) + ", " + Shown(cli::TableTypeName(2)) + ", " +
            Shown(cli::TableTypeName(3)) + ", " + Shown(cli::TableTypeName(4)) + ")");
  }
  // The same check as in LogOn, for a location that got through the logon but names no folder.
  if (EnsureTree(c) < 0 && c.tree && cli::FindLocation(*c.tree, c.strLocation) == nullptr) {
    return NoFolder(c, c.strLocation);
  }
  return Fail(cli::kExitFailed, "the folder cannot be opened as a table" +
                                    (error.empty() ? std::string() : ": " + Shown(error)));
}

// =============================================================================================
// Field selection
// =============================================================================================

// The built-in multi-valued fields, by the string ids of their names: each of them makes one
// record per element, so leaving them out leaves one record per item.
bool IsListField(const host::FieldInfo& f) {
  // Matched by string id and not by name, because names change with the driver's language and ids
  // do not.
  static const std::uint16_t kListIds[] = {2440, 2732, 2733, 2734, 2735, 2736, 2738, 2783};
  return f.nStringId != 0 &&
         std::find(std::begin(kListIds), std::end(kListIds), f.nStringId) != std::end(kListIds);
}

// The nearest field names, for a message.
std::string NearFields(const host::Table& table, const std::string& wanted) {
  // Ranks every field by a score and returns up to three names. It only words a message and never
  // picks a field on the user's behalf.
  std::vector<std::pair<std::size_t, std::string>> scored;
  auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  std::string w = lower(wanted);
  for (const host::FieldInfo& f : table.Fields()) {
    std::string shown = ShownName(f);
    std::string n = lower(shown);
    // 0 when either name contains the other, else 1. Both directions count, so "Subj" and "Subject
    // line" each lead to "Subject".
    std::size_t nScore = n.find(w) != std::string::npos || w.find(n) != std::string::npos ? 0 : 1;
    // Then by how far the lengths are apart.
    nScore = nScore * 1000 + (n.size() > w.size() ? n.size() - w.size() : w.size() - n.size());
    scored.emplace_back(nScore, shown);
  }
  // A stable sort leaves fields with equal scores in table order, so the same question always gets
  // the same answer.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  // Joins with quote, comma, quote but adds no outer quotes; the caller's message supplies those.
  for (std::size_t i = 0; i < scored.size() && i < 3; ++i)
    out += (i > 0 ? "', '" : "") + scored[i].second;
  return out;
}

// Returns -1 and the index in nField when found. The match is exact, case included, and the first
// field wins if two are shown alike. The same function serves --fields and --key-field.
int FindFieldOrFail(const host::Table& table, const std::string& utf8Name, int& nField) {
  // Names are compared as the command shows them: a user-defined field's name is partly an
  // item's text, in another code page than the driver's own texts.
  const std::vector<host::FieldInfo>& fields = table.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (ShownName(fields[i]) != utf8Name) continue;
    nField = static_cast<int>(i);
    return -1;
  }
  nField = -1;
  return Fail(cli::kExitUnknownField, "the table has no field '" + utf8Name + "'; nearest: '" +
                                          NearFields(table, utf8Name) +
                                          "' (zedovova describe lists every field)");
}

// Fills `fields` with table indexes in output order. Names given by the user keep their order and
// repetitions; RowOf sorts that out against what the driver delivers.
int SelectFields(const Context& c, const host::Table& table, std::vector<int>& fields) {
  const Options& o = c.options;
  fields.clear();
  // A memo field named here is read even without --memo, since that option only widens the default
  // selection below.
  if (o.bFields) {
    for (const std::string& name : o.fields) {
      int nField = -1;
      int nExit = FindFieldOrFail(table, name, nField);
      if (nExit >= 0) return nExit;
      // --skip-lists promises one record per item, named fields or not.
      if (o.bSkipLists && IsListField(table.Fields()[static_cast<std::size_t>(nField)])) continue;
      fields.push_back(nField);
    }
    return -1;
  }
  const std::vector<host::FieldInfo>& all = table.Fields();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Type 13 is the memo type, as in KindOf. Memo texts can be long, so the default selection
    // takes them only on request.
    if (all[i].nType == 13 && !o.bMemo) continue;
    if (o.bSkipLists && IsListField(all[i])) continue;
    fields.push_back(static_cast<int>(i));
  }
  return -1;
}

// Gives the headings in the same order as RowOf gives the cells. The two must change together, or
// values would stand under the wrong names.
std::vector<std::string> ColumnNames(const host::Table& table, const std::vector<int>& fields) {
  std::vector<std::string> names;
  for (int i : fields) names.push_back(ShownName(table.Fields()[static_cast<std::size_t>(i)]));
  return names;
}

// The cells of the last record read, in the order of `fields`. A memo text that the driver
// could not hand back is named in `strLost` (empty when every text came): no row is written then.
std::vector<Cell> RowOf(const host::Table& table, const std::vector<int>& fields,
                        std::string& strLost) {
  // The driver delivers the selected fields in the table's field order, whatever order they
  // were asked for in.
  std::vector<int> delivered = fields;
  // Rebuilds the delivery order. For fields {5, 2, 5} this becomes {2, 5}, so values[0] belongs to
  // field 2 and values[1] to field 5. A repeated field is delivered once.
  std::sort(delivered.begin(), delivered.end());
  delivered.erase(std::unique(delivered.begin(), delivered.end()), delivered.end());
  std::vector<host::Value> values = table.Values();
  strLost.clear();
  // Checked before any cell is made, so that an incomplete text is never printed as if it were
  // whole. Only the first lost memo is named, since one is enough to stop the command.
  for (std::size_t k = 0; k < values.size() && k < delivered.size(); ++k) {
    if (!values[k].bMemoLost) continue;
    strLost = "the memo text of field '" +
              Shown(table.Fields()[static_cast<std::size_t>(delivered[k])].strName) +
              "' cannot be fetched from the driver (result " +
              std::to_string(values[k].nMemoResult) + ", " +
              std::to_string(values[k].memo.nLength) + " bytes)";
    break;
  }
  std::vector<Cell> row;
  row.reserve(fields.size());
  const unsigned nCodePage = cli::DriverCodePage();
  for (int nField : fields) {
    // Finds where the field stands among the delivered ones; it is always there, as both lists
    // hold the same indexes. In the example above the row takes values[1], values[0], values[1].
    auto it = std::lower_bound(delivered.begin(), delivered.end(), nField);
    std::size_t k = static_cast<std::size_t>(it - delivered.begin());
    // A value the driver did not deliver becomes a null cell, which keeps the row as wide as its
    // heading.
    row.push_back(
        k < values.size()
            ? cli::CellOf(values[k], table.Fields()[static_cast<std::size_t>(nField)], nCodePage)
            : Cell::Null());
  }
  return row;
}

// The width comes from the terminal, or from $COLUMNS when there is none, as in a pipe. If neither
// gives a number, or the number is negative, the writer gets 0.
std::unique_ptr<cli::CRecordWriter> Writer(const Options& o) {
  int nWidth = host::TerminalColumns();
  if (nWidth == 0) {
    const char* pszColumns = std::getenv("COLUMNS");
    if (pszColumns != nullptr) nWidth = std::atoi(pszColumns);
  }
  return cli::MakeWriter(o.nFormat, g_out, std::max(nWidth, 0), stderr, g_strCommand);
}

// =============================================================================================
// Commands
// =============================================================================================

int RunInfo(const host::DriverModule& driver) {
  // Talks to the driver's exports directly, without profile, password or Context. Everything down
  // to the session is asked before the driver is initialised, so it can be printed even when
  // initialisation fails.
  const host::Exports& x = driver.Calls();
  g_out.Printf("driver: %s\n", driver.Path().c_str());
  // Answers start at zero here and below, so that a call which leaves its parameter alone still
  // prints a defined value.
  std::uint16_t nMajor = 0, nMinor = 0;
  x.PhysSQLVersionNumber(&nMajor, &nMinor, 0);
  g_out.Printf("interface version: %u.%u\n", nMajor, nMinor);
  std::uint16_t a = 0, b = 0, c = 0;
  x.SQLServerCompatible(&a, &b, &c, 0);
  g_out.Printf("server compatible: %u %u %u\n", a, b, c);
  g_out.Printf("capabilities:");
  // Asks for the capability numbers 0 to 16 one by one and prints them on a single line as
  // number=answer pairs.
  for (std::int32_t n = 0; n <= 16; ++n) {
    std::int32_t nAnswer = 0;
    x.SQLGetCapability(0, 0, n, &nAnswer, 0);
    g_out.Printf(" %d=%d", n, nAnswer);
  }
  g_out.Printf("\n");
  // Two of these answers are 32 bits wide and the others 16. The variables must keep those widths,
  // as the driver writes through the pointers.
  std::int32_t nBuildIndex = 0, nIndexInfo = 0;
  x.SQLCanBuildIndex(&nBuildIndex, 0);
  x.SQLCanFetchDataFileIndexInfo(&nIndexInfo, 0);
  std::uint16_t nInfo = 0, nRecurring = 0, nRecognize = 0, nRange = 0, nSorted = 0;
  x.SQLCanFetchDataFileInfo(&nInfo, 0);
  x.SQLCanFetchNRecurringRecords(&nRecurring, 0);
  x.SQLCanRecognizeDataFile(&nRecognize, 0);
  x.SQLCanReadRangeOfValues(&nRange, 0);
  x.SQLCanReadSortedOrder(&nSorted, 0);
  std::uint16_t nFileLock1 = 0, nFileLock2 = 0;
  x.SQLCanUseFileLocking(&nFileLock1, &nFileLock2, 0);
  g_out.Printf(
      "can build index: %d\ncan fetch index info: %d\ncan fetch data-file info: %u\n"
      "can fetch recurring records: %u\ncan recognize data file: %u\n"
      "can read range of values: %u\ncan read sorted order: %u\n"
      "can use locking: %u %u\n",
      nBuildIndex, nIndexInfo, nInfo, nRecurring, nRecognize, nRange, nSorted, nFileLock1,
      nFileLock2);
  // Only the database name needs an initialised driver. The session is a local, so it ends the
  // driver again when the function returns.
  host::Session session(driver);
  // Not a failure of the command: reporting what the driver answers is its purpose, so the result
  // is printed and the exit code stays kExitOk.
  if (session.InitResult() != zv::kResultOk) {
    g_out.Printf("database name: unavailable (initialisation answered %d)\n", session.InitResult());
    return cli::kExitOk;
  }
  char* names[1] = {nullptr};
  std::uint16_t nNames = 0;
  zv::Result r = x.SQLFetchDatabaseNameVer17(names, 0, &nNames, 0, 0);
  // The name is used only when the call succeeded and returned exactly one string that isn't null.
  if (r == zv::kResultOk && nNames == 1 && names[0] != nullptr) {
    g_out.Printf("database name: %s\n", names[0]);
  } else {
    g_out.Printf("database name: unavailable (result %d)\n", r);
  }
  // The driver allocated the name, so the driver frees it. This runs on both paths and after the
  // printing, which still needs the string.
  x.SQLFreeDatabaseNameVer17(names, nNames, 0);
  return cli::kExitOk;
}

// Types 0 to 4 have names in the driver's language. Type 5 has no table and so no name there,
// hence the fixed word; anything else shows its number, as in "Other (7)".
std::string ItemTypeText(std::int32_t nType) {
  if (nType >= 0 && nType <= 4) return Shown(cli::TableTypeName(nType));
  if (nType == 5) return "Note";
  return "Other (" + std::to_string(nType) + ")";
}

// Works from the folder tree alone and makes no logon through the driver. Prepare is still needed
// first, for the profile name and for the language of the item-type names.
int RunFolders(Context& c) {
  int nExit = EnsureTree(c);
  if (nExit >= 0) return nExit;
  auto writer = Writer(c.options);
  writer->Begin({"Location", "Item Type", "Items"});
  for (const cli::FolderEntry& f : c.tree->folders) {
    std::vector<Cell> row;
    row.push_back(Cell::OfText(ShownAnsi(f.strLocation)));
    // Only -1 leaves the cell empty. Other negative types are shown with their number, for example
    // "Other (-2)".
    row.push_back(f.nItemType >= 0 || f.nItemType < -1 ? Cell::OfText(ItemTypeText(f.nItemType))
                                                       : Cell::Null());
    // A negative count becomes an empty cell, while 0 is printed, so an empty folder can be told
    // from one without a count.
    row.push_back(f.nItems >= 0 ? Cell::OfInteger(f.nItems) : Cell::Null());
    // False means the output is lost. The loop just stops, and main finds the cause in g_out and
    // settles the exit code.
    if (!writer->Write(row)) break;
  }
  writer->End();
  return cli::kExitOk;
}

int RunChoose(Context& c) {
  // Does not call SettleFolder, because the dialog is what supplies folder and type. A location
  // that was given only tells the dialog where to start.
  for (;;) {
    host::Connection::Options logon;
    logon.strProfile = c.strProfile;
    logon.strLocation = c.strLocation;
    logon.strPassword = c.password.strText;
    logon.nLogonMode = 2;  // always the Choose Folder dialog
    zv::Result r = zv::kResultOk;
    std::string error;
    auto connection = host::Connection::LogOn(*c.driver, logon, r, error);
    if (connection) {
      std::string location = Shown(connection->Location());
      std::string type = Shown(connection->ItemType());
      g_out.Printf("location: %s\nitem type: %s\n", location.c_str(), type.c_str());
      (void)g_out.Flush();
      // Saved after the choice has been printed and flushed, so that the user still sees it if the
      // file can't be written.
      if (!c.options.strSave.empty()) {
        // The three texts are stored as UTF-8, the form in which Prepare expects them when it
        // converts the values of a connection file back. The password is not among them.
        cli::ConnectionFile file{ShownAnsi(c.strProfile), location, type};
        std::string why;
        if (!cli::SaveConnectionFile(c.options.strSave, file, why))
          return Fail(cli::kExitOutput, why);
      }
      return cli::kExitOk;
    }
    if (r == zv::kResultLogonFailed) {
      // Cancelled, or Outlook refused the logon: Outlook's own logon tells which.
      cli::FolderTree tree;
      std::string why;
      // The same profile and password work here, so the logon itself was fine and the only
      // explanation left is a cancelled dialog.
      if (cli::BrowseFolders(c.strProfile, c.password.strText, tree, why)) {
        return Fail(cli::kExitCancelled, "no folder was chosen (the dialog was cancelled)");
      }
      // Opens the dialog once more, now with the password the user typed.
      if (AskPassword(c, why)) continue;
      return LogonFailure(why);
    }
    return Fail(cli::kExitFailed, "the logon failed (result " + std::to_string(r) + ")" +
                                      (error.empty() ? "" : ": " + Shown(error)));
  }
}

int RunTables(Context& c) {
  int nExit = SettleFolder(c);
  if (nExit >= 0) return nExit;
  std::unique_ptr<host::Connection> connection;
  nExit = LogOn(c, connection);
  if (nExit >= 0) return nExit;
  std::string pattern;
  // The driver compares the pattern with names in its own code page, so it is converted to that
  // page first.
  if (!host::FromUtf8(c.options.strPattern, cli::DriverCodePage(), pattern))
    return Fail(cli::kExitUsage, "the pattern cannot be written in the driver's code page");
  zv::Result r = zv::kResultOk;
  // No name together with a good result means that nothing matched. The output is then the heading
  // alone and the command succeeds.
  std::optional<std::string> name = connection->TableName(pattern, r);
  if (r != zv::kResultOk)
    return Fail(cli::kExitFailed, "the table list failed (result " + std::to_string(r) + ")");
  auto writer = Writer(c.options);
  writer->Begin({"Table"});
  if (name) (void)writer->Write({Cell::OfText(Shown(*name))});
  writer->End();
  return cli::kExitOk;
}

// Turns the value type into a word for describe. It only labels; RunDescribe also prints the raw
// type numbers next to it.
const char* KindOf(const host::FieldInfo& f) {
  switch (f.nType) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return "integer";
    case 6:
      return "number";
    case 7:
      return "currency";
    case 8:
      return "yes/no";
    case 9:
      return "date";
    case 11:
      // Type 11 is shared by texts, times and enumerations, and only the key type separates them:
      // 5 is a time, 4 an enumeration, anything else a text.
      return f.nKeyType == 5 ? "time" : (f.nKeyType == 4 ? "enumeration" : "text");
    case 13:
      return "memo";
    default:
      return "not deliverable";
  }
}

// Only opens the table and lists its fields. No field is selected and no record is read, so it
// also works for a folder whose items are damaged.
int RunDescribe(Context& c) {
  int nExit = SettleFolder(c);
  if (nExit >= 0) return nExit;
  std::unique_ptr<host::Connection> connection;
  nExit = LogOn(c, connection);
  if (nExit >= 0) return nExit;
  std::unique_ptr<host::Table> table;
  nExit = OpenTable(c, *connection, table);
  if (nExit >= 0) return nExit;
  auto writer = Writer(c.options);
  writer->Begin({"Name", "Kind", "Type", "Length", "Key Type", "Key Size", "Indexed"});
  for (const host::FieldInfo& f : table->Fields()) {
    // Built by hand as a Bool cell, so that the writer can show yes or no in its format's own way
    // and not as a number.
    Cell indexed;
    indexed.nKind = Cell::Kind::Bool;
    indexed.nInteger = f.bIndexed ? 1 : 0;
    if (!writer->Write({Cell::OfText(ShownName(f)), Cell::OfText(KindOf(f)),
                        Cell::OfInteger(f.nType), Cell::OfInteger(f.nLength),
                        Cell::OfInteger(f.nKeyType), Cell::OfInteger(f.nKeySize), indexed}))
      break;
  }
  writer->End();
  return cli::kExitOk;
}

// Reads every record of an open, selected table into `sink`; counts what it read and what the
// driver skipped.
template <typename Sink>
int ReadAll(host::Table& table, std::int64_t nLimit, Sink&& sink, std::uint64_t& nRecords,
            std::uint64_t& nSkipped) {
  // The sink is called after each record while its values are current. It returns -1 to go on or
  // an exit code to stop, and that code is passed straight on.
  CProgress progress;
  nSkipped = 0;
  nRecords = 0;
  // A negative limit means none, and 0 reads nothing. Only records delivered count towards it;
  // skipped ones do not use it up.
  while (nLimit < 0 || nRecords < static_cast<std::uint64_t>(nLimit)) {
    bool bRead = false;
    std::uint32_t nSkippedNow = 0;
    std::string error;
    zv::Result r = table.Read(bRead, nSkippedNow, error);
    // Added before the result is checked, so that records skipped by a call that then fails are
    // counted in the message.
    nSkipped += nSkippedNow;
    if (r != zv::kResultOk) {
      progress.Finish();
      // Skipped records are included in the position: after 10 read and 2 skipped, the failure is
      // at record 13.
      return Fail(cli::kExitFailed,
                  "reading record " + std::to_string(nRecords + nSkipped + 1) +
                      " failed: " + (error.empty() ? "result " + std::to_string(r) : Shown(error)));
    }
    if (!bRead) break;
    // Counted before the sink runs, because the sinks quote nRecords in their messages and number
    // the current record from 1.
    ++nRecords;
    int nExit = sink();
    if (nExit >= 0) return nExit;
    progress.Update(nRecords, nSkipped);
  }
  return -1;
}

// Tells how many records the driver skipped in the folder being read, and which items they
// were as far as the store names them. The driver gives only the count; the items are asked of
// the store afterwards, and only when there were any.
void ReportSkipped(Context& c, const std::string& strWho, std::uint64_t nSkipped) {
  // Called by read and export after the records are through. It changes no exit code: skipped
  // records are a remark, not a failure.
  if (nSkipped == 0) return;
  std::string text = strWho + std::to_string(nSkipped) +
                     (nSkipped == 1 ? " record could not be read and was skipped"
                                    : " records could not be read and were skipped");
  // Browses directly and not through EnsureTree, which would prompt or report a failure. If this
  // fails, the items merely stay unnamed.
  if (!c.tree) {
    cli::FolderTree tree;
    std::string why;
    if (cli::BrowseFolders(c.strProfile, c.password.strText, tree, why)) c.tree = std::move(tree);
  }
  // The tree's locations are in the ANSI code page, the driver's in its own.
  std::string location;
  // Goes from the driver's page through UTF-8 to the ANSI page, so that the comparison with the
  // tree works for letters outside ASCII. If the text has no form in that page, the original bytes
  // are tried.
  if (!host::FromUtf8(Shown(c.strLocation), 0, location)) location = c.strLocation;
  const cli::FolderEntry* pFolder = c.tree ? cli::FindLocation(*c.tree, location) : nullptr;
  std::vector<cli::UnreadableItem> items;
  // The reason to print if the folder isn't found, since FindUnreadableItems is then not called
  // and gives none.
  std::string why = "the folder is not in the folder tree";
  if (pFolder != nullptr &&
      cli::FindUnreadableItems(c.strProfile, c.password.strText, pFolder->strEntryId,
                               pFolder->strStoreId, static_cast<std::size_t>(nSkipped), items,
                               why)) {
    text += ":";
    for (const cli::UnreadableItem& item : items) {
      // The source only when the fault does not name it already.
      text += "\n  item " + std::to_string(item.nNumber) + ": ";
      // An empty source is found in any text, so in that case no stray colon is put in front of
      // the fault.
      if (item.strFault.find(item.strSource) == std::string::npos)
        text += ShownAnsi(item.strSource) + ": ";
      text += ShownAnsi(item.strFault);
    }
    // Accounts for the difference between the driver's count and the items found: 5 skipped with 3
    // named adds "and 2 the store does not name".
    if (items.size() < nSkipped)
      text += "\n  and " + std::to_string(nSkipped - items.size()) + " the store does not name";
  } else {
    text += " (the store does not name them: " + ShownAnsi(why) + ")";
  }
  // Uses Note and not Fail, so the text is printed at once and is never kept as a folder's
  // failure.
  Note(text);
}

// Logs on to the folder of `c`, opens its table and selects the fields to read, as read and
// export do.
int OpenForReading(Context& c, std::unique_ptr<host::Connection>& connection,
                   std::unique_ptr<host::Table>& table, std::vector<int>& fields) {
  // Each step needs the one before: the table is opened on the connection, and the fields are
  // looked up in the table. Connection and table belong to the caller, which has to keep both
  // while it reads.
  int nExit = LogOn(c, connection);
  if (nExit >= 0) return nExit;
  nExit = OpenTable(c, *connection, table);
  if (nExit >= 0) return nExit;
  nExit = SelectFields(c, *table, fields);
  if (nExit >= 0) return nExit;
  // The empty list and -1 mean that no key field is chosen; records are simply read in turn.
  // RunLookup passes its key field in these places.
  if (table->Select(fields, {}, -1) != zv::kResultOk)
    return Fail(cli::kExitFailed, "the driver did not take the field selection");
  return -1;
}

int RunRead(Context& c) {
  int nExit = SettleFolder(c);
  if (nExit >= 0) return nExit;
  // The connection is declared before the table so that the table, which was opened on it, is
  // destroyed first.
  std::unique_ptr<host::Connection> connection;
  std::unique_ptr<host::Table> table;
  std::vector<int> fields;
  nExit = OpenForReading(c, connection, table, fields);
  if (nExit >= 0) return nExit;
  auto writer = Writer(c.options);
  // Written before the first read, so an empty folder still produces its heading.
  writer->Begin(ColumnNames(*table, fields));
  std::uint64_t nRecords = 0, nSkipped = 0;
  nExit = ReadAll(
      *table, c.options.nLimit,
      [&]() {
        std::string strLost;
        std::vector<Cell> row = RowOf(*table, fields, strLost);
        // A lost memo ends the read with an error, so a gap in the output can't go unnoticed.
        if (!strLost.empty())
          return Fail(cli::kExitFailed,
                      "reading record " + std::to_string(nRecords) + " failed: " + strLost);
        // When the reader of a pipe has gone, OutputLost gives kExitOk. That is not -1, so ReadAll
        // stops all the same and the command ends quietly with success.
        return writer->Write(row) ? -1 : OutputLost();
      },
      nRecords, nSkipped);
  // Also called after a failed read, so that the records already handed to the writer are finished
  // properly.
  writer->End();
  (void)table->TermForReading();
  // Skipped records are reported only after a complete read; after a failure or lost output the
  // count would cover just a part of the folder.
  if (nExit >= 0) return nExit;
  ReportSkipped(c, "", nSkipped);
  return cli::kExitOk;
}

// The key in the key form of `field`, from the text the user gave.
bool KeyOf(const host::FieldInfo& field, const std::string& text, std::vector<std::uint8_t>& key,
           std::string& error) {
  // Accepts the text only as a whole. errno is cleared first because strtoll sets it on overflow
  // but never resets it.
  auto whole = [&](std::int64_t& n) {
    char* pEnd = nullptr;
    errno = 0;
    n = std::strtoll(text.c_str(), &pEnd, 10);
    // The test for empty text is needed because strtoll then also leaves pEnd at the terminating
    // zero. The range check keeps the later casts to 32 bits exact: 3000000000 is refused and not
    // turned negative.
    return !text.empty() && *pEnd == '\0' && errno == 0 && n >= INT32_MIN && n <= INT32_MAX;
  };
  std::int64_t n = 0;
  // The key type decides how the text is read, and the value type only splits type 5 further. A
  // failure leaves `key` untouched and puts the accepted form in `error`, which lookup reports as
  // a usage error.
  switch (field.nKeyType) {
    case 11: {
      // Text keys are matched against items' texts, which come in the ANSI code page.
      std::string driverText;
      if (!host::FromUtf8(text, 0, driverText)) {
        error = "the key cannot be written in the system's code page";
        return false;
      }
      // The key size comes from the field's description, as the driver expects a text key in the
      // size it declared.
      key = host::KeyBytes(driverText, field.nKeySize);
      return true;
    }
    case 0:
    case 1:
      // Only these exact spellings count. "TRUE" or "yes" gets the error below and is not silently
      // taken as false.
      if (text == "true" || text == "1") {
        key = host::KeyBytes(1);
      } else if (text == "false" || text == "0") {
        key = host::KeyBytes(0);
      } else {
        error = "the key of a yes/no field is true or false";
        return false;
      }
      return true;
    case 5: {
      // Dates and times pack their parts: year, month, day or hour, minute, second.
      std::int32_t a = 0, b = 0, d = 0;
      unsigned h = 0, m = 0, s = 0;
      char szRest[2] = {};
      // 1999-12-31 packs to 1999 * 65536 + 12 * 256 + 31 = 131009567. The year takes the high
      // half, so packed dates sort in calendar order.
      if (field.nType == 9 && cli::ParseDate(text, a, b, d)) {
        key = host::KeyBytes(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * 65536u +
                                                       static_cast<std::uint32_t>(b) * 256u +
                                                       static_cast<std::uint32_t>(d)));
        return true;
      }
      // The result must be exactly 3: trailing text fills szRest and makes it 4, and a missing
      // part makes it less. 08:05:09 packs to 8 * 65536 + 5 * 256 + 9 = 525577.
      if (field.nType == 11 &&
          std::sscanf(text.c_str(), "%2u:%2u:%2u%1s", &h, &m, &s, szRest) == 3 && h < 24 &&
          m < 60 && s < 60) {
        key = host::KeyBytes(static_cast<std::int32_t>(h * 65536u + m * 256u + s));
        return true;
      }
      // Date and time fields can't reach this, so a bare number is never mistaken for a packed
      // date or time.
      if (field.nType != 9 && field.nType != 11 && whole(n)) {
        key = host::KeyBytes(static_cast<std::int32_t>(n));
        return true;
      }
      error = field.nType == 9 ? "the key of a date field is a date YYYY-MM-DD"
                               : (field.nType == 11 ? "the key of a time field is hh:mm:ss"
                                                    : "the key of this field is a whole number");
      return false;
    }
    case 2:
    case 3:
    case 4:
      if (!whole(n)) {
        error = "the key of this field is a whole number";
        return false;
      }
      key = host::KeyBytes(static_cast<std::int32_t>(n));
      return true;
    case 6: {
      char* pEnd = nullptr;
      // pEnd must be at the end of the text, so "1.5 kg" is refused. The empty text is tested
      // separately, as strtod then leaves pEnd at its end too.
      double dValue = std::strtod(text.c_str(), &pEnd);
      if (text.empty() || *pEnd != '\0') {
        error = "the key of this field is a number";
        return false;
      }
      // The key is the raw 8 bytes of the double in this machine's byte order.
      key.assign(8, 0);
      std::memcpy(key.data(), &dValue, 8);
      return true;
    }
    default:
      error = "the field has no key form to look up by (key type " +
              std::to_string(field.nKeyType) + ")";
      return false;
  }
}

int RunLookup(Context& c) {
  const Options& o = c.options;
  // Checked before any logon, so a forgotten option costs no password prompt.
  if (!o.bKeyField || !o.bKey) return Fail(cli::kExitUsage, "lookup needs --key-field and --key");
  int nExit = SettleFolder(c);
  if (nExit >= 0) return nExit;
  std::unique_ptr<host::Connection> connection;
  nExit = LogOn(c, connection);
  if (nExit >= 0) return nExit;
  std::unique_ptr<host::Table> table;
  nExit = OpenTable(c, *connection, table);
  if (nExit >= 0) return nExit;
  int nKeyField = -1;
  // The key field need not be among the fields printed: it is handed to Select separately from
  // them.
  nExit = FindFieldOrFail(*table, o.strKeyField, nKeyField);
  if (nExit >= 0) return nExit;
  const host::FieldInfo& keyField = table->Fields()[static_cast<std::size_t>(nKeyField)];
  // Refused here with a clear reason, before the key is parsed, because the driver can only look
  // up by fields it describes as indexed.
  if (!keyField.bIndexed) {
    return Fail(cli::kExitUnknownField, "the field '" + o.strKeyField +
                                            "' is no index of the table (memo fields are none)");
  }
  std::vector<std::uint8_t> key;
  std::string why;
  // Possible only now: the form of the key depends on the field, and the field is known once the
  // table is open.
  if (!KeyOf(keyField, o.strKey, key, why)) return Fail(cli::kExitUsage, why);
  std::vector<int> fields;
  nExit = SelectFields(c, *table, fields);
  if (nExit >= 0) return nExit;
  if (table->Select(fields, {nKeyField}, nKeyField) != zv::kResultOk)
    return Fail(cli::kExitFailed, "the driver did not take the field selection");
  auto writer = Writer(o);
  writer->Begin(ColumnNames(*table, fields));
  std::uint64_t nFound = 0;
  // Holds for the first lookup only. If it stayed set, each call would begin at the first record
  // again and keep finding the same match.
  bool bRestart = o.bRestart;
  while (o.nLimit < 0 || nFound < static_cast<std::uint64_t>(o.nLimit)) {
    bool bFound = false;
    std::string error;
    zv::Result r = table->Lookup(&key, bRestart, bFound, error);
    bRestart = false;  // the next lookup goes on after this one's record
    if (r != zv::kResultOk) {
      writer->End();
      return Fail(
          cli::kExitFailed,
          "the lookup failed: " + (error.empty() ? "result " + std::to_string(r) : Shown(error)));
    }
    // The end of the scan. Finding nothing at all is still a success, with only the heading
    // printed.
    if (!bFound) break;
    ++nFound;
    std::string strLost;
    std::vector<Cell> row = RowOf(*table, fields, strLost);
    if (!strLost.empty()) {
      // Ends the output before the error is reported, so that the records found so far come out
      // ahead of the message.
      writer->End();
      return Fail(cli::kExitFailed, "the lookup failed: " + strLost);
    }
    // The search stops when the output is lost; main then decides from g_out whether that was an
    // error.
    if (!writer->Write(row)) break;
  }
  writer->End();
  (void)table->TermForReading();
  return cli::kExitOk;
}

// Exports the folder of `c` into table `strTable` of `db`, in one transaction: the table is
// either written whole or left as it was.
int ExportFolder(Context& c, cli::CSqliteExport& db, const std::string& strTable,
                 std::uint64_t& nRecords, std::uint64_t& nSkipped) {
  std::unique_ptr<host::Connection> connection;
  std::unique_ptr<host::Table> table;
  std::vector<int> fields;
  int nExit = OpenForReading(c, connection, table, fields);
  if (nExit >= 0) return nExit;
  std::vector<cli::SqliteColumn> columns;
  // Columns are built in the order of `fields`, the same order in which RowOf gives the cells, so
  // each value lands in its own column.
  for (int i : fields) {
    const host::FieldInfo& f = table->Fields()[static_cast<std::size_t>(i)];
    columns.push_back({ShownName(f), cli::SqliteTypeOf(f.nType)});
  }
  std::string error;
  if (!db.BeginTable(strTable, columns, error))
    return Fail(cli::kExitOutput, "cannot create table '" + strTable + "': " + error);
  nExit = ReadAll(
      *table, -1,
      [&]() {
        std::string strLost;
        std::vector<Cell> row = RowOf(*table, fields, strLost);
        if (!strLost.empty())
          return Fail(cli::kExitFailed,
                      "reading record " + std::to_string(nRecords) + " failed: " + strLost);
        // `error` is the variable outside the lambda, so the reason Insert gives is still there
        // for the message on the next line.
        if (db.Insert(row, error)) return -1;
        return Fail(cli::kExitOutput, "cannot write to '" + strTable + "': " + error);
      },
      nRecords, nSkipped);
  // Covers both a failed read and a failed insert. The transaction has to be closed before the
  // next folder begins its own on the same database.
  if (nExit >= 0) {
    db.Rollback();
    return nExit;
  }
  // The last point at which the folder can fail. The result is kExitOutput, which RunExport treats
  // as the end of the whole export and not as this folder's fault.
  if (!db.Commit(error))
    return Fail(cli::kExitOutput, "cannot commit '" + strTable + "': " + error);
  (void)table->TermForReading();
  return -1;
}

int RunExport(Context& c) {
  const Options& o = c.options;
  if (o.strSqlite.empty()) return Fail(cli::kExitUsage, "export needs --sqlite FILE");
  if (o.bFields) return Fail(cli::kExitUsage, "export writes every field; --fields is for read");
  // The folders to export: the one given, or every folder the driver has a table for.
  std::vector<std::pair<std::string, std::string>> targets;  // (location, type), driver's texts
  // The location may come from --location or from a connection file; in both cases only that
  // folder is exported.
  if (!c.strLocation.empty()) {
    int nExit = SettleFolder(c);
    if (nExit >= 0) return nExit;
    targets.emplace_back(c.strLocation, c.strType);
  } else {
    int nExit = EnsureTree(c);
    if (nExit >= 0) return nExit;
    for (const cli::FolderEntry& f : c.tree->folders) {
      std::string type = cli::TableTypeName(f.nItemType);
      if (type.empty()) {
        std::fprintf(stderr, "%s: '%s' left out: the driver has no table for its items\n",
                     g_strCommand.c_str(), ShownAnsi(f.strLocation).c_str());
        continue;
      }
      // Folder names come in the ANSI code page; the logon record takes the driver's.
      std::string location;
      if (!host::FromUtf8(ShownAnsi(f.strLocation), cli::DriverCodePage(), location))
        location = f.strLocation;
      // A type given by the user is applied to each folder in place of the folder's own.
      targets.emplace_back(location, c.strType.empty() ? type : c.strType);
    }
  }
  std::string error;
  // Opened only once the targets are known, so a refused logon or an unknown folder ends the
  // command before the database file is touched.
  auto db = cli::CSqliteExport::Open(o.strSqlite, error);
  if (!db)
    return Fail(cli::kExitOutput, "cannot open the SQLite file '" + o.strSqlite + "': " + error);
  // A folder that fails is told and passed over; the others are still exported. What fails for
  // every folder (the logon, the store, the database) ends the export.
  std::vector<std::string> failed;
  int nFirstFailure = cli::kExitOk;
  for (const auto& target : targets) {
    // The functions below take location and type from the Context, so each target is put there in
    // turn; ReportSkipped needs them too.
    c.strLocation = target.first;
    c.strType = target.second;
    const std::string strTable = Shown(target.first);
    std::string failure;
    std::uint64_t nRecords = 0, nSkipped = 0;
    // From here Fail stores its text and prints nothing. The pointer leads to a local of this
    // round, so it must not outlive it.
    g_pFailure = &failure;
    int nExit = ExportFolder(c, *db, strTable, nRecords, nSkipped);
    // Must be cleared before the lines below: Fail would otherwise put the text back into
    // `failure` and the user would never see it.
    g_pFailure = nullptr;
    if (nExit < 0) {
      Note(strTable + ": " + std::to_string(nRecords) + " records");
      ReportSkipped(c, strTable + ": ", nSkipped);
      continue;
    }
    // Only these two codes are taken as one folder's fault. With any other, such as a refused
    // logon or a database that can't be written, the next folder would fail the same way, so the
    // export stops.
    if (nExit != cli::kExitFailed && nExit != cli::kExitNoFolder) return Fail(nExit, failure);
    Note(strTable + ": not exported: " + failure);
    failed.push_back(strTable);
    // The first failure decides the exit code; later ones only add to the list.
    if (nFirstFailure == cli::kExitOk) nFirstFailure = nExit;
  }
  if (failed.empty()) return cli::kExitOk;
  std::string list;
  for (const std::string& f : failed) list += (list.empty() ? "" : ", ") + f;
  // The verb follows the number of failed folders, not the total: "1 of 5 folders was not
  // exported: Inbox".
  Note(std::to_string(failed.size()) + " of " + std::to_string(targets.size()) +
       (failed.size() == 1 ? " folders was" : " folders were") + " not exported: " + list);
  return nFirstFailure;
}

// The options each command takes.
std::vector<std::string> AllowedOptions(const std::string& command) {
  // Names are listed without their leading dashes. `logon` serves the commands that need no table,
  // `common` those that read one. An option has to be added here as well as to the help texts.
  std::vector<std::string> logon = {"profile", "password-file", "password-stdin", "lang"};
  std::vector<std::string> common = {"profile",    "location",      "type",           "lang",
                                     "connection", "password-file", "password-stdin", "store"};
  common.emplace_back("code-page");  // goes with "store"
  // Takes the base list by value, so that adding a command's own options leaves the shared lists
  // unchanged.
  auto with = [](std::vector<std::string> base, std::initializer_list<const char*> more) {
    for (const char* m : more) base.emplace_back(m);
    return base;
  };
  if (command == "info") return {};
  if (command == "folders") return with(logon, {"format", "store", "code-page"});
  if (command == "choose") return with(logon, {"location", "save", "store", "code-page"});
  if (command == "tables") return with(common, {"pattern", "format"});
  if (command == "describe") return with(common, {"format"});
  if (command == "read") return with(common, {"fields", "format", "limit", "memo", "skip-lists"});
  if (command == "lookup")
    return with(common,
                {"fields", "format", "limit", "memo", "skip-lists", "key-field", "key", "restart"});
  if (command == "export") return with(common, {"sqlite", "memo", "skip-lists"});
  return {};
}

// Runs the command line; its exit code.
int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string driverPath;
  std::size_t i = 0;
  g_strCommand = "zedovova";
  // Handles the options in front of the command and stops at the first argument that is neither
  // --help nor --driver. In "--driver X read --limit 5", the path is X, the command is read, and
  // the last two arguments go to ParseOptions.
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      g_out.Write(kUsage);
      return cli::kExitOk;
    }
    if (args[i] == "--driver") {
      if (i + 1 >= args.size()) return Fail(cli::kExitUsage, "--driver needs a path");
      // Steps over the path, so that it is not taken for the command. If --driver is repeated, the
      // last one counts.
      driverPath = args[++i];
      continue;
    }
    break;
  }
  // No command is an error, so the usage goes to standard error and a pipe reading the output gets
  // nothing.
  if (i >= args.size()) {
    std::fputs(kUsage, stderr);
    return cli::kExitUsage;
  }
  std::string command = args[i++];
  const CommandHelp* pHelp = FindHelp(command);
  if (pHelp == nullptr) {
    return Fail(cli::kExitUsage, "unknown command '" + command + "' (try zedovova --help)");
  }
  // From here on messages carry the command's name. It is set only for a known command, so the
  // error for an unknown one begins with "zedovova" alone.
  g_strCommand = "zedovova " + command;
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());

  // Lives until Run returns. The session, driver and password are therefore gone before main does
  // its last flush.
  Context c;
  std::string error;
  if (!cli::ParseOptions(rest, AllowedOptions(command), c.options, error)) {
    return Fail(cli::kExitUsage, error + " (zedovova " + command + " --help lists the options)");
  }
  // Answered before Prepare, so a command's help needs no driver, store or password.
  if (c.options.bHelp) {
    PrintHelp(*pHelp);
    return cli::kExitOk;
  }
  // Bypasses Prepare, because these questions need neither a language nor a profile, and RunInfo
  // makes its own session.
  if (command == "info") {
    auto driver = LoadDriver(driverPath);
    return driver ? RunInfo(*driver) : cli::kExitNoDriver;
  }
  int nExit = Prepare(driverPath, c);
  if (nExit >= 0) return nExit;
  if (command == "folders") return RunFolders(c);
  if (command == "choose") return RunChoose(c);
  if (command == "tables") return RunTables(c);
  if (command == "describe") return RunDescribe(c);
  if (command == "read") return RunRead(c);
  if (command == "lookup") return RunLookup(c);
  // Reached by export because it is the only command left. A new entry in kHelp needs its own
  // branch above, or it would run as an export.
  return RunExport(c);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before anything is written. OutputLost and the test below look for EPIPE as an
  // error value, which requires a write to a closed pipe to return and not end the process.
  host::FailWritesToClosedPipes();
  int nExit = Run(argc, argv);
  // Everything the command printed is out only once the stream takes its last bytes.
  if (g_out.Flush() || g_out.Error() == EPIPE) return nExit;
  Fail(cli::kExitOutput,
       std::string("cannot write to standard output: ") + std::strerror(g_out.Error()));
  // A failure of the command outranks the output failure; only a command that had succeeded gets
  // kExitOutput.
  return nExit == cli::kExitOk ? cli::kExitOutput : nExit;
}
