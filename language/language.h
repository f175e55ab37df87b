// language/language.h: the current language, its code page, and every string-table lookup.
#pragma once

#include <cstdint>
#include <string>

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

// String `nId` from the driver's own table, whatever language is selected (used for the message
// box caption, string 57344).
std::string LoadOwnString(std::uint16_t nId);

// ---------------------------------------------------------------------------------------------
// Code pages
// ---------------------------------------------------------------------------------------------

// The code page of a language code by the stored key table (first equal key wins); 0 when no
// key is equal.
unsigned CodePageOf(const char* pszCode);
// CodePageOf(the current language code).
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

}  // namespace language
