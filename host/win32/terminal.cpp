// host/win32/terminal.cpp: Win32 only. Console checks, width and the no-echo prompt.
#include "host/terminal.h"

#include "platform/win32/win32.h"

namespace host {
namespace {

DWORD HandleIdOf(Stream stream) noexcept {
  switch (stream) {
    case Stream::kInput:
      return STD_INPUT_HANDLE;
    case Stream::kOutput:
      return STD_OUTPUT_HANDLE;
    default:
      return STD_ERROR_HANDLE;
  }
}

}  // namespace

bool IsTerminal(Stream stream) noexcept {
  DWORD nMode = 0;
  HANDLE h = ::GetStdHandle(HandleIdOf(stream));
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &nMode) != 0;
}

int TerminalColumns() noexcept {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(h, &info))
    return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool ReadSecret(const std::string& prompt, platform::CSecretString& secret) {
  secret.Clear();
  // The console itself, even when standard input is redirected.
  HANDLE hIn = ::CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (hIn == INVALID_HANDLE_VALUE) return false;
  HANDLE hOut = ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  DWORD nMode = 0;
  bool bOk = false;
  if (::GetConsoleMode(hIn, &nMode)) {
    DWORD nWritten = 0;
    if (hOut != INVALID_HANDLE_VALUE) {
      ::WriteConsoleA(hOut, prompt.data(), static_cast<DWORD>(prompt.size()), &nWritten, nullptr);
    }
    ::SetConsoleMode(hIn, (nMode | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    for (;;) {
      char c = 0;
      DWORD nRead = 0;
      if (!::ReadFile(hIn, &c, 1, &nRead, nullptr) || nRead == 0) break;
      if (c == '\r') continue;
      if (c == '\n') {
        bOk = true;
        break;
      }
      secret.Append(c);
    }
    ::SetConsoleMode(hIn, nMode);
    if (hOut != INVALID_HANDLE_VALUE) ::WriteConsoleA(hOut, "\r\n", 2, &nWritten, nullptr);
  }
  if (hOut != INVALID_HANDLE_VALUE) ::CloseHandle(hOut);
  ::CloseHandle(hIn);
  if (!bOk) secret.Clear();
  return bOk;
}

bool ReadSecretLine(const std::string& strPath, platform::CSecretString& secret) {
  secret.Clear();
  HANDLE hFile = strPath.empty()
                     ? ::GetStdHandle(STD_INPUT_HANDLE)
                     : ::CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == nullptr || hFile == INVALID_HANDLE_VALUE) return false;
  bool bOk = true;
  // A carriage return is the line's only when a byte other than the line end follows it.
  bool bCarriage = false;
  // One byte at a time: standard input then stands right after the line, and no buffer holds
  // what was read.
  for (;;) {
    char c = 0;
    DWORD nRead = 0;
    if (!::ReadFile(hFile, &c, 1, &nRead, nullptr)) {
      // A pipe whose writer is gone has simply ended.
      bOk = ::GetLastError() == ERROR_BROKEN_PIPE;
      break;
    }
    if (nRead == 0 || c == '\n') break;
    if (bCarriage) secret.Append('\r');
    bCarriage = c == '\r';
    if (!bCarriage) secret.Append(c);
  }
  if (!strPath.empty()) ::CloseHandle(hFile);
  if (!bOk) secret.Clear();
  return bOk;
}

}  // namespace host
