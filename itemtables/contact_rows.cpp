// itemtables/contact_rows.cpp: the Contact table's definition: its field rows, its list
// properties and its own reading of user properties.
#include <iterator>

#include "itemtables/common_rows.h"
#include "itemtables/contact_values.h"
#include "itemtables/item_tables.h"

namespace itemtables {

namespace {

using namespace commonrows;

// Categories turns slowest, Children fastest.
constexpr CListProperty kLists[] = {{dispid::kCategories, kExpandContactCategories},
                                    {0x3A58, kExpandContactChildren}};

constexpr auto kRows = JoinRows(
    std::array{
        kRowBillingInformation,                 // Billing Information
        Memo(2444, dispid::kBody),              // Notes
        Element(2732, dispid::kCategories, 0),  // Categories
    },
    kItemRows,
    std::array{
        Text(2300, 0x3A00),                                     // Account
        Date(2307, 0x3A41),                                     // Anniversary
        Text(2308, 0x3A30),                                     // Assistant Name
        Text(2309, 0x3A2E),                                     // Assistant Phone
        Date(2310, 0x3A42),                                     // Birthday
        Text(2311, 0x3A1B),                                     // Business 2 Phone
        Text(2312, 0x801B),                                     // Business Address
        Text(2313, 0x8046),                                     // Business Address City
        Text(2314, 0x8049),                                     // Business Address Country
        Text(2315, 0x8048),                                     // Business Address Postal Code
        Text(2316, 0x804A),                                     // Business Address PO Box
        Text(2317, 0x8047),                                     // Business Address State
        Text(2384, 0x8045),                                     // Business Address Street
        Text(2318, 0x3A24),                                     // Business Fax
        Text(2319, 0x3A51),                                     // Business Home Page
        Text(2320, 0x3A08),                                     // Business Phone
        Text(2321, 0x3A02),                                     // Callback
        Text(2322, 0x3A1E),                                     // Car Phone
        Element(2440, 0x3A58, 1),                               // Children
        Text(2323, 0x8018),                                     // Company
        Text(2324, 0x3A57),                                     // Company Main Phone
        Text(2325, 0x3A16),                                     // Company Name
        Text(2326, 0x3A49),                                     // Computer Network Name
        Text(2327, 0x3A4A),                                     // Customer ID
        Text(2328, 0x3A18),                                     // Department
        Text(2329, 0x8083),                                     // E-mail
        Text(2330, 0x8082),                                     // E-mail Address Type
        Text(2331, 0x8080),                                     // E-mail Display Name
        Text(2332, 0x8085),                                     // E-mail Entry ID
        Text(2333, 0x8093),                                     // E-mail 2
        Text(2334, 0x8092),                                     // E-mail 2 Address Type
        Text(2335, 0x8090),                                     // E-mail 2 Display Name
        Text(2336, 0x8095),                                     // E-mail 2 Entry ID
        Text(2337, 0x80A3),                                     // E-mail 3
        Text(2338, 0x80A2),                                     // E-mail 3 Address Type
        Text(2339, 0x80A0),                                     // E-mail 3 Display Name
        Text(2340, 0x80A5),                                     // E-mail 3 Entry ID
        Text(2341, 0x8005),                                     // File As
        Text(2342, 0x3A06),                                     // First Name
        Text(2343, 0x3A4C),                                     // FTP Site
        Text(2344, 0x3001),                                     // Full Name
        Text(2345, 0x8019),                                     // Full Name and Company
        Enumeration(2346, 12, 0x3A4D, EnumerationId::kGender),  // Gender
        Text(2347, 0x3A07),                                     // Government ID Number
        Text(2348, 0x3A43),                                     // Hobbies
        Text(2349, 0x3A2F),                                     // Home 2 Phone
        Text(2350, 0x801A),                                     // Home Address
        Text(2381, 0x3A59),                                     // Home Address City
        Text(2382, 0x3A5A),                                     // Home Address Country
        // "Home Address PO Box" shows the home postal code (HomeAddressPostalCode): the home group
        // has no Postal Code row, and its post office box is the next row.
        Text(2383, 0x3A5B),     // Home Address PO Box
        Text(2385, 0x3A5E),     // Home Address Post Office Box
        Text(2386, 0x3A5C),     // Home Address State
        Text(2380, 0x3A5D),     // Home Address Street
        Text(2387, 0x3A25),     // Home Fax
        Text(2388, 0x3A09),     // Home Phone
        Text(2389, 0x3A0A),     // Initials
        Text(2390, 0x3A2D),     // ISDN
        Text(2391, 0x3A17),     // Job Title
        Boolean(2392, 0x8025),  // Journal
        Text(2393, 0x3A0C),     // Language
        Text(2394, 0x3A11),     // Last Name
        Text(2395, 0x8017),     // Last Name And First Name
        Text(2397, 0x3A4E),     // Manager Name
        Text(2398, 0x3A44),     // Middle Name
        Text(2399, 0x3A1C),     // Mobile Phone
        Text(2400, 0x3A4F),     // Nickname
        Text(2402, 0x3A19),     // Office Location
        Text(2403, 0x3A10),     // Organizational ID Number
        Text(2404, 0x801C),     // Other Address
        Text(2405, 0x3A5F),     // Other Address City
        Text(2406, 0x3A60),     // Other Address Country
        Text(2407, 0x3A61),     // Other Address Postal Code
        Text(2408, 0x3A64),     // Other Address PO Box
        Text(2409, 0x3A62),     // Other Address State
        Text(2410, 0x3A63),     // Other Address Street
        Text(2411, 0x3A23),     // Other Fax
        Text(2412, 0x3A1F),     // Other Phone
        Text(2413, 0x3A21),     // Pager
        Text(2414, 0x3A50),     // Personal Home Page
        Text(2417, 0x3A1A),     // Primary Phone
        Text(2418, 0x3A46),     // Profession
        Text(2419, 0x3A1D),     // Radio Phone
        Text(2420, 0x3A47),     // Referred By
        Enumeration(2421, 9, 0x8022, EnumerationId::kMailingAddress),  // Mailing Address
        Text(2422, 0x3A48),                                            // Spouse
        Text(2423, 0x3A05),                                            // Suffix
        Text(2424, 0x3A2C),                                            // Telex
        Text(2425, 0x3A45),                                            // Title
        Text(2426, 0x3A4B),                                            // TTY/TDD Phone
        Text(2427, 0x804F),                                            // User Field 1
        Text(2428, 0x8050),                                            // User Field 2
        Text(2429, 0x8051),                                            // User Field 3
        Text(2430, 0x8052),                                            // User Field 4
        Text(2441, 0x8016),                                            // User Certificate
        Text(2431, 0x802B),                                            // Web Page
        Text(2432, 0x802E),                                            // Yomi Company Name
        Text(2433, 0x802C),                                            // Yomi First Name
        Text(2434, 0x802D),                                            // Yomi Last Name
    });
static_assert(std::size(kRows) == 116, "the Contact table declares 116 built-in fields");

constexpr CTableDefinition kDefinition = [] {
  CTableDefinition definition = DefinitionOf(kRows, kLists);
  definition.m_pAcceptsUserProperty = &AcceptsContactUserProperty;
  definition.m_pConvertUserValue = &ConvertContactUserVariant;
  return definition;
}();

}  // namespace

const CTableDefinition& ContactDefinition() noexcept { return kDefinition; }

}  // namespace itemtables
