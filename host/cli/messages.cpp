// host/cli/messages.cpp: standard output, notes and failures on standard error, printable texts.
#include "host/cli/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/cli/item_types.h"
#include "host/cli/options.h"
#include "host/terminal.h"
#include "host/text_encoding.h"

namespace cli {
namespace {

// Carries a command's words to its two streams and keeps the state they share: one output object,
// the command name and the failure capture in force. Notes go through Printable to standard error.
// Fail either prints the same way or, while a capture is alive, stores the text, and it returns
// the exit code in both cases.
std::string g_strCommand = "zedovova";
// The capture in force, or null: failures are printed then.
std::string* g_pstrFailure = nullptr;

}  // namespace

COutput& StandardOutput() {
  static COutput out(stdout);
  return out;
}

int OutputLost() { return StandardOutput().Error() == EPIPE ? kExitOk : kExitOutput; }

std::unique_ptr<CRecordWriter> StandardWriter(Format format) {
  int nWidth = host::TerminalColumns();
  // The environment is asked only when the terminal gives no width; text that is no number becomes
  // 0, which the table writer takes as unlimited.
  if (nWidth == 0) {
    const char* pszColumns = std::getenv("COLUMNS");
    if (pszColumns != nullptr) nWidth = std::atoi(pszColumns);
  }
  return MakeWriter(format, StandardOutput(), std::max(nWidth, 0), stderr, g_strCommand);
}

void SetCommandName(const std::string& strName) { g_strCommand = strName; }
const std::string& CommandName() { return g_strCommand; }

std::string Printable(const std::string& text) {
  std::string shown = text;
  // Bytes from 0x80 up pass, so UTF-8 sequences stay whole.
  for (char& c : shown)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) c = '?';
  return shown;
}

void Note(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", g_strCommand.c_str(), Printable(text).c_str());
}

int Fail(int nExit, const std::string& text) {
  if (g_pstrFailure != nullptr) {
    if (g_pstrFailure->empty()) *g_pstrFailure = text;
  } else {
    Note(text);
  }
  return nExit;
}

CFailureCapture::CFailureCapture(std::string& strFailure) noexcept : m_pstrOuter(g_pstrFailure) {
  g_pstrFailure = &strFailure;
}

// Captures nest, so they must end in reverse order of creation.
CFailureCapture::~CFailureCapture() { g_pstrFailure = m_pstrOuter; }

std::string Shown(const std::string& text) { return host::ToUtf8(text, DriverCodePage()); }
std::string ShownAnsi(const std::string& text) { return host::ToUtf8(text, 0); }

std::string ShownName(const host::CFieldInfo& field) {
  return FieldNameText(field, DriverCodePage(), UserFieldSuffix());
}

}  // namespace cli
