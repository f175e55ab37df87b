// itemtables/common_rows.h: the field rows that several item tables share, and joining blocks of
// rows into one table.
#pragma once

#include <array>
#include <cstddef>

#include "automation/dispids.h"
#include "automation/item_dispids.h"
#include "tablemodel/field_row.h"

namespace itemtables {

namespace commonrows {

using namespace tablemodel;
using namespace tablemodel::fieldrow;
namespace dispid = automation::dispid;

// The rows of `blocks` one after the other: a table lists the shared blocks in its own order,
// since field order and the order of names that sort alike are results.
template <std::size_t... N>
constexpr std::array<CFieldRow, (N + ...)> JoinRows(const std::array<CFieldRow, N>&... blocks) {
  std::array<CFieldRow, (N + ...)> rows{};
  std::size_t i = 0;
  auto append = [&rows, &i](const auto& block) {
    for (const CFieldRow& row : block) rows[i++] = row;
  };
  (append(blocks), ...);
  return rows;
}

// The definition of `rows` and `lists` that reads as the shared model does; a table with
// departures sets them on the result.
template <std::size_t nRows, std::size_t nLists>
constexpr CTableDefinition DefinitionOf(const std::array<CFieldRow, nRows>& rows,
                                        const CListProperty (&lists)[nLists]) {
  static_assert(nLists <= kMaxListLevels, "the odometer's levels");
  return {rows.data(), nRows, lists, nLists, false, false, 0, nullptr, nullptr};
}

constexpr CFieldRow kRowBillingInformation = Text(2200, dispid::kBillingInformation);

// Every item's own members after its body and categories. The Appointment table lists Saved
// before the two versions; the others after them.
constexpr std::array<CFieldRow, 8> kItemRowsBeforeVersions = {
    Date(2202, dispid::kCreationTime),                                       // Creation Date
    TimeOfDay(2203, dispid::kCreationTime),                                  // Creation Time
    Enumeration(2204, 18, dispid::kImportance, EnumerationId::kImportance),  // Importance
    Date(2205, dispid::kLastModificationTime),       // Last Modification Date
    TimeOfDay(2206, dispid::kLastModificationTime),  // Last Modification Time
    Text(2207, dispid::kMessageClass),               // Message Class
    Text(2208, dispid::kMileage),                    // Mileage
    Boolean(2209, dispid::kNoAging),                 // No Aging
};
constexpr std::array<CFieldRow, 2> kVersionRows = {
    Text(2442, dispid::kOutlookInternalVersion),  // Outlook Internal Version
    Text(2443, dispid::kOutlookVersion),          // Outlook Version
};
constexpr std::array<CFieldRow, 1> kSavedRow = {Boolean(2210, dispid::kSaved)};
constexpr std::array<CFieldRow, 4> kItemRowsAfterSaved = {
    Enumeration(2211, 21, dispid::kSensitivity, EnumerationId::kSensitivity),  // Sensitivity
    Integer(2212, dispid::kSize),                                              // Size
    Text(2213, dispid::kSubject),                                              // Subject
    ReadFlag(2214, dispid::kUnRead),                                           // Read
};
constexpr auto kItemRows =
    JoinRows(kItemRowsBeforeVersions, kVersionRows, kSavedRow, kItemRowsAfterSaved);

// The follow-up reminder; the Mail and Task tables add its date and time.
constexpr std::array<CFieldRow, 4> kReminderRows = {
    Boolean(2511, dispid::kReminderOverrideDefault),  // Reminder Override Default
    Boolean(2512, dispid::kReminderPlaySound),        // Reminder Sound
    Boolean(2513, dispid::kReminderSet),              // Reminder
    Text(2514, dispid::kReminderSoundFile),           // Reminder Sound File
};
constexpr std::array<CFieldRow, 2> kReminderTimeRows = {
    Date(2731, dispid::kReminderTime),       // Reminder Date
    TimeOfDay(2711, dispid::kReminderTime),  // Reminder Time
};

}  // namespace commonrows

}  // namespace itemtables
