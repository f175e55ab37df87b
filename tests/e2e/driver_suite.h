// tests/e2e/driver_suite.h: the base of the end-to-end suites: the built driver module, loaded
// through host/ as an engine loads it, once for each suite.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/driver_module.h"

namespace e2e {

class DriverSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    s_pDriver = host::CDriverModule::Load(ZEDOVOVA_DRIVER_PATH, error).release();
    ASSERT_NE(s_pDriver, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete s_pDriver;
    s_pDriver = nullptr;
  }

  // The loaded module; the suite's tests call the driver only through it.
  static inline host::CDriverModule* s_pDriver = nullptr;
};

}  // namespace e2e
