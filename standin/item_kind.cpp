// standin/item_kind.cpp: item kinds from folder item types and message classes.
#include "standin/item_kind.h"

#include "platform/ascii.h"

namespace standin {

ItemKind KindOfItemType(std::int32_t nItemType) noexcept {
  switch (nItemType) {
    case 1:
      return ItemKind::Appointment;
    case 2:
    case 7:
      return ItemKind::Contact;
    case 3:
      return ItemKind::Task;
    case 4:
      return ItemKind::Journal;
    case 5:
      return ItemKind::Note;
    default:
      return ItemKind::Mail;
  }
}

ItemKind KindOfMessageClass(const std::string& strClass) noexcept {
  // Reports name the class of the message they report on after their own prefix.
  if (platform::ascii::StartsWithNoCase(strClass, "REPORT.")) return ItemKind::Report;
  if (platform::ascii::StartsWithNoCase(strClass, "IPM.Schedule.Meeting.") ||
      platform::ascii::EqualsNoCase(strClass, "IPM.Schedule.Meeting")) {
    return ItemKind::Meeting;
  }
  // "IPM.Appointment.Custom" -> "IPM.Appointment": derived form classes keep their base kind.
  std::size_t nFirstDot = strClass.find('.');
  std::size_t nEnd =
      nFirstDot == std::string::npos ? std::string::npos : strClass.find('.', nFirstDot + 1);
  // A view: nothing here may allocate.
  const std::string_view strBase = std::string_view(strClass).substr(0, nEnd);
  static const struct {
    const char* m_pszBase;
    ItemKind m_nKind;
  } kBases[] = {
      {"IPM.Appointment", ItemKind::Appointment}, {"IPM.Contact", ItemKind::Contact},
      {"IPM.DistList", ItemKind::DistList},       {"IPM.Task", ItemKind::Task},
      {"IPM.TaskRequest", ItemKind::TaskRequest}, {"IPM.Activity", ItemKind::Journal},
      {"IPM.StickyNote", ItemKind::Note},         {"IPM.Post", ItemKind::Post},
      {"IPM.Remote", ItemKind::Remote},           {"IPM.Document", ItemKind::Document},
  };
  for (const auto& base : kBases) {
    if (platform::ascii::EqualsNoCase(strBase, base.m_pszBase)) return base.m_nKind;
  }
  return ItemKind::Mail;
}

const char* DefaultMessageClass(ItemKind nKind) noexcept {
  switch (nKind) {
    case ItemKind::Appointment:
      return "IPM.Appointment";
    case ItemKind::Contact:
      return "IPM.Contact";
    case ItemKind::Task:
      return "IPM.Task";
    case ItemKind::Journal:
      return "IPM.Activity";
    case ItemKind::Note:
      return "IPM.StickyNote";
    case ItemKind::Meeting:
      return "IPM.Schedule.Meeting.Request";
    case ItemKind::Report:
      return "REPORT.IPM.Note.DR";
    case ItemKind::Post:
      return "IPM.Post";
    case ItemKind::DistList:
      return "IPM.DistList";
    case ItemKind::TaskRequest:
      return "IPM.TaskRequest";
    case ItemKind::Remote:
      return "IPM.Remote";
    case ItemKind::Document:
      return "IPM.Document";
    case ItemKind::Mail:
    case ItemKind::Pattern:
      break;
  }
  return "IPM.Note";
}

const char* KindName(ItemKind nKind) noexcept {
  switch (nKind) {
    case ItemKind::Mail:
      return "mail";
    case ItemKind::Appointment:
      return "appointment";
    case ItemKind::Contact:
      return "contact";
    case ItemKind::Task:
      return "task";
    case ItemKind::Journal:
      return "journal";
    case ItemKind::Note:
      return "note";
    case ItemKind::Meeting:
      return "meeting";
    case ItemKind::Report:
      return "report";
    case ItemKind::Post:
      return "post";
    case ItemKind::DistList:
      return "distribution list";
    case ItemKind::TaskRequest:
      return "task request";
    case ItemKind::Remote:
      return "remote";
    case ItemKind::Document:
      return "document";
    case ItemKind::Pattern:
      break;
  }
  return "recurrence pattern";
}

}  // namespace standin
