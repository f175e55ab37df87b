// driver/table_names.h: the one table name a data source offers, and the engine's name patterns.
#pragma once

#include <cstddef>
#include <string>

namespace zv {

// The table name of a data-source location: the text after its last '@' (a byte that is the
// trail byte of a double-byte character in code page `nCodePage`, 0 for the ANSI code page, does
// not count), or the whole location when it has none; at most 512 bytes. `nMaxBytes` bounds how
// much of `pszLocation` is read when the engine's field lacks its NUL.
std::string TableNameOfLocation(const char* pszLocation, std::size_t nMaxBytes,
                                unsigned nCodePage = 0);

// The engine's LIKE comparison without escape character: case is ignored byte by byte, '_'
// matches one byte, '%' any run of bytes (several '%' act as one). An empty pattern is the
// caller's business (it matches every name there).
bool MatchesNamePattern(const std::string& name, const std::string& pattern);

}  // namespace zv
