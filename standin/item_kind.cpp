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
    {ItemKind::Mail, "IPM.Note", "mail", ol::ItemType::kMail},
    {ItemKind::Appointment, "IPM.Appointment", "appointment", ol::ItemType::kAppointment},
    {ItemKind::Contact, "IPM.Contact", "contact", ol::ItemType::kContact},
    {ItemKind::Task, "IPM.Task", "task", ol::ItemType::kTask},
    {ItemKind::Journal, "IPM.Activity", "journal", ol::ItemType::kJournal},
    {ItemKind::Note, "IPM.StickyNote", "note", ol::ItemType::kNote},
    {ItemKind::Meeting, "IPM.Schedule.Meeting.Request", "meeting", ol::ItemType::kMail},
    {ItemKind::Report, "REPORT.IPM.Note.DR", "report", ol::ItemType::kMail},
    {ItemKind::Post, "IPM.Post", "post", ol::ItemType::kMail},
    {ItemKind::DistList, "IPM.DistList", "distribution list", ol::ItemType::kContact},
    {ItemKind::TaskRequest, "IPM.TaskRequest", "task request", ol::ItemType::kMail},
    {ItemKind::Remote, "IPM.Remote", "remote", ol::ItemType::kMail},
    {ItemKind::Document, "IPM.Document", "document", ol::ItemType::kMail},
    {ItemKind::Pattern, "IPM.Note", "recurrence pattern", ol::ItemType::kMail},
};
static_assert(std::size(kKinds) == static_cast<std::size_t>(ItemKind::Pattern) + 1,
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
  return ItemKind::Mail;
}

std::int32_t ItemTypeOfKind(ItemKind nKind) noexcept {
  return ol::NumberOf(RowOf(nKind).m_nFolderType);
}

ItemKind KindOfMessageClass(const std::string& strClass) noexcept {
  // Reports name the class of the message they report on after their own prefix.
  if (platform::ascii::StartsWithNoCase(strClass, "REPORT.")) return ItemKind::Report;
  if (platform::ascii::StartsWithNoCase(strClass, "IPM.Schedule.Meeting.") ||
      platform::ascii::EqualsNoCase(strClass, "IPM.Schedule.Meeting")) {
    return ItemKind::Meeting;
  }
  // "IPM.Appointment.Custom" -> "IPM.Appointment": derived form classes keep their base kind,
  // which is the kind whose own class that base is.
  std::size_t nFirstDot = strClass.find('.');
  std::size_t nEnd =
      nFirstDot == std::string::npos ? std::string::npos : strClass.find('.', nFirstDot + 1);
  const std::string strBase = strClass.substr(0, nEnd);
  for (const CKindRow& row : kKinds) {
    if (row.m_nKind != ItemKind::Pattern && platform::ascii::EqualsNoCase(strBase, row.m_pszClass))
      return row.m_nKind;
  }
  return ItemKind::Mail;
}

const char* DefaultMessageClass(ItemKind nKind) noexcept { return RowOf(nKind).m_pszClass; }

const char* KindName(ItemKind nKind) noexcept { return RowOf(nKind).m_pszName; }

}  // namespace standin
