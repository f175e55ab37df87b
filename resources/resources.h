// resources/resources.h: reading strings and images out of a module (the driver's or a language
// module), and the folder of a module's path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace resources {

// Image kinds: a bitmap (delivered as the bytes of a .bmp file) or an icon (a .ico file).
enum class ImageKind { kBitmap, kIcon };

// Loads string `nId` from `module` (the driver's own module reads the driver's own table). False
// (and `text` empty) when the module has no text for the id or is null.
[[nodiscard]] bool LoadModuleString(platform::ModuleHandle module, std::uint16_t nId,
                                    std::u16string& text);

// Loads image `name` ("OUTLOOKS", or "#137" for a numbered resource) of `kind` from `module`
// into `bytes` (a complete .bmp or .ico file). False (and `bytes` empty) when there is none.
[[nodiscard]] bool LoadModuleImage(platform::ModuleHandle module, ImageKind kind,
                                   const std::string& name, std::vector<std::uint8_t>& bytes);

}  // namespace resources
