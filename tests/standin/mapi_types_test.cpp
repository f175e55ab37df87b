// tests/standin/mapi_types_test.cpp: the maps from MAPI's numbering to Outlook's: a folder's
// item type from its container class, a named property's set from its LID.
#include "standin/mapi_types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(MapiTypes, AContainerClassGivesItsFoldersItemTypeByItsDottedPrefix) {
  const struct {
    const char* pszClass;
    std::int32_t nType;
  } aCases[] = {
      {"IPF.Note", 0},
      {"IPF.Appointment", 1},
      {"ipf.appointment", 1},
      {"IPF.Contact", 2},
      {"IPF.Contact.MOC.QuickContacts", 2},
      {"IPF.Task", 3},
      {"IPF.Journal", 4},
      {"IPF.StickyNote", 5},
      {"IPF.Tasks", 0},  // a prefix only at a dot
      {"IPF", 0},
      {"Something.Else", 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszClass);
    std::int32_t nType = -1;
    ASSERT_TRUE(standin::ItemTypeOfContainerClass(c.pszClass, nType));
    EXPECT_EQ(nType, c.nType);
  }
  std::int32_t nType = -1;
  EXPECT_FALSE(standin::ItemTypeOfContainerClass("", nType)) << "the type comes from elsewhere";
}

TEST(MapiTypes, ALidsRangeNamesItsPropertySet) {
  const struct {
    std::uint32_t nLid;
    standin::PropertySet nSet;
  } aCases[] = {
      {0x8005, standin::PropertySet::kAddress}, {0x80FF, standin::PropertySet::kAddress},
      {0x8101, standin::PropertySet::kTask},    {0x8223, standin::PropertySet::kAppointment},
      {0x8700, standin::PropertySet::kLog},     {0x8580, standin::PropertySet::kCommon},
      {0x8300, standin::PropertySet::kCommon},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nLid);
    EXPECT_EQ(standin::SetOfLid(c.nLid), c.nSet);
  }
}

}  // namespace
