// tests/tablemodel/conversions_test.cpp: day numbers, packed dates and times, element lists.
#include "tablemodel/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/tablemodel/fake_outlook.h"
#include "tests/tablemodel/message_capture.h"

using namespace tablemodel;

namespace {

// ---------------------------------------------------------------------------------------------
// DayNumberOfCivilDate
// ---------------------------------------------------------------------------------------------

struct DayCase {
  std::int16_t nYear, nMonth, nDay;
  std::int32_t nExpected;
};

TEST(DayNumberOfCivilDateTest, ExamplesAndInvalidDates) {
  const DayCase kCases[] = {
      {2000, 1, 1, 2451544},
      {1582, 10, 15, 2299160},  // first Gregorian day ...
      {1582, 10, 4, 2299159},   // ... follows the last Julian day
      {1582, 10, 5, 2299160},   // the dropped days are accepted, numbered by the Julian formula
      {1, 1, 1, 1721423},       // Julian day 1721424, less one
      {-1, 12, 31, 1721422},    // the day before: there is no year 0
      {4500, 12, 31, DayNumberOfCivilDate(4500, 12, 30) + 1},
      {4501, 1, 1, -1},     // past the last year
      {-4714, 12, 31, -1},  // before the first year
      {2000, 0, 1, -1},
      {2000, 13, 1, -1},
      {2000, 1, 0, -1},
      {2000, 1, 32, -1},
      {2000, 4, 31, -1},
      {1900, 2, 29, -1},                                     // Gregorian: 1900 is not a leap year
      {2000, 2, 29, 2451544 + 59},                           // 2000 is
      {1500, 2, 29, DayNumberOfCivilDate(1500, 2, 28) + 1},  // Julian: every fourth year
      {1999, 2, 29, -1},
  };
  for (const DayCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.nYear << "-" << c.nMonth << "-" << c.nDay);
    EXPECT_EQ(DayNumberOfCivilDate(c.nYear, c.nMonth, c.nDay), c.nExpected);
  }
}

// The Julian day number by the textbook formulas: Julian calendar before the reform, Gregorian
// from 1582-10-15 on (Fliegel and Van Flandern for the Gregorian form).
long JulianDayNumber(long y, long m, long d) {
  bool bGregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d >= 15)));
  long a = (14 - m) / 12;
  long yy = y + 4800 - a;
  long mm = m + 12 * a - 3;
  if (bGregorian) return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - 32083;
}

// Every day of the common era up to the last accepted year, walked with a calendar of its own,
// agrees with the Julian day number less one, and consecutive days get consecutive numbers.
TEST(DayNumberOfCivilDateTest, AgreesWithJulianDayNumbersOverTheWholeRange) {
  auto daysIn = [](long y, long m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool bLeap = y < 1582 ? y % 4 == 0 : (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return kDays[m - 1] + (m == 2 && bLeap ? 1 : 0);
  };
  long nPrevious = 0;
  long nMismatches = 0;
  for (long y = 1; y <= 4500; ++y) {
    for (long m = 1; m <= 12; ++m) {
      for (long d = 1; d <= daysIn(y, m); ++d) {
        if (y == 1582 && m == 10 && d > 4 && d < 15) continue;  // not days of either calendar
        auto n = DayNumberOfCivilDate(static_cast<std::int16_t>(y), static_cast<std::int16_t>(m),
                                      static_cast<std::int16_t>(d));
        if (n != JulianDayNumber(y, m, d) - 1 || (nPrevious != 0 && n != nPrevious + 1)) {
          if (++nMismatches <= 5) ADD_FAILURE() << y << "-" << m << "-" << d << " gave " << n;
        }
        nPrevious = n;
      }
    }
  }
  EXPECT_EQ(nMismatches, 0);
}

// The day-number formula as it is written, in floating point: g + trunc(365.25 y) +
// trunc(30.6001 m) + day + 1720994 (y and m shifted so that the year starts in March, no year 0).
// Every accepted day, before the common era too (where cutting toward zero matters), gets the
// number this formula gives.
TEST(DayNumberOfCivilDateTest, AgreesWithTheFloatingPointFormulaForEveryAcceptedDay) {
  auto formula = [](long nYear, long nMonth, long nDay) {
    long y = nYear < 0 ? nYear + 1 : nYear;
    long m = nMonth > 2 ? nMonth + 1 : nMonth + 13;
    if (nMonth <= 2) y -= 1;
    long g = 0;
    if ((m - 1) * 100 + y * 10000 + nDay >= 15821015) g = (y / 100) / 4 - y / 100 + 2;
    return g + static_cast<long>(std::trunc(365.25 * static_cast<double>(y))) +
           static_cast<long>(std::trunc(30.6001 * static_cast<double>(m))) + nDay + 1720994;
  };
  long nMismatches = 0;
  for (long y = -4713; y <= 4500; ++y) {
    if (y == 0) continue;
    for (long m = 1; m <= 12; ++m) {
      for (long d = 1; d <= 31; ++d) {
        auto n = DayNumberOfCivilDate(static_cast<std::int16_t>(y), static_cast<std::int16_t>(m),
                                      static_cast<std::int16_t>(d));
        if (n == -1) continue;  // not a day of that month
        if (n != formula(y, m, d) && ++nMismatches <= 5)
          ADD_FAILURE() << y << "-" << m << "-" << d << " gave " << n;
      }
    }
  }
  EXPECT_EQ(nMismatches, 0);
}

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
            DayNumberOfCivilDate(2024, 2, 29));
}

// Outlook's "no date" is 4501-01-01: it has no day number, but its key keeps its parts.
TEST(DateConversionTest, YearPastTheRangeKeepsItsPackedParts) {
  double d = fake::OleDate(4501, 1, 1);
  EXPECT_EQ(DayNumberOfOleDate(d), -1);
  EXPECT_EQ(PackDate(d), (4501 << 16) | (1 << 8) | 1);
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
