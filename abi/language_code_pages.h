// abi/language_code_pages.h: the code page of the driver's texts for each language code.
#pragma once

namespace zv {

// The code page of a language code by the stored key table (the code's first 7 characters, ASCII
// letters upper-cased; the first equal key wins); 0 (the system's ANSI code page) when no key is
// equal or the code is null.
unsigned CodePageOfLanguage(const char* pszCode);

}  // namespace zv
