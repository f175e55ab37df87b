// host/cli/item_types.cpp: table-type names from the string table, as the driver loads them.
#include "host/cli/item_types.h"

#include "language/language.h"

namespace cli {
namespace {

// The language modules' file-name prefix, the same as the driver's.
constexpr const char* kLanguageModulePrefix = "VOVIZ";
// The string that ends every user-defined field name.
constexpr std::uint16_t kUserFieldSuffixId = 4000;

struct TypeName {
  std::uint16_t nStringId;
  const char* pszEnglish;  // the driver's own text, used when no table is at hand
};

const TypeName kTypeNames[] = {
    {2005, "Mail"}, {2001, "Appointment"},   {2002, "Contact"},
    {2004, "Task"}, {2003, "Journal Entry"},
};

bool g_bResourcesReady = false;

}  // namespace

void SelectLanguage(const std::string& strCode) {
  if (!g_bResourcesReady) {
    language::InitResourceCache(platform::GetOwnModule(), kLanguageModulePrefix);
    g_bResourcesReady = true;
  }
  (void)language::SetLanguageCode(strCode.c_str());
  language::SetCurrentResourceModule(
      language::GetResourceModule(language::CurrentLanguageCode().c_str()));
}

unsigned DriverCodePage() { return language::CurrentCodePage(); }

std::string UserFieldSuffix() {
  if (!g_bResourcesReady) SelectLanguage("");
  return language::LoadEngineString(kUserFieldSuffixId);
}

std::string TableTypeName(std::int32_t nItemType) {
  if (nItemType < 0 || nItemType > 4) return {};
  if (!g_bResourcesReady) SelectLanguage("");
  const TypeName& t = kTypeNames[nItemType];
  std::string name = language::LoadEngineString(t.nStringId);
  return name.empty() ? std::string(t.pszEnglish) : name;
}

}  // namespace cli
