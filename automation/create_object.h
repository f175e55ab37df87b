// automation/create_object.h: creating an automation object by its programmatic identifier.
#pragma once

#include <string>

#include "automation/dispatch.h"

namespace automation {

// Creates (or attaches to) the object registered under `progId` ("Outlook.Application").
// Win32: a running instance through GetActiveObject, else CoCreateInstance, behind the COM
// adapter. POSIX: the class registry (ini file named by $ZEDOVOVA_CLASSES, default: the stand-in
// module beside the driver) names a module whose factory makes the object. A null pointer when
// it cannot be created; never throws.
DispatchPtr CreateObject(const std::string& progId) noexcept;

}  // namespace automation
