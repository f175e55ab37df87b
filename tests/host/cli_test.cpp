// tests/host/cli_test.cpp: POSIX only. The zedovova command run as a person runs it, end to end
// on the embedded sample and on fixture stores written for each test.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/export_check.h"
#include "tests/support/msg_file.h"
#include "tests/support/temp_dir.h"

namespace {

using json = nlohmann::json;

// =============================================================================================
// Running the command
// =============================================================================================

struct Outcome {
  // Reap fills this in: the command's own exit code, or 128 plus the signal number when a signal
  // ended it.
  int nExit = -1;
  std::string strOut;  // standard output (with a terminal: everything the terminal showed)
  std::string strErr;
};

// Variables to set (a value) or remove (nullopt-like: the empty marker) in the child.
using Environment = std::vector<std::pair<std::string, std::string>>;
// An empty string cannot serve as the marker, since an empty variable is a value in its own right
// and one test sets the password to it. The leading control byte keeps the marker apart from the
// real values used here.
const char kUnset[] = "\x01unset";

std::string CliPath() { return std::string(ZEDOVOVA_BIN_DIR) + "/zedovova"; }

// Runs only in a forked child, so the changes to the environment never reach the test process. The
// pairs are applied in order, so a later pair for the same name overrides an earlier one;
// CliTest::Env relies on this.
[[noreturn]] void Exec(const std::vector<std::string>& args, const Environment& env) {
  for (const auto& [name, value] : env) {
    if (value == kUnset) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // The array holds bare pointers into `path` and `args`, which must stay alive and unchanged
  // until execv has taken over. The casts only satisfy its signature; execv does not write through
  // them.
  std::vector<char*> argv;
  std::string path = CliPath();
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null pointer. It returns only on failure, and
  // then _exit leaves with 127, as a shell does for a command it cannot find, without running the
  // exit handlers or flushing the stdio buffers copied from the test process.
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

// Waits for the child and turns its status into one number, as a shell does: an exit code stays as
// it is, a death by SIGKILL (9) becomes 137 and one by SIGPIPE (13) becomes 141. With `bInTime`
// false the child is killed first, so that the wait ends; with true the wait has no time limit.
int Reap(pid_t pid, bool bInTime) {
  if (!bInTime) ::kill(pid, SIGKILL);
  int nStatus = 0;
  ::waitpid(pid, &nStatus, 0);
  return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

// Runs the command in a session of its own, without a controlling terminal, feeding `input`.
// Standard output (unless `nStdout` gives a descriptor for it, closed here) and standard error
// are read at the same time, so neither pipe fills up. When `nFileLimit` is not negative every
// file the command writes is limited to that many bytes, as on a full disk (the signal the limit
// raises is ignored, so the write fails instead). SIGPIPE is as a shell leaves it: a write to a
// closed pipe ends a program that does not see to it.
Outcome RunCollecting(const std::vector<std::string>& args, const Environment& env,
                      const std::string& input, int nStdout, long nFileLimit) {
  // Index 0 of each pair is the reading end and index 1 the writing end. The child reads `in` and
  // writes `out` and `err`; the parent holds the opposite ends.
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(in[0], 0);
    ::dup2(nStdout >= 0 ? nStdout : out[1], 1);
    ::dup2(err[1], 2);
    // The child must drop its own copy of in[1], or its standard input would never come to an end.
    // The test on `fd` spares the three standard descriptors just set up and passes over an
    // `nStdout` of -1.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], nStdout})
      if (fd > 2) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);
    // Both the limit and the ignored signal survive execv, so they hold for the command itself.
    // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG. Lowering the hard limit
    // along with the soft one keeps an unprivileged command from raising it again.
    if (nFileLimit >= 0) {
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(nFileLimit);
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);
    }
    Exec(args, env);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent must hold no writing end while it reads, or the pipes would never report their end.
  // When the command writes to `nStdout`, nobody is left to write to `out`, so that pipe ends at
  // once and strOut stays empty. The caller must not use or close the descriptor afterwards.
  if (nStdout >= 0) ::close(nStdout);
  // The input is written whole before any output is read, so it has to fit into the pipe's buffer.
  // Closing the writing end afterwards tells the command that nothing more will come, also when
  // the input is empty.
  if (!input.empty()) {
    EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  ::close(in[1]);
  Outcome o;
  // The steady clock does not jump when the system time is changed. The deadline covers the whole
  // run: `left` is worked out anew in each round, so a command that keeps writing does not extend
  // it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool bInTime = true;
  bool bOutOpen = true, bErrOpen = true;
  char buffer[4096];
  while (bOutOpen || bErrOpen) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      bInTime = false;
      break;
    }
    // poll skips an entry whose descriptor is -1 and sets its revents to 0. A stream that has
    // ended is thus no longer looked at, while the other is still read to its end.
    struct pollfd p[2] = {{bOutOpen ? out[0] : -1, POLLIN, 0}, {bErrOpen ? err[0] : -1, POLLIN, 0}};
    int n = ::poll(p, 2, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    // A timeout or another failure of poll goes back to the top, where the deadline decides
    // whether to give up.
    if (n <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      // Any event leads to a read, not just POLLIN: when the writer has gone, poll may report only
      // POLLHUP, and the read that then returns 0 is what marks the stream as closed.
      if (p[k].revents == 0) continue;
      ssize_t r = ::read(p[k].fd, buffer, sizeof buffer);
      if (r <= 0) {
        (k == 0 ? bOutOpen : bErrOpen) = false;
      } else {
        (k == 0 ? o.strOut : o.strErr).append(buffer, static_cast<std::size_t>(r));
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  // Reached when both streams have ended or the time is up. In the second case Reap kills the
  // command, so the test fails with the message below instead of hanging.
  o.nExit = Reap(pid, bInTime);
  EXPECT_TRUE(bInTime) << "the command did not end";
  return o;
}

Outcome RunDetached(const std::vector<std::string>& args, const Environment& env = {},
                    const std::string& input = "") {
  // The first -1 keeps standard output on the pipe that is collected, the second sets no limit on
  // file sizes.
  return RunCollecting(args, env, input, -1, -1);
}

// The same with standard output on `nStdout`.
Outcome RunWithStdout(const std::vector<std::string>& args, const Environment& env, int nStdout,
                      long nFileLimit = -1) {
  // No input is given, so the command finds its standard input at its end. strOut comes back
  // empty, because the output went to the caller's descriptor; the exit code and strErr are what
  // is left to check.
  return RunCollecting(args, env, "", nStdout, nFileLimit);
}

// Runs the command on a new pseudo-terminal (its controlling terminal) and types `keys` once
// `trigger` is on the screen.
Outcome RunOnTerminal(const std::vector<std::string>& args, const std::string& keys,
                      const std::string& trigger = "\x1b[?1049h", const Environment& env = {}) {
  // The default trigger is the escape sequence that switches a terminal to its alternate screen,
  // which a full-screen program sends as it starts. Tests of a plain prompt pass the prompt's text
  // instead.
  int nMaster = -1;
  struct winsize size {};
  // A fixed size of 24 rows by 100 columns makes the screen independent of the terminal the tests
  // are run from.
  size.ws_row = 24;
  size.ws_col = 100;
  // forkpty gives the child a session with the new terminal as its controlling terminal and as
  // standard input, output and error. The two outputs therefore arrive mixed in strOut and strErr
  // stays empty. The terminal also turns each line feed written into CR LF, which is why callers
  // look for "\r\n".
  pid_t pid = ::forkpty(&nMaster, nullptr, nullptr, &size);
  if (pid == 0) Exec(args, env);
  Outcome o;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool bInTime = true;
  bool bTyped = false;
  char buffer[4096];
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      bInTime = false;
      break;
    }
    struct pollfd p {
      nMaster, POLLIN, 0
    };
    // The short wait brings the loop back to the deadline check ten times a second while the
    // program is silent.
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t r = ::read(nMaster, buffer, sizeof buffer);
    // This is the normal way out: once the child has closed the terminal, Linux answers a read on
    // the master side with the error EIO rather than with 0, so a negative result is not a failure
    // here.
    if (r <= 0) break;
    o.strOut.append(buffer, static_cast<std::size_t>(r));
    // The search covers all the output so far and not just the newest piece, since the trigger may
    // be split between two reads. `bTyped` keeps the keys from being sent again on later rounds.
    if (!bTyped && o.strOut.find(trigger) != std::string::npos) {
      bTyped = true;
      // Give the program time to turn echo off before the keys arrive.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(::write(nMaster, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
  }
  ::close(nMaster);
  o.nExit = Reap(pid, bInTime);
  EXPECT_TRUE(bInTime) << "the command did not end";
  // If the trigger never came, no keys were typed either, and the program probably sat waiting
  // until the deadline; this message then explains the timeout reported above.
  EXPECT_TRUE(bTyped) << "'" << trigger << "' never appeared";
  return o;
}

// Splits at line feeds; a line feed at the very end adds no empty line, so "a\nb\n" gives two
// lines. A carriage return stays at the end of its line, which matters when the text is CSV.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using exportcheck::JsonLines;

// An RFC 4180 parser: records of fields; false when the text breaks the format (a bare quote,
// an unterminated field, a line end other than CRLF outside quotes).
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  std::vector<std::string> row;
  std::string field;
  // `bQuoted` says that the position is inside quotes. `bWasQuoted` says that the current field
  // has had its quotes, so after the closing one only a comma or a line end may follow. Both start
  // afresh with each field.
  bool bQuoted = false, bWasQuoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (bQuoted) {
      if (c == '"') {
        // Two quotes in a row inside a quoted field stand for one. The field written as four
        // quotes goes through here once: the first opens it, the next two give one quote
        // character, the last closes it.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          bQuoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      // A quote may open a field only at its very start: ab"c is refused because the field already
      // has text, and "a""b" is not affected, since its inner quotes are handled above.
      if (!field.empty() || bWasQuoted) return false;
      bQuoted = bWasQuoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      bWasQuoted = false;
    } else if (c == '\r') {
      // A carriage return outside quotes counts only together with a line feed, and the pair ends
      // both the field and the record. An empty line thus gives a record with one empty field.
      if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
      ++i;
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      bWasQuoted = false;
    } else if (c == '\n') {
      return false;
    } else {
      // Text after a closing quote, as in "a"b, breaks the format.
      if (bWasQuoted) return false;
      field.push_back(c);
    }
  }
  // The last record needs its line end as well: for "a,b" without one, `row` still holds "a" and
  // `field` holds "b", so the answer is false. An empty text is well formed and has no records.
  return !bQuoted && row.empty() && field.empty();
}

// Counts code points by leaving out continuation bytes, whose top two bits are 10. For "ü", the
// bytes C3 BC, the first counts and the second does not, which gives 1.
std::size_t Utf8Length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The sample's folders, from `folders --format json`.
std::vector<json> SampleFolders(const Environment& env = {}) {
  // The environment comes from the caller, who must take away the profiles setting for the sample
  // to be used. The check is an EXPECT because the ASSERT macros cannot be used in a function that
  // returns a value; the callers check the size or contents they need.
  Outcome o = RunDetached({"folders", "--format", "json"}, env);
  EXPECT_EQ(o.nExit, 0) << o.strErr;
  return JsonLines(o.strOut);
}

// =============================================================================================
// Fixture stores
// =============================================================================================

// crypt(3) of "right-password" (SHA-512); the stand-in keeps profile passwords only as hashes.
const char kPasswordHash[] =
    "$6$zvtestsalt$g/sp5emGkC6c.lAurlBNfQajVNWosNQ5icFEhbRYJj89dy1ElhIsIEMPrOZwUNOJ7DtTmBlY89vbjQ"
    "ec0HNvq.";

// Mail whose texts need quoting in CSV and escaping in JSON, non-ASCII text, every value kind
// (texts, numbers, yes/no, dates, times, enumerations, an empty date, lists), and a journal.
const char kMailbox[] = R"({
  "#": "the command's fixture: texts that need quoting, every value kind, lists, a journal",
  "store": "Mailbox",
  "storeId": "cli-mailbox",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "items": [
      {"Subject": "Plain", "Size": 100, "UnRead": true, "Importance": 1,
       "ReceivedTime": {"date": "2024-03-01T09:30:05"}, "Body": "first body"},
      {"Subject": "Comma, \"quotes\" and\nline break", "Size": 2048, "UnRead": false,
       "Importance": 2, "ReceivedTime": {"date": "1999-12-31T23:59:59"},
       "Categories": ["Red", "Blue"], "Body": "second\tbody"},
      {"Subject": "Grüße aus Köln", "Size": 7, "Importance": 0,
       "ReceivedTime": {"date": "2024-02-29T00:00:00"}, "Categories": ["Grün"]}
    ]},
    {"name": "Journal", "itemType": "journal", "items": [
      {"Subject": "Call", "Type": "Phone call", "Duration": 15,
       "Start": {"date": "2024-05-06T14:00:00"}}
    ]},
    {"name": "Notes", "itemType": "note", "items": [{"Subject": "a note"}]}
  ]
})";

