// standin/factory.cpp: the stand-in module's factory export, through which CreateObject makes it.
#include "automation/object_factory.h"
#include "platform/ascii.h"
#include "standin/objects.h"

// The signature is automation::ObjectFactory; nothing may escape it, since the caller is in
// another module and expects null for any failure.
extern "C" __attribute__((visibility("default"))) automation::Dispatch* ZedovovaCreateObject(
    const char* pszProgId) noexcept {
  try {
    if (pszProgId == nullptr || !platform::ascii::EqualsNoCase(pszProgId, "Outlook.Application")) {
      return nullptr;
    }
    return standin::CreateApplication().Detach();
  } catch (...) {
    return nullptr;
  }
}
