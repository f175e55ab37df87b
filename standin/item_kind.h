// standin/item_kind.h: the kinds of Outlook item the stand-in serves, and how they are recognised.
#pragma once

#include <cstdint>
#include <string>

#include "automation/outlook_enums.h"

namespace standin {

// The item kinds, plus the recurrence pattern object, whose properties share the property table.
// Each is one of Outlook's item objects: MailItem, AppointmentItem, ContactItem, TaskItem,
// JournalItem, NoteItem, MeetingItem, ReportItem, PostItem, DistListItem, TaskRequestItem (with
// its Accept, Decline and Update forms), RemoteItem and DocumentItem.
enum class ItemKind : std::uint8_t {
  kMail,
  kAppointment,
  kContact,
  kTask,
  kJournal,
  kNote,
  kMeeting,
  kReport,
  kPost,
  kDistList,
  kTaskRequest,
  kRemote,
  kDocument,
  kPattern,
};

// A set of kinds, one bit per ItemKind.
using KindMask = std::uint32_t;
constexpr KindMask KindBit(ItemKind nKind) { return KindMask{1} << static_cast<unsigned>(nKind); }

// The kind of the items a folder of DefaultItemType `nItemType` (automation::ol::ItemType)
// holds: mail to note as Outlook numbers them, post reads as mail and distribution list as
// contact; any other number as mail, Outlook's generic item.
ItemKind KindOfItemType(std::int32_t nItemType) noexcept;

// The DefaultItemType of a folder whose items are of `nKind` (mail for every kind that has no
// folder type of its own, contact for distribution lists).
std::int32_t ItemTypeOfKind(ItemKind nKind) noexcept;

// The kind an item of message class `strClass` is, ignoring case: "REPORT.…" is a report,
// "IPM.Schedule.Meeting.…" a meeting item, and any other class counts by its first two
// dot-separated parts ("IPM.Note.Custom" is mail, "IPM.TaskRequest.Accept" a task request); a
// class Outlook does not know reads as mail.
ItemKind KindOfMessageClass(const std::string& strClass) noexcept;

// The message class an item of `nKind` has when its store names none ("IPM.Note" and so on).
const char* DefaultMessageClass(ItemKind nKind) noexcept;

// "mail", "appointment", "contact", "task", "journal", "note", "meeting", "report", "post",
// "distribution list", "task request", "remote", "document", "recurrence pattern".
const char* KindName(ItemKind nKind) noexcept;

}  // namespace standin
