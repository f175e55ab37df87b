// tests/standin/call_meter_test.cpp: the stand-in's call count and per-call delay setting.
#include "standin/call_meter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "standin/objects.h"
#include "tests/standin/standin_test_util.h"

namespace {

using namespace standintest;
namespace dispid = automation::dispid;

// An unset or empty variable counts as no delay, not as a fault. A sign, a unit, a leading blank
// or a decimal point makes the whole text refused; no leading number is salvaged from it.
TEST(CallDelaySetting, TakesWholeMicrosecondsInRangeAndNamesTheVariableOtherwise) {
  struct Case {
    const char* pszValue;
    bool bGood;
    std::uint32_t nMicroseconds;
  };
  // 1000000 is the last value taken and 1000001 the first refused. The last case is too large for
  // 64 bits and must be refused as well, not wrapped round into the range.
  const Case aCases[] = {
      {nullptr, true, 0},
      {"", true, 0},
      {"0", true, 0},
      {"20", true, 20},
      {"1000000", true, 1000000},
      {"1000001", false, 0},
      {"-1", false, 0},
      {"20us", false, 0},
      {" 5", false, 0},
      {"2.5", false, 0},
      {"abc", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszValue != nullptr ? c.pszValue : "(unset)");
    // No case expects 77, so the check below shows that the result is written on a refusal too,
    // where it becomes 0.
    std::uint32_t nMicroseconds = 77;
    std::string strError;
    EXPECT_EQ(standin::ParseCallDelay(c.pszValue, nMicroseconds, strError), c.bGood);
    EXPECT_EQ(nMicroseconds, c.nMicroseconds);
    if (c.bGood) {
      EXPECT_EQ(strError, "");
    } else {
      EXPECT_NE(strError.find(standin::kCallDelayVariable), std::string::npos) << strError;
      EXPECT_NE(strError.find("from 0 to 1000000"), std::string::npos) << strError;
    }
  }
}

// Building a meter from a bad setting does not throw. The fault comes out of Meter, on the second
// call as on the first.
TEST(CallMeter, CountsEveryCallAndFailsEveryCallOfABadSetting) {
  standin::CCallMeter good("0");
  for (int i = 0; i < 3; ++i) good.Meter();
  EXPECT_EQ(good.Count(), 3u);

  standin::CCallMeter bad("fast");
  // Caught by hand because the message has to quote the refused text, which EXPECT_THROW cannot
  // check.
  try {
    bad.Meter();
    FAIL() << "a bad setting let a call through";
  } catch (const automation::AutomationError& error) {
    EXPECT_NE(std::string(error.what()).find("\"fast\""), std::string::npos) << error.what();
  }
  EXPECT_THROW(bad.Meter(), automation::AutomationError);
}

TEST(CallMeter, SpendsAtLeastTheDelayOnEachCall) {
  // A lower bound only: the delay is the behaviour here, not a speed.
  using Clock = std::chrono::steady_clock;
  // 3000 microseconds on each of two calls make the bound of 6000.
  standin::CCallMeter meter("3000");
  const Clock::time_point start = Clock::now();
  meter.Meter();
  meter.Meter();
  EXPECT_GE(Clock::now() - start, std::chrono::microseconds(6000));
}

TEST(CallMeter, EveryObjectCountsEachCallOnceAndTheCountIsReadUncounted) {
  testsupport::TempDir dir;
  WriteFile(dir.Path(), "store.json", R"({
    "store": "Mailbox", "folders": [
      {"name": "Calendar", "itemType": "appointment", "items": [
        {"Subject": "Standup", "RecurrencePattern": {"RecurrenceType": 1, "Interval": 1},
         "UserProperties": [{"Name": "Room", "Type": 1, "Value": "B"}]}]}]})");
  const std::string strProfiles = WriteFile(
      dir.Path(), "profiles.ini", "[Profiles]\nDefault=T\n[Profile T]\nStore1=store.json\n");
  // Set before the application is made and held to the end of the test, as the steps log on to
  // profile T of this file.
  ScopedEnv env("ZEDOVOVA_PROFILES", strProfiles.c_str());

  const DispatchPtr app = standin::CreateApplication();
  // If this read were counted itself, each difference taken below would be one too high.
  const auto counted = [&] { return Get(app, dispid::kStandInCalls).GetR8(); };
  DispatchPtr ns, folders, folder, items, item, props, prop;
  // The steps must run in this order, since each uses objects that earlier ones stored in the
  // variables above. Folders.Item makes three calls: the root folder's Item, its Folders, and Item
  // on those.
  const std::pair<const char*, std::function<void()>> aCalls[] = {
      {"GetNamespace", [&] { ns = CallObject(app, dispid::kGetNamespace, {Text("MAPI")}); }},
      {"Logon", [&] { Call(ns, dispid::kLogon, {Text("T")}); }},
      {"Folders", [&] { folders = GetObject(ns, dispid::kFolders); }},
      {"Folders.Count", [&] { Get(folders, dispid::kCount); }},
      {"Folders.Item",
       [&] { folder = ItemAt(GetObject(ItemAt(folders, 1), dispid::kFolders), 1); }},
      {"Folder.Items", [&] { items = GetObject(folder, dispid::kItems); }},
      {"Items.Item", [&] { item = ItemAt(items, 1); }},
      {"Item.Subject", [&] { Get(item, 0x37); }},
      {"Item.UserProperties", [&] { props = GetObject(item, dispid::kUserProperties); }},
      {"UserProperties.Item", [&] { prop = ItemAt(props, 1); }},
      {"UserProperty.Name", [&] { Get(prop, dispid::kName); }},
      {"RecurrencePattern.Interval",
       [&] { Get(CallObject(item, 0xF0A4 /* GetRecurrencePattern */), 0x1004); }},
      {"a missing member", [&] { EXPECT_ANY_THROW(Get(item, 0x7777)); }},
  };
  // Each step's calls: one, except where it takes two to reach its object.
  const int aExpected[] = {1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 2, 1};
  for (std::size_t i = 0; i < std::size(aCalls); ++i) {
    SCOPED_TRACE(aCalls[i].first);
    const double dBefore = counted();
    aCalls[i].second();
    EXPECT_EQ(counted() - dBefore, aExpected[i]);
  }
  // The property shows the count of the whole process, which need not start at 0 here; hence the
  // differences above.
  EXPECT_EQ(counted(), static_cast<double>(standin::CCallMeter::Process().Count()));
}

}  // namespace
