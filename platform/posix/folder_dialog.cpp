// platform/posix/folder_dialog.cpp: POSIX only. The folder dialog as a picker on the terminal.
#include "platform/posix/folder_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/tree_model.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------------------------

class CTerminalTree final : public CTreeControl {
 public:
  explicit CTerminalTree(CFolderDialogHandler& handler) : m_handler(handler) {}

  TreeItem InsertItem(TreeItem hParent, const std::string& text, int nImage,
                      std::intptr_t nData) override {
    return m_model.Insert(hParent, text, nImage, nData);
  }

  void DeleteChildren(TreeItem hParent) override {
    CTreeNode& parent = m_model.NodeOf(hParent);
    bool bLostSelection = m_pSelected != nullptr && CTreeModel::IsBelow(m_pSelected, &parent);
    if (bLostSelection) m_pSelected = nullptr;
    parent.m_children.clear();
    parent.m_bExpanded = false;
    // The selection cannot point into the deleted items: it falls back to their parent, as it
    // does in a tree view.
    if (bLostSelection && hParent != kTreeRoot) SelectItem(hParent);
  }

  TreeItem GetChildItem(TreeItem hItem) const override { return m_model.FirstChild(hItem); }
  TreeItem GetNextSiblingItem(TreeItem hItem) const override { return m_model.NextSibling(hItem); }
  TreeItem GetParentItem(TreeItem hItem) const override { return m_model.Parent(hItem); }
  std::string GetItemText(TreeItem hItem) const override { return m_model.NodeOf(hItem).m_strText; }
  std::intptr_t GetItemData(TreeItem hItem) const override { return m_model.NodeOf(hItem).m_nData; }
  TreeItem GetSelectedItem() const override { return m_pSelected; }

  void SelectItem(TreeItem hItem) override {
    CTreeNode* pNode = static_cast<CTreeNode*>(hItem);
    if (pNode == m_pSelected) return;
    m_pSelected = pNode;
    // A selected item is always visible.
    for (CTreeNode* p = pNode != nullptr ? pNode->m_pParent : nullptr;
         p != nullptr && p != &m_model.Root(); p = p->m_pParent) {
      p->m_bExpanded = true;
      p->m_bExpandedOnce = true;
    }
    Notify([&] { m_handler.OnSelChanged(hItem); });
  }

  void ExpandItem(TreeItem hItem) override {
    CTreeNode& node = m_model.NodeOf(hItem);
    if (hItem == kTreeRoot || node.m_bExpanded || node.m_children.empty()) return;
    if (!node.m_bExpandedOnce) {
      node.m_bExpandedOnce = true;
      Notify([&] { m_handler.OnItemExpanding(hItem); });
    }
    if (!node.m_children.empty()) node.m_bExpanded = true;
  }

  // The user opens an item: the handler hears of every opening, not only the first.
  void OpenItem(CTreeNode* pNode) {
    if (pNode->m_bExpanded || pNode->m_children.empty()) return;
    pNode->m_bExpandedOnce = true;
    Notify([&] { m_handler.OnItemExpanding(pNode); });
    if (!pNode->m_children.empty()) pNode->m_bExpanded = true;
  }

  // The user closes an item; a selection inside it moves up to the item.
  void CloseItem(CTreeNode* pNode) {
    if (m_pSelected != nullptr && m_pSelected != pNode && CTreeModel::IsBelow(m_pSelected, pNode)) {
      SelectItem(pNode);
    }
    pNode->m_bExpanded = false;
  }

  // The items on screen, in order, with their depths (0 for a top-level item).
  void CollectVisible(std::vector<std::pair<CTreeNode*, int>>& out) const {
    out.clear();
    Collect(m_model.Root(), 0, out);
  }

  // Runs a handler call; nothing may escape into the key loop.
  template <typename F>
  void Notify(F&& call) noexcept {
    try {
      call();
    } catch (...) {
    }
  }

 private:
  static void Collect(const CTreeNode& node, int nDepth,
                      std::vector<std::pair<CTreeNode*, int>>& out) {
    for (const auto& child : node.m_children) {
      out.emplace_back(child.get(), nDepth);
      if (child->m_bExpanded) Collect(*child, nDepth + 1, out);
    }
  }

