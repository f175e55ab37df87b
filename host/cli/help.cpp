// host/cli/help.cpp: the usage text and the commands' help.
#include "host/cli/help.h"

#include <cstring>

#include "host/cli/messages.h"

namespace cli {
namespace {

// Ends right after "commands:" and its line break, because UsageText appends the command rows
// straight behind it. Text added at the end here would land between that heading and the first
// row.
const char kUsageHead[] =
    "usage: zedovova [--driver PATH] COMMAND [OPTIONS]\n"
    "\n"
    "Reads Outlook folders as tables through the zedovova driver, the way a report engine does.\n"
    "\n"
    "commands:\n";

// Starts with an empty line, which closes the command rows that UsageText puts in front of it.
const char kUsageTail[] =
    "\n"
    "options:\n"
    "  --driver PATH   the driver module to load (default: the one beside this program,\n"
    "                  or $ZEDOVOVA_DRIVER)\n"
    "  --help          this text; COMMAND --help for a command's own\n"
    "\n"
    "Without a profiles file the default profile opens the embedded sample mailbox:\n"
    "  zedovova read --location \"Personal Folders@Inbox\"\n";

// The width of the command names' column in the usage text.
constexpr std::size_t kNameColumn = 10;

// The shorter of the two shared option texts: it leaves out --location, --type and --connection.
// PrintCommandHelp prints it for the kLogon set and kDataSourceHelp for the kDataSource set, so a
// command shows at most one of them.
const char kLogonHelp[] =
    "  --profile NAME        the Outlook profile (default: the default profile)\n"
    "  --store FILE          a PST, OST, MSG folder or fixture store in place of the\n"
    "                        profiles file (repeatable)\n"
    "  --code-page CP        the code page of the --store stores' 8-bit texts\n"
    "  --password-file FILE, --password-stdin   the profile's password (else\n"
    "                        $ZEDOVOVA_PASSWORD, else a prompt on the terminal)\n"
    "  --lang CODE           the driver's language\n";

const char kDataSourceHelp[] =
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

}  // namespace

std::string UsageText() {
  std::string text = kUsageHead;
  for (const CCommand& command : Commands()) {
    // Pads the name to kNameColumn: "read" has 4 characters and gets 6 spaces. A name of 10 or
    // more still gets one space, since the unsigned subtraction would wrap round for a longer name
    // and ask for a huge string.
    const std::size_t nName = std::strlen(command.m_pszName);
    text += "  " + std::string(command.m_pszName) +
            std::string(nName < kNameColumn ? kNameColumn - nName : 1, ' ') + command.m_pszSummary +
            "\n";
  }
  return text + kUsageTail;
}

// Builds the help from the command's table entry in a fixed order: synopsis and description, the
// shared options, the format option, then the command's own.
void PrintCommandHelp(const CCommand& command) {
  COutput& out = StandardOutput();
  // The entry's texts are arguments and not the format string, so a '%' inside them is printed as
  // it stands.
  out.Printf("usage: zedovova %s %s\n\n%s", command.m_pszName, command.m_pszSynopsis,
             command.m_pszHelp);
  // The heading appears only when at least one option text follows. m_pszOwnHelp is read here
  // without a null test, so a command with no options of its own needs an empty string there.
  if (command.m_nShared != OptionSet::kNone || command.m_bFormat || command.m_pszOwnHelp[0] != '\0')
    out.Write("\noptions:\n");
  if (command.m_nShared == OptionSet::kDataSource) out.Write(kDataSourceHelp);
  if (command.m_nShared == OptionSet::kLogon) out.Write(kLogonHelp);
  if (command.m_bFormat) out.Write(kFormatHelp);
  out.Write(command.m_pszOwnHelp);
  out.Write("\nSee zedovova(1) for the exit codes.\n");
}

}  // namespace cli
