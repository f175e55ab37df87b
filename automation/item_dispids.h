// automation/item_dispids.h: the dispatch identifiers of the item members that several item kinds
// share, and of the recurrence pattern.
#pragma once

#include "automation/dispatch.h"
#include "automation/dispids.h"

// Categories (0x9000) and UnRead (0xF01C) are in dispids.h with the members the navigation reads.
namespace automation::dispid {

// Property gets of every item kind.
constexpr DispId kBillingInformation = 0x8535;      // VT_BSTR
constexpr DispId kBody = 0x9100;                    // VT_BSTR
constexpr DispId kCreationTime = 0x3007;            // VT_DATE
constexpr DispId kImportance = 0x0017;              // VT_I4
constexpr DispId kLastModificationTime = 0x3008;    // VT_DATE
constexpr DispId kMessageClass = 0x001A;            // VT_BSTR
constexpr DispId kMileage = 0x8534;                 // VT_BSTR
constexpr DispId kNoAging = 0x850E;                 // VT_BOOL
constexpr DispId kOutlookInternalVersion = 0x8552;  // VT_BSTR
constexpr DispId kOutlookVersion = 0x8554;          // VT_BSTR
constexpr DispId kSaved = 0xF0A3;                   // VT_BOOL
constexpr DispId kSensitivity = 0x0036;             // VT_I4
constexpr DispId kSize = 0x0E08;                    // VT_I4
constexpr DispId kSubject = 0x0037;                 // VT_BSTR

// The follow-up reminder of mail, appointments and tasks (and contacts, lists and posts).
constexpr DispId kReminderOverrideDefault = 0x851C;  // VT_BOOL
constexpr DispId kReminderPlaySound = 0x851E;        // VT_BOOL
constexpr DispId kReminderSet = 0x8503;              // VT_BOOL
constexpr DispId kReminderSoundFile = 0x851F;        // VT_BSTR
constexpr DispId kReminderTime = 0x8502;             // VT_DATE

// Recurrence: the appointment's IsRecurring; a task numbers its own differently, and both have
// the method.
constexpr DispId kIsRecurring = 0x8223;           // VT_BOOL
constexpr DispId kTaskIsRecurring = 0xF617;       // VT_BOOL
constexpr DispId kGetRecurrencePattern = 0xF0A4;  // method, VT_DISPATCH

// Property gets of the recurrence pattern object.
constexpr DispId kPatternDayOfMonth = 0x1000;      // VT_I4
constexpr DispId kPatternDayOfWeekMask = 0x1001;   // VT_I4, a bit per day from Sunday (1)
constexpr DispId kPatternEndDate = 0x1002;         // VT_DATE
constexpr DispId kPatternInstance = 0x1003;        // VT_I4
constexpr DispId kPatternInterval = 0x1004;        // VT_I4
constexpr DispId kPatternOccurrences = 0x1005;     // VT_I4
constexpr DispId kPatternMonthOfYear = 0x1006;     // VT_I4
constexpr DispId kPatternRecurrenceType = 0x1007;  // VT_I4
constexpr DispId kPatternStartDate = 0x1008;       // VT_DATE
constexpr DispId kPatternStartTime = 0x1009;       // VT_DATE
constexpr DispId kPatternRegenerate = 0x100A;      // VT_BOOL
constexpr DispId kPatternNoEndDate = 0x100B;       // VT_BOOL
constexpr DispId kPatternEndTime = 0x100C;         // VT_DATE
constexpr DispId kPatternDuration = 0x100D;        // VT_I4

}  // namespace automation::dispid
