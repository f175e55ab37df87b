// platform/win32/win32.h: Win32 only. The one way <windows.h> comes into the code.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

// Names that <windows.h> turns into macros and the core uses for its own functions.
#undef GetMessage
#undef LoadModule
#undef RemoveFile
#undef FreeModule
