// outlook/folder_dialog.h: the Choose Folder dialog and the module-wide current location.
#pragma once

#include <memory>
#include <string>

#include "automation/dispatch_driver.h"

namespace outlook {

// Runs the modal Choose Folder dialog over the folder tree of `application`'s MAPI namespace,
// preselecting the folder named by CurrentLocation(). On OK stores the chosen folder's location
// in CurrentLocation(), attaches the folder to `pFolder` and returns true; on Cancel (or when no
// dialog can be shown) leaves both alone and returns false.
[[nodiscard]] bool ChooseFolder(const automation::DispatchDriver& application,
                                std::unique_ptr<automation::DispatchDriver>& pFolder);

// The location text of the folder the session currently reads ("\\Store\Folder\Sub"), shared by
// the logon and the dialog for the life of the module.
std::string& CurrentLocation();

}  // namespace outlook
