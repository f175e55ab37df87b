// tests/standin/null_factory_module.cpp: a module whose object factory serves no ProgID at all.
#include "automation/object_factory.h"

extern "C" __attribute__((visibility("default"))) automation::Dispatch* ZedovovaCreateObject(
    const char*) noexcept {
  return nullptr;
}
