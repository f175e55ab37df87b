// abi/language_module.h: what a language module exports, and what the driver asks of it.
#pragma once

#if defined(_WIN32)
#define ZV_RESOURCE_EXPORT __declspec(dllexport)
#else
#define ZV_RESOURCE_EXPORT __attribute__((visibility("default")))
#endif

namespace resources {

// The answer of GetResDllVersion that marks a module built for this driver's string ids; a
// module answering anything else (or exporting no GetResDllVersion) is never used.
constexpr unsigned kResourceModuleVersion = 0x07000100;

// Export names. GetResDllVersion takes no arguments, so its calling convention does not matter.
constexpr const char* kVersionSymbol = "GetResDllVersion";
// POSIX only (ELF has no resource section): the module's string and image look-ups.
//   int ZvResourceString(unsigned nId, const char16_t** ppText, unsigned* pnLength);
//   int ZvResourceImage(const char* pszType, const char* pszName, const unsigned char** ppData,
//                       unsigned* pnBytes);
// Both answer 1 and point at data owned by the module (valid while it stays loaded), or 0.
constexpr const char* kStringSymbol = "ZvResourceString";
constexpr const char* kImageSymbol = "ZvResourceImage";

using VersionFunction = unsigned (*)();
using StringFunction = int (*)(unsigned, const char16_t**, unsigned*);
using ImageFunction = int (*)(const char*, const char*, const unsigned char**, unsigned*);

}  // namespace resources
