// resources/module/version.cpp: the version answer every language module exports.
#include "abi/language_module.h"

#ifndef ZV_RESOURCE_VERSION
#define ZV_RESOURCE_VERSION zv::kResourceModuleVersion
#endif

// Test modules are built with ZV_RESOURCE_NO_VERSION (no export at all) or with another
// ZV_RESOURCE_VERSION, to show that the driver refuses them.
#ifndef ZV_RESOURCE_NO_VERSION
extern "C" ZV_RESOURCE_EXPORT unsigned GetResDllVersion() { return ZV_RESOURCE_VERSION; }
#endif
