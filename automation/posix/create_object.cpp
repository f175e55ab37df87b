// automation/posix/create_object.cpp: POSIX only. CreateObject through the class registry: a
// ProgID names a module whose factory makes the object.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "automation/create_object.h"
#include "automation/object_factory.h"
#include "platform/ascii.h"
#include "platform/ini_reader.h"
#include "platform/platform.h"

namespace automation {
namespace {

// The module that serves "Outlook.Application" when no registry file says otherwise: the
// stand-in, built beside the driver.
constexpr const char* kDefaultOutlookModule = "zvoutlook.so";

// The module path the registry file `strRegistry` gives `progId` in its [Classes] section
// (ProgIDs compare ignoring case, as COM's do); a relative path is taken from the file's folder,
// so a registry never makes the loader search. Empty when the file or the entry is missing.
std::string LookUpRegistry(const std::string& strRegistry, const std::string& progId) {
  std::ifstream stream(strRegistry, std::ios::binary);
  if (!stream) return {};
  const std::string strText((std::istreambuf_iterator<char>(stream)),
                            std::istreambuf_iterator<char>());
  // A header with anything after its "]", or none, opens no [Classes]; the first entry that
  // names a module counts.
  platform::CIniReader reader(strText);
  platform::CIniLine line;
  bool bInClasses = false;
  std::string strModule;
  while (strModule.empty() && reader.Next(line)) {
    switch (line.m_nKind) {
      case platform::CIniLine::Kind::kSection:
        bInClasses =
            line.m_strValue.empty() && platform::ascii::EqualsNoCase(line.m_strName, "Classes");
        break;
      case platform::CIniLine::Kind::kMalformed:
        if (line.m_strValue[0] == '[') bInClasses = false;
        break;
      case platform::CIniLine::Kind::kPair:
        if (bInClasses && platform::ascii::EqualsNoCase(line.m_strName, progId))
          strModule = line.m_strValue;
        break;
    }
  }
  if (strModule.empty() || strModule[0] == '/') return strModule;
  const std::string strBase = platform::DirectoryPrefixOf(strRegistry);
  if (strBase.empty() || strBase[0] != '/') return {};  // a relative registry path: no anchor
  return strBase + strModule;
}

// The module registered for `progId`, or empty when none is.
std::string FindClassModule(const std::string& progId) {
  const char* pszRegistry = std::getenv("ZEDOVOVA_CLASSES");
  if (pszRegistry != nullptr && *pszRegistry != '\0') return LookUpRegistry(pszRegistry, progId);
  if (!platform::ascii::EqualsNoCase(progId, "Outlook.Application")) return {};
  // The loader may know a program by the relative name it was started with; modules load by
  // absolute path only.
  const std::string strOwn = platform::GetOwnModulePath();
  char* pszReal = strOwn.empty() ? nullptr : ::realpath(strOwn.c_str(), nullptr);
  if (pszReal == nullptr) return {};
  const std::string strDirectory = platform::DirectoryPrefixOf(pszReal);
  std::free(pszReal);
  if (strDirectory.empty()) return {};
  return strDirectory + kDefaultOutlookModule;
}

}  // namespace

DispatchPtr CreateObject(const std::string& progId) noexcept {
  try {
    const std::string strModule = FindClassModule(progId);
    if (strModule.empty()) return {};
    platform::ModuleHandle hModule = platform::LoadModule(strModule);
    if (hModule == nullptr) return {};
    auto factory =
        reinterpret_cast<ObjectFactory>(platform::GetModuleFunction(hModule, kObjectFactoryName));
    if (factory == nullptr) {
      platform::FreeModule(hModule);
      return {};
    }
    Dispatch* pObject = factory(progId.c_str());
    if (pObject == nullptr) {
      platform::FreeModule(hModule);  // nothing of it is in use
      return {};
    }
    // The module is never unloaded: the object's code, and that of every object it makes, is in
    // it, and objects may outlive any caller's idea of a session.
    return DispatchPtr::Adopt(pObject);
  } catch (...) {
    return {};
  }
}

}  // namespace automation
