// tests/itemtables/table_factory_test.cpp: the table class made for each item-type name, and the
// name of each folder item type's table.
#include "itemtables/table_factory.h"

#include <gtest/gtest.h>

#include "itemtables/journal_table.h"
#include "itemtables/mail_table.h"

namespace {

TEST(TableFactoryTest, MakesTheTableOfEachKnownName) {
  EXPECT_NE(dynamic_cast<CMailTable*>(MakeTableForTypeName(u"Mail").get()), nullptr);
  EXPECT_NE(dynamic_cast<CJournalTable*>(MakeTableForTypeName(u"Journal Entry").get()), nullptr);
}

TEST(TableFactoryTest, OtherNamesMakeNothing) {
  for (const char16_t* psz : {u"mail", u"Mail ", u"", u"Journal", u"Note", u"Outlook"})
    EXPECT_EQ(MakeTableForTypeName(psz), nullptr);
}

TEST(TableFactoryTest, EachFolderItemTypeHasItsTableName) {
  const struct {
    std::int32_t nItemType;
    std::uint16_t nNameId;
  } cases[] = {
      {0, 2005},  // mail: "Mail"
      {1, 2001},  // appointment: "Appointment"
      {2, 2002},  // contact: "Contact"
      {3, 2004},  // task: "Task"
      {4, 2003},  // journal: "Journal Entry"
      {5, 0},     // notes have no table
      {6, 0},    {7, 0}, {-1, 0}, {2001, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nItemType);
    EXPECT_EQ(TableNameIdOfItemType(c.nItemType), c.nNameId);
  }
}

}  // namespace