  CFolderDialogHandler& m_handler;
  CTreeModel m_model;
  CTreeNode* m_pSelected = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The terminal
// ---------------------------------------------------------------------------------------------

// What a signal handler needs to put the terminal back; set only while the picker runs.
volatile sig_atomic_t g_nTerminalFd = -1;
struct termios g_savedMode;

const char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";  // alternate screen, cursor hidden
const char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

void WriteAll(int fd, const char* p, std::size_t n) noexcept {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void RestoreTerminal(int fd) noexcept {
  WriteAll(fd, kLeaveScreen, sizeof kLeaveScreen - 1);
  ::tcsetattr(fd, TCSAFLUSH, &g_savedMode);
}

extern "C" void OnFatalSignal(int nSignal) {
  int fd = g_nTerminalFd;
  if (fd >= 0) RestoreTerminal(fd);
  ::signal(nSignal, SIG_DFL);
  ::raise(nSignal);
}

const int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Raw mode and the alternate screen for the lifetime of the object.
class CTerminalMode {
 public:
  explicit CTerminalMode(int fd) : m_fd(fd) {
    if (::tcgetattr(fd, &g_savedMode) != 0) return;
    struct termios raw = g_savedMode;
    // No line editing, no echo, no signals from keys (Ctrl-C arrives as a byte and cancels, so
    // the terminal is always put back); output processing stays on.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_nTerminalFd = fd;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
      ::sigaction(kFatalSignals[i], &action, &m_previous[i]);
    }
    if (::tcsetattr(fd, TCSAFLUSH, &raw) != 0) {
      Undo();
      return;
    }
    WriteAll(fd, kEnterScreen, sizeof kEnterScreen - 1);
    m_bActive = true;
  }
  ~CTerminalMode() {
    if (m_bActive) {
      RestoreTerminal(m_fd);
      Undo();
    }
  }
  CTerminalMode(const CTerminalMode&) = delete;
  CTerminalMode& operator=(const CTerminalMode&) = delete;
  bool IsActive() const noexcept { return m_bActive; }

 private:
  void Undo() noexcept {
    g_nTerminalFd = -1;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
      ::sigaction(kFatalSignals[i], &m_previous[i], nullptr);
    }
  }

  int m_fd;
  bool m_bActive = false;
  struct sigaction m_previous[std::size(kFatalSignals)]{};
};

enum class Key {
  kNone,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kEnter,
  kCancel,
  kEndOfInput
};

// Reads keys from the terminal, one byte of look-ahead kept for the next key.
class CKeyReader {
 public:
  explicit CKeyReader(int fd) : m_fd(fd) {}

  // Reads one key. A lone Esc is told from the start of an escape sequence by the pause after
  // it; kNone when nothing known arrived (or a signal such as a resize interrupted the wait).
  Key ReadKey() {
    unsigned char c = 0;
    bool bEnd = false;
    if (!ReadByte(-1, c, bEnd)) return bEnd ? Key::kEndOfInput : Key::kNone;
    switch (c) {
      case '\r':
      case '\n':
        return Key::kEnter;
      case 3:  // Ctrl-C
      case 4:  // Ctrl-D
        return Key::kCancel;
      case 'k':
        return Key::kUp;
      case 'j':
        return Key::kDown;
      case 'h':
        return Key::kLeft;
      case 'l':
        return Key::kRight;
      case 0x1b:
        break;
      default:
        return Key::kNone;
    }
    unsigned char c1 = 0;
    if (!ReadByte(kSequenceMillis, c1, bEnd)) return Key::kCancel;
    if (c1 != '[' && c1 != 'O') {
      Unread(c1);  // Esc, then another key
      return Key::kCancel;
    }
    unsigned char c2 = 0;
    if (!ReadByte(kSequenceMillis, c2, bEnd)) return Key::kNone;
    switch (c2) {
      case 'A':
        return Key::kUp;
      case 'B':
        return Key::kDown;
      case 'C':
        return Key::kRight;
      case 'D':
        return Key::kLeft;
      case 'H':
        return Key::kHome;
      case 'F':
        return Key::kEnd;
      default:
        break;
    }
    // "ESC [ n ~" and longer sequences: read up to the final byte.
    std::string params(1, static_cast<char>(c2));
    unsigned char cn = 0;
    while (params.size() < 8 && ReadByte(kSequenceMillis, cn, bEnd)) {
      if (cn >= 0x40 && cn <= 0x7e) {
        if (cn != '~') return Key::kNone;
        if (params == "1" || params == "7") return Key::kHome;
        if (params == "4" || params == "8") return Key::kEnd;
        if (params == "5") return Key::kPageUp;
        if (params == "6") return Key::kPageDown;
        return Key::kNone;
      }
      params.push_back(static_cast<char>(cn));
    }
    return Key::kNone;
  }

