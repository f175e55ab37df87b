// host/cli/messages.h: where the command's words go: its results on standard output, its notes
// and failures on standard error, and the texts of the store and the driver made printable.
#pragma once

#include <memory>
#include <string>

#include "host/cli/output.h"
#include "host/engine.h"

namespace cli {

// Standard output: every result of the command goes through it, so a write that fails is seen.
COutput& StandardOutput();

// Where a command stops when its output is lost: quietly when the reader has gone (`| head`),
// which is no failure of the command's; the message comes once the command has ended.
int OutputLost();

// A record writer in `format` on standard output, as wide as the terminal (or $COLUMNS).
std::unique_ptr<CRecordWriter> StandardWriter(Format format);

// The name messages begin with: "zedovova", then "zedovova read" once the command is known.
void SetCommandName(const std::string& strName);
const std::string& CommandName();

// `text` with its control characters (all but line breaks) shown as '?': messages quote folder,
// field and file names from the store, and none may reach the terminal as an escape sequence.
std::string Printable(const std::string& text);

// Prints "<command>: <text>" on standard error.
void Note(const std::string& text);

// Reports a failure that ends the command and answers its exit code `nExit`. While a
// CFailureCapture is alive the text is kept there instead of printed.
int Fail(int nExit, const std::string& text);

// Keeps the first failure's text in `strFailure` while it lives: an export tells it as its
// folder's fault.
class CFailureCapture {
 public:
  explicit CFailureCapture(std::string& strFailure) noexcept;
  ~CFailureCapture();
  CFailureCapture(const CFailureCapture&) = delete;
  CFailureCapture& operator=(const CFailureCapture&) = delete;

 private:
  std::string* m_pstrOuter;
};

// Driver and Outlook texts as UTF-8: the driver's own in its code page, an item's or a folder's
// in the system's ANSI code page.
std::string Shown(const std::string& text);
std::string ShownAnsi(const std::string& text);
// A field's name: a user-defined field's begins with an item's text.
std::string ShownName(const host::CFieldInfo& field);

}  // namespace cli
