// driver/exports_logon.cpp: the logon and log-off exports.
#include "driver/exports.h"

#include "driver/allocator.h"
#include "driver/capture.h"
#include "driver/data_file.h"

using zv::NotRead;
using zv::Result;

// =============================================================================================
// Logon (built with the Outlook connection)
// =============================================================================================

ZV_API Result SQLLogOnSQLServerVer16(zv::LogonRecord*, COutlookConnection**, const char*,
                                     std::uint16_t, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLLogOnSQLServerWithExtendableOptions(zv::LogonRecord*, COutlookConnection**,
                                                     const char*, std::uint16_t,
                                                     const zv::ExtendableOptions*, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLLogOffSQLServer(COutlookConnection*, NotRead) { return zv::kResultFailed; }

