// tests/itemtables/appointment_table_test.cpp: the Appointment table's fields, recurrence rows and
// records.
#include "itemtables/item_tables.h"

#include <gtest/gtest.h>

#include "automation/item_dispids.h"
#include "itemtables/table_factory.h"
#include "tests/itemtables/item_reader.h"
#include "tests/itemtables/record_rows.h"
#include "tests/tablemodel/fake_outlook.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

namespace dispid = automation::dispid;
using automation::Variant;
using fake::CObject;

constexpr automation::DispId kIsRecurring = dispid::kIsRecurring;
constexpr automation::DispId kGetRecurrencePattern = dispid::kGetRecurrencePattern;

// The fourteen recurrence fields.
const char* const kRecurrenceFields[] = {
    "Day of month (Recurrence)",
    "Day of week (Recurrence)",
    "Recurrence Duration",
    "Recurrence Range End Date",
    "Recurrence Range End Time",
    "Recurrence Instance",
    "Recurrence Interval",
    "Month of year (Recurrence)",
    "No end date (Recurrences)",
    "Recurrence Occurrences",
    "Recurrence Range Start Date",
    "Recurrence Range Start Time",
    "Recurrence",
    "Recurrence Regenerate",
};

// A recurrence pattern object with every member the recurrence rows read.
struct PatternValues {
  // The defaults describe a daily series (type 0 reads as "Daily") with an end date, so a test
  // sets just the members it is about.
  std::int32_t nType = 0;
  // A sum of day bits: 2 is Monday, 8 Wednesday, 16 Thursday and 64 Saturday, so 10 means Monday
  // and Wednesday.
  std::int32_t nDayOfWeekMask = 0;
  std::int32_t nDayOfMonth = 0;
  std::int32_t nInstance = 0;
  std::int32_t nMonthOfYear = 0;
  std::int32_t nInterval = 1;
  std::int32_t nOccurrences = 10;
  std::int32_t nDuration = 60;
  bool bNoEndDate = false;
  bool bRegenerate = false;
};

fake::DispatchPtr Pattern(const PatternValues& v, CObject** ppSelf = nullptr) {
  CObject* p = nullptr;
  fake::DispatchPtr pattern = CObject::New(&p);
  auto boolean = [](bool b) { return Variant::Bool(b ? automation::kVariantTrue : 0); };
  // The dates and times are the same for every pattern: March 1 to June 30, 2004, from 9:15 to
  // 10:15. Tests below hard-code numbers derived from them, so a change here must be carried
  // there. The times sit on 1899-12-30, day zero of OLE dates, which leaves just the fraction of a
  // day.
  p->Set(dispid::kPatternRecurrenceType, Variant::I4(v.nType))
      .Set(dispid::kPatternDayOfWeekMask, Variant::I4(v.nDayOfWeekMask))
      .Set(dispid::kPatternDayOfMonth, Variant::I4(v.nDayOfMonth))
      .Set(dispid::kPatternInstance, Variant::I4(v.nInstance))
      .Set(dispid::kPatternMonthOfYear, Variant::I4(v.nMonthOfYear))
      .Set(dispid::kPatternInterval, Variant::I4(v.nInterval))
      .Set(dispid::kPatternOccurrences, Variant::I4(v.nOccurrences))
      .Set(dispid::kPatternDuration, Variant::I4(v.nDuration))
      .Set(dispid::kPatternNoEndDate, boolean(v.bNoEndDate))
      .Set(dispid::kPatternRegenerate, boolean(v.bRegenerate))
      .Set(dispid::kPatternStartDate, Variant::Date(fake::OleDate(2004, 3, 1)))
      .Set(dispid::kPatternEndDate, Variant::Date(fake::OleDate(2004, 6, 30)))
      .Set(dispid::kPatternStartTime, Variant::Date(fake::OleDate(1899, 12, 30, 9, 15, 0)))
      .Set(dispid::kPatternEndTime, Variant::Date(fake::OleDate(1899, 12, 30, 10, 15, 0)));
  if (ppSelf != nullptr) *ppSelf = p;
  return pattern;
}