// Gives each test its own stores and profiles file. SetUp writes the fixture mailbox and four
// profiles: Work is the default and opens, Locked wants a password, Broken and Missing name stores
// that fail. A test adds or overwrites files with Write and passes Env() to the command. TearDown
// then checks for every such test that no memo file was left behind.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The profiles name their stores without a folder, and the command is started in the test
    // runner's working directory, so these tests also depend on such names being looked up beside
    // the profiles file.
    Write("mailbox.json", kMailbox);
    Write("profiles.ini",
          std::string("[Profiles]\nDefault=Work\n\n[Profile Work]\nStore1=mailbox.json\n\n"
                      "[Profile Locked]\nStore1=mailbox.json\nPassword=") +
              kPasswordHash +
              "\n\n[Profile Broken]\nStore1=broken.json\n\n"
              "[Profile Missing]\nStore1=missing.json\n");
    // The folder has no itemType, which makes the store malformed; the error test expects the
    // message to name that key. The file missing.json of the last profile is not written at all.
    Write("broken.json", R"({"store": "Broken", "folders": [{"name": "Inbox"}]})");
  }

  std::string Path(const std::string& name) const { return m_files.Path() + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    // The stream is a temporary, so the file is complete and closed when the statement ends and
    // the command can be started straight away. An existing file is replaced. Binary mode keeps
    // line ends as given, which the password tests need. The folder must exist already.
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // The profiles of this test, plain locale; `more` adds or overrides.
  Environment Env(Environment more = {}) const {
    // The password and the width are removed so that the settings of the person running the tests
    // cannot change a result.
    Environment env = {{"ZEDOVOVA_PROFILES", Path("profiles.ini")},
                       {"ZEDOVOVA_PASSWORD", kUnset},
                       {"COLUMNS", kUnset},
                       {"LC_ALL", "C.UTF-8"}};
    // Appended after the defaults, so that Exec, which applies the pairs in order, lets a test's
    // value win over the one above.
    for (auto& m : more) env.push_back(std::move(m));
    return env;
  }

  void TearDown() override {
    // Runs while the temporary folders still exist, since they are members and are removed only
    // with the fixture object.
    EXPECT_TRUE(m_spill.Entries().empty()) << "the driver's memo files are gone";
  }

  testsupport::TempDir m_files;  // fixtures and outputs
  testsupport::TempDir m_spill;  // $TMPDIR of the command: the driver's memo files
};

// =============================================================================================
// Help and usage
// =============================================================================================

TEST(CliHelp, EveryCommandAnswersHelpAndUsageErrorsExitWithTwo) {
  for (const char* command :
       {"info", "folders", "choose", "tables", "describe", "read", "lookup", "export"}) {
    SCOPED_TRACE(command);
    Outcome o = RunDetached({command, "--help"});
    EXPECT_EQ(o.nExit, 0);
    // With a start position of 0, rfind can match only at the beginning of the text, so a result
    // of 0 means "starts with". The other checks written this way mean the same.
    EXPECT_EQ(o.strOut.rfind(std::string("usage: zedovova ") + command, 0), 0u) << o.strOut;
  }
  Outcome o = RunDetached({"--help"});
  EXPECT_EQ(o.nExit, 0);
  // The two spaces before the name and the one after it tie the match to the list of commands, so
  // a name that merely occurs in a sentence does not count.
  for (const char* command :
       {"folders", "choose", "tables", "describe", "read", "lookup", "export"})
    EXPECT_NE(o.strOut.find(std::string("  ") + command + " "), std::string::npos) << command;

  struct Case {
    std::vector<std::string> args;
    const char* pszMessage;
  };
  // All of these are mistakes in the arguments and exit with 2. Standard output must stay empty,
  // so that a program reading it through a pipe does not take the message for data. The first case
  // runs the command without any argument.
  const Case kCases[] = {
      {{}, "usage: zedovova"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"read", "--bogus"}, "unknown option '--bogus'"},
      {{"read", "--format", "xml"}, "--format takes table, csv or json"},
      {{"read", "--limit", "-3"}, "--limit takes a whole number"},
      {{"read", "--fields"}, "--fields needs a value"},
      {{"folders", "--fields", "Subject"}, "unknown option '--fields'"},
      {{"lookup", "--key", "x"}, "lookup needs --key-field and --key"},
      {{"export"}, "export needs --sqlite FILE"},
      {{"read", "--memo=yes"}, "--memo takes no value"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    o = RunDetached(c.args);
    EXPECT_EQ(o.nExit, 2);
    EXPECT_NE(o.strErr.find(c.pszMessage), std::string::npos) << o.strErr;
    EXPECT_TRUE(o.strOut.empty()) << o.strOut;
  }
}

// Both spellings are refused, the value as a separate argument and the value after an equals sign.
// The password must not come back in the error message either, where it could end up in a log.
TEST(CliHelp, APasswordIsNeverTakenFromTheCommandLine) {
  for (const char* form : {"--password", "--password=hunter2"}) {
    std::vector<std::string> args = {"read", form};
    if (std::string(form) == "--password") args.push_back("hunter2");
    Outcome o = RunDetached(args);
    EXPECT_EQ(o.nExit, 2);
    EXPECT_NE(o.strErr.find("never taken from the command line"), std::string::npos) << o.strErr;
    EXPECT_EQ((o.strOut + o.strErr).find("hunter2"), std::string::npos);
  }
}

// =============================================================================================
// The embedded sample
// =============================================================================================

TEST(CliSample, TheReadmeCommandReadsTheInboxWhichIsAlsoTheDefault) {
  // With the profiles variable removed and the configuration folder pointing nowhere, no profiles
  // file of the user's is found and the command falls back on the embedded sample. The same two
  // settings appear in the other tests of the sample.
  Outcome o = RunDetached({"read", "--location", "Personal Folders@Inbox", "--format", "json"},
                          {{"ZEDOVOVA_PROFILES", kUnset}, {"XDG_CONFIG_HOME", "/nonexistent"}});
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  EXPECT_TRUE(o.strErr.empty()) << o.strErr;
  std::vector<json> records = JsonLines(o.strOut);
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(records[0].contains("Subject"));
  EXPECT_FALSE(records[0].contains("Message")) << "memo fields are read only with --memo";

  // The second run names no location; its output must equal the first byte for byte, which shows
  // that the Inbox is the default.
  Outcome byDefault =
      RunDetached({"read", "--format", "json"},
                  {{"ZEDOVOVA_PROFILES", kUnset}, {"XDG_CONFIG_HOME", "/nonexistent"}});
  EXPECT_EQ(byDefault.nExit, 0) << byDefault.strErr;
  EXPECT_EQ(byDefault.strOut, o.strOut);
}

TEST(CliSample, EveryTableFolderReadsAndSkipListsGivesOneRecordPerItem) {
  Environment env = {{"ZEDOVOVA_PROFILES", kUnset}, {"XDG_CONFIG_HOME", "/nonexistent"}};
  std::vector<json> folders = SampleFolders(env);
  ASSERT_GE(folders.size(), 6u);
  int nTables = 0;
  for (const json& f : folders) {
    std::string location = f["Location"];
    SCOPED_TRACE(location);
    Outcome o =
        RunDetached({"read", "--location", location, "--format", "json", "--skip-lists"}, env);
    // A folder of notes cannot be read as a table, so the command must refuse it with exit code 1
    // rather than give an empty result. It is then left out of the count of tables.
    if (f["Item Type"] == "Note") {
      EXPECT_EQ(o.nExit, 1);
      EXPECT_NE(o.strErr.find("no table for"), std::string::npos) << o.strErr;
      continue;
    }
    ++nTables;
    ASSERT_EQ(o.nExit, 0) << o.strErr;
    // A list field repeats its item once for each element, so the numbers can be compared exactly
    // only with the lists left out.
    EXPECT_EQ(JsonLines(o.strOut).size(), f["Items"].get<std::size_t>());
    // With the lists, an item gives one record per element: never fewer records than items.
    Outcome all = RunDetached({"read", "--location", location, "--format", "json", "--memo"}, env);
    ASSERT_EQ(all.nExit, 0) << all.strErr;
    EXPECT_GE(JsonLines(all.strOut).size(), f["Items"].get<std::size_t>());
  }
  EXPECT_GE(nTables, 5) << "every item type of the sample";
}

TEST(CliLanguage, LangSpeaksTheDriversLanguageInUtf8) {
  // The POSIX locale has no umlauts, so names such as Größe can come out right only if the output
  // is UTF-8 regardless of the locale.
  Environment env = {
      {"ZEDOVOVA_PROFILES", kUnset}, {"XDG_CONFIG_HOME", "/nonexistent"}, {"LC_ALL", "POSIX"}};
  // Item types by the driver's own names in that language, from the folder.
  Outcome o = RunDetached({"folders", "--lang", "de", "--format", "csv"}, env);
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  EXPECT_NE(o.strOut.find("Personal Folders@Calendar,Termin,"), std::string::npos) << o.strOut;
  EXPECT_NE(o.strOut.find("Personal Folders@Journal,Journaleintrag,"), std::string::npos);

  // Field names in German, converted from the language's code page.
  o = RunDetached({"read", "--lang", "de", "--location", "Personal Folders@Inbox", "--fields",
                   "Betreff,Größe", "--format", "json", "--limit", "1"},
                  env);
  // The field names on the command line are UTF-8 as well and have to be matched against the
  // driver's names in its own code page; exit code 0 shows that both were found.
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<json> records = JsonLines(o.strOut);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0]["Größe"].is_number()) << o.strOut;

  // An English item-type name is not the German driver's.
  o = RunDetached(
      {"read", "--lang", "de", "--location", "Personal Folders@Journal", "--type", "Journal Entry"},
      env);
  // The type given does not exist in this language, which counts as a wrong argument. The message
  // lists the valid names in German, so the user can correct the command without looking them up.
  EXPECT_EQ(o.nExit, 2);
  EXPECT_NE(o.strErr.find("E-Mail, Termin, Kontakt, Aufgabe, Journaleintrag"), std::string::npos)
      << o.strErr;
}

