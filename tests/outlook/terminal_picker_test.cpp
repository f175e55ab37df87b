// tests/outlook/terminal_picker_test.cpp: POSIX only. The terminal picker through a
// pseudo-terminal.
#include "platform/posix/folder_dialog.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "outlook/folder_dialog.h"
#include "tests/outlook/fake_folders.h"

namespace {

using automation::ol::ItemType;
using platform::DialogResult;
using testsupport::CFakeOutlook;
namespace dispid = automation::dispid;

const char kUp[] = "\x1b[A";
const char kDown[] = "\x1b[B";
const char kRight[] = "\x1b[C";
const char kLeft[] = "\x1b[D";
const char kEnter[] = "\r";
const char kEsc[] = "\x1b";

// A pseudo-terminal whose screen output is collected; the picker runs on its terminal side.
class TerminalPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&m_nMaster, &m_nSlave, nullptr, nullptr, nullptr), 0);
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    ASSERT_EQ(::ioctl(m_nSlave, TIOCSWINSZ, &size), 0);

    CFakeFolder* pPersonal = m_outlook.Add(nullptr, "Personal Folders", ItemType::kMail);
    CFakeFolder* pInbox = m_outlook.Add(pPersonal, "Inbox", ItemType::kMail);
    m_outlook.Add(pInbox, "Projects", ItemType::kMail);
    m_outlook.Add(pPersonal, "Calendar", ItemType::kAppointment);
    m_outlook.Add(pPersonal, "Notes", ItemType::kNote);
    m_outlook.Add(nullptr, "Backup", ItemType::kMail);

    outlook::CurrentLocation().clear();
    platform::SetMessageSink(
        [this](const std::string&, const std::string& text) { m_messages.push_back(text); });
    m_reader = std::thread([this] { Drain(); });
  }

  void TearDown() override {
    m_bStop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_nMaster >= 0) ::close(m_nMaster);
    if (m_nSlave >= 0) ::close(m_nSlave);
    platform::SetMessageSink({});
    outlook::CurrentLocation().clear();
  }

  // Types `keys`, then runs the picker with the dialog's controller over the fake folders. A
  // picker still waiting after ten seconds loses its terminal (and so ends cancelled).
  DialogResult Run(const std::string& keys) {
    // Typed once the picker has switched to raw mode, as a user would; typing ahead of it is
    // discarded with the terminal's pending input.
    std::size_t nScreenBefore = ScreenSize();
    std::thread typist([this, keys, nScreenBefore] {
      for (int i = 0; i < 1000 && !ScreenHasSince(nScreenBefore, "\x1b[?1049h"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      WriteKeys(keys);
    });
    m_pDialog = std::make_unique<outlook::CFoldersTreeDlg>(
        automation::DispatchDriver(m_outlook.Application()), m_strChosenName, m_nChosenIndex,
        m_entryIds, m_storeIds);
    std::mutex lock;
    std::condition_variable done;
    bool bDone = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> guard(lock);
      if (!done.wait_for(guard, std::chrono::seconds(10), [&] { return bDone; })) {
        ADD_FAILURE() << "the picker did not end";
        ::close(m_nMaster);
        m_nMaster = -1;
      }
    });
    DialogResult result =
        platform::detail::RunTerminalFolderDialog(m_nSlave, "Choose Folder", *m_pDialog);
    {
      std::lock_guard<std::mutex> guard(lock);
      bDone = true;
    }
    done.notify_one();
    watchdog.join();
    typist.join();
    return result;
  }

  void WriteKeys(const std::string& keys) {
    int fd = m_nMaster;
    if (fd < 0) return;
    EXPECT_EQ(::write(fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  std::size_t ScreenSize() {
    std::lock_guard<std::mutex> guard(m_screenLock);
    return m_strScreen.size();
  }
  bool ScreenHasSince(std::size_t nOffset, const char* text) {
    std::lock_guard<std::mutex> guard(m_screenLock);
    return m_strScreen.find(text, nOffset) != std::string::npos;
  }

  std::string Screen() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the reader catch up
    std::lock_guard<std::mutex> guard(m_screenLock);
    return m_strScreen;
  }

  std::string ChosenEntryId() const {
    if (m_nChosenIndex < 0 || static_cast<std::size_t>(m_nChosenIndex) >= m_entryIds.size()) {
      return "(none)";
    }
    return m_entryIds[static_cast<std::size_t>(m_nChosenIndex)];
  }

  using CFakeFolder = testsupport::CFakeFolder;
  CFakeOutlook m_outlook;
  int m_nMaster = -1;
  int m_nSlave = -1;
  std::vector<std::string> m_messages;
  std::string m_strChosenName;
  std::int32_t m_nChosenIndex = -1;
  std::vector<std::string> m_entryIds, m_storeIds;
  std::unique_ptr<outlook::CFoldersTreeDlg> m_pDialog;

 private:
  void Drain() {
    char buffer[4096];
    while (!m_bStop) {
      int fd = m_nMaster;
      if (fd < 0) return;
      struct pollfd p {
        fd, POLLIN, 0
      };
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return;
      std::lock_guard<std::mutex> guard(m_screenLock);
      m_strScreen.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::thread m_reader;
  std::atomic<bool> m_bStop{false};
  std::mutex m_screenLock;
  std::string m_strScreen;
};

TEST_F(TerminalPickerTest, ArrowsOpenAStoreAndEnterChoosesAFolder) {
  // Down selects the first store (Backup), Down again Personal Folders, Right opens it, Down
  // moves to its first folder in sorted order (Calendar), Enter chooses it.
  EXPECT_EQ(Run(std::string(kDown) + kDown + kRight + kDown + kEnter), DialogResult::kOk);
  EXPECT_EQ(ChosenEntryId(), "Personal Folders/Calendar");
  EXPECT_EQ(outlook::CurrentLocation(), "Personal Folders@Calendar");
  std::string screen = Screen();
  EXPECT_NE(screen.find("Choose Folder"), std::string::npos);
  EXPECT_NE(screen.find("+ Personal Folders  (store)"), std::string::npos);
  EXPECT_NE(screen.find("Calendar  (appointment)"), std::string::npos);
  // The alternate screen was entered and left again.
  EXPECT_NE(screen.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[?1049l"), std::string::npos);
}

TEST_F(TerminalPickerTest, EnterOpensAClosedItemBeforeItChooses) {
  // Enter on Personal Folders opens it instead of choosing; Esc then cancels.
  EXPECT_EQ(Run(std::string(kDown) + kDown + kEnter + kEsc), DialogResult::kCancel);
  EXPECT_GT(m_outlook.Log()["Personal Folders.Item"], 1);  // its whole level was read
  EXPECT_EQ(ChosenEntryId(), "Personal Folders");
}

TEST_F(TerminalPickerTest, LeftStepsToTheParentAndClosesIt) {
  EXPECT_EQ(Run(std::string(kDown) + kDown + kRight + kDown + kDown + kLeft + kLeft + kUp + kEnter),
            DialogResult::kOk);
  // Calendar, Inbox, back to Personal Folders, closed, up to Backup.
  EXPECT_EQ(ChosenEntryId(), "Backup");
}

TEST_F(TerminalPickerTest, NotesFolderIsRefusedInThePickerToo) {
  // Personal Folders opened: Calendar, Inbox, Notes; moving onto Notes sends the selection back.
  EXPECT_EQ(Run(std::string(kDown) + kDown + kRight + kDown + kDown + kDown + kEnter),
            DialogResult::kOk);
  EXPECT_EQ(m_messages, std::vector<std::string>{"Brontel Report cannot report on Notes item"});
  EXPECT_EQ(ChosenEntryId(), "Backup");
}

TEST_F(TerminalPickerTest, CancelKeysEndCancelledAndRestoreTheMode) {
  struct termios before {};
  ASSERT_EQ(::tcgetattr(m_nSlave, &before), 0);
  const char* const cases[] = {"\x1b", "\x03", "\x04", "\x1bq"};
  for (const char* keys : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(keys)));
    EXPECT_EQ(Run(std::string(kDown) + keys), DialogResult::kCancel);
    struct termios after {};
    ASSERT_EQ(::tcgetattr(m_nSlave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

TEST_F(TerminalPickerTest, NoTerminalIsACancelledDialogThatShowsNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  m_pDialog = std::make_unique<outlook::CFoldersTreeDlg>(
      automation::DispatchDriver(m_outlook.Application()), m_strChosenName, m_nChosenIndex,
      m_entryIds, m_storeIds);
  EXPECT_EQ(platform::detail::RunTerminalFolderDialog(fds[0], "Choose Folder", *m_pDialog),
            DialogResult::kCancel);
  EXPECT_TRUE(m_entryIds.empty());  // the dialog was never initialised
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
