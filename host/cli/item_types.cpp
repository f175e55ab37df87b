// host/cli/item_types.cpp: table-type names and the user-field suffix in the driver's language.
#include "host/cli/item_types.h"

#include <memory>

#include "abi/language_module.h"
#include "host/driver_module.h"
#include "host/language_module.h"

namespace cli {
namespace {

// The string that ends every user-defined field name.
constexpr std::uint16_t kUserFieldSuffixId = 4000;

std::unique_ptr<host::CLanguageModule> g_pLanguage;

const host::CLanguageModule& Language() {
  if (!g_pLanguage) SelectLanguage("");
  return *g_pLanguage;
}

}  // namespace

void SelectLanguage(const std::string& strCode) {
  g_pLanguage.reset();
  g_pLanguage = std::make_unique<host::CLanguageModule>(host::ExecutableDirectory(), strCode);
}

unsigned DriverCodePage() { return Language().CodePage(); }

std::string UserFieldSuffix() { return Language().EngineString(kUserFieldSuffixId); }

std::string TableTypeName(std::int32_t nItemType) {
  const std::uint16_t nNameId = zv::TableNameIdOfItemType(nItemType);
  return nNameId != 0 ? Language().EngineString(nNameId) : std::string();
}

}  // namespace cli
