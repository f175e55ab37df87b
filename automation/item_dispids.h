// automation/item_dispids.h: the dispatch identifiers of the item members that every item table
// reads, and of the members behind an appointment's recurrence.
#pragma once

#include "automation/dispatch.h"

namespace automation::dispid {

// Every item kind: property gets.
constexpr DispId kBillingInformation = 0x8535;      // VT_BSTR
constexpr DispId kBody = 0x9100;                    // VT_BSTR
constexpr DispId kCategories = 0x9000;              // an array of strings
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
constexpr DispId kUnRead = 0xF01C;                  // VT_BOOL

// The appointment item and its RecurrencePattern.
constexpr DispId kIsRecurring = 0x8223;            // item: property, VT_BOOL
constexpr DispId kGetRecurrencePattern = 0xF0A4;   // item: method, VT_DISPATCH
constexpr DispId kPatternRecurrenceType = 0x1007;  // pattern: property, VT_I4
constexpr DispId kPatternNoEndDate = 0x100B;       // pattern: property, VT_BOOL

}  // namespace automation::dispid
