// language/language.h: the current language, its code page, and every string-table lookup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace language {

// ---------------------------------------------------------------------------------------------
// String-table lookups (through the current resource module)
// ---------------------------------------------------------------------------------------------

// Loads string `nId` from the current resource module (a language module when one is selected,
// else the driver's own table). False (and `text` empty) when the id has no text there.
[[nodiscard]] bool LoadResourceString(std::uint16_t nId, std::u16string& text);

// String `nId` converted to the current language's code page, as texts reach the engine; empty
// when the id has no text or the conversion fails.
std::string LoadEngineString(std::uint16_t nId);
// As LoadEngineString, for texts whose loss would change what the engine is told (field names,
// the user-field suffix, enumeration texts): an id without text is still empty, but a text that
// cannot be converted throws CException instead of passing for an empty one.
std::string LoadEngineStringChecked(std::uint16_t nId);

// String `nId` from the driver's own table, whatever language is selected, in the ANSI code page
// as message boxes take it (used for the message box caption, string 57344); empty when the id
// has no text.
std::string LoadOwnString(std::uint16_t nId);

// Bitmap `name` ("OUTLOOKS", or "#137" for a numbered one) from the current resource module, as
// the bytes of a .bmp file; false (and `bytes` empty) when the module has none.
[[nodiscard]] bool LoadResourceBitmap(const std::string& name, std::vector<std::uint8_t>& bytes);
// Icon `nId` (the folder dialog's item images 2 to 7) from the current resource module, as the
// bytes of a .ico file; false (and `bytes` empty) when the module has none.
[[nodiscard]] bool LoadResourceIcon(std::uint16_t nId, std::vector<std::uint8_t>& bytes);

// ---------------------------------------------------------------------------------------------
// Code pages
// ---------------------------------------------------------------------------------------------

// The code page of the current language code (zv::CodePageOfLanguage).
unsigned CurrentCodePage();

// UTF-16 text into the current language's code page (texts the driver hands to the engine);
// empty when the conversion fails.
std::string ToEngineText(const std::u16string& text);
// Engine text in the current language's code page into UTF-16; empty when it fails.
std::u16string FromEngineText(const std::string& text);
// UTF-16 text into the system's ANSI code page (texts read from Outlook); empty when it fails.
std::string ToAnsiText(const std::u16string& text);
// ANSI text into UTF-16 (texts passed to Outlook).
std::u16string FromAnsiText(const std::string& text);

// ---------------------------------------------------------------------------------------------
// The current language code (process-wide, at most 5 characters)
// ---------------------------------------------------------------------------------------------

std::string CurrentLanguageCode();

// Sets the current language code as SetPLangCode does: a code longer than 5 characters is
// ignored (false); an empty or null code takes the profile's `sLanguage` value again. When the
// resource cache is active, the module of the new code becomes the current resource module
// (loaded on first use).
[[nodiscard]] bool SetLanguageCode(const char* pszCode);
// SetLanguageCode for a caller that leaves the current code as it is when the new one is too
// long, without asking: the engine's SetPLangCode succeeds either way.
void SetLanguageCodeIfValid(const char* pszCode);

// ---------------------------------------------------------------------------------------------
// Resource cache (one per process; every operation holds its lock)
// ---------------------------------------------------------------------------------------------

// Activates the cache for the driver's module `own`. Modules cached before stay cached.
void InitResourceCache(platform::ModuleHandle own);
// Whether InitResourceCache ran since the last UnloadResourceModules.
bool IsResourceCacheActive();

// The resource module for a language code: null when the cache is inactive; otherwise the
// cached module of its key, loaded on first use from the driver's own directory by the rule of
// abi/language_module.h. The driver's own module answers for a key that is not usable and for
// one without a usable module.
platform::ModuleHandle GetResourceModule(const char* pszCode);

// Frees every cached language module, empties the cache and deactivates it. The current
// resource module is reset to none (lookups use the driver's own table), so a freed module is
// never read again. Does nothing when the cache is inactive.
void UnloadResourceModules();

// The current resource module (null: none selected yet, lookups use the driver's own table).
platform::ModuleHandle CurrentResourceModule();
// Makes `module` the current resource module (null: none).
void SetCurrentResourceModule(platform::ModuleHandle module);

}  // namespace language
