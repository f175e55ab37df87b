// host/cli/key_parsing.h: a lookup key, from the text a person gives, in a field's key form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/engine.h"

namespace cli {

// The key bytes for `text` in the key form of `field`: a text (in the system's ANSI code page),
// true/false, a date YYYY-MM-DD, a time hh:mm:ss, a whole or a floating-point number. False
// with the reason in `error` when the text is no such key or the field has no key form.
[[nodiscard]] bool ParseKey(const host::CFieldInfo& field, const std::string& text,
                            std::vector<std::uint8_t>& key, std::string& error);

}  // namespace cli
