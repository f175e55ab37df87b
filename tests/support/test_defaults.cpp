// tests/support/test_defaults.cpp: linked into every suite: the variables every test runs with,
// unless the caller set them already (CTest passes only the first of a list of variables).
#include <cstdlib>

#include "tests/support/environment.h"

namespace {

struct CTestDefaults {
  CTestDefaults() {
    // Date conversions are where time-zone faults hide: every test runs away from UTC.
    if (std::getenv("TZ") == nullptr) testsupport::SetEnvironment("TZ", "Europe/Berlin");
    // Real Outlook files for the corpus suites, which report themselves skipped when absent.
    if (std::getenv("ZEDOVOVA_CORPUS_DIR") == nullptr)
      testsupport::SetEnvironment("ZEDOVOVA_CORPUS_DIR", ZV_TEST_CORPUS_DIR);
  }
};

const CTestDefaults g_defaults;

}  // namespace
