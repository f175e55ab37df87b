// automation/object_factory.h: the factory export of a module that serves automation objects.
#pragma once

#include "automation/dispatch.h"

namespace automation {

// POSIX has no COM class registry: CreateObject loads the module that the class registry names
// for a ProgID and calls the factory it exports under this name. The factory answers a new
// object with one reference for the caller, or null when it does not serve `pszProgId`; it never
// throws. The module stays loaded for the rest of the process, since the objects' code lives in
// it.
constexpr const char* kObjectFactoryName = "ZedovovaCreateObject";
extern "C" {
using ObjectFactory = Dispatch* (*)(const char* pszProgId);
}

}  // namespace automation
