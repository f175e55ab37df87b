// driver/module_state.cpp: the initialisation-failed marker, the loaded-by-init flag, the database
// name and the capability table.
#include "driver/module_state.h"

#include <atomic>
#include <mutex>

#include "abi/allocator.h"

namespace zv {
namespace {
// Process-wide driver state: two independent atomic flags that any thread may read without a lock,
// and one database name behind a mutex. The name's pointer is replaced, copied out and freed only
// while `g_nameLock` is held. AnswerCapability reads the failure flag anew on each call.
std::atomic<bool> g_bInitialisationFailed{false};
std::atomic<bool> g_bLoadedByInit{false};

std::mutex g_nameLock;
char* g_pszDatabaseName = nullptr;  // EngineAlloc'd; null while none is prepared
}  // namespace

void MarkInitialisationFailed() noexcept { g_bInitialisationFailed = true; }

bool HasInitialisationFailed() noexcept { return g_bInitialisationFailed.load(); }

void SetLoadedByInit(bool bByInit) noexcept { g_bLoadedByInit = bByInit; }

bool IsLoadedByInit() noexcept { return g_bLoadedByInit.load(); }

bool PrepareDatabaseName(const std::string& name) noexcept {
  std::lock_guard<std::mutex> guard(g_nameLock);
  EngineFree(g_pszDatabaseName);
  // The pointer takes the result even when it is null, so after a failed copy it never points at
  // the block just freed.
  g_pszDatabaseName = EngineCopyText(name);
  return g_pszDatabaseName != nullptr;
}

bool GetDatabaseName(std::string& name) {
  std::lock_guard<std::mutex> guard(g_nameLock);
  name.clear();
  if (g_pszDatabaseName == nullptr) return false;
  // The text is copied under the lock; otherwise another thread's PrepareDatabaseName could free
  // it halfway through.
  name = g_pszDatabaseName;
  return true;
}

void FreeDatabaseName() noexcept {
  std::lock_guard<std::mutex> guard(g_nameLock);
  EngineFree(g_pszDatabaseName);
  g_pszDatabaseName = nullptr;
}

std::int32_t AnswerCapability(std::int32_t nCapability) noexcept {
  if (nCapability == 1) return 1;
  if (nCapability >= 2 && nCapability <= 12) return 2;
  if (nCapability == 13) return HasInitialisationFailed() ? 2 : 1;
  if (nCapability == 14 || nCapability == 15) return 2;
  return 3;
}

}  // namespace zv