// Under a German driver and a UTF-8 locale, item texts come in the ANSI code page (UTF-8) and
// the driver's own texts in the language's (1252): every text reads as it was written.
TEST_F(CliTest, UnderGermanEachTextIsDecodedInItsOwnCodePage) {
  // Each text here has non-ASCII characters, and they come from both sides: the subjects and the
  // user field from the store, the field names and importance levels from the driver. Decoding all
  // of them with one code page would spoil one of the two groups.
  Write("german.json", R"({"store": "Briefe", "folders": [
    {"name": "Posteingang", "itemType": "mail", "items": [
      {"Subject": "Grüße €", "Importance": 2,
       "UserProperties": [{"Name": "Größe", "Type": 1, "Value": "Öl €"}]},
      {"Subject": "Plain", "Importance": 0}]}]})");
  Write("german.ini", "[Profiles]\nDefault=Work\n\n[Profile Work]\nStore1=german.json\n");
  Environment env = Env({{"ZEDOVOVA_PROFILES", Path("german.ini")}});
  Outcome o = RunDetached({"read", "--lang", "de", "--location", "Briefe@Posteingang", "--fields",
                           "Betreff,Wichtigkeit", "--format", "json"},
                          env);
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<json> records = JsonLines(o.strOut);
  ASSERT_EQ(records.size(), 2u) << o.strOut;
  EXPECT_EQ(records[0]["Betreff"], "Grüße €");
  // This text has 16 characters and fits the field. The one for low importance, "Niedrige
  // Wichtigkeit", has 20 and comes back with 17, one less than the field's 18 bytes.
  EXPECT_EQ(records[0]["Wichtigkeit"], "Hohe Wichtigkeit");
  EXPECT_EQ(records[1]["Wichtigkeit"], "Niedrige Wichtigk");  // cut to the field's 18 bytes

  // A user-defined field's name begins with an item's text.
  o = RunDetached({"read", "--lang", "de", "--location", "Briefe@Posteingang", "--fields",
                   "Größe (Benutzerdefiniert)", "--format", "json", "--limit", "1"},
                  env);
  // This one name joins both sources: "Größe" is the property's name in the store and the part in
  // brackets is the driver's addition. Each half has to be decoded in its own way for the name to
  // match what was asked for.
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  records = JsonLines(o.strOut);
  ASSERT_EQ(records.size(), 1u) << o.strOut;
  EXPECT_EQ(records[0]["Größe (Benutzerdefiniert)"], "Öl €");

  // A text key is an item's text too.
  o = RunDetached({"lookup", "--lang", "de", "--location", "Briefe@Posteingang", "--key-field",
                   "Betreff", "--key", "Grüße €", "--fields", "Wichtigkeit", "--format", "csv"},
                  env);
  // The key has to make the opposite way, from UTF-8 on the command line to the encoding the
  // driver compares in. A wrong conversion would find nothing and leave only the header line.
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  EXPECT_EQ(o.strOut, "Wichtigkeit\r\nHohe Wichtigkeit\r\n");

  // The user field's name reads whole where the fields are listed.
  o = RunDetached(
      {"describe", "--lang", "de", "--location", "Briefe@Posteingang", "--format", "csv"}, env);
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  // The line end in front ties the name to the start of a row, and the comma after it shows that
  // the name was not cut.
  EXPECT_NE(o.strOut.find("\r\nGröße (Benutzerdefiniert),"), std::string::npos) << o.strOut;
  EXPECT_NE(o.strOut.find("\r\nÄnderungsdatum,"), std::string::npos) << o.strOut;
}

// =============================================================================================
// folders, tables, describe
// =============================================================================================

