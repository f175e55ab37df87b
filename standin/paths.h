// standin/paths.h: the few path services the profiles need, one implementation per platform.
#pragma once

#include <string>

namespace standin {

// Whether `strPath` names a file without reference to the current directory (POSIX: it starts
// with "/"; Windows: a drive and a separator, or a UNC or root-relative path).
bool IsAbsolutePath(const std::string& strPath);

// `strPath` taken from the current directory when it is relative; unchanged when the current
// directory cannot be read.
std::string MakeAbsolute(const std::string& strPath);

// Whether `strPath` names an existing directory.
bool IsDirectory(const std::string& strPath);

}  // namespace standin
