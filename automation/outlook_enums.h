// automation/outlook_enums.h: Outlook's numbered constants that the driver and the stand-in share:
// item types, default folders, user-property types.
#pragma once

#include <cstdint>

namespace automation::ol {

// A folder's DefaultItemType (OlItemType).
enum class ItemType : std::int32_t {
  kMail = 0,
  kAppointment = 1,
  kContact = 2,
  kTask = 3,
  kJournal = 4,
  kNote = 5,
  kPost = 6,
  kDistList = 7,
};

// The folders NameSpace.GetDefaultFolder takes (OlDefaultFolders), those a store file can hold.
enum class DefaultFolder : std::int32_t {
  kDeletedItems = 3,
  kOutbox = 4,
  kSentMail = 5,
  kInbox = 6,
  kCalendar = 9,
  kContacts = 10,
  kJournal = 11,
  kNotes = 12,
  kTasks = 13,
  kDrafts = 16,
};

// A UserProperty's Type (OlUserPropertyType).
enum class UserPropertyType : std::int32_t {
  kText = 1,
  kNumber = 3,        // a double
  kDateTime = 5,      // VT_DATE
  kYesNo = 6,         // VT_BOOL
  kDuration = 7,      // whole minutes
  kKeywords = 11,     // an array of strings
  kPercent = 12,      // a fraction, shown times 100
  kCurrency = 14,     // VT_CY, the amount times 10 000
  kFormula = 18,      // the formula's result
  kCombination = 19,  // the combined text
  kInteger = 20,      // VT_I4
  kEnumeration = 21,  // its number
  kSmartFrom = 22,    // the sender's text
};

// The number an enumerator stands for, as Outlook's members take and answer it.
template <class TEnum>
constexpr std::int32_t NumberOf(TEnum nValue) noexcept {
  return static_cast<std::int32_t>(nValue);
}

}  // namespace automation::ol
