// automation/posix/create_object.cpp: POSIX only. CreateObject through the class registry: a
// ProgID names a module whose factory makes the object.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/create_object.h"
#include "automation/object_factory.h"
#include "platform/platform.h"

namespace automation {
namespace {

// The module that serves "Outlook.Application" when no registry file says otherwise: the
// stand-in, built beside the driver.
constexpr const char* kDefaultOutlookModule = "zvoutlook.so";

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string Trim(const std::string& text) {
  const std::size_t nFirst = text.find_first_not_of(" \t\r");
  if (nFirst == std::string::npos) return {};
  return text.substr(nFirst, text.find_last_not_of(" \t\r") - nFirst + 1);
}

std::string DirectoryOf(const std::string& strPath) {
  const std::size_t nSlash = strPath.rfind('/');
  if (nSlash == std::string::npos) return {};
  return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

// The module path the registry file `strRegistry` gives `progId` in its [Classes] section
// (ProgIDs compare ignoring case, as COM's do); a relative path is taken from the file's folder,
// so a registry never makes the loader search. Empty when the file or the entry is missing.
std::string LookUpRegistry(const std::string& strRegistry, const std::string& progId) {
  std::FILE* pFile = std::fopen(strRegistry.c_str(), "r");
  if (pFile == nullptr) return {};
  std::string strModule;
  bool bInClasses = false;
  char szLine[4096];
  while (strModule.empty() && std::fgets(szLine, sizeof szLine, pFile) != nullptr) {
    std::string strLine = szLine;
    if (!strLine.empty() && strLine.back() == '\n') strLine.pop_back();
    strLine = Trim(strLine);
    if (strLine.empty() || strLine[0] == ';' || strLine[0] == '#') continue;
    if (strLine[0] == '[') {
      bInClasses = strLine.back() == ']' &&
                   EqualsNoCase(Trim(strLine.substr(1, strLine.size() - 2)), "Classes");
      continue;
    }
    const std::size_t nEquals = strLine.find('=');
    if (!bInClasses || nEquals == std::string::npos) continue;
    if (EqualsNoCase(Trim(strLine.substr(0, nEquals)), progId)) {
      strModule = Trim(strLine.substr(nEquals + 1));
    }
  }
  std::fclose(pFile);
  if (strModule.empty() || strModule[0] == '/') return strModule;
  std::string strBase = DirectoryOf(strRegistry);
  if (strBase.empty() || strBase[0] != '/') return {};  // a relative registry path: no anchor
  return strBase + "/" + strModule;
}

// The module registered for `progId`, or empty when none is.
std::string FindClassModule(const std::string& progId) {
  const char* pszRegistry = std::getenv("ZEDOVOVA_CLASSES");
  if (pszRegistry != nullptr && *pszRegistry != '\0') return LookUpRegistry(pszRegistry, progId);
  if (!EqualsNoCase(progId, "Outlook.Application")) return {};
  // The loader may know a program by the relative name it was started with; modules load by
  // absolute path only.
  const std::string strOwn = platform::GetOwnModulePath();
  char* pszReal = strOwn.empty() ? nullptr : ::realpath(strOwn.c_str(), nullptr);
  if (pszReal == nullptr) return {};
  const std::string strDirectory = DirectoryOf(pszReal);
  std::free(pszReal);
  if (strDirectory.empty()) return {};
  return strDirectory + "/" + kDefaultOutlookModule;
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
