// host/cli/commands.cpp: the command table.
#include "host/cli/commands.h"

namespace cli {
namespace {

// Describes the program's commands as data: one table entry holds a command's help texts, its
// option names and its handler. FindCommand picks an entry by name, and OptionsOf joins the shared
// option lists with the entry's own to give the names that command takes. Both work on the single
// table that Commands builds, so a new command needs an entry there and a handler.
const char* const kLogonOptions[] = {"profile",       "store",          "code-page",
                                     "password-file", "password-stdin", "lang"};
// These come on top of the logon options. `choose` takes only the logon set and so names
// `location` among its own options; an entry with kDataSource must not do that, or OptionsOf would
// return the name twice.
const char* const kDataSourceOptions[] = {"location", "type", "connection"};

}  // namespace

const std::vector<CCommand>& Commands() {
  // Built on the first call and kept until the process ends, so references and pointers to its
  // entries stay valid. The values are positional and must follow the member order of CCommand:
  // name, summary, synopsis, help, own help, shared set, format flag, own options, handler. The
  // help texts and the option names are separate data that nothing here compares: a new option of
  // `read`, say, belongs in its synopsis, its own help and its own option list.
  static const std::vector<CCommand> kCommands = {
      {"folders",
       "the folder tree: location, item type and item count of every folder",
       "[--profile NAME] [--format FORMAT] [password options]",
       "Logs on to a profile and prints every folder of every store: its location, its item\n"
       "type and its number of items (columns Location, Item Type, Items).\n",
       "",
       OptionSet::kLogon,
       true,
       {},
       RunFolders},
      {"choose",
       "pick a folder in the driver's Choose Folder dialog; --save keeps the choice",
       "[--profile NAME] [--location LOCATION] [--save FILE] [password options]",
       "Logs on through the driver with the Choose Folder dialog (logon mode 2), the way a report\n"
       "engine does when the user is to pick the data source (on a terminal: arrow keys move,\n"
       "Right opens, Enter opens or chooses, Esc cancels). Prints the location and the item-type\n"
       "name the driver wrote back. Without a terminal the dialog counts as cancelled.\n",
       "  --location LOCATION   the stored location the dialog starts at\n"
       "  --save FILE           keep the profile, location and item type as a connection file\n"
       "                        for --connection (never the password)\n",
       OptionSet::kLogon,
       false,
       {"location", "save"},
       RunChoose},
      {"tables",
       "the table names the driver offers for a folder",
       "[common options] [--pattern PATTERN] [--format FORMAT]",
       "Prints the table names the driver offers for the folder (one: the folder's name), those\n"
       "that match the pattern ('%' any run of characters, '_' one character, case ignored).\n",
       "  --pattern PATTERN     only names that match\n",
       OptionSet::kDataSource,
       true,
       {"pattern"},
       RunTables},
      {"describe",
       "every field of a folder's table: value form, key form, index",
       "[common options] [--format FORMAT]",
       "Prints every field of the folder's table as the driver describes it: its name, its value\n"
       "form (type code, length), its key form (type code, size) and whether it is indexed.\n",
       "",
       OptionSet::kDataSource,
       true,
       {},
       RunDescribe},
      {"read",
       "the records of one folder",
       "[common options] [--fields F1,F2,...] [--format FORMAT] [--limit N] [--memo]\n"
       "                     [--skip-lists]",
       "Reads the records of one folder through the driver and prints them. A record per item,\n"
       "or per element of each multi-valued field read (Categories and the like).\n",
       "  --fields F1,F2,...    the fields to read, by the names describe shows (default: all\n"
       "                        but the memo fields); may be given more than once\n"
       "  --limit N             at most N records\n"
       "  --memo                include the memo fields (long texts) with their texts\n"
       "  --skip-lists          leave out the multi-valued fields: one record per item\n",
       OptionSet::kDataSource,
       true,
       {"fields", "limit", "memo", "skip-lists"},
       RunRead},
      {"lookup",
       "the records whose key field matches a key, through the driver's lookup",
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
       OptionSet::kDataSource,
       true,
       {"key-field", "key", "restart", "fields", "limit", "memo", "skip-lists"},
       RunLookup},
      {"export",
       "every folder into a SQLite database, one table per folder",
       "--sqlite FILE [common options] [--memo] [--skip-lists]",
       "Reads every folder of the profile (or only --location) through the driver and writes each\n"
       "into one table of a SQLite database, named after the folder's location, with typed\n"
       "columns (INTEGER, REAL, TEXT; dates as TEXT YYYY-MM-DD), one transaction per folder. A\n"
       "table of the same name is replaced. Folders of notes, which the driver has no table for,\n"
       "are left out. A folder that cannot be read is named with the reason and passed over; the\n"
       "command then exits non-zero at the end.\n",
       "  --sqlite FILE         the database to write (created when missing)\n"
       "  --memo, --skip-lists  as for read\n",
       OptionSet::kDataSource,
       false,
       {"sqlite", "memo", "skip-lists"},
       RunExport},
      {"info",
       "the driver's version, capability and database answers",
       "",
       "Loads the driver and prints what it answers to the engine's version, capability\n"
       "and database-name calls.\n",
       "",
       OptionSet::kNone,
       false,
       {},
       RunInfo},
  };
  return kCommands;
}

// The comparison is exact, case included: `read` is found, `Read` gives null. The pointer leads
// into the static table, so the caller must not delete it.
const CCommand* FindCommand(const std::string& strName) {
  for (const CCommand& command : Commands())
    if (strName == command.m_pszName) return &command;
  return nullptr;
}

// The order is logon options, data-source options, `format`, then the command's own. For `tables`
// that makes 6 + 3 + 1 + 1 = 11 names, the last being `pattern`; for `info` the list is empty.
std::vector<std::string> OptionsOf(const CCommand& command) {
  std::vector<std::string> options;
  // Tested against kNone rather than for kLogon, because kDataSource includes the logon options
  // too. A further OptionSet value would also get them unless this test changes.
  if (command.m_nShared != OptionSet::kNone)
    options.insert(options.end(), std::begin(kLogonOptions), std::end(kLogonOptions));
  if (command.m_nShared == OptionSet::kDataSource)
    options.insert(options.end(), std::begin(kDataSourceOptions), std::end(kDataSourceOptions));
  // `format` has a flag of its own instead of a place in a shared list, since commands with the
  // same shared set differ in it: `folders` takes it and `choose` does not, though both use
  // kLogon.
  if (command.m_bFormat) options.emplace_back("format");
  // Names are appended as they stand, without a check for duplicates.
  options.insert(options.end(), command.m_ownOptions.begin(), command.m_ownOptions.end());
  return options;
}

}  // namespace cli
