// host/cli/sqlite_unavailable.cpp: the export in builds that found no SQLite library: every open
// fails and says why.
#include "host/cli/sqlite_export.h"

namespace cli {

std::unique_ptr<CSqliteExport> CSqliteExport::Open(const std::string&, std::string& error) {
  error = "this build of zedovova has no SQLite library; use the Linux build to export";
  return nullptr;
}

}  // namespace cli
