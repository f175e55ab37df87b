// host/terminal.h: what the command asks of the terminal: is a stream one, its width, a prompt
// that reads a secret without echo.
#pragma once

#include <string>

#include "platform/secret.h"

namespace host {

enum class Stream { kInput, kOutput, kError };

// Whether the standard stream is a terminal (a console on Windows).
bool IsTerminal(Stream stream) noexcept;
// The width in columns of the terminal behind standard output, or 0 when it has none.
int TerminalColumns() noexcept;
// Shows `prompt` on the terminal and reads one line from it with echo turned off, without its
// line end. False when there is no terminal to ask or the read failed (`secret` is then empty).
// Echo is restored on every way out.
bool ReadSecret(const std::string& prompt, platform::CSecretString& secret);

// Reads the first line of the file `strPath` (standard input when it is empty), without its line
// end, straight from the system: no buffer of the C library keeps a copy of it. False (and
// `secret` empty) when the file cannot be opened or read.
bool ReadSecretLine(const std::string& strPath, platform::CSecretString& secret);

}  // namespace host
