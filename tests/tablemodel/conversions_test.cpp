// tests/tablemodel/conversions_test.cpp: day numbers of OLE dates, packed dates and times,
// element lists.
#include "tablemodel/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <vector>

#include "abi/day_number.h"
#include "tests/tablemodel/fake_outlook.h"
#include "tests/tablemodel/message_capture.h"

using namespace tablemodel;

namespace {

// ---------------------------------------------------------------------------------------------
// Dates and times of OLE dates
// ---------------------------------------------------------------------------------------------

TEST(DateConversionTest, DayNumberPackedDateTimeTextAndPackedTime) {
  double d = fake::OleDate(2000, 1, 1, 12, 34, 56);
  EXPECT_EQ(DayNumberOfOleDate(d), 2451544);
  EXPECT_EQ(PackDate(d), (2000 << 16) | (1 << 8) | 1);
  EXPECT_EQ(FormatTime(d), "12:34:56");
  EXPECT_EQ(PackTime(d), (12 << 16) | (34 << 8) | 56);
}

TEST(DateConversionTest, MidnightAndLastSecondOfTheDay) {
  EXPECT_EQ(FormatTime(fake::OleDate(2024, 2, 29)), "00:00:00");
  EXPECT_EQ(PackTime(fake::OleDate(2024, 2, 29)), 0);
  EXPECT_EQ(FormatTime(fake::OleDate(2024, 2, 29, 23, 59, 59)), "23:59:59");
  EXPECT_EQ(DayNumberOfOleDate(fake::OleDate(2024, 2, 29, 23, 59, 59)),
            zv::DayNumberOfCivilDate(2024, 2, 29));
}

// Outlook's "no date" is 4501-01-01: it has no day number, but its key keeps its parts.
TEST(DateConversionTest, YearPastTheRangeKeepsItsPackedParts) {
  double d = fake::OleDate(4501, 1, 1);
  EXPECT_EQ(DayNumberOfOleDate(d), -1);
  EXPECT_EQ(PackDate(d), (4501 << 16) | (1 << 8) | 1);
}

// The day number and the time of day without calendar parts must give what the parts give, on
// every side of the calendar reform, of day 0 (negative dates keep their time as a positive
// fraction), of the last day numbers and of a time that rounds up to the next day.
TEST(DateConversionTest, DayNumberAndTimeAgreeWithTheSplitDate) {
  const double kSecond = 1.0 / 86400.0;
  std::vector<double> dates = {0.0,       -0.25,     -0.5,      -1.0,         -1.25,
                               -1.75,     0.999999,  -0.999999, std::nan(""), HUGE_VAL,
                               -HUGE_VAL, -657434.5, -657435.5, 2958465.0,    2958465.9999999};
  for (double base :
       {fake::OleDate(1582, 10, 4), fake::OleDate(1582, 10, 15), fake::OleDate(1582, 10, 14),
        fake::OleDate(1600, 2, 29), fake::OleDate(1899, 12, 30), fake::OleDate(2000, 1, 1),
        fake::OleDate(4500, 12, 31), fake::OleDate(4501, 1, 1), fake::OleDate(100, 1, 1),
        fake::OleDate(9999, 12, 31)}) {
    for (double offset : {-1.0, -0.5 * kSecond, -0.4 * kSecond, 0.0, 0.4 * kSecond, 0.5 * kSecond,
                          0.5, 0.7654321, 1.0 - 0.6 * kSecond, 1.0 - 0.4 * kSecond, 1.0})
      dates.push_back(base + offset);
  }
  for (double d : dates) {
    const automation::CDateParts parts = automation::SplitDate(d);
    EXPECT_EQ(zv::DayNumberOfCivilDate(parts.m_nYear, parts.m_nMonth, parts.m_nDay),
              DayNumberOfOleDate(d))
        << std::setprecision(17) << d;
    char szTime[32] = "";
    if (parts.m_nYear != -1)
      std::snprintf(szTime, sizeof szTime, "%02d:%02d:%02d", parts.m_nHour, parts.m_nMinute,
                    parts.m_nSecond);
    EXPECT_EQ(FormatTime(d), szTime) << std::setprecision(17) << d;
  }
}

TEST(DateConversionTest, DateThatCannotBeSplit) {
  double d = fake::OleDate(10000, 1, 1);  // past what an OLE date can split
  EXPECT_EQ(DayNumberOfOleDate(d), -1);
  EXPECT_EQ(PackDate(d), -1);
  EXPECT_EQ(PackTime(d), -1);
  std::string text = FormatTime(d);
  EXPECT_LT(text.size(), 14u);  // still fits a time field
}

// ---------------------------------------------------------------------------------------------
// Element lists and keywords
// ---------------------------------------------------------------------------------------------

automation::Variant MixedArray() {
  automation::SafeArray array;
  array.m_nElementType = automation::VT_VARIANT;
  array.m_elements.push_back(fake::Text("A"));
  array.m_elements.push_back(automation::Variant::I4(7));  // not a string: cannot be read
  array.m_elements.push_back(fake::Text("C"));
  return automation::Variant::Array(std::move(array));
}

TEST(ElementListTest, ReadsEveryElementInOrder) {
  fake::CObject* pItem = nullptr;
  automation::DispatchDriver item(fake::CObject::New(&pItem));
  pItem->Set(0x9000, fake::Strings({"Red", "Green", "Blue"}));
  EXPECT_EQ(ReadElementList(item, 0x9000), (std::vector<std::string>{"Red", "Green", "Blue"}));
}

TEST(ElementListTest, ValueWithoutArrayGivesEmptyList) {
  fake::CMessageCapture messages;
  EXPECT_TRUE(ElementsOf(automation::Variant()).empty());
  EXPECT_TRUE(ElementsOf(fake::Text("A")).empty());
  EXPECT_TRUE(ElementsOf(fake::Strings({})).empty());
  EXPECT_TRUE(messages.m_texts.empty());
}

TEST(ElementListTest, UnreadableElementKeepsItsPlaceAndShowsAMessage) {
  fake::CMessageCapture messages;
  EXPECT_EQ(ElementsOf(MixedArray()), (std::vector<std::string>{"A", "", "C"}));
  ASSERT_EQ(messages.m_texts, std::vector<std::string>{"Failed to read safe array"});
  EXPECT_EQ(messages.m_captions[0], "ZEDOVOVA.DLL");
}

TEST(KeywordsTest, JoinsWithCommaAndSpace) {
  EXPECT_EQ(JoinKeywords(fake::Strings({"one", "two", "three"})), "one, two, three");
  EXPECT_EQ(JoinKeywords(fake::Strings({"only"})), "only");
  EXPECT_EQ(JoinKeywords(fake::Strings({})), "");
  EXPECT_EQ(JoinKeywords(fake::Text("plain")), "");
}

TEST(KeywordsTest, UnreadableElementAddsNoTextButKeepsItsSeparator) {
  fake::CMessageCapture messages;
  EXPECT_EQ(JoinKeywords(MixedArray()), "A, , C");
  EXPECT_EQ(messages.m_texts, std::vector<std::string>{"Failed to read safe array"});
}

TEST(CutTextTest, CutsOnlyWhatIsTooLong) {
  EXPECT_EQ(CutText("abcdef", 6), "abcdef");
  EXPECT_EQ(CutText("abcdef", 4), "abcd");
  EXPECT_EQ(CutText("", 0), "");
}

}  // namespace
