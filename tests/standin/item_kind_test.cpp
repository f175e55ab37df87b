// tests/standin/item_kind_test.cpp: item kinds from message classes and folder item types.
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

}  // namespace