// An appointment; recurring when a pattern is given.
fake::DispatchPtr Appointment(fake::DispatchPtr pattern = {},
                              std::vector<std::string> categories = {},
                              CObject** ppSelf = nullptr) {
  // IsRecurring is decided here, while pattern still holds its object; it has to come before the
  // move below. The three status numbers differ (3, 2 and 0), so a status field that read the
  // wrong property would show another text.
  std::vector<std::pair<automation::DispId, Variant>> properties = {
      {0x37, fake::Text("Standup")},
      {0x9000, fake::Strings(std::move(categories))},
      {0x8205, Variant::I4(3)},
      {0x8217, Variant::I4(2)},
      {0x8218, Variant::I4(0)},
      {0x820D, Variant::Date(fake::OleDate(2004, 3, 1, 9, 15, 0))},
      {kIsRecurring, Variant::Bool(pattern ? automation::kVariantTrue : 0)},
  };
  if (pattern) properties.emplace_back(kGetRecurrencePattern, Variant::Object(std::move(pattern)));
  return fake::Item(std::move(properties), {}, ppSelf);
}

class AppointmentTableTest : public fake::CItemTableTest<CAppointmentTable> {
 protected:
  // The first record's value-form text of `field` ("-" when null).
  std::string FlatText(const std::string& field) {
    fake::CDelivered d = fake::ReadField(m_table, field);
    return d.bFlatNull != 0 ? "-" : d.FlatText();
  }
};

TEST_F(AppointmentTableTest, FolderWithoutUserPropertiesHas55SortedFields) {
  OpenWith({Appointment()});
  // The count includes the fourteen recurrence fields, which belong to the table even when no item
  // recurs.
  EXPECT_EQ(m_table.CountFields(), 55);
  fake::ExpectSortedDistinctNames(m_table);
  for (const char* psz : kRecurrenceFields) EXPECT_GE(fake::FieldIndex(m_table, psz), 0) << psz;
  for (const char* psz : {"Busy Status", "Organizer", "Required Attendees", "Notes"})
    EXPECT_GE(fake::FieldIndex(m_table, psz), 0) << psz;
  EXPECT_EQ(m_table.RecurringRecordCount(), 0);
  EXPECT_NE(dynamic_cast<CAppointmentTable*>(MakeTableForTypeName(u"Appointment").get()), nullptr);
}

TEST_F(AppointmentTableTest, SingleAppointmentHasNullRecurrenceValuesAndZeroKeys) {
  CObject* pItem = nullptr;
  OpenWith({Appointment({}, {}, &pItem)});
  for (const char* psz : kRecurrenceFields) {
    SCOPED_TRACE(psz);
    fake::CDelivered d = fake::ReadField(m_table, psz);
    // The two forms show a missing recurrence differently: the value form is null, while the key
    // form is not null and consists of zero bytes.
    EXPECT_EQ(d.bFlatNull, 1);
    EXPECT_EQ(d.bKeyNull, 0);
    int nField = fake::FieldIndex(m_table, psz);
    // A negative index means the name was not found. The cast to 16 bits would turn it into a
    // large field number, so the test stops first.
    ASSERT_GE(nField, 0);
    std::size_t nKeyBytes = m_table.GetField(static_cast<std::uint16_t>(nField))->m_nKeySize;
    for (std::size_t i = 0; i < nKeyBytes; ++i) EXPECT_EQ(d.abKey[i], 0) << i;
  }
  // Without IsRecurring reading true the pattern is never asked for.
  EXPECT_EQ(pItem->Calls(kGetRecurrencePattern), 0);
}