 private:
  // How long the bytes of one escape sequence may take to arrive.
  static constexpr int kSequenceMillis = 50;

  void Unread(unsigned char c) {
    m_nPending = c;
    m_bPending = true;
  }

  // Waits up to `nMillis` (-1: for ever) for one byte; false on time-out, signal, end of input
  // or error (`bEnd` set for the last two).
  bool ReadByte(int nMillis, unsigned char& c, bool& bEnd) {
    if (m_bPending) {
      m_bPending = false;
      c = m_nPending;
      return true;
    }
    for (;;) {
      struct pollfd p {
        m_fd, POLLIN, 0
      };
      int n = ::poll(&p, 1, nMillis);
      if (n < 0 && errno == EINTR) return false;  // a resize: the caller redraws
      if (n == 0) return false;
      if (n < 0) {
        bEnd = true;
        return false;
      }
      ssize_t r = ::read(m_fd, &c, 1);
      if (r == 1) return true;
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      bEnd = true;  // end of input, or the terminal went away (EIO)
      return false;
    }
  }

  int m_fd;
  unsigned char m_nPending = 0;
  bool m_bPending = false;
};

// The labels shown for the image numbers the dialog gives its items.
const char* const kImageLabels[] = {"mail",    "appointment", "contact", "task",
                                    "journal", "note",        "store"};

class CPicker {
 public:
  CPicker(int fd, const std::string& caption, CTerminalTree& tree)
      : m_fd(fd), m_strCaption(caption), m_tree(tree) {}

  // Puts the cursor on the message line and clears it, so that a message box shown by a handler
  // (one line on stderr) appears there and stays until the next key.
  void ClearMessageLine() {
    Measure();
    std::string s = "\x1b[" + std::to_string(m_nRows - 1) + ";1H\x1b[2K";
    WriteAll(m_fd, s.data(), s.size());
  }

  void Draw() {
    Measure();
    std::vector<std::pair<CTreeNode*, int>> visible;
    m_tree.CollectVisible(visible);
    int nLines = std::max(1, m_nRows - 4);  // caption, help, message line, spare last line
    int nSelected = IndexOf(visible, static_cast<CTreeNode*>(m_tree.GetSelectedItem()));
    if (nSelected >= 0) {
      if (nSelected < m_nTop) m_nTop = nSelected;
      if (nSelected >= m_nTop + nLines) m_nTop = nSelected - nLines + 1;
    }
    m_nTop = std::max(0, std::min(m_nTop, static_cast<int>(visible.size()) - nLines));

    std::string s = "\x1b[1;1H\x1b[7m" + Fit(" " + m_strCaption) + "\x1b[0m\x1b[K";
    s += "\x1b[2;1H" +
         Fit(" Up/Down move  Right open  Left close  Enter open or choose  Esc cancel") + "\x1b[K";
    for (int i = 0; i < nLines; ++i) {
      s += "\x1b[" + std::to_string(3 + i) + ";1H";
      int n = m_nTop + i;
      if (n < static_cast<int>(visible.size())) {
        const CTreeNode* pNode = visible[static_cast<std::size_t>(n)].first;
        int nDepth = visible[static_cast<std::size_t>(n)].second;
        std::string line(static_cast<std::size_t>(2 * nDepth), ' ');
        line += pNode->m_children.empty() ? "  " : (pNode->m_bExpanded ? "- " : "+ ");
        line += pNode->m_strText;
        if (pNode->m_nImage >= 0 && pNode->m_nImage < static_cast<int>(std::size(kImageLabels))) {
          line += std::string("  (") + kImageLabels[pNode->m_nImage] + ")";
        }
        bool bSelected = n == nSelected;
        if (bSelected) s += "\x1b[7m";
        s += Fit(line);
        if (bSelected) s += "\x1b[0m";
      } else if (n == 0) {
        s += "  (no folders)";
      }
      s += "\x1b[K";
    }
    WriteAll(m_fd, s.data(), s.size());
  }