TEST_F(CliTest, FoldersListsLocationTypeAndCountInEveryFormat) {
  Outcome o = RunDetached({"folders", "--format", "csv"}, Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(ParseCsv(o.strOut, rows)) << o.strOut;
  // The store itself comes first as a location without a folder part, typed as mail and with no
  // items of its own. That makes four rows for the three folders in the fixture.
  const std::vector<std::vector<std::string>> kExpected = {
      {"Location", "Item Type", "Items"}, {"Mailbox", "Mail", "0"},
      {"Mailbox@Inbox", "Mail", "3"},     {"Mailbox@Journal", "Journal Entry", "1"},
      {"Mailbox@Notes", "Note", "1"},
  };
  EXPECT_EQ(rows, kExpected);

  o = RunDetached({"folders", "--format", "json"}, Env());
  ASSERT_EQ(o.nExit, 0);
  std::vector<json> records = JsonLines(o.strOut);
  ASSERT_EQ(records.size(), 4u);
  // The count is a JSON number, not a text; comparing parsed values also leaves the order of the
  // keys open.
  EXPECT_EQ(records[1],
            json::parse(R"({"Location":"Mailbox@Inbox","Item Type":"Mail","Items":3})"));

  o = RunDetached({"folders"}, Env());
  ASSERT_EQ(o.nExit, 0);
  std::vector<std::string> lines = Lines(o.strOut);
  ASSERT_EQ(lines.size(), 6u);  // header, rule, four folders
  EXPECT_EQ(lines[0].rfind("Location", 0), 0u);
  // The widest location, "Mailbox@Journal" with 15 characters, sets the width of the first column,
  // so exactly the two spaces between columns follow it here.
  EXPECT_EQ(lines[4].rfind("Mailbox@Journal  Journal Entry", 0), 0u) << lines[4];
}

TEST_F(CliTest, StoreFilesMakeTheProfileInPlaceOfTheProfilesFile) {
  // The profiles file names only a broken store: --store must not look at it.
  Write("profiles.ini", "[Profiles]\nDefault=Broken\n\n[Profile Broken]\nStore1=broken.json\n");
  Write("second.json",
        R"({"store": "Second", "folders": [{"name": "Inbox", "itemType": "mail"}]})");
  Outcome o = RunDetached({"folders", "--format", "csv", "--store", Path("mailbox.json"), "--store",
                           Path("second.json")},
                          Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(ParseCsv(o.strOut, rows)) << o.strOut;
  // One header, four rows for the first store (itself and three folders) and two for the second
  // (itself and its Inbox) make seven. Row 5 is therefore where the second store begins.
  ASSERT_EQ(rows.size(), 7u) << o.strOut;
  EXPECT_EQ(rows[1][0], "Mailbox");
  EXPECT_EQ(rows[5][0], "Second") << "the stores in the order given";

  o = RunDetached({"read", "--store", Path("mailbox.json"), "--location", "Mailbox@Inbox",
                   "--fields", "Subject", "--format", "json", "--limit", "1"},
                  Env());
  EXPECT_EQ(o.nExit, 0) << o.strErr;
  EXPECT_EQ(JsonLines(o.strOut).size(), 1u);

  // A store file that does not exist is a store error, 6. Giving stores and a profile together is
  // a usage error, 2, because both say which stores to open.
  struct Case {
    std::vector<std::string> args;
    int nExit;
  } cases[] = {
      {{"folders", "--store", Path("nowhere.pst")}, 6},
      {{"folders", "--store", Path("mailbox.json"), "--profile", "Work"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(RunDetached(c.args, Env()).nExit, c.nExit);
  }
}

// The same six bytes are read twice: code page 932 takes them as pairs and gives three characters,
// while 1252 takes each byte for a character and gives six. Only the option differs between the
// two runs.
TEST_F(CliTest, CodePageNamesTheStoresCodePageOfEightBitTexts) {
  // A folder of MSG files from a Japanese Outlook: a Shift-JIS subject and no code page.
  const std::string store = Path("Japan");
  ASSERT_EQ(::mkdir(store.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((store + "/Inbox").c_str(), 0700), 0);
  ASSERT_TRUE(testsupport::WriteMsgFile(store + "/Inbox/1.msg",
                                        {{0x001A001E, testsupport::BytesOf("IPM.Note")},
                                         {0x0037001E, {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}}}));
  auto subject = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"read",     "--store", store,      "--location", "Japan@Inbox",
                                     "--fields", "Subject", "--format", "json"};
    args.insert(args.end(), more.begin(), more.end());
    // The environment variable is removed so that the option alone, or its absence, decides the
    // code page.
    Outcome o = RunDetached(args, Env({{"ZEDOVOVA_STORE_CODE_PAGE", kUnset}}));
    EXPECT_EQ(o.nExit, 0) << o.strErr;
    std::vector<json> rows = JsonLines(o.strOut);
    // When there is not exactly one record, the whole output comes back in angle brackets, so the
    // failed comparison shows what was printed instead of indexing into an empty list.
    return rows.size() == 1 ? rows[0]["Subject"].get<std::string>() : "<" + o.strOut + ">";
  };
  EXPECT_EQ(subject({"--code-page", "932"}), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  EXPECT_EQ(subject({}), "\xE2\x80\x9C\xC3\xBA\xE2\x80\x93{\xC5\x92\xC3\xAA")
      << "1252 when none is named";

  // A name and a negative number are no code page numbers at all and are usage errors, as is the
  // option without a store to apply it to. The last case is a well-formed number that is refused
  // only when the store is opened, hence 6 instead of 2.
  struct Case {
    std::vector<std::string> args;
    int nExit;
    const char* pszMessage;
  } cases[] = {
      {{"folders", "--store", store, "--code-page", "sjis"}, 2, "--code-page takes"},
      {{"folders", "--store", store, "--code-page", "-932"}, 2, "--code-page takes"},
      {{"folders", "--code-page", "932"}, 2, "goes with --store"},
      {{"folders", "--store", store, "--code-page", "50220"}, 6, "code page 50220"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Outcome o = RunDetached(c.args, Env());
    EXPECT_EQ(o.nExit, c.nExit);
    EXPECT_NE(o.strErr.find(c.pszMessage), std::string::npos) << o.strErr;
  }
}

TEST_F(CliTest, TablesOffersTheFolderNameWhereThePatternMatches) {
  struct Case {
    const char* pszPattern;
    const char* pszExpected;
  };
  // The pattern works like LIKE in SQL and ignores case: "inb%" takes any ending and "_nbox" any
  // first character. It must cover the whole name, so "box" does not match "Inbox". No match is an
  // answer and not an error: only the header comes out. An empty pattern counts as none.
  const Case kCases[] = {{"", "Table\r\nInbox\r\n"},
                         {"inb%", "Table\r\nInbox\r\n"},
                         {"_nbox", "Table\r\nInbox\r\n"},
                         {"box", "Table\r\n"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszPattern);
    Outcome o = RunDetached(
        {"tables", "--location", "Mailbox@Inbox", "--pattern", c.pszPattern, "--format", "csv"},
        Env());
    EXPECT_EQ(o.nExit, 0) << o.strErr;
    EXPECT_EQ(o.strOut, c.pszExpected);
  }
}

TEST_F(CliTest, DescribeGivesEveryFieldsValueFormKeyFormAndIndex) {
  Outcome o = RunDetached({"describe", "--location", "Mailbox@Inbox", "--format", "csv"}, Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(ParseCsv(o.strOut, rows));
  ASSERT_GT(rows.size(), 20u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Name", "Kind", "Type", "Length", "Key Type",
                                               "Key Size", "Indexed"}));
  // Indexed by the first column, so the checks below do not depend on the order in which the
  // driver lists its fields.
  std::map<std::string, std::vector<std::string>> byName;
  for (const auto& r : rows) byName[r[0]] = r;
  EXPECT_EQ(byName["Subject"],
            (std::vector<std::string>{"Subject", "text", "11", "256", "11", "256", "true"}));
  // The type of a value and the type of its key are separate columns and need not agree: the memo
  // field has 13 and 11, the date below 9 and 5. Comparing whole rows catches the two being
  // swapped.
  EXPECT_EQ(byName["Message"],
            (std::vector<std::string>{"Message", "memo", "13", "10", "11", "10", "false"}));
  EXPECT_EQ(byName["Received Date"],
            (std::vector<std::string>{"Received Date", "date", "9", "4", "5", "4", "true"}));
  EXPECT_EQ(byName["Received Time"][1], "time");
  EXPECT_EQ(byName["Read"][1], "yes/no");
  EXPECT_EQ(byName["Importance"][1], "enumeration");

  // The type comes from the folder: the journal describes journal fields.
  o = RunDetached({"describe", "--location", "Mailbox@Journal", "--format", "json"}, Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  // No item type is given to the command, so finding a field that belongs to journal entries shows
  // that it took the type from the folder.
  bool bHasType = false;
  for (const json& j : JsonLines(o.strOut)) bHasType = bHasType || j["Name"] == "Type";
  EXPECT_TRUE(bHasType);
}

// =============================================================================================
// read: formats and values
// =============================================================================================

const char kReadFields[] = "Subject,Size,Read,Received Date,Received Time,Importance,Categories";

TEST_F(CliTest, ReadAsJsonGivesTypedValuesInTheOrderAsked) {
  // The option is given twice: the second list is added to the first rather than replacing it, so
  // the reminder date comes last in each record.
  Outcome o = RunDetached({"read", "--location", "Mailbox@Inbox", "--fields", kReadFields,
                           "--fields", "Reminder Date", "--format", "json"},
                          Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  EXPECT_TRUE(o.strErr.empty()) << "nothing extra on a stderr that is no terminal: " << o.strErr;
  std::vector<std::string> lines = Lines(o.strOut);
  // Three items give four records: "Plain" has no category and still gives one, with a null, the
  // second mail gives one for Red and one for Blue, and the third gives one.
  ASSERT_EQ(lines.size(), 4u);  // the second mail has two categories
  // Keys in the order asked for, values typed.
  EXPECT_EQ(lines[0],
            R"({"Subject":"Plain","Size":100,"Read":false,"Received Date":"2024-03-01",)"
            R"("Received Time":"09:30:05","Importance":"Normal importance","Categories":null,)"
            R"("Reminder Date":null})");
  std::vector<json> records = JsonLines(o.strOut);
  EXPECT_EQ(records[1]["Subject"], "Comma, \"quotes\" and\nline break");
  // The store keeps the opposite flag: its UnRead is false for this mail, so the field Read is
  // true.
  EXPECT_EQ(records[1]["Read"], true);
  EXPECT_EQ(records[1]["Received Date"], "1999-12-31");
  EXPECT_EQ(records[1]["Received Time"], "23:59:59");
  EXPECT_EQ(records[1]["Categories"], "Red");
  EXPECT_EQ(records[2]["Categories"], "Blue");
  EXPECT_EQ(records[3]["Subject"], "Grüße aus Köln");
  EXPECT_EQ(records[3]["Received Date"], "2024-02-29");
  EXPECT_EQ(records[3]["Importance"], "Low importance");
  EXPECT_EQ(records[3]["Categories"], "Grün");
}

TEST_F(CliTest, ReadAsCsvFollowsRfc4180) {
  Outcome o = RunDetached({"read", "--location", "Mailbox@Inbox", "--fields", kReadFields,
                           "--format", "csv", "--skip-lists"},
                          Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(ParseCsv(o.strOut, rows)) << o.strOut;
  // Missing values need a look here: the third mail has no UnRead in the fixture and is expected
  // as read. The header has six names although seven were asked for, since the list field is left
  // out with its values.
  const std::vector<std::vector<std::string>> kExpected = {
      {"Subject", "Size", "Read", "Received Date", "Received Time", "Importance"},
      {"Plain", "100", "false", "2024-03-01", "09:30:05", "Normal importance"},
      {"Comma, \"quotes\" and\nline break", "2048", "true", "1999-12-31", "23:59:59",
       "High importance"},
      {"Grüße aus Köln", "7", "true", "2024-02-29", "00:00:00", "Low importance"},
  };
  EXPECT_EQ(rows, kExpected) << "--skip-lists leaves Categories out: one record per item";
  // ParseCsv has already undone the quoting, so the raw text is checked too: quotes are doubled,
  // and the line feed inside the value stays a single one, unlike the CR LF that ends a record.
  EXPECT_NE(o.strOut.find("\"Comma, \"\"quotes\"\" and\nline break\""), std::string::npos);
}

TEST_F(CliTest, TextsComeOutAsUtf8WhateverTheDriversCodePage) {
  // The driver's texts follow the locale's code page; the output is UTF-8 in every one.
  const char* const kLocales[] = {"C.UTF-8", "de_DE.ISO-8859-1", "de_DE.CP1252", "POSIX"};
  // Holds the output under the first locale. The later ones must equal it byte for byte, so a
  // difference anywhere in the text is caught and not just one in the line searched for.
  std::string reference;
  for (const char* locale : kLocales) {
    SCOPED_TRACE(locale);
    Outcome o = RunDetached({"read", "--location", "Mailbox@Inbox", "--fields",
                             "Subject,Categories", "--format", "csv"},
                            Env({{"LC_ALL", locale}}));
    ASSERT_EQ(o.nExit, 0) << o.strErr;
    EXPECT_NE(o.strOut.find("Grüße aus Köln,Grün\r\n"), std::string::npos) << o.strOut;
    if (reference.empty()) reference = o.strOut;
    EXPECT_EQ(o.strOut, reference);
  }
}

TEST_F(CliTest, TheTableFitsTheWidthAndSaysWhatItLeftOut) {
  // A width of 200 leaves room for all columns, so this run shows the layout without any cutting;
  // the message stream must then stay empty.
  Outcome wide = RunDetached({"read", "--location", "Mailbox@Inbox", "--fields", kReadFields},
                             Env({{"COLUMNS", "200"}}));
  ASSERT_EQ(wide.nExit, 0) << wide.strErr;
  std::vector<std::string> lines = Lines(wide.strOut);
  ASSERT_EQ(lines.size(), 6u);  // header, rule, four records
  // Columns line up: each starts where its header starts; numbers are right-aligned under it.
  const std::string& header = lines[0];
  // The positions are taken from the header, so the test does not depend on column widths. They
  // count bytes, which equals columns only while the text to the left is ASCII; the rows compared
  // with them, 2 and 3, are ASCII throughout.
  std::size_t nSize = header.find("Size"), nDate = header.find("Received Date"),
              nCategories = header.find("Categories");
  ASSERT_NE(nCategories, std::string::npos) << header;
  EXPECT_EQ(header.rfind("Subject", 0), 0u);
  EXPECT_EQ(lines[1].find_first_not_of("- "), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].substr(0, 5), "Plain");
  // The column is four wide, as its header and the value 2048 are. The three digits of 100
  // therefore start one place further right, which proves the alignment.
  EXPECT_EQ(lines[2].substr(nSize + 1, 3), "100") << lines[2];
  EXPECT_EQ(lines[3].substr(nSize, 4), "2048") << lines[3];
  EXPECT_EQ(lines[2].substr(nDate, 10), "2024-03-01") << lines[2];
  // The comparison runs to the end of the line, so it also shows that the last column is not
  // padded with spaces.
  EXPECT_EQ(lines[3].substr(nCategories), "Red");
  // A line break inside a value does not break the row.
  EXPECT_EQ(lines[3].rfind("Comma, \"quotes\" and line break", 0), 0u) << lines[3];
  EXPECT_TRUE(wide.strErr.empty());

  for (int nWidth : {60, 30, 12}) {
    SCOPED_TRACE(nWidth);
    Outcome o = RunDetached({"read", "--location", "Mailbox@Inbox", "--fields", kReadFields},
                            Env({{"COLUMNS", std::to_string(nWidth)}}));
    ASSERT_EQ(o.nExit, 0) << o.strErr;
    std::vector<std::string> narrow = Lines(o.strOut);
    ASSERT_EQ(narrow.size(), 6u);
    // The width is compared in characters, because the ellipsis alone takes three bytes in UTF-8
    // and would make a line that fits look too long.
    for (const std::string& line : narrow) EXPECT_LE(Utf8Length(line), std::size_t(nWidth)) << line;
    EXPECT_EQ(narrow[0].rfind("Subj", 0), 0u) << narrow[0];
    // At 30 and 12 some columns have to go, and the command must say so on standard error. At 60
    // the test leaves open whether narrowing is enough.
    if (nWidth <= 30) {
      EXPECT_NE(o.strErr.find("are left out"), std::string::npos) << o.strErr;
    }
    // Cut values end in an ellipsis rather than just stopping.
    EXPECT_NE(narrow[3].find("\xE2\x80\xA6"), std::string::npos) << narrow[3];
  }
}

TEST_F(CliTest, TheTableLeavesOutEmptyColumnsBeforeNarrowingOrDroppingOthers) {
  // In 25 columns there is room for a subject of 19, a gap of 2 and a size of 4 once the empty BCC
  // column is gone. The cut subject below has 18 characters and the ellipsis, which fills its 19
  // exactly.
  Outcome o = RunDetached({"read", "--location", "Mailbox@Inbox", "--fields", "Subject,BCC,Size"},
                          Env({{"COLUMNS", "25"}}));
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<std::string> lines = Lines(o.strOut);
  ASSERT_EQ(lines.size(), 5u);  // header, rule, three items
  EXPECT_EQ(lines[0], "Subject              Size") << "BCC is empty in every record";
  EXPECT_EQ(lines[3], "Comma, \"quotes\" an\xE2\x80\xA6  2048");
  // The dropped column is reported although it was empty, so the user does not take the field for
  // one that does not exist.
  EXPECT_NE(o.strErr.find("1 of 3 columns"), std::string::npos) << o.strErr;
}

TEST_F(CliTest, MemoFieldsAndLimits) {
  // A memo field asked for by name is read without --memo; that option is needed only when no
  // fields are named, as in the next run.
  Outcome o = RunDetached({"read", "--location", "Mailbox@Inbox", "--fields", "Subject,Message",
                           "--format", "json", "--limit", "2"},
                          Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<json> records = JsonLines(o.strOut);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["Message"], "first body");
  EXPECT_EQ(records[1]["Message"], "second        body") << "a tab reads as eight spaces";

  o = RunDetached(
      {"read", "--location", "Mailbox@Inbox", "--format", "json", "--memo", "--skip-lists"}, Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  records = JsonLines(o.strOut);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["Message"], "first body");
  // Unlike an empty date or list, which reads as null, a missing memo is a text of length zero.
  EXPECT_EQ(records[2]["Message"], "") << "an absent body is an empty text";
  EXPECT_FALSE(records[0].contains("Categories"));

  // Zero is a valid limit and does not mean "no limit"; a program that reads the CSV still gets
  // the column names.
  o = RunDetached({"read", "--location", "Mailbox@Inbox", "--limit", "0", "--format", "csv"},
                  Env());
  EXPECT_EQ(o.nExit, 0);
  EXPECT_EQ(Lines(o.strOut).size(), 1u) << "only the header";
}

// =============================================================================================
// lookup
// =============================================================================================

TEST_F(CliTest, LookupFindsEveryMatchingRecordThroughTheDriver) {
  struct Case {
    const char* pszField;
    const char* pszKey;
    std::vector<std::string> subjects;
  };
  // The keys are typed as text and converted to suit the field. An enumeration takes its number,
  // although its value reads as words. "Read" matches two mails, both expected in the order of the
  // folder. No mail has the size 5, which gives an empty result and exit code 0.
  const Case kCases[] = {
      {"Subject", "Plain", {"Plain"}},
      {"Subject", "Grüße aus Köln", {"Grüße aus Köln"}},
      {"Importance", "2", {"Comma, \"quotes\" and\nline break"}},
      {"Received Date", "2024-02-29", {"Grüße aus Köln"}},
      {"Received Time", "09:30:05", {"Plain"}},
      {"Read", "true", {"Comma, \"quotes\" and\nline break", "Grüße aus Köln"}},
      {"Size", "5", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.pszField) + "=" + c.pszKey);
    Outcome o = RunDetached(
        {"lookup", "--location", "Mailbox@Inbox", "--key-field", c.pszField, "--key", c.pszKey,
         "--fields", "Subject", "--skip-lists", "--format", "json", "--restart"},
        Env());
    ASSERT_EQ(o.nExit, 0) << o.strErr;
    std::vector<std::string> subjects;
    for (const json& j : JsonLines(o.strOut)) subjects.push_back(j["Subject"]);
    EXPECT_EQ(subjects, c.subjects);
  }
  Outcome o = RunDetached({"lookup", "--location", "Mailbox@Inbox", "--key-field", "Received Date",
                           "--key", "yesterday"},
                          Env());
  // A key that cannot be converted is a wrong argument, so it exits with 2 and the message shows
  // the form expected, rather than reporting that nothing was found.
  EXPECT_EQ(o.nExit, 2);
  EXPECT_NE(o.strErr.find("YYYY-MM-DD"), std::string::npos) << o.strErr;
  o = RunDetached({"lookup", "--location", "Mailbox@Inbox", "--key-field", "Message", "--key", "x"},
                  Env());
  // The field exists but cannot be searched, and this shares its code with a field that does not
  // exist.
  EXPECT_EQ(o.nExit, 3) << "a memo field is no index";
}

// =============================================================================================
// Errors and exit codes
// =============================================================================================

TEST_F(CliTest, ErrorsSayWhatWentWrongWithTheirOwnExitCodes) {
  struct Case {
    const char* pszName;
    std::vector<std::string> args;
    Environment env;
    int nExit;
    std::vector<std::string> messages;
  };
  // The codes tell a script where to look: 2 for the arguments, 3 for a field, 4 for a folder, 5
  // for the profile or password, 6 for a store or the profiles file, 7 for the driver, 8 for
  // output that cannot be written, and 1 for other failures while reading. A new case must fit
  // into this scheme.
  const Case kCases[] = {
      {"unknown field",
       {"read", "--location", "Mailbox@Inbox", "--fields", "Subject,Subjekt"},
       {},
       3,
       {"no field 'Subjekt'", "'Subject'", "zedovova describe"}},
      {"unknown key field",
       {"lookup", "--location", "Mailbox@Inbox", "--key-field", "Nope", "--key", "1"},
       {},
       3,
       {"no field 'Nope'"}},
      {"folder not found",
       {"read", "--location", "Mailbox@Inbx"},
       {},
       4,
       {"no folder is at location 'Mailbox@Inbx'", "nearest", "\n  Mailbox@Inbox\n"}},
      {"folder not found with a type",
       {"read", "--location", "Mailbox@Jurnal", "--type", "Journal Entry"},
       {},
       4,
       {"\n  Mailbox@Journal\n"}},
      {"unknown item type",
       {"read", "--location", "Mailbox@Inbox", "--type", "Mails"},
       {},
       2,
       {"'Mails' names no table", "Mail, Appointment, Contact, Task, Journal Entry"}},
      {"notes have no table", {"read", "--location", "Mailbox@Notes"}, {}, 1, {"no table for"}},
      {"unknown profile", {"read", "--profile", "Nobody"}, {}, 5, {"Nobody", "--profile"}},
      {"malformed store",
       {"read", "--profile", "Broken"},
       {},
       6,
       {"broken.json", "is malformed", "itemType"}},
      {"missing store",
       {"folders", "--profile", "Missing"},
       {},
       6,
       {"missing.json", "cannot be opened"}},
      {"unreadable profiles file",
       {"read"},
       {{"ZEDOVOVA_PROFILES", "/nonexistent/profiles.ini"}},
       6,
       {"/nonexistent/profiles.ini"}},
      {"no driver",
       {"--driver", "/nonexistent/zedovova.so", "read"},
       {},
       7,
       {"/nonexistent/zedovova.so", "--driver"}},
      {"unwritable export",
       {"export", "--sqlite", "/nonexistent/dir/out.db"},
       {},
       8,
       {"/nonexistent/dir/out.db"}},
      {"connection file missing",
       {"read", "--connection", "/nonexistent/x.conn"},
       {},
       2,
       {"/nonexistent/x.conn"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // A case's own variables come after the fixture's defaults and replace them, which is how the
    // case with the unreadable profiles file gets its path in.
    Outcome o = RunDetached(c.args, Env(c.env));
    EXPECT_EQ(o.nExit, c.nExit) << o.strErr;
    for (const std::string& m : c.messages)
      EXPECT_NE(o.strErr.find(m), std::string::npos) << o.strErr;
    // A failed command leaves standard output empty, so nothing incomplete is handed on through a
    // pipe.
    EXPECT_TRUE(o.strOut.empty()) << o.strOut;
  }
}

TEST_F(CliTest, PasswordsComeFromAFileTheEnvironmentStdinOrThePrompt) {
  Write("right.txt", "right-password\n");
  Write("wrong.txt", "wrong-password\n");
  // The line end is no part of the password, whichever system wrote it.
  Write("crlf.txt", "right-password\r\nsecond line\n");
  // This file ends in a lone CR, which is taken off as a line end. The case with a CR in the
  // middle of the text shows the limit: there it belongs to the password, which is then wrong.
  Write("cr.txt", "right-password\r");
  const std::vector<std::string> kRead = {"read",       "--profile",     "Locked",
                                          "--location", "Mailbox@Inbox", "--fields",
                                          "Subject",    "--format",      "csv"};
  // Works on a copy of the base arguments, so the cases cannot influence each other.
  auto with = [&kRead](std::vector<std::string> more) {
    std::vector<std::string> args = kRead;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  struct Case {
    const char* pszName;
    std::vector<std::string> args;
    Environment env;
    std::string input;
    int nExit;
  };
  // The refusals give 5. The last case has no password from any source, and since RunDetached
  // starts the command without a controlling terminal, it cannot ask for one and must give up
  // instead of waiting.
  const Case kCases[] = {
      {"file", with({"--password-file", Path("right.txt")}), {}, "", 0},
      {"environment", kRead, {{"ZEDOVOVA_PASSWORD", "right-password"}}, "", 0},
      {"stdin", with({"--password-stdin"}), {}, "right-password\n", 0},
      {"file, CR LF", with({"--password-file", Path("crlf.txt")}), {}, "", 0},
      {"file, CR at its end", with({"--password-file", Path("cr.txt")}), {}, "", 0},
      {"stdin, CR LF", with({"--password-stdin"}), {}, "right-password\r\n", 0},
      {"stdin, no line end", with({"--password-stdin"}), {}, "right-password", 0},
      {"stdin, a CR inside", with({"--password-stdin"}), {}, "right-\rpassword\n", 5},
      {"wrong file", with({"--password-file", Path("wrong.txt")}), {}, "", 5},
      {"wrong environment", kRead, {{"ZEDOVOVA_PASSWORD", "wrong-password"}}, "", 5},
      {"none, no terminal to ask", kRead, {}, "", 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Outcome o = RunDetached(c.args, Env(c.env), c.input);
    EXPECT_EQ(o.nExit, c.nExit) << o.strErr;
    if (c.nExit == 0) {
      EXPECT_NE(o.strOut.find("Plain\r\n"), std::string::npos);
    }
    if (c.nExit == 5) {
      EXPECT_NE(o.strErr.find("password"), std::string::npos) << o.strErr;
    }
    // Searched in both streams and for both passwords, in the successful cases too, so a password
    // that slips into any message is found.
    for (const char* pszSecret : {"right-password", "wrong-password"}) {
      EXPECT_EQ((o.strOut + o.strErr).find(pszSecret), std::string::npos) << "never shown";
    }
  }

  // On a terminal the command asks, without echo.
  Outcome o = RunOnTerminal(kRead, "right-password\r", "Password for profile 'Locked': ", Env());
  EXPECT_EQ(o.nExit, 0) << o.strOut;
  EXPECT_NE(o.strOut.find("Plain"), std::string::npos) << o.strOut;
  // With echo on, the terminal would send the typed characters back and they would be in the
  // collected output.
  EXPECT_EQ(o.strOut.find("right-password"), std::string::npos) << "echoed: " << o.strOut;
}

// A password from standard input is read byte by byte up to its line end: a stdio buffer would
// keep it (and whatever followed it) for the life of the process. What the command left in the
// pipe shows how much it took (a pipe, unlike a file, is not set back when the command exits).
TEST_F(CliTest, APasswordFromStandardInputIsReadWithoutABuffer) {
  // These 6001 bytes are more than the 4096 a stdio buffer usually holds for a pipe, so a buffered
  // read would visibly take some. With the 15 bytes of the password line they still fit into a
  // Linux pipe's buffer, so both writes finish before there is a reader.
  const std::string rest = std::string(6000, 'x') + "\n";
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "right-password\n", 15), 15);
  ASSERT_EQ(::write(pipeFds[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(pipeFds[1]);
  // Forks by itself instead of calling RunDetached, because the test must keep the reading end of
  // the input pipe to see afterwards what is still in it.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[0], 0);
    // Both outputs are thrown away, so the command cannot block on a pipe that nobody reads and
    // its exit code is all it reports.
    const int nNull = ::open("/dev/null", O_WRONLY);
    ::dup2(nNull, 1);
    ::dup2(nNull, 2);
    Exec({"folders", "--profile", "Locked", "--password-stdin", "--format", "csv"}, Env());
  }
  // The command has to be finished before the pipe is read below; otherwise the test could take
  // bytes the command was still about to read. A code of 0 also shows that the password was
  // complete.
  EXPECT_EQ(Reap(pid, true), 0) << "the password was not taken";
  std::string left;
  char buffer[4096];
  // The loop ends because the writing end was closed above and the child, with its copies, is
  // gone. An open copy anywhere would make the last read wait forever.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    left.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  EXPECT_EQ(left.size(), rest.size()) << "the command read past the password's line";
  EXPECT_EQ(left, rest);
}

// Store paths that are no plain files, and a folder of MSG files whose links lead above it and to
// the root of the file system: clear messages, and a walk that shows the real folders and ends.
TEST_F(CliTest, StorePathsThatAreNoPlainFilesSayWhatTheyAre) {
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The command
  // must therefore look at the kind of file first, or the run would last until the deadline.
  ASSERT_EQ(::mkfifo(Path("pipe.json").c_str(), 0600), 0);
  ::symlink("loop.json", Path("loop.json").c_str());
  const struct {
    const char* pszWhat;
    std::vector<std::string> args;
    std::string strMessage;
  } kCases[] = {
      {"a FIFO", {"folders", "--store", Path("pipe.json")}, "is a FIFO (named pipe)"},
      {"a device", {"folders", "--store", "/dev/zero"}, "is a device"},
      {"a loop of links",
       {"folders", "--store", Path("loop.json")},
       "cannot be examined: Too many levels of symbolic links"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    Outcome o = RunDetached(c.args, Env());
    // All three are faults of the store, so they share exit code 6; what tells them apart is the
    // message.
    EXPECT_EQ(o.nExit, 6) << o.strErr;
    EXPECT_NE(o.strErr.find(c.strMessage), std::string::npos) << o.strErr;
  }

  // A folder of MSG files whose links lead above it and to the root of the file system: the
  // walk shows the real folders and ends.
  std::filesystem::create_directories(Path("msgs/Inbox"));
  std::filesystem::create_directories(Path("msgs/Archive/2019"));
  Write("msgs/Inbox/.folder", "IPF.Note\n");
  // The first link leads to the folder above the store, the second to the root of the file system,
  // the third from Archive/2019 two levels up to the store itself. Following the third would come
  // round in a circle without end.
  std::filesystem::create_directory_symlink("..", Path("msgs/up"));
  std::filesystem::create_directory_symlink("/", Path("msgs/root"));
  std::filesystem::create_directory_symlink("../..", Path("msgs/Archive/2019/back"));
  Outcome o = RunDetached({"folders", "--format", "json", "--store", Path("msgs")}, Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<std::string> locations;
  for (const json& folder : JsonLines(o.strOut)) locations.push_back(folder["Location"]);
  // The two real branches are listed in alphabetical order with each level joined by "@". None of
  // the three links appears as a folder of its own.
  EXPECT_EQ(locations,
            (std::vector<std::string>{"msgs", "msgs@Archive", "msgs@Archive@2019", "msgs@Inbox"}));
}

// One store listed under three spellings (as given, through "/./", through a link) is one store,
// whatever its kind: its folders come once, as for the store listed alone.
TEST_F(CliTest, TheSameStoreUnderThreeSpellingsIsListedOnce) {
  std::filesystem::create_directories(Path("msgs/Inbox"));
  Write("msgs/Inbox/.folder", "IPF.Note\n");
  std::vector<std::string> stores = {Path("mailbox.json"), Path("msgs")};
  const char* pszCorpus = std::getenv("ZEDOVOVA_CORPUS_DIR");
  const std::string pst =
      std::string(pszCorpus != nullptr ? pszCorpus : "") + "/pst/go-pst_32-bit.pst";
  // The PST joins in only where the corpus is available; the JSON store and the folder of MSG
  // files are tested in any case, so there is no need to skip.
  if (pszCorpus != nullptr && ::access(pst.c_str(), R_OK) == 0) stores.push_back(pst);
  for (const std::string& store : stores) {
    SCOPED_TRACE(store);
    const std::size_t nSlash = store.rfind('/');
    const std::string link = Path("link-" + store.substr(nSlash + 1));
    ASSERT_EQ(::symlink(store.c_str(), link.c_str()), 0);
    Outcome once = RunDetached({"folders", "--format", "csv", "--store", store}, Env());
    ASSERT_EQ(once.nExit, 0) << once.strErr;
    // The second spelling puts "/." before the last slash, so "/t/mailbox.json" becomes
    // "/t/./mailbox.json"; the third goes through the link. Comparing the paths as texts would see
    // three stores and list each folder three times.
    Outcome thrice = RunDetached({"folders", "--format", "csv", "--store", store, "--store",
                                  store.substr(0, nSlash) + "/." + store.substr(nSlash), "--store",
                                  link},
                                 Env());
    EXPECT_EQ(thrice.nExit, 0) << thrice.strErr;
    EXPECT_EQ(thrice.strOut, once.strOut);
  }
}

// =============================================================================================
// export
// =============================================================================================

void ExpectExportMatchesRead(const std::string& db, const std::vector<std::string>& locations,
                             const Environment& env) {
  // Reads each location afresh with the command and compares the records with that location's
  // table. The environment must be the one the export ran with, so that both see the same store. A
  // failed ASSERT leaves only this helper and not the test that called it.
  sqlite3* pDb = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const std::string& location : locations) {
    SCOPED_TRACE(location);
    Outcome read = RunDetached({"read", "--location", location, "--format", "json", "--memo"}, env);
    ASSERT_EQ(read.nExit, 0) << read.strErr;
    exportcheck::ExpectTableHoldsRecords(pDb, location, JsonLines(read.strOut));
  }
  sqlite3_close(pDb);
}

TEST_F(CliTest, ExportWritesEveryTableFolderAsReadGivesIt) {
  const std::string db = Path("out.db");
  Outcome o = RunDetached({"export", "--sqlite", db, "--memo"}, Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  // Without a location the export takes in the whole profile. A notes folder has no table, so it
  // is named and passed over without changing the exit code, which is 0 above.
  EXPECT_NE(o.strErr.find("'Mailbox@Notes' left out"), std::string::npos) << o.strErr;
  ExpectExportMatchesRead(db, {"Mailbox", "Mailbox@Inbox", "Mailbox@Journal"}, Env());

  // Exporting again replaces each table rather than adding to it.
  o = RunDetached({"export", "--sqlite", db, "--memo", "--location", "Mailbox@Inbox"}, Env());
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  // Had the second export added its rows, the table would hold each record twice and no longer
  // match what is read.
  ExpectExportMatchesRead(db, {"Mailbox@Inbox"}, Env());
}

TEST(CliSampleExport, TheWholeSampleExportsAsReadGivesIt) {
  testsupport::TempDir files;
  testsupport::TempDir spill;
  Environment env = {{"ZEDOVOVA_PROFILES", kUnset}, {"XDG_CONFIG_HOME", "/nonexistent"}};
  const std::string db = files.Path() + "/sample.db";
  Outcome o = RunDetached({"export", "--sqlite", db, "--memo"}, env);
  ASSERT_EQ(o.nExit, 0) << o.strErr;
  std::vector<std::string> locations;
  // Notes are taken out of the list, because the export makes no table for them and reading them
  // fails.
  for (const json& f : SampleFolders(env))
    if (f["Item Type"] != "Note") locations.push_back(f["Location"]);
  ExpectExportMatchesRead(db, locations, env);
  EXPECT_TRUE(spill.Entries().empty()) << "the driver's memo files are gone";
}

// A store's folder names reach the messages: their control characters must not reach the
// terminal as escape sequences, whichever message quotes them.
TEST_F(CliTest, MessagesShowControlCharactersOfTheStoreAsQuestionMarks) {
  // The escape character is written as a JSON escape in a raw string, so it becomes a real control
  // character only when the store is parsed. The sequence it starts would clear the user's screen.
  Write("escapes.json", R"({"store": "Escapes", "folders": [
    {"name": "Inbox", "itemType": "mail", "items": [{"Subject": "x"}]},
    {"name": "Sticky\u001b[2J", "itemType": "note", "items": [{"Subject": "a note"}]}]})");
  Write("escapes.ini", "[Profile Escapes]\nStore1=escapes.json\n");
  const Environment env = Env({{"ZEDOVOVA_PROFILES", Path("escapes.ini")}});
  struct Case {
    std::vector<std::string> args;
    const char* pszShown;
  };
  // The text comes from two directions, once from a folder name in the store and once from the
  // command line. The exit codes differ between the cases and are not the point, so they are left
  // unchecked.
  const Case kCases[] = {
      {{"export", "--sqlite", Path("escapes.db")}, "'Escapes@Sticky?[2J' left out"},
      {{"read", "--location", "Escapes@Inbox\x1b[2J"}, "location 'Escapes@Inbox?[2J'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome o = RunDetached(c.args, env);
    EXPECT_NE(o.strErr.find(c.pszShown), std::string::npos) << o.strErr;
    EXPECT_EQ(o.strErr.find('\x1b'), std::string::npos) << o.strErr;
  }
}

TEST_F(CliTest, ExportRefusesAFileThatIsNoDatabase) {
  // SQLite looks at the header only on the first real access and not when it opens the file, so
  // the command must also handle an error that comes after a successful open.
  Write("not-a-db.db", std::string(4096, 'x'));
  Outcome o = RunDetached({"export", "--sqlite", Path("not-a-db.db")}, Env());
  EXPECT_EQ(o.nExit, 8);
  EXPECT_NE(o.strErr.find("not-a-db.db"), std::string::npos) << o.strErr;
}

// =============================================================================================
// What the command lost: output it could not write, folders it could not export, records the
// driver skipped
// =============================================================================================

TEST_F(CliTest, OutputThatCannotBeWrittenExitsWithEightAndSaysSo) {
  Write("empty.json", R"({"store": "Empty", "folders": [{"name": "Inbox", "itemType": "mail"}]})");
  const std::vector<std::string> kRead = {"read", "--location", "Mailbox@Inbox"};
  auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  struct Case {
    const char* pszName;
    std::vector<std::string> args;
    bool bSpills = false;  // memo texts go to the spill file, which the file-size limit binds too
  };
  // Covers the commands that print something, in all three formats. Short outputs such as the lone
  // header matter most: they may sit in a buffer until the very end, so the command notices the
  // failure only if it also checks the last flush.
  const Case kCases[] = {
      {"read as a table", kRead},
      {"read as csv", with(kRead, {"--format", "csv"})},
      {"read as json, memo texts and all", with(kRead, {"--format", "json", "--memo"}), true},
      {"an empty folder's header", {"read", "--store", Path("empty.json"), "--format", "csv"}},
      {"lookup",
       {"lookup", "--location", "Mailbox@Inbox", "--key-field", "Importance", "--key", "1"}},
      {"describe", {"describe", "--location", "Mailbox@Inbox"}},
      {"folders", {"folders", "--format", "json"}},
      {"tables", {"tables", "--location", "Mailbox@Inbox"}},
      {"info", {"info"}},
      {"help", {"read", "--help"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // A full disk, and a file that may not grow.
    Outcome full = RunWithStdout(c.args, Env(), ::open("/dev/full", O_WRONLY));
    EXPECT_EQ(full.nExit, 8) << full.strErr;
    EXPECT_NE(full.strErr.find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << full.strErr;
    // The limit of 16 bytes applies to each file the command writes, not just to its standard
    // output. It is small enough that even the shortest of these outputs does not fit.
    Outcome limited = RunWithStdout(
        c.args, Env(), ::open(Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 16);
    if (c.bSpills) {
      // The second body does not fit below the limit: the read fails first, and says why.
      EXPECT_EQ(limited.nExit, 1) << limited.strErr;
      EXPECT_NE(limited.strErr.find("reading record 2 failed: The memo file cannot grow: File too "
                                    "large (the process's file-size limit is 16 bytes)"),
                std::string::npos)
          << limited.strErr;
      continue;
    }
    // The same exit code as for the full disk, with the system's other reason (EFBIG) in the
    // message.
    EXPECT_EQ(limited.nExit, 8) << limited.strErr;
    EXPECT_NE(limited.strErr.find("cannot write to standard output: File too large"),
              std::string::npos)
        << limited.strErr;
  }
}

TEST_F(CliTest, AReaderThatStopsEarlyEndsTheCommandQuietly) {
  const std::vector<std::string> kCommands[] = {
      {"read", "--location", "Mailbox@Inbox", "--memo", "--format", "csv"},
      {"lookup", "--location", "Mailbox@Inbox", "--key-field", "Importance", "--key", "1",
       "--memo"},
      {"folders"},
      {"info"},
  };
  for (const std::vector<std::string>& args : kCommands) {
    SCOPED_TRACE(args[0]);
    int fds[2];
    // The reading end is closed before the command is started, so its first write already meets a
    // broken pipe and the outcome does not depend on timing. The writing end is closed by
    // RunWithStdout.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // the reader has gone before the first line
    Outcome o = RunWithStdout(args, Env(), fds[1]);
    // RunCollecting restores the default action for SIGPIPE, so a command that did nothing about
    // it would be killed and show up as 141. The expected result is a normal end without a
    // message, as when the output goes to `head`.
    EXPECT_EQ(o.nExit, 0) << o.strErr;
    EXPECT_EQ(o.strErr, "");
    // The driver's memo file is gone too (TearDown): the command ended as it always does.
  }
}

// The export's own file on a full disk: the export stops there, and what it committed before
// is a sound database.
TEST_F(CliTest, ExportStopsWhenItsDatabaseCannotBeWritten) {
  const std::string db = Path("full.db");
  // Two pages: the schema and the first table, not the next.
  Outcome o = RunWithStdout({"export", "--sqlite", db}, Env(), ::open("/dev/null", O_WRONLY), 8192);
  EXPECT_EQ(o.nExit, 8) << o.strErr;
  EXPECT_NE(o.strErr.find("cannot"), std::string::npos) << o.strErr;
  // A folder that comes later must not be mentioned at all. A file that cannot be written would
  // fail again for each one, so here the export ends, whereas a folder that cannot be read lets it
  // go on.
  EXPECT_EQ(o.strErr.find("Mailbox@Journal"), std::string::npos) << "no folder after it";
  sqlite3* pDb = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* pCheck = nullptr;
  // For a sound database this check answers with one row holding the text "ok"; otherwise the rows
  // describe the damage.
  ASSERT_EQ(sqlite3_prepare_v2(pDb, "PRAGMA integrity_check", -1, &pCheck, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(pCheck), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(pCheck, 0)), "ok");
  sqlite3_finalize(pCheck);
  sqlite3_close(pDb);
  // The store's own location is exported first and has no items, so its table is the one that fits
  // below the limit.
  ExpectExportMatchesRead(db, {"Mailbox"}, Env());
}

// A store whose folders fail in both ways a folder can (its items cannot be listed; an item
// cannot be read), between folders that read, one of them with an item the driver skips.
const char kMixed[] = R"({
  "#": "folders that fail between folders that export",
  "store": "Mixed",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "items": [
      {"Subject": "one"},
      {"Subject": "cannot be opened", "raise": ["UserProperties"]},
      {"Subject": "three"},
      {"Subject": "cannot be opened either", "raise": ["UserProperties"]},
      {"Subject": "five"}
    ]},
    {"name": "Shut", "itemType": "mail", "raise": ["Items"]},
    {"name": "Halfway", "itemType": "mail", "items": [
      {"Subject": "fine"}, {"Subject": "fails", "raise": ["Subject"]}]},
    {"name": "Journal", "itemType": "journal", "items": [{"Subject": "Call", "Duration": 5}]}
  ]
})";

TEST_F(CliTest, ExportGoesOnPastAFolderThatFailsAndNamesItAtTheEnd) {
  Write("mixed.json", kMixed);
  Write("mixed.ini", "[Profile Mixed]\nStore1=mixed.json\n");
  const Environment env = Env({{"ZEDOVOVA_PROFILES", Path("mixed.ini")}});
  const std::string db = Path("mixed.db");
  Outcome o = RunDetached({"export", "--sqlite", db, "--memo"}, env);
  // The export carries on after a failure but must not claim success: one failed folder is enough
  // for exit code 1.
  EXPECT_EQ(o.nExit, 1) << o.strErr;
  // Each failure is told where it happens and both folders are named again in the last line, so
  // they are not lost among other messages. The five folders are the store itself, Inbox, Shut,
  // Halfway and Journal.
  for (const char* pszMessage :
       {"Mixed@Shut: not exported: the folder cannot be opened as a table: Stand-in: property "
        "Items of folder Shut raised by the store",
        "Mixed@Halfway: not exported: reading record 2 failed: Stand-in: property Subject of "
        "item 2 in Halfway raised by the store",
        "zedovova export: 2 of 5 folders were not exported: Mixed@Shut, Mixed@Halfway\n"}) {
    EXPECT_NE(o.strErr.find(pszMessage), std::string::npos) << o.strErr;
  }
  // The folders before and after are complete; the failed ones left nothing behind.
  ExpectExportMatchesRead(db, {"Mixed", "Mixed@Inbox", "Mixed@Journal"}, env);
  sqlite3* pDb = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* pCount = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(pDb, "SELECT count(*) FROM sqlite_schema", -1, &pCount, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(pCount), SQLITE_ROW);
  // One entry for each of the three exported folders. Halfway failed only at its second item, when
  // its first had been read, so a fourth entry would mean that an unfinished table was left
  // behind.
  EXPECT_EQ(sqlite3_column_int(pCount, 0), 3);
  sqlite3_finalize(pCount);
  sqlite3_close(pDb);

  // One folder asked for that fails: its own exit code.
  o = RunDetached({"export", "--sqlite", db, "--location", "Mixed@Shut"}, env);
  EXPECT_EQ(o.nExit, 1) << o.strErr;
  o = RunDetached({"export", "--sqlite", db, "--location", "Mixed@Nowhere", "--type", "Mail"}, env);
  EXPECT_EQ(o.nExit, 4) << o.strErr;
  EXPECT_NE(o.strErr.find("Mixed@Nowhere: not exported: no folder is at location"),
            std::string::npos)
      << o.strErr;
}

TEST_F(CliTest, SkippedRecordsAreNamedWithWhatTheStoreKnowsOfThem) {
  Write("mixed.json", kMixed);
  Write("mixed.ini", "[Profile Mixed]\nStore1=mixed.json\n");
  const Environment env = Env({{"ZEDOVOVA_PROFILES", Path("mixed.ini")}});
  // Each skipped item is given by its position in the folder, counted from 1, and with the store
  // it comes from. The text is compared as a whole below, so changed wording or an extra line
  // fails the test.
  const std::string kItem2 =
      "\n  item 2: '" + Path("mixed.json") + "': its store marks it as one that cannot be opened";
  const std::string kItem4 =
      "\n  item 4: '" + Path("mixed.json") + "': its store marks it as one that cannot be opened";
  struct Case {
    const char* pszName;
    std::vector<std::string> args;
    std::string strExpected;  // the whole of standard error
  };
  const std::vector<std::string> kRead = {"read",    "--location", "Mixed@Inbox", "--fields",
                                          "Subject", "--format",   "csv"};
  // The limit counts the records delivered: item 1 is the first, item 2 is skipped and item 3 is
  // the second. Reading ends there, so one skip is reported and item 4 is never reached.
  std::vector<std::string> limited = kRead;
  limited.insert(limited.end(), {"--limit", "2"});
  const Case kCases[] = {
      {"the whole folder", kRead,
       "zedovova read: 2 records could not be read and were skipped:" + kItem2 + kItem4 + "\n"},
      // The read stopped before item 4: the skip it counted was item 2.
      {"a limit", limited,
       "zedovova read: 1 record could not be read and was skipped:" + kItem2 + "\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    Outcome o = RunDetached(c.args, env);
    // Skipped records are a warning only; the rest was read and the exit code stays 0.
    EXPECT_EQ(o.nExit, 0) << o.strErr;
    EXPECT_EQ(o.strErr, c.strExpected);
  }

  // The export tells them with their folder.
  Outcome o = RunDetached({"export", "--sqlite", Path("x.db"), "--location", "Mixed@Inbox"}, env);
  EXPECT_EQ(o.nExit, 0) << o.strErr;
  EXPECT_NE(o.strErr.find("Mixed@Inbox: 2 records could not be read and were skipped:" + kItem2 +
                          kItem4 + "\n"),
            std::string::npos)
      << o.strErr;
}

// A folder of MSG files: a damaged file is named by its file.
TEST_F(CliTest, SkippedMsgFilesAreNamedByTheirFiles) {
  const std::string store = Path("Dragged");
  ASSERT_EQ(::mkdir(store.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((store + "/Inbox").c_str(), 0700), 0);
  // One file breaks off after four bytes of its signature and the other is plain text, so neither
  // can be opened as a message. They are damaged in different ways but must be reported alike.
  Write("Dragged/Inbox/a-truncated.msg", "\xD0\xCF\x11\xE0");
  Write("Dragged/Inbox/b-text.msg", "not an OLE compound file\n");
  Outcome o = RunDetached(
      {"read", "--store", store, "--location", "Dragged@Inbox", "--fields", "Subject"}, Env());
  // Even when nothing in the folder can be read, the command ends with 0 and an empty table, and
  // the reasons go to standard error.
  EXPECT_EQ(o.nExit, 0) << o.strErr;
  for (const char* pszFile : {"/Inbox/a-truncated.msg", "/Inbox/b-text.msg"}) {
    EXPECT_NE(o.strErr.find("MSG file '" + store + pszFile + "' is damaged"), std::string::npos)
        << o.strErr;
  }
  EXPECT_NE(o.strErr.find("2 records could not be read and were skipped:\n  item 1: "),
            std::string::npos)
      << o.strErr;
  EXPECT_NE(o.strErr.find("\n  item 2: "), std::string::npos) << o.strErr;
}

// =============================================================================================
// choose and connection files
// =============================================================================================

TEST(CliChoose, WithoutATerminalTheDialogCountsAsCancelled) {
  // The command runs without a terminal to draw on, so it must neither wait for a key nor fall
  // back on the stored location as if it had been confirmed.
  Outcome o = RunDetached({"choose", "--location", "Personal Folders@Inbox"});
  EXPECT_EQ(o.nExit, 9);
  EXPECT_NE(o.strErr.find("no folder was chosen"), std::string::npos) << o.strErr;
  EXPECT_EQ(o.strOut.find("location:"), std::string::npos);
}

TEST(CliChoose, PrintsWhatTheDialogLogonWroteBackAndSavesIt) {
  testsupport::TempDir files;
  // The stored location preselects a folder without subfolders, and Enter chooses it.
  const std::string location = "Personal Folders@Calendar";
  const std::string save = files.Path() + "/calendar.conn";
  // Enter alone is typed, once the picker has switched to its own screen, so the result depends
  // entirely on the preselected location.
  Outcome o = RunOnTerminal({"choose", "--location", location, "--save", save}, "\r");
  EXPECT_EQ(o.nExit, 0) << o.strOut;
  EXPECT_NE(o.strOut.find("location: " + location + "\r\n"), std::string::npos) << o.strOut;
  EXPECT_NE(o.strOut.find("item type: Appointment\r\n"), std::string::npos) << o.strOut;
  // The picker left the alternate screen before the answer was printed.
  EXPECT_LT(o.strOut.rfind("\x1b[?1049l"), o.strOut.find("location: "));

  std::ifstream in(save);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Location=Personal Folders@Calendar\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ItemType=Appointment\n"), std::string::npos) << text;

  // The saved choice is a data source for the other commands.
  Outcome saved = RunDetached({"read", "--connection", save, "--format", "json", "--skip-lists"});
  Outcome direct = RunDetached({"read", "--location", location, "--type", "Appointment", "--format",
                                "json", "--skip-lists"});
  EXPECT_EQ(saved.nExit, 0) << saved.strErr;
  // Without this check, two empty outputs would count as equal.
  EXPECT_FALSE(saved.strOut.empty());
  EXPECT_EQ(saved.strOut, direct.strOut);

  // Esc: cancelled, nothing written back.
  o = RunOnTerminal({"choose"}, "\x1b");
  EXPECT_EQ(o.nExit, 9);
  EXPECT_EQ(o.strOut.find("location: "), std::string::npos);
}

}  // namespace

namespace {

// An unset variable gives an empty text, which the caller must test before it builds a path,
// because the rest of the path would then start at the root of the file system.
std::string CorpusDir() {
  const char* pszCorpus = std::getenv("ZEDOVOVA_CORPUS_DIR");
  return pszCorpus != nullptr ? pszCorpus : "";
}

// A PST whose password the logon does not give: refused as a password, never as a broken file.
TEST(CliPasswordedPst, ARefusedPasswordExitsWithFiveAndSpeaksOfThePassword) {
  const std::string pst = CorpusDir() + "/pst/java-libpst_passworded.pst";
  if (CorpusDir().empty() || ::access(pst.c_str(), R_OK) != 0) {
    GTEST_SKIP() << "the corpus of real Outlook files is not at ZEDOVOVA_CORPUS_DIR";
  }
  testsupport::TempDir files;
  const std::vector<std::string> kRead = {"read", "--store", pst, "--location",
                                          "Personal Folders@Inbox"};
  // The first case gives a wrong password and the second none at all. Without a terminal there is
  // nobody to ask, so both must end as a refused password.
  const Environment kCases[] = {
      {{"ZEDOVOVA_PASSWORD", "wrong-password"}, {"ZEDOVOVA_PROFILES", kUnset}},
      {{"ZEDOVOVA_PASSWORD", kUnset}, {"ZEDOVOVA_PROFILES", kUnset}},  // none, no terminal
  };
  for (const Environment& env : kCases) {
    SCOPED_TRACE(env[0].second);
    for (const char* pszCommand : {"read", "folders", "export"}) {
      SCOPED_TRACE(pszCommand);
      std::vector<std::string> args = kRead;
      args[0] = pszCommand;
      // Keeps just the command, --store and the path; the location is cut off for this command,
      // which goes through the whole store.
      if (args[0] == "folders") args.resize(3);
      if (args[0] == "export") args.insert(args.end(), {"--sqlite", files.Path() + "/x.db"});
      Outcome o = RunDetached(args, env);
      EXPECT_EQ(o.nExit, 5) << o.strErr;
      EXPECT_NE(o.strErr.find("the password was refused"), std::string::npos) << o.strErr;
      // Advice to repair or replace the file would mislead here, since nothing is wrong with it.
      EXPECT_EQ(o.strErr.find("fix or replace"), std::string::npos) << o.strErr;
      EXPECT_EQ(o.strErr.find("wrong-password"), std::string::npos) << "never shown";
    }
  }
  // The loop has also run the export twice into this folder, so the password must be checked
  // before the database file is created.
  EXPECT_TRUE(files.Entries().empty()) << "a refused logon writes no database";
}

// A folder of real MSG files (linked from the corpus, never copied) whose Notes folder holds a
// sticky note: the Choose Folder dialog must refuse it, whatever store it comes from.
TEST(CliChooseMsgStore, TheDialogRefusesAStickyNoteFolderOfAnMsgStore) {
  const char* pszCorpus = std::getenv("ZEDOVOVA_CORPUS_DIR");
  const std::string corpus = pszCorpus != nullptr ? pszCorpus : "";
  const std::string note = corpus + "/msg/poi_msgClassStickyNote.msg";
  const std::string mail = corpus + "/msg/poi_keywords.msg";
  if (corpus.empty() || ::access(note.c_str(), R_OK) != 0 || ::access(mail.c_str(), R_OK) != 0) {
    GTEST_SKIP() << "the corpus of real Outlook files is not at ZEDOVOVA_CORPUS_DIR";
  }
  testsupport::TempDir files;
  const std::string store = files.Path() + "/Dragged";
  ASSERT_EQ(::mkdir(store.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((store + "/Mail").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((store + "/Notes").c_str(), 0700), 0);
  // The links give the messages file names and folders of the test's own, so the corpus stays as
  // it is and nothing is copied out of it.
  ASSERT_EQ(::symlink(mail.c_str(), (store + "/Mail/mail.msg").c_str()), 0);
  ASSERT_EQ(::symlink(note.c_str(), (store + "/Notes/note.msg").c_str()), 0);

  // The stored location preselects the notes folder: refused, the selection goes back to the
  // store's root, and Enter chooses what is then selected.
  Outcome o = RunOnTerminal({"choose", "--store", store, "--location", "Dragged@Notes"}, "\r",
                            "\x1b[?1049h", {{"ZEDOVOVA_PROFILES", kUnset}});
  // The screen has to show the refusal, and the notes folder must not be printed as the result.
  // The line "location: Dragged" with its line end directly after it proves that the root was
  // chosen and not one of its folders.
  EXPECT_NE(o.strOut.find("cannot report on Notes item"), std::string::npos) << o.strOut;
  EXPECT_EQ(o.strOut.find("location: Dragged@Notes"), std::string::npos) << o.strOut;
  EXPECT_NE(o.strOut.find("location: Dragged\r\n"), std::string::npos) << o.strOut;
}

// Every store of the corpus exports whole: folders of mixed item kinds, damaged items and
// series in other zones are no reason for a folder to fail. The corrupt file and the one whose
// password is not known refuse the logon, as other suites check.
TEST(CliCorpusExport, EveryCorpusStoreExportsEveryFolderAndExitsWithZero) {
  const char* pszCorpus = std::getenv("ZEDOVOVA_CORPUS_DIR");
  const std::string corpus = pszCorpus != nullptr ? pszCorpus : "";
  if (corpus.empty() || ::access((corpus + "/pst").c_str(), R_OK) != 0) {
    GTEST_SKIP() << "the corpus of real Outlook files is not at ZEDOVOVA_CORPUS_DIR";
  }
  // The stores that open only with a password, by file name. The names in the second list are left
  // out of the run altogether.
  const std::map<std::string, std::string> passwords = {
      {"pstsdk_test_ansi.pst", "test"},
      {"pstsdk_test_unicode.pst", "test"},
      {"tghanem-PST_user1@test.lab.pst", "user1"}};
  const std::set<std::string> refused = {"aspose-net_AddingBulkMessagesWithImprovedPerformance.pst",
                                         "java-libpst_passworded.pst"};
  // Sorted, because readdir gives no fixed order and the runs should be repeatable. Names that
  // start with a dot are passed over, which covers "." and ".." too. A folder that cannot be
  // opened gives an empty list, so the size check further down is what notices it.
  auto namesIn = [](const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* pDir = ::opendir(dir.c_str())) {
      while (const dirent* pEntry = ::readdir(pDir))
        if (pEntry->d_name[0] != '.') names.push_back(pEntry->d_name);
      ::closedir(pDir);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  testsupport::TempDir files;
  std::vector<std::string> stores;
  for (const std::string& name : namesIn(corpus + "/pst"))
    if (refused.count(name) == 0) stores.push_back(corpus + "/pst/" + name);
  // The MSG files as one folder of a store of their own, linked, never copied.
  const std::string msgStore = files.Path() + "/Dragged";
  ASSERT_EQ(::mkdir(msgStore.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((msgStore + "/Inbox").c_str(), 0700), 0);
  // Tells the store that this folder holds mail, whatever kinds of message are linked into it.
  std::ofstream(msgStore + "/Inbox/.folder") << "IPF.Note\n";
  for (const std::string& name : namesIn(corpus + "/msg"))
    ASSERT_EQ(::symlink((corpus + "/msg/" + name).c_str(), (msgStore + "/Inbox/" + name).c_str()),
              0);
  stores.push_back(msgStore);
  // Guards against a corpus that is only partly there: with few stores the loop below would pass
  // without having tested much.
  ASSERT_GE(stores.size(), 18u);
  for (const std::string& store : stores) {
    SCOPED_TRACE(store);
    const std::string name = store.substr(store.rfind('/') + 1);
    const auto password = passwords.find(name);
    // Each store gets its own database, named after it, so a result can be traced to its store. A
    // store without a known password gets an empty one instead of an unset variable, which settles
    // the question and overrides what the user's environment holds.
    const Outcome o =
        RunDetached({"export", "--store", store, "--sqlite", files.Path() + "/" + name + ".db"},
                    {{"ZEDOVOVA_PROFILES", kUnset},
                     {"ZEDOVOVA_PASSWORD", password != passwords.end() ? password->second : ""}});
    EXPECT_EQ(o.nExit, 0) << o.strErr;
    // The messages are searched as well as the exit code, so a failing folder shows up here with
    // its own text.
    EXPECT_EQ(o.strErr.find("not exported"), std::string::npos) << o.strErr;
    EXPECT_EQ(o.strErr.find("failed"), std::string::npos) << o.strErr;
  }
}

}  // namespace
