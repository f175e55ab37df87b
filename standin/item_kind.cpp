// standin/item_kind.cpp: item kinds from folder item types and message classes.
#include "standin/item_kind.h"

#include <iterator>

#include "platform/ascii.h"

namespace standin {
namespace {

namespace ol = automation::ol;

struct CKindRow {
  ItemKind m_nKind;
  const char* m_pszClass;      // the message class an item of the kind has when none is given
  const char* m_pszName;       // the kind in the words of a message
  ol::ItemType m_nFolderType;  // the DefaultItemType of the folders that hold such items
};

// One row a kind, in the order of ItemKind.
constexpr CKindRow kKinds[] = {
    {ItemKind::kMail, "IPM.Note", "mail", ol::ItemType::kMail},
    {ItemKind::kAppointment, "IPM.Appointment", "appointment", ol::ItemType::kAppointment},
    {ItemKind::kContact, "IPM.Contact", "contact", ol::ItemType::kContact},
    {ItemKind::kTask, "IPM.Task", "task", ol::ItemType::kTask},
    {ItemKind::kJournal, "IPM.Activity", "journal", ol::ItemType::kJournal},
    {ItemKind::kNote, "IPM.StickyNote", "note", ol::ItemType::kNote},
    {ItemKind::kMeeting, "IPM.Schedule.Meeting.Request", "meeting", ol::ItemType::kMail},
    {ItemKind::kReport, "REPORT.IPM.Note.DR", "report", ol::ItemType::kMail},
    {ItemKind::kPost, "IPM.Post", "post", ol::ItemType::kMail},
    {ItemKind::kDistList, "IPM.DistList", "distribution list", ol::ItemType::kContact},
    {ItemKind::kTaskRequest, "IPM.TaskRequest", "task request", ol::ItemType::kMail},
    {ItemKind::kRemote, "IPM.Remote", "remote", ol::ItemType::kMail},
    {ItemKind::kDocument, "IPM.Document", "document", ol::ItemType::kMail},
    {ItemKind::kPattern, "IPM.Note", "recurrence pattern", ol::ItemType::kMail},
};
static_assert(std::size(kKinds) == static_cast<std::size_t>(ItemKind::kPattern) + 1,
              "every kind has its row");

constexpr bool RowsFollowTheKinds() {
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (static_cast<std::size_t>(kKinds[i].m_nKind) != i) return false;
  }
  return true;
}
static_assert(RowsFollowTheKinds(), "the rows stand in the order of ItemKind");

const CKindRow& RowOf(ItemKind nKind) noexcept { return kKinds[static_cast<std::size_t>(nKind)]; }

}  // namespace

ItemKind KindOfItemType(std::int32_t nItemType) noexcept {
  // Posts and distribution lists have item types of their own, and live in the folders of mail
  // and of contacts.
  ol::ItemType nFolderType = static_cast<ol::ItemType>(nItemType);
  if (nFolderType == ol::ItemType::kPost) nFolderType = ol::ItemType::kMail;
  if (nFolderType == ol::ItemType::kDistList) nFolderType = ol::ItemType::kContact;
  for (const CKindRow& row : kKinds) {
    if (row.m_nFolderType == nFolderType) return row.m_nKind;
  }
  return ItemKind::kMail;
}

std::int32_t ItemTypeOfKind(ItemKind nKind) noexcept {
  return ol::NumberOf(RowOf(nKind).m_nFolderType);
}

ItemKind KindOfMessageClass(const std::string& strClass) noexcept {
  // Reports name the class of the message they report on after their own prefix.
  if (platform::ascii::StartsWithNoCase(strClass, "REPORT.")) return ItemKind::kReport;
  if (platform::ascii::StartsWithNoCase(strClass, "IPM.Schedule.Meeting.") ||
      platform::ascii::EqualsNoCase(strClass, "IPM.Schedule.Meeting")) {
    return ItemKind::kMeeting;
  }
  // "IPM.Appointment.Custom" -> "IPM.Appointment": derived form classes keep their base kind,
  // which is the kind whose own class that base is.
  std::size_t nFirstDot = strClass.find('.');
  std::size_t nEnd =
      nFirstDot == std::string::npos ? std::string::npos : strClass.find('.', nFirstDot + 1);
  // A view: nothing here may allocate.
  const std::string_view strBase = std::string_view(strClass).substr(0, nEnd);
  for (const CKindRow& row : kKinds) {
    if (row.m_nKind != ItemKind::kPattern && platform::ascii::EqualsNoCase(strBase, row.m_pszClass))
      return row.m_nKind;
  }
  return ItemKind::kMail;
}

const char* DefaultMessageClass(ItemKind nKind) noexcept { return RowOf(nKind).m_pszClass; }

const char* KindName(ItemKind nKind) noexcept { return RowOf(nKind).m_pszName; }

}  // namespace standin
