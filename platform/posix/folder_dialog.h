// platform/posix/folder_dialog.h: POSIX only. The terminal folder picker on a given terminal.
#pragma once

#include <string>

#include "platform/platform.h"

namespace platform::detail {

// Runs the folder picker full-screen on the terminal open as `fd` (read for keys, written for
// the screen): raw mode and the alternate screen while it runs, both put back on every way out
// (return, exception in a handler, SIGTERM/SIGHUP/SIGINT/SIGQUIT). Keys: Up/Down/Home/End/PgUp/
// PgDn move the selection, Right opens an item (or steps into it), Left closes it (or steps to
// its parent), Enter opens a closed item that has children and otherwise chooses (OK), Esc,
// Ctrl-C, Ctrl-D or the end of input cancel. kCancel when `fd` is not a terminal.
DialogResult RunTerminalFolderDialog(int fd, const std::string& caption,
                                     CFolderDialogHandler& handler) noexcept;

}  // namespace platform::detail
