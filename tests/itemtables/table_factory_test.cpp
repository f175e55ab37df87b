// tests/itemtables/table_factory_test.cpp: the table class made for each item-type name.
#include "itemtables/table_factory.h"

#include <gtest/gtest.h>

#include "itemtables/item_tables.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

// The temporary pointer lives until the end of each full expression, so the cast looks at a live
// table.
TEST(TableFactoryTest, MakesTheTableOfEachKnownName) {
  EXPECT_NE(dynamic_cast<CMailTable*>(MakeTableForTypeName(u"Mail").get()), nullptr);
  EXPECT_NE(dynamic_cast<CJournalTable*>(MakeTableForTypeName(u"Journal Entry").get()), nullptr);
}

// Names must match exactly: a change of case, a trailing space or only part fails.
TEST(TableFactoryTest, OtherNamesMakeNothing) {
  for (const char16_t* psz : {u"mail", u"Mail ", u"", u"Journal", u"Note", u"Outlook"})
    EXPECT_EQ(MakeTableForTypeName(psz), nullptr);
}

}  // namespace
