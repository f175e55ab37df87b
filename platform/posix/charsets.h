// platform/posix/charsets.h: POSIX only. The character-set names of the code pages, shared by the
// code-page conversion and the text comparison.
#pragma once

namespace platform::detail {

// The charset name (as glibc's iconv and ICU know it) of code page `nCodePage` (0: the ANSI code
// page), or null for a code page without one.
const char* CharsetOfCodePage(unsigned nCodePage) noexcept;

}  // namespace platform::detail