TEST_F(AppointmentTableTest, RecurringAppointmentIsOneRecordPerCategoryNeverPerOccurrence) {
  PatternValues daily;
  daily.nOccurrences = 30;
  OpenWith({Appointment(Pattern(daily)), Appointment(Pattern(daily), {"Work", "Team"})});
  // Without Categories among the fields, the item with two categories is still one record, and its
  // 30 occurrences add none.
  EXPECT_EQ(fake::ReadRows(m_table, {"Subject", "Recurrence"}),
            (fake::CRecordRows{"Standup|Daily", "Standup|Daily"}));
  // Selecting Categories splits the second item into Work and Team; the first has no category and
  // stays one record with a null, which makes three.
  EXPECT_EQ(fake::ReadRows(m_table, {"Categories", "Recurrence"}),
            (fake::CRecordRows{"-|Daily", "Work|Daily", "Team|Daily"}));
}

struct ConditionCase {
  const char* pszName;
  PatternValues pattern;
  // Value-form texts of Recurrence, Day of week, Instance, Month of year ("-" for null).
  const char* apszFlat[4];
  // Key forms of Recurrence, Day of week, Instance, Month of year.
  std::int32_t anKey[4];
};

// The type decides which details the value form shows: in these cases the day of week for types 1,
// 3 and 6, the instance for 3 and 6, the month for 5 and 6. The key form passes the pattern's
// number on regardless, so the yearly case keeps mask 1 and instance 2 as keys although both texts
// are null.
TEST_F(AppointmentTableTest, TypeConditionsApplyToTheValueFormOnly) {
  auto with = [](std::int32_t nType, std::int32_t nMask, std::int32_t nInstance,
                 std::int32_t nMonth) {
    PatternValues v;
    v.nType = nType;
    v.nDayOfWeekMask = nMask;
    v.nInstance = nInstance;
    v.nMonthOfYear = nMonth;
    return v;
  };
  // Mask 10 combines two days, which no single day name covers, so the text is "Unknown" while the
  // key stays 10. Instance 9 has no name either, and its "Unknown" is cut to six characters.
  const ConditionCase kCases[] = {
      {"daily", with(0, 2, 1, 1), {"Daily", "-", "-", "-"}, {0, 2, 1, 1}},
      {"weekly on Monday and Wednesday",
       with(1, 10, 0, 0),
       {"Weekly", "Unknown", "-", "-"},
       {1, 10, 0, 0}},
      {"weekly on Monday", with(1, 2, 0, 0), {"Weekly", "Monday", "-", "-"}, {1, 2, 0, 0}},
      {"monthly", with(2, 64, 2, 3), {"Monthly", "-", "-", "-"}, {2, 64, 2, 3}},
      {"nth month, instance 9",
       with(3, 64, 9, 0),
       {"Every Nth month", "Saturday", "Unknow", "-"},
       {3, 64, 9, 0}},
      {"yearly", with(5, 1, 2, 12), {"Yearly", "-", "-", "December"}, {5, 1, 2, 12}},
      {"nth year, September, second",
       with(6, 16, 2, 9),
       {"Every Nth year", "Thursday", "Second", "September"},
       {6, 16, 2, 9}},
      {"type 4 is not listed", with(4, 2, 1, 1), {"Unknown", "-", "-", "-"}, {4, 2, 1, 1}},
  };
  // Same order as apszFlat and anKey, since the loop below uses one index for all three.
  const char* const kFields[] = {"Recurrence", "Day of week (Recurrence)", "Recurrence Instance",
                                 "Month of year (Recurrence)"};
  for (const ConditionCase& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // Each case opens its own table instead of the fixture's m_table, so nothing carries over from
    // the previous folder.
    CAppointmentTable table;
    fake::OpenFolderOf(table, {Appointment(Pattern(c.pattern))});
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(kFields[i]);
      fake::CDelivered d = fake::ReadField(table, kFields[i]);
      EXPECT_EQ(d.bFlatNull != 0 ? std::string("-") : d.FlatText(), c.apszFlat[i]);
      EXPECT_EQ(d.Key<std::int32_t>(), c.anKey[i]);
      EXPECT_EQ(d.bKeyNull, 0);
    }
  }
}

