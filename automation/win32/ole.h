// automation/win32/ole.h: Win32 only. The one way the OLE automation headers come into the code.
#pragma once

#include "platform/win32/win32.h"

#include <ole2.h>
#include <oleauto.h>

// <windows.h> maps GetObject to GetObjectA; Variant and DispatchDriver have members of that name.
#undef GetObject