  // One key; false when the dialog ends (`result` says how).
  bool HandleKey(Key key, DialogResult& result) {
    std::vector<std::pair<CTreeNode*, int>> visible;
    m_tree.CollectVisible(visible);
    CTreeNode* pSelected = static_cast<CTreeNode*>(m_tree.GetSelectedItem());
    int nSelected = IndexOf(visible, pSelected);
    int nCount = static_cast<int>(visible.size());
    int nPage = std::max(1, m_nRows - 5);
    auto moveTo = [&](int n) {
      if (nCount == 0) return;
      n = std::max(0, std::min(n, nCount - 1));
      ClearMessageLine();
      m_tree.SelectItem(visible[static_cast<std::size_t>(n)].first);
    };
    switch (key) {
      case Key::kUp:
        moveTo(nSelected < 0 ? 0 : nSelected - 1);
        return true;
      case Key::kDown:
        moveTo(nSelected < 0 ? 0 : nSelected + 1);
        return true;
      case Key::kHome:
        moveTo(0);
        return true;
      case Key::kEnd:
        moveTo(nCount - 1);
        return true;
      case Key::kPageUp:
        moveTo(nSelected < 0 ? 0 : nSelected - nPage);
        return true;
      case Key::kPageDown:
        moveTo(nSelected < 0 ? 0 : nSelected + nPage);
        return true;
      case Key::kRight:
        if (pSelected == nullptr) {
          moveTo(0);
        } else if (!pSelected->m_bExpanded) {
          ClearMessageLine();
          m_tree.OpenItem(pSelected);
        } else {
          moveTo(nSelected + 1);
        }
        return true;
      case Key::kLeft:
        if (pSelected == nullptr) return true;
        ClearMessageLine();
        if (pSelected->m_bExpanded) {
          m_tree.CloseItem(pSelected);
        } else if (m_tree.GetParentItem(pSelected) != kTreeRoot) {
          m_tree.SelectItem(m_tree.GetParentItem(pSelected));
        }
        return true;
      case Key::kEnter:
        ClearMessageLine();
        if (pSelected != nullptr && !pSelected->m_bExpanded && !pSelected->m_children.empty()) {
          m_tree.OpenItem(pSelected);
          return true;
        }
        {
          bool bClose = false;
          m_tree.Notify([&] { bClose = m_handlerOk(); });
          if (!bClose) return true;
        }
        result = DialogResult::kOk;
        return false;
      case Key::kCancel:
      case Key::kEndOfInput:
        m_tree.Notify([&] { m_handlerCancel(); });
        result = DialogResult::kCancel;
        return false;
      case Key::kNone:
        return true;
    }
    return true;
  }

  std::function<bool()> m_handlerOk;
  std::function<void()> m_handlerCancel;

 private:
  static int IndexOf(const std::vector<std::pair<CTreeNode*, int>>& visible,
                     const CTreeNode* pNode) {
    for (std::size_t i = 0; i < visible.size(); ++i) {
      if (visible[i].first == pNode) return static_cast<int>(i);
    }
    return -1;
  }

  void Measure() {
    struct winsize size {};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_row >= 6 && size.ws_col >= 10) {
      m_nRows = size.ws_row;
      m_nCols = size.ws_col;
    }
  }

  // Cuts a line to the screen width (byte-wise: a multi-byte name may lose its last character).
  std::string Fit(const std::string& line) const {
    return line.size() <= static_cast<std::size_t>(m_nCols)
               ? line
               : line.substr(0, static_cast<std::size_t>(m_nCols));
  }

  int m_fd;
  std::string m_strCaption;
  CTerminalTree& m_tree;
  int m_nRows = 24;
  int m_nCols = 80;
  int m_nTop = 0;
};

}  // namespace

namespace detail {

DialogResult RunTerminalFolderDialog(int fd, const std::string& caption,
                                     CFolderDialogHandler& handler) noexcept {
  if (fd < 0 || ::isatty(fd) == 0) return DialogResult::kCancel;
  try {
    CTerminalMode mode(fd);
    if (!mode.IsActive()) return DialogResult::kCancel;
    CTerminalTree tree(handler);
    CPicker picker(fd, caption, tree);
    picker.m_handlerOk = [&] { return handler.OnOK(); };
    picker.m_handlerCancel = [&] { handler.OnCancel(); };
    picker.ClearMessageLine();
    tree.Notify([&] { (void)handler.OnInitDialog(tree); });
    CKeyReader keys(fd);
    DialogResult result = DialogResult::kCancel;
    for (;;) {
      picker.Draw();
      Key key = keys.ReadKey();
      if (!picker.HandleKey(key, result)) return result;
    }
  } catch (...) {
    return DialogResult::kCancel;
  }
}

}  // namespace detail

DialogResult detail::RunSystemFolderDialog(const std::string& caption,
                                           CFolderDialogHandler& handler) noexcept {
  // The controlling terminal, even when the standard streams are redirected.
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DialogResult::kCancel;
  DialogResult result = detail::RunTerminalFolderDialog(fd, caption, handler);
  ::close(fd);
  return result;
}

}  // namespace platform