TEST_F(AppointmentTableTest, NoEndDateNullsTheEndOnlyInTheValueForm) {
  struct Case {
    const char* pszField;
    bool bNumber;         // a 32-bit value form (else text)
    std::int32_t nFlat;   // with an end date
    const char* pszFlat;  // with an end date
    std::int32_t nKey;    // both ways
  };
  // Keys pack a date as year, month and day, and a time as hour and minute, from high bits to low,
  // so integer order is time order: June 30, 2004 is 131335710 and 10:15 is 659200. The value form
  // of a date is a running day count: 2453186 is 121 above the 2453065 expected for March 1 in the
  // next test, just as the dates are 121 days apart.
  const Case kCases[] = {
      {"Recurrence Range End Date", true, 2453186, nullptr, (2004 << 16) | (6 << 8) | 30},
      {"Recurrence Range End Time", false, 0, "10:15:00", (10 << 16) | (15 << 8)},
      {"Recurrence Occurrences", true, 10, nullptr, 10},
  };
  for (bool bNoEndDate : {false, true}) {
    SCOPED_TRACE(bNoEndDate ? "no end date" : "with an end date");
    PatternValues v;
    v.nType = 1;
    v.bNoEndDate = bNoEndDate;
    CAppointmentTable table;
    fake::OpenFolderOf(table, {Appointment(Pattern(v))});
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.pszField);
      fake::CDelivered d = fake::ReadField(table, c.pszField);
      EXPECT_EQ(d.bFlatNull, bNoEndDate ? 1 : 0);
      // Without an end date the value is null and just its flag is checked; the key expected below
      // is the same in both runs.
      if (!bNoEndDate) {
        if (c.bNumber) {
          EXPECT_EQ(d.Flat<std::int32_t>(), c.nFlat);
        } else {
          EXPECT_EQ(d.FlatText(), c.pszFlat);
        }
      }
      EXPECT_EQ(d.Key<std::int32_t>(), c.nKey);
      EXPECT_EQ(d.bKeyNull, 0);
    }
    fake::CDelivered d = fake::ReadField(table, "No end date (Recurrences)");
    EXPECT_EQ(d.bFlatNull, 0);
    EXPECT_EQ(d.abFlat[0], bNoEndDate ? 1 : 0);
    EXPECT_EQ(d.abKey[0], bNoEndDate ? 1 : 0);
  }
}

TEST_F(AppointmentTableTest, UnconditionalRecurrenceRowsInBothForms) {
  // The numbers differ from one another and from the defaults, so a row that read the wrong member
  // would fail: the interval is 3 instead of 1, the duration 45 instead of 60.
  PatternValues v;
  v.nType = 2;
  v.nDayOfMonth = 17;
  v.nInterval = 3;
  v.nDuration = 45;
  v.bRegenerate = true;
  OpenWith({Appointment(Pattern(v))});
  struct Case {
    const char* pszField;
    std::int32_t nFlat;
    std::int32_t nKey;
  };
  const Case kCases[] = {
      {"Day of month (Recurrence)", 17, 17},
      {"Recurrence Interval", 3, 3},
      {"Recurrence Duration", 45, 45},
      {"Recurrence Range Start Date", 2453065, (2004 << 16) | (3 << 8) | 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszField);
    fake::CDelivered d = fake::ReadField(m_table, c.pszField);
    EXPECT_EQ(d.bFlatNull, 0);
    EXPECT_EQ(d.Flat<std::int32_t>(), c.nFlat);
    EXPECT_EQ(d.Key<std::int32_t>(), c.nKey);
  }
  fake::CDelivered d = fake::ReadField(m_table, "Recurrence Range Start Time");
  EXPECT_EQ(d.FlatText(), "09:15:00");
  EXPECT_EQ(d.Key<std::int32_t>(), (9 << 16) | (15 << 8));
  d = fake::ReadField(m_table, "Recurrence Regenerate");
  EXPECT_EQ(d.abFlat[0], 1);
  EXPECT_EQ(d.abFlat[1], 0xEE);  // one byte only
  EXPECT_EQ(d.abKey[0], 1);
}

