// tests/standin/item_kind_test.cpp: item kinds from message classes and folder item types, and
// the class, name and folder type of each kind.
#include "standin/item_kind.h"

#include <gtest/gtest.h>

namespace {

using standin::ItemKind;

TEST(ItemKind, EveryMessageClassReadsAsItsOutlookObject) {
  const struct {
    const char* pszClass;
    ItemKind nKind;
  } cases[] = {
      {"", ItemKind::Mail},
      {"IPM", ItemKind::Mail},
      {"IPM.Note", ItemKind::Mail},
      {"IPM.Note.SMIME.MultipartSigned", ItemKind::Mail},
      {"IPM.Appointment", ItemKind::Appointment},
      {"ipm.appointment.custom", ItemKind::Appointment},
      {"IPM.Contact", ItemKind::Contact},
      {"IPM.DistList", ItemKind::DistList},
      {"IPM.Task", ItemKind::Task},
      {"IPM.TaskRequest", ItemKind::TaskRequest},
      {"IPM.TaskRequest.Accept", ItemKind::TaskRequest},
      {"IPM.Activity", ItemKind::Journal},
      {"IPM.StickyNote", ItemKind::Note},
      {"IPM.Schedule.Meeting.Request", ItemKind::Meeting},
      {"IPM.Schedule.Meeting.Resp.Pos", ItemKind::Meeting},
      {"IPM.Schedule.Meeting.Canceled", ItemKind::Meeting},
      {"IPM.Schedule.Inquiry", ItemKind::Mail},
      {"REPORT.IPM.Note.NDR", ItemKind::Report},
      {"Report.IPM.Note.IPNRN", ItemKind::Report},
      {"REPORT", ItemKind::Mail},
      {"IPM.Post", ItemKind::Post},
      {"IPM.Post.Rss", ItemKind::Post},
      {"IPM.Remote", ItemKind::Remote},
      {"IPM.Document.Word.Document.8", ItemKind::Document},
      {"IPM.Contactless", ItemKind::Mail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszClass);
    EXPECT_EQ(standin::KindOfMessageClass(c.pszClass), c.nKind);
  }
}

TEST(ItemKind, FolderItemTypesAndKindsMapBothWays) {
  const struct {
    std::int32_t nItemType;
    ItemKind nKind;
  } cases[] = {
      {0, ItemKind::Mail},    {1, ItemKind::Appointment}, {2, ItemKind::Contact},
      {3, ItemKind::Task},    {4, ItemKind::Journal},     {5, ItemKind::Note},
      {6, ItemKind::Mail},     // a post lives in a mail folder
      {7, ItemKind::Contact},  // a distribution list in a contacts folder
      {-1, ItemKind::Mail},   {8, ItemKind::Mail},        {1000, ItemKind::Mail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nItemType);
    EXPECT_EQ(standin::KindOfItemType(c.nItemType), c.nKind);
  }
  const struct {
    ItemKind nKind;
    std::int32_t nItemType;
  } folders[] = {
      {ItemKind::Mail, 0},     {ItemKind::Appointment, 1}, {ItemKind::Contact, 2},
      {ItemKind::Task, 3},     {ItemKind::Journal, 4},     {ItemKind::Note, 5},
      {ItemKind::Meeting, 0},  {ItemKind::Report, 0},      {ItemKind::Post, 0},
      {ItemKind::DistList, 2}, {ItemKind::TaskRequest, 0}, {ItemKind::Remote, 0},
      {ItemKind::Document, 0}, {ItemKind::Pattern, 0},
  };
  for (const auto& c : folders) {
    SCOPED_TRACE(standin::KindName(c.nKind));
    EXPECT_EQ(standin::ItemTypeOfKind(c.nKind), c.nItemType);
  }
}

TEST(ItemKind, EachKindIsKnownAgainByItsOwnMessageClass) {
  const struct {
    ItemKind nKind;
    const char* pszClass;
    const char* pszName;
  } cases[] = {
      {ItemKind::Mail, "IPM.Note", "mail"},
      {ItemKind::Appointment, "IPM.Appointment", "appointment"},
      {ItemKind::Contact, "IPM.Contact", "contact"},
      {ItemKind::Task, "IPM.Task", "task"},
      {ItemKind::Journal, "IPM.Activity", "journal"},
      {ItemKind::Note, "IPM.StickyNote", "note"},
      {ItemKind::Meeting, "IPM.Schedule.Meeting.Request", "meeting"},
      {ItemKind::Report, "REPORT.IPM.Note.DR", "report"},
      {ItemKind::Post, "IPM.Post", "post"},
      {ItemKind::DistList, "IPM.DistList", "distribution list"},
      {ItemKind::TaskRequest, "IPM.TaskRequest", "task request"},
      {ItemKind::Remote, "IPM.Remote", "remote"},
      {ItemKind::Document, "IPM.Document", "document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_STREQ(standin::DefaultMessageClass(c.nKind), c.pszClass);
    EXPECT_STREQ(standin::KindName(c.nKind), c.pszName);
    EXPECT_EQ(standin::KindOfMessageClass(c.pszClass), c.nKind);
  }
  // The pattern is no item: it has mail's class and reads as mail.
  EXPECT_STREQ(standin::DefaultMessageClass(ItemKind::Pattern), "IPM.Note");
  EXPECT_STREQ(standin::KindName(ItemKind::Pattern), "recurrence pattern");
}

}  // namespace
