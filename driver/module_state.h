// driver/module_state.h: process-wide state of the driver module and the capability answers.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

// The answer of SQLGetCapability for a capability number: 1 for capability 1; 2 for 2 to 12,
// 14 and 15; for 13, 1 until an initialisation has failed and 2 from then on; 3 for any other.
std::int32_t AnswerCapability(std::int32_t nCapability) noexcept;

// Sets the initialisation-failed marker; only loading the module again clears it.
void MarkInitialisationFailed() noexcept;
bool HasInitialisationFailed() noexcept;

// Who set up the resource cache: true when SQLInitPhysicalDatabase did (SQLTermPhysicalDatabase
// then unloads the language modules), false when SQLFetchDatabasebitmap had to (and
// SQLFreeDatabasebitmap unloads them).
void SetLoadedByInit(bool bByInit) noexcept;
bool IsLoadedByInit() noexcept;

// Replaces the database name with a new copy of `name`, allocated with EngineAlloc (so tests can
// make it fail). False when the copy cannot be allocated; the previous name is gone either way.
[[nodiscard]] bool PrepareDatabaseName(const std::string& name) noexcept;
// A copy of the database name into `name`; false (and `name` empty) when none is prepared.
[[nodiscard]] bool GetDatabaseName(std::string& name);
// Frees the database name; nothing when there is none.
void FreeDatabaseName() noexcept;

}  // namespace zv