// The pattern is Outlook's object: asked for again for every value, in both forms.
TEST_F(AppointmentTableTest, PatternIsFetchedForEveryRecurrenceValue) {
  CObject* pItem = nullptr;
  PatternValues v;
  v.nType = 6;
  OpenWith({Appointment(Pattern(v), {}, &pItem)});
  // The first list is read in value form, the second in key form. Two recurrence values and one
  // recurrence key make the three pattern fetches expected below; Subject needs none.
  ASSERT_TRUE(fake::Select(m_table, {"Recurrence", "Recurrence Instance", "Subject"},
                           {"Recurrence Interval"}));
  std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord();
  ASSERT_NE(pRecord, nullptr);
  // Taken after NextRecord, so pattern fetches made while opening or stepping stay out of the
  // difference.
  int nBefore = pItem->Calls(kGetRecurrencePattern);
  ASSERT_NE(pRecord->FetchValues(), nullptr);
  pRecord->DeleteValues();
  ASSERT_NE(pRecord->FetchKeyValues(), nullptr);
  EXPECT_EQ(pItem->Calls(kGetRecurrencePattern) - nBefore, 3);
  // No baseline is subtracted here, so opening the folder and stepping to the record must not read
  // IsRecurring at all.
  EXPECT_EQ(pItem->Calls(kIsRecurring), 3);
}

TEST_F(AppointmentTableTest, StatusTextsAreCutToTheirFieldsInTheFlatRecordOnly) {
  OpenWith({Appointment()});
  // "Tentatively accepted" has 20 characters and is cut to 17, while "Out of office" fits with 13.
  // The keys below keep the numbers 2 and 3.
  EXPECT_EQ(FlatText("Meeting Status"), "Tentatively accep");
  EXPECT_EQ(FlatText("Busy Status"), "Out of office");
  EXPECT_EQ(FlatText("Response Status"), "Unknown");
  EXPECT_EQ(fake::ReadField(m_table, "Meeting Status").Key<std::int32_t>(), 2);
  EXPECT_EQ(fake::ReadField(m_table, "Busy Status").Key<std::int32_t>(), 3);
  fake::CDelivered d = fake::ReadField(m_table, "Recurring");
  EXPECT_EQ(d.abFlat[0], 0);
}

// A recurring item whose pattern cannot be had shows nothing rather than a made-up value.
TEST_F(AppointmentTableTest, RecurringItemWithoutPatternObjectReadsNull) {
  OpenWith({fake::Item({{kIsRecurring, Variant::Bool(automation::kVariantTrue)},
                        {kGetRecurrencePattern, Variant::Object({})}})});
  fake::CDelivered d = fake::ReadField(m_table, "Recurrence");
  EXPECT_EQ(d.bFlatNull, 1);
  // Key 0 is also the number of a daily pattern, so the null flag of the value form is what tells
  // the two apart.
  EXPECT_EQ(d.Key<std::int32_t>(), 0);
}

TEST_F(AppointmentTableTest, PatternErrorsReachTheCaller) {
  CObject* pItem = nullptr;
  PatternValues v;
  OpenWith({Appointment(Pattern(v), {}, &pItem)});
  // Set after opening, so the table still opens and yields its record. The failure shows when the
  // values are fetched and must come out as an exception, unlike the empty pattern object above,
  // which reads as null.
  pItem->Fail(kGetRecurrencePattern);
  ASSERT_TRUE(fake::Select(m_table, {"Recurrence"}, {}));
  std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord();
  ASSERT_NE(pRecord, nullptr);
  EXPECT_THROW(pRecord->FetchValues(), automation::AutomationError);
}

}  // namespace
