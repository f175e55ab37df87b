// standin/item_kind.cpp: item kinds from folder item types and message classes.
#include "standin/item_kind.h"

#include "standin/text.h"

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
  // "IPM.Appointment.Custom" -> "IPM.Appointment": derived form classes keep their base kind.
  std::size_t nFirstDot = strClass.find('.');
  std::size_t nEnd =
      nFirstDot == std::string::npos ? std::string::npos : strClass.find('.', nFirstDot + 1);
  const std::string strBase = strClass.substr(0, nEnd);
  if (EqualsNoCase(strBase, "IPM.Appointment")) return ItemKind::Appointment;
  if (EqualsNoCase(strBase, "IPM.Contact") || EqualsNoCase(strBase, "IPM.DistList")) {
    return ItemKind::Contact;
  }
  if (EqualsNoCase(strBase, "IPM.Task")) return ItemKind::Task;
  if (EqualsNoCase(strBase, "IPM.Activity")) return ItemKind::Journal;
  if (EqualsNoCase(strBase, "IPM.StickyNote")) return ItemKind::Note;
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
    case ItemKind::Pattern:
      break;
  }
  return "recurrence pattern";
}

}  // namespace standin
