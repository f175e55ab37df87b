// tests/host/cli_test.cpp: POSIX only. The zedovova command run as a person runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
  int nExit = -1;
  std::string strOut;  // standard output (with a terminal: everything the terminal showed)
  std::string strErr;
};

std::string CliPath() { return std::string(ZEDOVOVA_BIN_DIR) + "/zedovova"; }

[[noreturn]] void Exec(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string path = CliPath();
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

// Reads `fd` until it ends or `deadline` passes; false on time-out.
bool ReadAll(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    struct pollfd p {
      fd, POLLIN, 0
    };
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r <= 0) return true;  // end of output (EIO when a terminal's last user has gone)
    out.append(buffer, static_cast<std::size_t>(r));
  }
}

int Reap(pid_t pid, bool bInTime) {
  if (!bInTime) ::kill(pid, SIGKILL);
  int nStatus = 0;
  ::waitpid(pid, &nStatus, 0);
  return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

// Runs the command in a session of its own, without a controlling terminal, feeding `input`.
Outcome RunDetached(const std::vector<std::string>& args, const std::string& input = "") {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    Exec(args);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (!input.empty()) {
    EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  ::close(in[1]);
  Outcome o;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool bInTime = ReadAll(out[0], o.strOut, deadline) && ReadAll(err[0], o.strErr, deadline);
  ::close(out[0]);
  ::close(err[0]);
  o.nExit = Reap(pid, bInTime);
  EXPECT_TRUE(bInTime) << "the command did not end";
  return o;
}

// Runs the command on a new pseudo-terminal (its controlling terminal) and types `keys` once
// the folder picker is on the screen.
Outcome RunOnTerminal(const std::vector<std::string>& args, const std::string& keys) {
  int nMaster = -1;
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 100;
  pid_t pid = ::forkpty(&nMaster, nullptr, nullptr, &size);
  if (pid == 0) Exec(args);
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
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t r = ::read(nMaster, buffer, sizeof buffer);
    if (r <= 0) break;
    o.strOut.append(buffer, static_cast<std::size_t>(r));
    if (!bTyped && o.strOut.find("\x1b[?1049h") != std::string::npos) {
      bTyped = true;
      EXPECT_EQ(::write(nMaster, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
  }
  ::close(nMaster);
  o.nExit = Reap(pid, bInTime);
  EXPECT_TRUE(bInTime) << "the command did not end";
  EXPECT_TRUE(bTyped) << "the picker never appeared";
  return o;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One line of `folders`: indentation, name, "[Type (n)]", location.
struct FolderLine {
  std::size_t nDepth;
  std::string strName, strType, strLocation;
};

bool ParseFolderLine(const std::string& line, FolderLine& f) {
  std::size_t nIndent = line.find_first_not_of(' ');
  std::size_t nOpen = line.find("  [");
  std::size_t nClose = line.find("]  ", nOpen == std::string::npos ? 0 : nOpen);
  if (nIndent == std::string::npos || nIndent % 2 != 0 || nOpen == std::string::npos ||
      nClose == std::string::npos) {
    return false;
  }
  f.nDepth = nIndent / 2;
  f.strName = line.substr(nIndent, nOpen - nIndent);
  f.strType = line.substr(nOpen + 3, nClose - nOpen - 3);
  f.strLocation = line.substr(nClose + 3);
  return true;
}

// The folder lines of `folders` on the embedded sample.
std::vector<FolderLine> SampleFolders() {
  Outcome o = RunDetached({"folders"});
  EXPECT_EQ(o.nExit, 0) << o.strErr;
  std::vector<FolderLine> folders;
  for (const std::string& line : Lines(o.strOut)) {
    FolderLine f;
    EXPECT_TRUE(ParseFolderLine(line, f)) << line;
    folders.push_back(f);
  }
  return folders;
}

TEST(CliFolders, PrintsTheSampleTreeWithTypesAndLocationsThatNameEachFolder) {
  std::vector<FolderLine> folders = SampleFolders();
  ASSERT_GE(folders.size(), 2u);
  EXPECT_EQ(folders[0].nDepth, 0u);
  EXPECT_EQ(folders[0].strName, "Personal Folders");
  EXPECT_EQ(folders[0].strLocation, "Personal Folders");
  // Every folder's location is its parent's plus its own name, and its type is one of Outlook's.
  std::vector<std::string> parents;
  for (const FolderLine& f : folders) {
    SCOPED_TRACE(f.strLocation);
    ASSERT_LE(f.nDepth, parents.size());
    parents.resize(f.nDepth);
    std::string expected = parents.empty() ? f.strName : parents.back() + "@" + f.strName;
    EXPECT_EQ(f.strLocation, expected);
    parents.push_back(f.strLocation);
    EXPECT_TRUE(f.strType == "Mail (0)" || f.strType == "Appointment (1)" ||
                f.strType == "Contact (2)" || f.strType == "Task (3)" ||
                f.strType == "Journal Entry (4)" || f.strType == "Note (5)")
        << f.strType;
  }
  EXPECT_NE(
      std::find_if(folders.begin(), folders.end(),
                   [](const FolderLine& f) { return f.strLocation == "Personal Folders@Inbox"; }),
      folders.end());
}

TEST(CliFolders, RefusesAPasswordOnTheCommandLineAndReportsAFailedLogon) {
  Outcome o = RunDetached({"folders", "--password", "hunter2"});
  EXPECT_EQ(o.nExit, 2);
  EXPECT_NE(o.strErr.find("--password-stdin"), std::string::npos);
  EXPECT_EQ((o.strOut + o.strErr).find("hunter2"), std::string::npos);

  o = RunDetached({"folders", "--profile", "No Such Profile"});
  EXPECT_EQ(o.nExit, 1);
  EXPECT_NE(o.strErr.find("No Such Profile"), std::string::npos);
  EXPECT_TRUE(o.strOut.empty());

  // A password read from standard input is never echoed.
  o = RunDetached({"folders", "--password-stdin"}, "s3cr3t-word\n");
  EXPECT_EQ((o.strOut + o.strErr).find("s3cr3t-word"), std::string::npos);
}

TEST(CliHelp, EveryCommandAnswersHelp) {
  for (const char* command : {"info", "folders", "choose"}) {
    SCOPED_TRACE(command);
    Outcome o = RunDetached({command, "--help"});
    EXPECT_EQ(o.nExit, 0);
    EXPECT_EQ(o.strOut.rfind(std::string("usage: zedovova ") + command, 0), 0u) << o.strOut;
  }
  Outcome o = RunDetached({"--help"});
  EXPECT_EQ(o.nExit, 0);
  EXPECT_NE(o.strOut.find("folders"), std::string::npos);
  EXPECT_NE(o.strOut.find("choose"), std::string::npos);
}

TEST(CliChoose, WithoutATerminalTheDialogCountsAsCancelled) {
  Outcome o = RunDetached({"choose", "--location", "Personal Folders@Inbox"});
  EXPECT_EQ(o.nExit, 1);
  EXPECT_NE(o.strErr.find("no folder was chosen"), std::string::npos) << o.strErr;
  EXPECT_EQ(o.strOut.find("location:"), std::string::npos);
}

TEST(CliChoose, PrintsWhatTheDialogLogonWroteBack) {
  // The stored location preselects a folder without subfolders, and Enter chooses it.
  std::vector<FolderLine> folders = SampleFolders();
  ASSERT_GE(folders.size(), 2u);
  const FolderLine* pLeaf = nullptr;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    bool bHasChildren = i + 1 < folders.size() && folders[i + 1].nDepth > folders[i].nDepth;
    if (folders[i].nDepth > 0 && !bHasChildren && folders[i].strType.rfind("Note", 0) != 0) {
      pLeaf = &folders[i];
      break;
    }
  }
  ASSERT_NE(pLeaf, nullptr);
  std::string strTypeName = pLeaf->strType.substr(0, pLeaf->strType.find(" ("));

  Outcome o = RunOnTerminal({"choose", "--location", pLeaf->strLocation}, "\r");
  EXPECT_EQ(o.nExit, 0) << o.strOut;
  EXPECT_NE(o.strOut.find("location: " + pLeaf->strLocation + "\r\n"), std::string::npos)
      << o.strOut;
  EXPECT_NE(o.strOut.find("item type: " + strTypeName + "\r\n"), std::string::npos) << o.strOut;
  // The picker left the alternate screen before the answer was printed.
  EXPECT_LT(o.strOut.rfind("\x1b[?1049l"), o.strOut.find("location: "));

  // Esc: cancelled, nothing written back.
  o = RunOnTerminal({"choose"}, "\x1b");
  EXPECT_EQ(o.nExit, 1);
  EXPECT_EQ(o.strOut.find("location: "), std::string::npos);
}

}  // namespace
