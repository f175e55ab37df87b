// language/code_pages.cpp: the current language's code page and the text conversions for the
// engine (that code page) and for Outlook (the system's ANSI code page).
#include "language/language.h"

namespace language {

std::string ToEngineText(const std::u16string& text) {
  std::string out;
  if (!platform::ConvertFromUtf16(CurrentCodePage(), text, out)) out.clear();
  return out;
}

std::u16string FromEngineText(const std::string& text) {
  std::u16string out;
  if (!platform::ConvertToUtf16(CurrentCodePage(), text, out)) out.clear();
  return out;
}

std::string ToAnsiText(const std::u16string& text) {
  std::string out;
  if (!platform::ConvertFromUtf16(0, text, out)) out.clear();
  return out;
}

std::u16string FromAnsiText(const std::string& text) {
  std::u16string out;
  if (!platform::ConvertToUtf16(0, text, out)) out.clear();
  return out;
}

}  // namespace language
