// tests/platform/fault_counter_test.cpp: CFaultCounter fails the armed call and that one only.
#include "platform/fault_counter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::CFaultCounter;

// The calls of `nCalls` that fail, as a string of '.' (passes) and 'X' (fails).
std::string Calls(CFaultCounter& counter, int nCalls) {
  std::string strRun;
  for (int i = 0; i < nCalls; ++i) strRun += counter.ShouldFail() ? 'X' : '.';
  return strRun;
}

// Made by a constant expression, so a counter at namespace scope is ready before any code runs.
static_assert((CFaultCounter(), true), "a counter needs no dynamic initialisation");
CFaultCounter g_counter;

TEST(CFaultCounter, FailsTheNthCallFromNowOnce) {
  struct {
    long nArm;
    const char* pszRun;
  } cases[] = {
      {0, "......"}, {-3, "......"}, {1, "X....."}, {3, "..X..."}, {6, ".....X"}, {7, "......"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nArm);
    CFaultCounter counter;
    (void)counter.ShouldFail();  // counted from the moment it is armed
    counter.Arm(c.nArm);
    EXPECT_EQ(Calls(counter, 6), c.pszRun);
  }
}

TEST(CFaultCounter, CountsEveryCallAndCanBeArmedAgainOrOff) {
  CFaultCounter counter;
  EXPECT_EQ(counter.Count(), 0);
  counter.Arm(2);
  EXPECT_EQ(Calls(counter, 3), ".X.");
  EXPECT_EQ(counter.Count(), 3);  // the failed call counts too
  counter.Arm(1);
  counter.Arm(2);  // a new arming replaces the old one
  EXPECT_EQ(Calls(counter, 3), ".X.");
  counter.Arm(2);
  counter.Arm(0);
  EXPECT_EQ(Calls(counter, 3), "...");
  EXPECT_EQ(counter.Count(), 9);
  g_counter.Arm(1);
  EXPECT_TRUE(g_counter.ShouldFail());
}

}  // namespace
