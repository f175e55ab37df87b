// tablemodel/enum_texts.cpp: the value tables of the enumerations and the text lookup.
#include "tablemodel/enum_texts.h"

#include <iterator>

#include "language/language.h"

namespace tablemodel {

namespace {

constexpr CEnumEntry kImportance[] = {{0, 2215}, {1, 2216}, {2, 2217}};
constexpr CEnumEntry kSensitivity[] = {{0, 2221}, {1, 2218}, {2, 2219}, {3, 2220}};
constexpr CEnumEntry kBusyStatus[] = {{0, 2523}, {1, 2524}, {2, 2525}, {3, 2526}};
constexpr CEnumEntry kMeetingStatus[] = {{0, 2538}, {1, 2539}, {2, 2540}, {3, 2541},
                                         {4, 2542}, {5, 2543}, {8, 2531}};
// 0 is not listed: a response status of 0 reads "Unknown".
constexpr CEnumEntry kResponseStatus[] = {{1, 2532}, {2, 2533}, {3, 2534}, {4, 2535}, {5, 2536}};
constexpr CEnumEntry kGender[] = {{0, 2351}, {1, 2352}, {2, 2353}};
constexpr CEnumEntry kMailingAddress[] = {{0, 2435}, {1, 2436}, {2, 2437}, {3, 2438}};
constexpr CEnumEntry kFlagStatus[] = {{0, 2819}, {1, 2820}, {2, 2821}};
constexpr CEnumEntry kRemoteStatus[] = {{0, 2822}, {1, 2823}, {2, 2824}, {3, 2825}, {4, 2826}};
// 1 is listed with its own text 2720, which happens to read "Unknown" as well.
constexpr CEnumEntry kDelegationState[] = {{0, 2719}, {1, 2720}, {2, 2721}, {3, 2722}};
constexpr CEnumEntry kOwnership[] = {{0, 2723}, {1, 2724}, {2, 2725}};
constexpr CEnumEntry kTaskStatus[] = {{0, 2726}, {1, 2727}, {2, 2728}, {3, 2729}, {4, 2730}};
// Single day bits only: a mask naming several days (or none) is not listed.
constexpr CEnumEntry kDayOfWeek[] = {{1, 2739},  {2, 2740},  {4, 2741}, {8, 2742},
                                     {16, 2743}, {32, 2744}, {64, 2745}};
constexpr CEnumEntry kInstance[] = {{1, 2752}, {2, 2753}, {3, 2754}, {4, 2755}, {5, 2756}};
constexpr CEnumEntry kMonth[] = {{1, 2759}, {2, 2760},  {3, 2761},  {4, 2762},
                                 {5, 2763}, {6, 2764},  {7, 2765},  {8, 2766},
                                 {9, 2767}, {10, 2768}, {11, 2769}, {12, 2770}};
// The string table holds "Monthly" before "Weekly", so 1 (weekly) reads 2779 and 2 (monthly)
// reads 2778; 4 (Outlook's "month nth" variant of type 3) is not listed.
constexpr CEnumEntry kRecurrenceType[] = {{0, 2777}, {1, 2779}, {2, 2778},
                                          {3, 2780}, {5, 2781}, {6, 2782}};

template <std::size_t N>
constexpr CEnumTable TableOf(const CEnumEntry (&entries)[N]) {
  return CEnumTable{entries, N};
}

// Indexed by EnumerationId, in its order.
constexpr CEnumTable kTables[] = {
    {nullptr, 0},               // kNone
    TableOf(kImportance),       // kImportance
    TableOf(kSensitivity),      // kSensitivity
    TableOf(kBusyStatus),       // kBusyStatus
    TableOf(kMeetingStatus),    // kMeetingStatus
    TableOf(kResponseStatus),   // kResponseStatus
    TableOf(kGender),           // kGender
    TableOf(kMailingAddress),   // kMailingAddress
    TableOf(kFlagStatus),       // kFlagStatus
    TableOf(kRemoteStatus),     // kRemoteStatus
    TableOf(kDelegationState),  // kDelegationState
    TableOf(kOwnership),        // kOwnership
    TableOf(kTaskStatus),       // kTaskStatus
    TableOf(kDayOfWeek),        // kDayOfWeek
    TableOf(kInstance),         // kInstance
    TableOf(kMonth),            // kMonth
    TableOf(kRecurrenceType),   // kRecurrenceType
};
static_assert(std::size(kTables) == static_cast<std::size_t>(EnumerationId::kRecurrenceType) + 1,
              "one table per enumeration, in EnumerationId order");

}  // namespace

CEnumTable GetEnumTable(EnumerationId nEnumeration) noexcept {
  auto n = static_cast<std::size_t>(nEnumeration);
  return n < std::size(kTables) ? kTables[n] : CEnumTable{nullptr, 0};
}

std::uint16_t EnumStringId(EnumerationId nEnumeration, std::int32_t nValue) noexcept {
  CEnumTable table = GetEnumTable(nEnumeration);
  for (std::size_t i = 0; i < table.m_nEntries; ++i)
    if (table.m_pEntries[i].m_nValue == nValue) return table.m_pEntries[i].m_nStringId;
  return kUnknownTextId;
}

std::string EnumText(EnumerationId nEnumeration, std::int32_t nValue) {
  return language::LoadEngineStringChecked(EnumStringId(nEnumeration, nValue));
}

}  // namespace tablemodel
