// platform/common/folder_dialog.cpp: the folder dialog entry and the runner tests put in its place.
#include <mutex>

#include "platform/platform.h"

namespace platform {
namespace {
std::mutex g_runnerLock;
FolderDialogRunner g_runner;
}  // namespace

void SetFolderDialogRunner(FolderDialogRunner runner) {
  std::lock_guard<std::mutex> lock(g_runnerLock);
  g_runner = std::move(runner);
}

DialogResult RunFolderDialog(const std::string& caption, CFolderDialogHandler& handler) noexcept {
  try {
    FolderDialogRunner runner;
    {
      std::lock_guard<std::mutex> lock(g_runnerLock);
      runner = g_runner;
    }
    if (runner) return runner(caption, handler);
  } catch (...) {
    return DialogResult::kCancel;  // a dialog that fails to run chose nothing
  }
  return detail::RunSystemFolderDialog(caption, handler);
}
}  // namespace platform
