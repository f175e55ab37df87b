// host/posix/terminal.cpp: POSIX only. Terminal checks, width and the no-echo prompt on /dev/tty.
#include "host/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

int DescriptorOf(Stream stream) noexcept {
  switch (stream) {
    case Stream::kInput:
      return STDIN_FILENO;
    case Stream::kOutput:
      return STDOUT_FILENO;
    default:
      return STDERR_FILENO;
  }
}

// Owns the descriptor of the controlling terminal.
class CTty {
 public:
  CTty() noexcept : m_fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~CTty() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CTty(const CTty&) = delete;
  CTty& operator=(const CTty&) = delete;
  int Get() const noexcept { return m_fd; }

 private:
  int m_fd;
};

void WriteAll(int fd, const std::string& text) noexcept {
  std::size_t nDone = 0;
  while (nDone < text.size()) {
    ssize_t n = ::write(fd, text.data() + nDone, text.size() - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    nDone += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool IsTerminal(Stream stream) noexcept { return ::isatty(DescriptorOf(stream)) == 1; }

int TerminalColumns() noexcept {
  struct winsize size {};
  if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool ReadSecret(const std::string& prompt, platform::CSecretString& secret) {
  secret.Clear();
  CTty tty;
  if (tty.Get() < 0) return false;
  struct termios saved {};
  if (::tcgetattr(tty.Get(), &saved) != 0) return false;
  struct termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
  quiet.c_lflag |= ICANON;
  WriteAll(tty.Get(), prompt);
  if (::tcsetattr(tty.Get(), TCSAFLUSH, &quiet) != 0) return false;
  bool bOk = false;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(tty.Get(), &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of input before a line end: nothing usable was typed
    if (c == '\n' || c == '\r') {
      bOk = true;
      break;
    }
    secret.Append(c);
  }
  ::tcsetattr(tty.Get(), TCSAFLUSH, &saved);
  WriteAll(tty.Get(), "\n");
  if (!bOk) secret.Clear();
  return bOk;
}

bool ReadSecretLine(const std::string& strPath, platform::CSecretString& secret) {
  secret.Clear();
  const int fd = strPath.empty() ? STDIN_FILENO : ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool bOk = true;
  // A carriage return is the line's only when a byte other than the line end follows it.
  bool bCarriage = false;
  // One byte at a time: standard input then stands right after the line, and no buffer holds
  // what was read.
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) bOk = false;
    if (n <= 0 || c == '\n') break;
    if (bCarriage) secret.Append('\r');
    bCarriage = c == '\r';
    if (!bCarriage) secret.Append(c);
  }
  if (fd != STDIN_FILENO) ::close(fd);
  if (!bOk) secret.Clear();
  return bOk;
}

}  // namespace host
