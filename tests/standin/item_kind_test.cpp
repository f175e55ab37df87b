// tests/standin/item_kind_test.cpp: item kinds from message classes and folder item types, and
// the class, name and folder type of each kind.
#include "standin/item_kind.h"

#include <gtest/gtest.h>

namespace {

using standin::ItemKind;

// A class is matched without regard to case, and a known name counts just when the class ends
// there or goes on with a dot. So "IPM.TaskRequest.Accept" is still a task request, while
// "IPM.Contactless" is no contact. What matches nothing falls back to mail, the empty class and
// "IPM.Schedule.Inquiry" included. "REPORT" alone is mail too, since a report has the class it
// reports on after the dot.
TEST(ItemKind, EveryMessageClassReadsAsItsOutlookObject) {
  const struct {
    const char* pszClass;
    ItemKind nKind;
  } cases[] = {
      {"", ItemKind::kMail},
      {"IPM", ItemKind::kMail},
      {"IPM.Note", ItemKind::kMail},
      {"IPM.Note.SMIME.MultipartSigned", ItemKind::kMail},
      {"IPM.Appointment", ItemKind::kAppointment},
      {"ipm.appointment.custom", ItemKind::kAppointment},
      {"IPM.Contact", ItemKind::kContact},
      {"IPM.DistList", ItemKind::kDistList},
      {"IPM.Task", ItemKind::kTask},
      {"IPM.TaskRequest", ItemKind::kTaskRequest},
      {"IPM.TaskRequest.Accept", ItemKind::kTaskRequest},
      {"IPM.Activity", ItemKind::kJournal},
      {"IPM.StickyNote", ItemKind::kNote},
      {"IPM.Schedule.Meeting.Request", ItemKind::kMeeting},
      {"IPM.Schedule.Meeting.Resp.Pos", ItemKind::kMeeting},
      {"IPM.Schedule.Meeting.Canceled", ItemKind::kMeeting},
      {"IPM.Schedule.Inquiry", ItemKind::kMail},
      {"REPORT.IPM.Note.NDR", ItemKind::kReport},
      {"Report.IPM.Note.IPNRN", ItemKind::kReport},
      {"REPORT", ItemKind::kMail},
      {"IPM.Post", ItemKind::kPost},
      {"IPM.Post.Rss", ItemKind::kPost},
      {"IPM.Remote", ItemKind::kRemote},
      {"IPM.Document.Word.Document.8", ItemKind::kDocument},
      {"IPM.Contactless", ItemKind::kMail},
  };
  for (const auto& c : cases) {
    // The expectations go on after a failure, so the trace is what tells which row of the table
    // failed.
    SCOPED_TRACE(c.pszClass);
    EXPECT_EQ(standin::KindOfMessageClass(c.pszClass), c.nKind);
  }
}

// The two directions are no inverses, so they need a table each. Type 6 reads as mail and type 7
// as contact, and a number outside 0 to 7, such as -1 or 1000, reads as mail instead of failing.
TEST(ItemKind, FolderItemTypesAndKindsMapBothWays) {
  const struct {
    std::int32_t nItemType;
    ItemKind nKind;
  } cases[] = {
      {0, ItemKind::kMail},    {1, ItemKind::kAppointment}, {2, ItemKind::kContact},
      {3, ItemKind::kTask},    {4, ItemKind::kJournal},     {5, ItemKind::kNote},
      {6, ItemKind::kMail},     // a post lives in a mail folder
      {7, ItemKind::kContact},  // a distribution list in a contacts folder
      {-1, ItemKind::kMail},   {8, ItemKind::kMail},        {1000, ItemKind::kMail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nItemType);
    EXPECT_EQ(standin::KindOfItemType(c.nItemType), c.nKind);
  }
  // Several kinds share a folder type: a distribution list goes to 2 with the contacts, while
  // meetings, reports, posts and the pattern go to 0 with mail.
  const struct {
    ItemKind nKind;
    std::int32_t nItemType;
  } folders[] = {
      {ItemKind::kMail, 0},     {ItemKind::kAppointment, 1}, {ItemKind::kContact, 2},
      {ItemKind::kTask, 3},     {ItemKind::kJournal, 4},     {ItemKind::kNote, 5},
      {ItemKind::kMeeting, 0},  {ItemKind::kReport, 0},      {ItemKind::kPost, 0},
      {ItemKind::kDistList, 2}, {ItemKind::kTaskRequest, 0}, {ItemKind::kRemote, 0},
      {ItemKind::kDocument, 0}, {ItemKind::kPattern, 0},
  };
  for (const auto& c : folders) {
    SCOPED_TRACE(standin::KindName(c.nKind));
    EXPECT_EQ(standin::ItemTypeOfKind(c.nKind), c.nItemType);
  }
}

// The class that DefaultMessageClass gives for a kind must lead KindOfMessageClass back to the
// same kind. A new kind needs a row here, with a class that no other kind claims.
TEST(ItemKind, EachKindIsKnownAgainByItsOwnMessageClass) {
  const struct {
    ItemKind nKind;
    const char* pszClass;
    const char* pszName;
  } cases[] = {
      {ItemKind::kMail, "IPM.Note", "mail"},
      {ItemKind::kAppointment, "IPM.Appointment", "appointment"},
      {ItemKind::kContact, "IPM.Contact", "contact"},
      {ItemKind::kTask, "IPM.Task", "task"},
      {ItemKind::kJournal, "IPM.Activity", "journal"},
      {ItemKind::kNote, "IPM.StickyNote", "note"},
      {ItemKind::kMeeting, "IPM.Schedule.Meeting.Request", "meeting"},
      {ItemKind::kReport, "REPORT.IPM.Note.DR", "report"},
      {ItemKind::kPost, "IPM.Post", "post"},
      {ItemKind::kDistList, "IPM.DistList", "distribution list"},
      {ItemKind::kTaskRequest, "IPM.TaskRequest", "task request"},
      {ItemKind::kRemote, "IPM.Remote", "remote"},
      {ItemKind::kDocument, "IPM.Document", "document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    // These functions return C strings, so the characters are compared; EXPECT_EQ would compare
    // the pointers.
    EXPECT_STREQ(standin::DefaultMessageClass(c.nKind), c.pszClass);
    EXPECT_STREQ(standin::KindName(c.nKind), c.pszName);
    EXPECT_EQ(standin::KindOfMessageClass(c.pszClass), c.nKind);
  }
  // The pattern is no item: it has mail's class and reads as mail.
  EXPECT_STREQ(standin::DefaultMessageClass(ItemKind::kPattern), "IPM.Note");
  EXPECT_STREQ(standin::KindName(ItemKind::kPattern), "recurrence pattern");
}

}  // namespace
