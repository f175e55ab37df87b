// resources/posix/module_resources.cpp: POSIX only. Strings and images through the look-ups a
// module exports; the driver's own module answers from its generated table.
#include "abi/language_module.h"
#include "resources/resources.h"

namespace resources {
namespace detail {
// The driver's own table (generated from resources/strings.txt).
int OwnResourceString(unsigned nId, const char16_t** ppText, unsigned* pnLength);
int OwnResourceImage(const char* pszType, const char* pszName, const unsigned char** ppData,
                     unsigned* pnBytes);
}  // namespace detail

namespace {
const char* TypeName(ImageKind kind) { return kind == ImageKind::kIcon ? "ICON" : "BITMAP"; }
}  // namespace

bool LoadModuleString(platform::ModuleHandle module, std::uint16_t nId, std::u16string& text) {
  if (module == nullptr || module != platform::GetOwnModule()) {
    return zv::ReadLanguageModuleString(module, nId, text);
  }
  text.clear();
  const char16_t* pszText = nullptr;
  unsigned nLength = 0;
  if (detail::OwnResourceString(nId, &pszText, &nLength) == 0 || pszText == nullptr) return false;
  text.assign(pszText, nLength);
  return true;
}

bool LoadModuleImage(platform::ModuleHandle module, ImageKind kind, const std::string& name,
                     std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (module == nullptr) return false;
  zv::ImageFunction find = &detail::OwnResourceImage;
  if (module != platform::GetOwnModule()) {
    find =
        reinterpret_cast<zv::ImageFunction>(platform::GetModuleFunction(module, zv::kImageSymbol));
    if (find == nullptr) return false;
  }
  const unsigned char* pData = nullptr;
  unsigned nBytes = 0;
  if (find(TypeName(kind), name.c_str(), &pData, &nBytes) == 0 || pData == nullptr) return false;
  bytes.assign(pData, pData + nBytes);
  return true;
}

}  // namespace resources
