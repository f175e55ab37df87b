// standin/text.h: UTF-8 and UTF-16 conversion of the stand-in, and the text rules it shares.
#pragma once

#include <string>

#include "platform/ascii.h"
#include "platform/secret.h"

namespace standin {

// The stand-in converts its own texts itself rather than through the platform's code pages: its
// stores are UTF-8 whatever the locale, and the driver's fault injection of OS calls must not
// reach into the stand-in's data.

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// Utf16ToUtf8 for a secret (a password), into `secret`, which is sized once for it: the
// conversion leaves no copy anywhere else.
void SecretUtf16ToUtf8(const std::u16string& text, platform::CSecretString& secret);

// Names compare, and lines are trimmed, by the platform's ASCII rule.
using platform::ascii::EqualsNoCase;
using platform::ascii::Trim;

}  // namespace standin
