// standin/property_table.cpp: the item members the stand-in answers, one row each, and lookups.
#include "standin/property_table.h"

#include <cstring>

#include "automation/item_dispids.h"

namespace standin {
namespace {

namespace dispid = automation::dispid;
using automation::VT_BOOL;
using automation::VT_BSTR;
using automation::VT_DATE;
using automation::VT_DISPATCH;
using automation::VT_I4;

// Holds one fixed table that says, for each kind of item, which member names exist, with their
// DISPIDs, value types and where the value comes from. Each row carries a mask of kinds, and a
// lookup walks the rows from the top and returns the first whose key matches and whose mask has
// the bit of the asked kind. The same name or DISPID can therefore serve several kinds, as long as
// it occurs once for each kind. Callers get pointers into the constant table, which last as long
// as the program, and can ask for an empty value of a row's type.
constexpr std::uint16_t kList = automation::VT_ARRAY | automation::VT_BSTR;

// The masks have one-letter names so that a row fits on a line; they are joined with "|" where
// kinds share a member.
constexpr KindMask M = KindBit(ItemKind::kMail);
// Appointments reuse DISPIDs of mail under other names: 0x0042 is Organizer here and
// SentOnBehalfOfName on mail.
constexpr KindMask A = KindBit(ItemKind::kAppointment);
constexpr KindMask C = KindBit(ItemKind::kContact);
// Tasks share GetRecurrencePattern with appointments in one row, but IsRecurring needs a second
// row, since its DISPID is 0xF617 here and 0x8223 there.
constexpr KindMask T = KindBit(ItemKind::kTask);
// Journal entries have their own Start, End and Duration rows, and 0x0E04 is ContactNames for
// them.
constexpr KindMask J = KindBit(ItemKind::kJournal);
// Left out of kItems on purpose: a row reaches notes only where N is added, as it is for Body and
// Subject but not for Importance.
constexpr KindMask N = KindBit(ItemKind::kNote);
// Meeting items share many mail rows but not BCC, CC and To, so 0x0E02 to 0x0E04 find nothing for
// them.
constexpr KindMask G = KindBit(ItemKind::kMeeting);
// Has no rows of its own, only those of kItems; the same goes for Q, E and U below.
constexpr KindMask R = KindBit(ItemKind::kReport);
constexpr KindMask O = KindBit(ItemKind::kPost);
// Beyond kItems, distribution lists have just the reminder rows.
constexpr KindMask D = KindBit(ItemKind::kDistList);
constexpr KindMask Q = KindBit(ItemKind::kTaskRequest);
constexpr KindMask E = KindBit(ItemKind::kRemote);
constexpr KindMask U = KindBit(ItemKind::kDocument);
// Belongs to neither kItems nor kReminders, so a recurrence pattern has only the rows at the end
// of the table, and a lookup of Subject on it gives null.
constexpr KindMask P = KindBit(ItemKind::kPattern);
// What every item has but a note, which has only a few of these.
constexpr KindMask kItems = M | A | C | T | J | G | R | O | D | Q | E | U;
// The follow-up reminder of mail, appointments, tasks, contacts, distribution lists and posts.
constexpr KindMask kReminders = M | A | T | C | D | O;

// The source of nearly every row. The exceptions are UserProperties, the two IsRecurring rows and
// GetRecurrencePattern, which name sources of their own.
constexpr MemberSource S = MemberSource::kStored;

// One row per member, with the kinds whose Outlook object has it (the object model of Outlook
// 2007 and later). A name may appear in several rows when kinds give it different DISPIDs
// (Start, End, Duration, IsRecurring), and a DISPID in several when kinds give it different
// names (0x0E02 to 0x0E04 are BCC/CC/To on mail, Resources/OptionalAttendees/RequiredAttendees
// on appointments, the status recipients on tasks).
const CPropertyDef g_aProperties[] = {
    // Every item.
    {"BillingInformation", dispid::kBillingInformation, VT_BSTR, kItems, S},
    {"Body", dispid::kBody, VT_BSTR, kItems | N, S},
    {"Categories", dispid::kCategories, kList, kItems | N, S},
    {"ConversationIndex", 0x0071, VT_BSTR, kItems, S},
    {"ConversationTopic", 0x0070, VT_BSTR, kItems, S},
    {"CreationTime", dispid::kCreationTime, VT_DATE, kItems | N, S},
    {"EntryID", 0xF01E, VT_BSTR, kItems | N, S},
    {"Importance", dispid::kImportance, VT_I4, kItems, S},
    {"LastModificationTime", dispid::kLastModificationTime, VT_DATE, kItems | N, S},
    {"MessageClass", dispid::kMessageClass, VT_BSTR, kItems | N, S},
    {"Mileage", dispid::kMileage, VT_BSTR, kItems, S},
    {"NoAging", dispid::kNoAging, VT_BOOL, kItems, S},
    {"OutlookInternalVersion", dispid::kOutlookInternalVersion, VT_BSTR, kItems, S},
    {"OutlookVersion", dispid::kOutlookVersion, VT_BSTR, kItems, S},
    {"Saved", dispid::kSaved, VT_BOOL, kItems | N, S},
    {"Sensitivity", dispid::kSensitivity, VT_I4, kItems, S},
    {"Size", dispid::kSize, VT_I4, kItems | N, S},
    {"Subject", dispid::kSubject, VT_BSTR, kItems | N, S},
    {"UnRead", dispid::kUnRead, VT_BOOL, kItems, S},
    {"UserProperties", dispid::kUserProperties, VT_DISPATCH, kItems, MemberSource::kUserProperties},

    // Reminders; meeting items have only ReminderSet and ReminderTime, appointments no
    // ReminderTime (their reminder counts minutes before the start).
    {"ReminderOverrideDefault", dispid::kReminderOverrideDefault, VT_BOOL, kReminders, S},
    {"ReminderPlaySound", dispid::kReminderPlaySound, VT_BOOL, kReminders, S},
    {"ReminderSet", dispid::kReminderSet, VT_BOOL, kReminders | G, S},
    {"ReminderSoundFile", dispid::kReminderSoundFile, VT_BSTR, kReminders, S},
    {"ReminderTime", dispid::kReminderTime, VT_DATE, (kReminders & ~A) | G, S},

    // Mail; meeting items and posts are messages too and share some of these.
    {"AlternateRecipientAllowed", 0x0002, VT_BOOL, M, S},
    {"AutoForwarded", 0x0005, VT_BOOL, M | G, S},
    {"BCC", 0x0E02, VT_BSTR, M, S},
    {"CC", 0x0E03, VT_BSTR, M, S},
    {"DeferredDeliveryTime", 0x000F, VT_DATE, M | G, S},
    {"DeleteAfterSubmit", 0x0E01, VT_BOOL, M | G, S},
    {"ExpiryTime", 0x0015, VT_DATE, M | G | O, S},
    {"FlagDueBy", 0x0030, VT_DATE, M | G, S},
    {"FlagRequest", 0x8530, VT_BSTR, M | G, S},
    {"FlagStatus", 0x1090, VT_I4, M | G, S},
    {"OriginatorDeliveryReportRequested", 0x0023, VT_BOOL, M | G, S},
    {"ReadReceiptRequested", 0x0029, VT_BOOL, M, S},
    {"ReceivedByEntryID", 0x003F, VT_BSTR, M, S},
    {"ReceivedByName", 0x0040, VT_BSTR, M, S},
    {"ReceivedOnBehalfOfEntryID", 0x0043, VT_BSTR, M, S},
    {"ReceivedOnBehalfOfName", 0x0044, VT_BSTR, M, S},
    {"ReceivedTime", 0x0E06, VT_DATE, M | G | O, S},
    {"RecipientReassignmentProhibited", 0x002B, VT_BOOL, M, S},
    {"RemoteStatus", 0x8511, VT_I4, M, S},
    {"ReplyRecipientNames", 0x0050, VT_BSTR, M, S},
    {"SenderName", 0x0C1A, VT_BSTR, M | G | O, S},
    {"SentOn", 0x0039, VT_DATE, M | G | O, S},
    {"SentOnBehalfOfName", 0x0042, VT_BSTR, M, S},
    {"To", 0x0E04, VT_BSTR, M, S},
    {"VotingOptions", 0xF01B, VT_BSTR, M, S},
    {"VotingResponse", 0x8524, VT_BSTR, M, S},

    // Appointments.
    {"AllDayEvent", 0x8215, VT_BOOL, A, S},
    {"BusyStatus", 0x8205, VT_I4, A, S},
    {"Duration", 0x8213, VT_I4, A, S},
    {"End", 0x820E, VT_DATE, A, S},
    {"IsRecurring", 0x8223, VT_BOOL, A, MemberSource::kIsRecurring},
    {"Location", 0x8208, VT_BSTR, A, S},
    {"MeetingStatus", 0x8217, VT_I4, A, S},
    {"OptionalAttendees", 0x0E03, VT_BSTR, A, S},
    {"Organizer", 0x0042, VT_BSTR, A, S},
    {"ReminderMinutesBeforeStart", 0x8501, VT_I4, A, S},
    {"ReplyTime", 0x8220, VT_DATE, A, S},
    {"RequiredAttendees", 0x0E04, VT_BSTR, A, S},
    {"Resources", 0x0E02, VT_BSTR, A, S},
    {"ResponseRequested", 0x0063, VT_BOOL, A, S},
    {"ResponseStatus", 0x8218, VT_I4, A, S},
    {"Start", 0x820D, VT_DATE, A, S},
    {"GetRecurrencePattern", 0xF0A4, VT_DISPATCH, A | T, MemberSource::kGetRecurrencePattern},

    // Contacts.
    {"Account", 0x3A00, VT_BSTR, C, S},
    {"Anniversary", 0x3A41, VT_DATE, C, S},
    {"AssistantName", 0x3A30, VT_BSTR, C, S},
    {"AssistantTelephoneNumber", 0x3A2E, VT_BSTR, C, S},
    {"Birthday", 0x3A42, VT_DATE, C, S},
    {"Business2TelephoneNumber", 0x3A1B, VT_BSTR, C, S},
    {"BusinessAddress", 0x801B, VT_BSTR, C, S},
    {"BusinessAddressCity", 0x8046, VT_BSTR, C, S},
    {"BusinessAddressCountry", 0x8049, VT_BSTR, C, S},
    {"BusinessAddressPostalCode", 0x8048, VT_BSTR, C, S},
    {"BusinessAddressPostOfficeBox", 0x804A, VT_BSTR, C, S},
    {"BusinessAddressState", 0x8047, VT_BSTR, C, S},
    {"BusinessAddressStreet", 0x8045, VT_BSTR, C, S},
    {"BusinessFaxNumber", 0x3A24, VT_BSTR, C, S},
    {"BusinessHomePage", 0x3A51, VT_BSTR, C, S},
    {"BusinessTelephoneNumber", 0x3A08, VT_BSTR, C, S},
    {"CallbackTelephoneNumber", 0x3A02, VT_BSTR, C, S},
    {"CarTelephoneNumber", 0x3A1E, VT_BSTR, C, S},
    {"Children", 0x3A58, kList, C, S},
    {"CompanyAndFullName", 0x8018, VT_BSTR, C, S},
    {"CompanyMainTelephoneNumber", 0x3A57, VT_BSTR, C, S},
    {"CompanyName", 0x3A16, VT_BSTR, C, S},
    {"ComputerNetworkName", 0x3A49, VT_BSTR, C, S},
    {"CustomerID", 0x3A4A, VT_BSTR, C, S},
    {"Department", 0x3A18, VT_BSTR, C, S},
    {"Email1Address", 0x8083, VT_BSTR, C, S},
    {"Email1AddressType", 0x8082, VT_BSTR, C, S},
    {"Email1DisplayName", 0x8080, VT_BSTR, C, S},
    {"Email1EntryID", 0x8085, VT_BSTR, C, S},
    {"Email2Address", 0x8093, VT_BSTR, C, S},
    {"Email2AddressType", 0x8092, VT_BSTR, C, S},
    {"Email2DisplayName", 0x8090, VT_BSTR, C, S},
    {"Email2EntryID", 0x8095, VT_BSTR, C, S},
    {"Email3Address", 0x80A3, VT_BSTR, C, S},
    {"Email3AddressType", 0x80A2, VT_BSTR, C, S},
    {"Email3DisplayName", 0x80A0, VT_BSTR, C, S},
    {"Email3EntryID", 0x80A5, VT_BSTR, C, S},
    {"FileAs", 0x8005, VT_BSTR, C, S},
    {"FirstName", 0x3A06, VT_BSTR, C, S},
    {"FTPSite", 0x3A4C, VT_BSTR, C, S},
    {"FullName", 0x3001, VT_BSTR, C, S},
    {"FullNameAndCompany", 0x8019, VT_BSTR, C, S},
    {"Gender", 0x3A4D, VT_I4, C, S},
    {"GovernmentIDNumber", 0x3A07, VT_BSTR, C, S},
    {"Hobby", 0x3A43, VT_BSTR, C, S},
    {"Home2TelephoneNumber", 0x3A2F, VT_BSTR, C, S},
    {"HomeAddress", 0x801A, VT_BSTR, C, S},
    {"HomeAddressCity", 0x3A59, VT_BSTR, C, S},
    {"HomeAddressCountry", 0x3A5A, VT_BSTR, C, S},
    {"HomeAddressPostalCode", 0x3A5B, VT_BSTR, C, S},
    {"HomeAddressPostOfficeBox", 0x3A5E, VT_BSTR, C, S},
    {"HomeAddressState", 0x3A5C, VT_BSTR, C, S},
    {"HomeAddressStreet", 0x3A5D, VT_BSTR, C, S},
    {"HomeFaxNumber", 0x3A25, VT_BSTR, C, S},
    {"HomeTelephoneNumber", 0x3A09, VT_BSTR, C, S},
    {"Initials", 0x3A0A, VT_BSTR, C, S},
    {"ISDNNumber", 0x3A2D, VT_BSTR, C, S},
    {"JobTitle", 0x3A17, VT_BSTR, C, S},
    {"Journal", 0x8025, VT_BOOL, C, S},
    {"Language", 0x3A0C, VT_BSTR, C, S},
    {"LastName", 0x3A11, VT_BSTR, C, S},
    {"LastNameAndFirstName", 0x8017, VT_BSTR, C, S},
    {"ManagerName", 0x3A4E, VT_BSTR, C, S},
    {"MiddleName", 0x3A44, VT_BSTR, C, S},
    {"MobileTelephoneNumber", 0x3A1C, VT_BSTR, C, S},
    {"NickName", 0x3A4F, VT_BSTR, C, S},
    {"OfficeLocation", 0x3A19, VT_BSTR, C, S},
    {"OrganizationalIDNumber", 0x3A10, VT_BSTR, C, S},
    {"OtherAddress", 0x801C, VT_BSTR, C, S},
    {"OtherAddressCity", 0x3A5F, VT_BSTR, C, S},
    {"OtherAddressCountry", 0x3A60, VT_BSTR, C, S},
    {"OtherAddressPostalCode", 0x3A61, VT_BSTR, C, S},
    {"OtherAddressPostOfficeBox", 0x3A64, VT_BSTR, C, S},
    {"OtherAddressState", 0x3A62, VT_BSTR, C, S},
    {"OtherAddressStreet", 0x3A63, VT_BSTR, C, S},
    {"OtherFaxNumber", 0x3A23, VT_BSTR, C, S},
    {"OtherTelephoneNumber", 0x3A1F, VT_BSTR, C, S},
    {"PagerNumber", 0x3A21, VT_BSTR, C, S},
    {"PersonalHomePage", 0x3A50, VT_BSTR, C, S},
    {"PrimaryTelephoneNumber", 0x3A1A, VT_BSTR, C, S},
    {"Profession", 0x3A46, VT_BSTR, C, S},
    {"RadioTelephoneNumber", 0x3A1D, VT_BSTR, C, S},
    {"ReferredBy", 0x3A47, VT_BSTR, C, S},
    {"SelectedMailingAddress", 0x8022, VT_I4, C, S},
    {"Spouse", 0x3A48, VT_BSTR, C, S},
    {"Suffix", 0x3A05, VT_BSTR, C, S},
    {"TelexNumber", 0x3A2C, VT_BSTR, C, S},
    {"Title", 0x3A45, VT_BSTR, C, S},
    {"TTYTDDTelephoneNumber", 0x3A4B, VT_BSTR, C, S},
    {"User1", 0x804F, VT_BSTR, C, S},
    {"User2", 0x8050, VT_BSTR, C, S},
    {"User3", 0x8051, VT_BSTR, C, S},
    {"User4", 0x8052, VT_BSTR, C, S},
    {"UserCertificate", 0x8016, VT_BSTR, C, S},
    {"WebPage", 0x802B, VT_BSTR, C, S},
    {"YomiCompanyName", 0x802E, VT_BSTR, C, S},
    {"YomiFirstName", 0x802C, VT_BSTR, C, S},
    {"YomiLastName", 0x802D, VT_BSTR, C, S},

    // Tasks.
    {"ActualWork", 0x8110, VT_I4, T, S},
    {"CardData", 0x812B, VT_BSTR, T, S},
    {"Companies", 0x8539, kList, T, S},
    {"Complete", 0x811C, VT_BOOL, T, S},
    {"Contacts", 0x853A, kList, T, S},
    {"DateCompleted", 0x810F, VT_DATE, T, S},
    {"DelegationState", 0x812A, VT_I4, T, S},
    {"Delegator", 0x8121, VT_BSTR, T, S},
    {"DueDate", 0x8105, VT_DATE, T, S},
    {"IsRecurring", 0xF617, VT_BOOL, T, MemberSource::kIsRecurring},
    {"Ordinal", 0x8123, VT_I4, T, S},
    {"Owner", 0x811F, VT_BSTR, T, S},
    {"Ownership", 0x8129, VT_I4, T, S},
    {"PercentComplete", 0xF61F, VT_I4, T, S},
    {"Role", 0x8127, VT_BSTR, T, S},
    {"SchedulePlusPriority", 0x812F, VT_BSTR, T, S},
    {"StartDate", 0x8104, VT_DATE, T, S},
    {"Status", 0x8101, VT_I4, T, S},
    {"StatusOnCompletionRecipients", 0x0E02, VT_BSTR, T, S},
    {"StatusUpdateRecipients", 0x0E03, VT_BSTR, T, S},
    {"TeamTask", 0x8103, VT_BOOL, T, S},
    {"TotalWork", 0x8111, VT_I4, T, S},

    // Journal entries.
    {"ContactNames", 0x0E04, VT_BSTR, J, S},
    {"DocumentPosted", 0x8711, VT_BOOL, J, S},
    {"DocumentPrinted", 0x870E, VT_BOOL, J, S},
    {"DocumentRouted", 0x8710, VT_BOOL, J, S},
    {"DocumentSaved", 0x870F, VT_BOOL, J, S},
    {"Duration", 0x8707, VT_I4, J, S},
    {"End", 0x8708, VT_DATE, J, S},
    {"Start", 0x8706, VT_DATE, J, S},
    {"Type", 0x8700, VT_BSTR, J, S},

    // The recurrence pattern object.
    {"DayOfMonth", 0x1000, VT_I4, P, S},
    {"DayOfWeekMask", 0x1001, VT_I4, P, S},
    {"PatternEndDate", 0x1002, VT_DATE, P, S},
    {"Instance", 0x1003, VT_I4, P, S},
    {"Interval", 0x1004, VT_I4, P, S},
    {"Occurrences", 0x1005, VT_I4, P, S},
    {"MonthOfYear", 0x1006, VT_I4, P, S},
    {"RecurrenceType", 0x1007, VT_I4, P, S},
    {"PatternStartDate", 0x1008, VT_DATE, P, S},
    {"StartTime", 0x1009, VT_DATE, P, S},
    {"Regenerate", 0x100A, VT_BOOL, P, S},
    {"NoEndDate", 0x100B, VT_BOOL, P, S},
    {"EndTime", 0x100C, VT_DATE, P, S},
    {"Duration", 0x100D, VT_I4, P, S},
};

// Worked out from the array itself, so a new row is counted without a second edit. It has to stay
// below the table, where the size of the array is known.
constexpr std::size_t kPropertyCount = sizeof(g_aProperties) / sizeof(g_aProperties[0]);

}  // namespace

// A linear scan: the table has about two hundred rows and a lookup is one compare per row, far
// below the cost of the automation call that asks.
const CPropertyDef* FindMemberByDispId(ItemKind nKind, automation::DispId nDispId) noexcept {
  // Turned into a bit once, before the loop, so each row needs only an "and" with its mask.
  const KindMask nBit = KindBit(nKind);
  for (const CPropertyDef& def : g_aProperties) {
    // Both tests are needed. For an appointment and 0x0E02 the BCC row has the right number but
    // lacks the bit, so the scan goes on to Resources. A second row with the same DISPID and kind
    // further down would never be returned.
    if (def.m_nDispId == nDispId && (def.m_nKinds & nBit) != 0) return &def;
  }
  // Null means that this kind has no such member, even if another kind has one: 0x0E02 on a
  // contact ends here.
  return nullptr;
}

// Finds the row by its exact spelling: the comparison is case-sensitive, so "subject" does not
// find Subject. A caller that has to ignore case must settle the spelling first.
const CPropertyDef* FindMemberByName(ItemKind nKind, const std::string& strName) noexcept {
  const KindMask nBit = KindBit(nKind);
  for (const CPropertyDef& def : g_aProperties) {
    // For a journal entry and "Start" the appointment row above has the name but not the bit, so
    // the journal row with 0x8706 is returned.
    if ((def.m_nKinds & nBit) != 0 && strName == def.m_pszName) return &def;
  }
  return nullptr;
}

// Answers for all kinds at once, unlike FindMemberByName: "Start" is known here although a lookup
// of it for a note gives null. A caller can thus tell a member that the kind lacks from a name
// that no kind has.
bool IsKnownMemberName(const std::string& strName) noexcept {
  for (const CPropertyDef& def : g_aProperties) {
    // The kind mask is left out of this test on purpose; a name in several rows is settled by the
    // first of them.
    if (strName == def.m_pszName) return true;
  }
  return false;
}

// Hands out the whole table for callers that walk it themselves. The rows are grouped by kind and
// not sorted by name or DISPID, so a binary search would not work, and a name may turn up more
// than once.
const CPropertyDef* GetPropertyTable(std::size_t& nCount) noexcept {
  // Overwrites whatever the caller had in nCount; the rows run from index 0 to nCount - 1.
  nCount = kPropertyCount;
  return g_aProperties;
}

// Builds a value that holds nothing yet still has the type the row declares, so a script sees an
// empty string or a zero of the expected type. It goes by m_nType alone; neither the kind nor the
// source of the member matters.
automation::Variant EmptyValueOf(const CPropertyDef& def) {
  using automation::Variant;
  switch (def.m_nType) {
    case VT_BSTR:
      return Variant::Bstr(u"");
    case VT_I4:
      return Variant::I4(0);
    case VT_BOOL:
      // An automation Boolean is a 16-bit number with -1 for true, hence the named constant in
      // place of a C++ bool.
      return Variant::Bool(automation::kVariantFalse);
    case VT_DATE:
      // Zero in an automation date is a real day, 30 December 1899, so the absence of a date goes
      // by a named constant.
      return Variant::Date(kNoDate);
    // A combined type, array flag and element type in one number. It can be a case label because
    // kList is constexpr, and it does not clash with plain VT_BSTR above.
    case kList: {
      automation::SafeArray list;
      // With no elements to show it, the array has to state its element type itself, so that it
      // still reads as a list of strings.
      list.m_nElementType = VT_BSTR;
      return Variant::Array(std::move(list));
    }
    default:
      // Taken by the VT_DISPATCH rows, UserProperties and GetRecurrencePattern, which have no
      // empty object to give. A new type used in the table also lands here until it gets a case of
      // its own.
      return Variant();
  }
}

}  // namespace standin
