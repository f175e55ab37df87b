// bench/bench_support.cpp: the benchmark tables, the random source, the wall clock, medians and
// result lines (the process services: posix/ and win32/process.cpp).
#include "bench/bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "automation/item_dispids.h"

namespace bench {

namespace dispid = automation::dispid;

// Gives the benchmark programs their fixed table descriptions, repeatable random numbers, timing
// arithmetic and result lines. The table list is built on the first call and kept until the
// program ends, so the pointers and references that FindBenchTable and StartTableRead hand out
// stay valid. StartTableRead joins the parts: it resolves the type against that list, then has the
// profile write the store into its file, so it has to run before a logon that uses the profile.
const std::vector<CBenchTable>& BenchTables() {
  // Ten fields each: texts, dates, times, numbers, an enumeration, a flag, the memo of the body
  // and one user-defined field, the mix a report selects.
  static const std::vector<CBenchTable> tables = {
      {"mail",
       "Mail",
       "Inbox",
       "mail",
       {{2213, dispid::kSubject, nullptr},     // Subject
        {2808, 0x0C1A, nullptr},               // From
        {2811, 0x0E04, nullptr},               // To
        {2816, 0x0E06, nullptr},               // Received Date
        {2817, 0x0E06, nullptr},               // Received Time
        {2212, dispid::kSize, nullptr},        // Size
        {2204, dispid::kImportance, nullptr},  // Importance
        {2214, dispid::kUnRead, nullptr},      // Read
        {2827, dispid::kBody, nullptr, true},  // Message
        {0, 0, "Project"}},
       {2213, dispid::kSubject, nullptr},
       false},
      {"appointment",
       "Appointment",
       "Calendar",
       "appointment",
       {{2213, dispid::kSubject, nullptr},      // Subject
        {2506, 0x8208, nullptr},                // Location
        {2521, 0x820D, nullptr},                // Start Date
        {2522, 0x820D, nullptr},                // Start Time
        {2503, 0x820E, nullptr},                // End Date
        {2502, 0x8213, nullptr},                // Duration
        {2501, 0x8205, nullptr},                // Busy Status
        {2505, dispid::kIsRecurring, nullptr},  // Recurring
        {2544, dispid::kBody, nullptr, true},   // Notes
        {0, 0, "Project"}},
       {2213, dispid::kSubject, nullptr},
       false},
      {"contact",
       "Contact",
       "Contacts",
       "contact",
       {{2344, 0x3001, nullptr},               // Full Name
        {2325, 0x3A16, nullptr},               // Company Name
        {2329, 0x8083, nullptr},               // E-mail
        {2391, 0x3A17, nullptr},               // Job Title
        {2320, 0x3A08, nullptr},               // Business Phone
        {2313, 0x8046, nullptr},               // Business Address City
        {2310, 0x3A42, nullptr},               // Birthday
        {2204, dispid::kImportance, nullptr},  // Importance
        {2444, dispid::kBody, nullptr, true},  // Notes
        {0, 0, "Project"}},
       {2344, 0x3001, nullptr},
       true},
      {"task",
       "Task",
       "Tasks",
       "task",
       {{2213, dispid::kSubject, nullptr},     // Subject
        {2706, 0x8105, nullptr},               // Due Date
        {2521, 0x8104, nullptr},               // Start Date
        {2714, 0x8101, nullptr},               // Status
        {2710, 0xF61F, nullptr},               // % Complete
        {2702, 0x811C, nullptr},               // Complete
        {2708, 0x811F, nullptr},               // Owner
        {2204, dispid::kImportance, nullptr},  // Importance
        {2607, dispid::kBody, nullptr, true},  // Notes
        {0, 0, "Project"}},
       {2213, dispid::kSubject, nullptr},
       false},
      {"journal",
       "Journal Entry",
       "Journal",
       "journal",
       {{2213, dispid::kSubject, nullptr},     // Subject
        {2605, 0x8700, nullptr},               // Type
        {2521, 0x8706, nullptr},               // Start Date
        {2522, 0x8706, nullptr},               // Start Time
        {2503, 0x8708, nullptr},               // End Date
        {2502, 0x8707, nullptr},               // Duration
        {2600, 0x0E04, nullptr},               // Contact
        {2204, dispid::kImportance, nullptr},  // Importance
        {2606, dispid::kBody, nullptr, true},  // Notes
        {0, 0, "Project"}},
       {2213, dispid::kSubject, nullptr},
       false},
  };
  return tables;
}

// Compares the text exactly and with case: "mail" finds the first table, "Mail" gives null.
const CBenchTable* FindBenchTable(const std::string& strType) {
  for (const CBenchTable& table : BenchTables())
    if (strType == table.pszType) return &table;
  return nullptr;
}

std::string LocationOf(const CBenchTable& table) {
  // For the mail table this gives "Bench Store@Inbox".
  return std::string(kStoreName) + "@" + table.pszFolder;
}

// The closing bracket keeps one tag from being the start of another: " [#1]" does not occur in "
// [#12]".
std::string SubjectTag(std::uint64_t nIndex) { return " [#" + std::to_string(nIndex) + "]"; }

std::uint64_t CRandom::Next() noexcept {
  // Only this addition changes the state; the mixing below works on the copy. The step is odd, so
  // the state passes through all 2^64 values before it repeats, and the unsigned overflow simply
  // wraps.
  std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
  // Each xor-shift and each multiplication by an odd constant can be undone, so different states
  // never give the same output.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::int64_t CRandom::Between(std::int64_t nLow, std::int64_t nHigh) noexcept {
  // Counts both ends: 5 to 8 gives a span of 4. nHigh must not be below nLow, since one below
  // would make the span 0 and the modulo undefined, and their difference must fit in 64 signed
  // bits.
  const auto nSpan = static_cast<std::uint64_t>(nHigh - nLow) + 1;
  // Takes exactly one draw per call, which keeps a seeded sequence reproducible. With 5 to 8, a
  // remainder of 0 gives 5 and one of 3 gives 8.
  return nLow + static_cast<std::int64_t>(Next() % nSpan);
}

double Now() noexcept {
  // The clock's starting point is arbitrary, so only the difference of two readings means
  // anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes its own copy, so sorting leaves the caller's list in the order measured.
double Median(std::vector<double> values) {
  // Without this, n / 2 - 1 below would wrap for an empty list and index far outside it.
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // Sorted 1, 2, 3 gives the middle value 2; sorted 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Returns a fresh list each time, so a program can append options of its own, as the driver's side
// does.
std::vector<COption> TableReadOptions() {
  return {
      {"store", COptionKind::kText, "FILE", nullptr, "the store file to read"},
      {"type", COptionKind::kChoice, "mail|appointment|contact|task|journal", "mail",
       "the table type of the store's folder"},
      {"repeat", COptionKind::kInteger, "N", "5", "opens and reads to take the median of"},
      {"lookups", COptionKind::kInteger, "N", "0",
       "time N lookups of random Subjects instead of the read"},
      {"seed", COptionKind::kInteger, "S", "1", "the seed of the lookups' keys"},
  };
}

const CBenchTable& StartTableRead(const CArgs& args, const char* pszProgram,
                                  const CBenchProfile& profile) {
  const CBenchTable* pTable = FindBenchTable(args.Get("type"));
  const char* pszProblem = nullptr;
  if (args.Get("store").empty() || pTable == nullptr || args.GetLong("repeat") < 1) {
    pszProblem = "--store FILE is needed and --repeat N is at least 1";
  } else if (!profile.IsMade()) {
    pszProblem = "cannot make a temporary folder";
  }
  if (pszProblem != nullptr) {
    std::fprintf(stderr, "%s: %s\n", pszProgram, pszProblem);
    std::exit(1);
  }
  // Written only after the checks, because without a temporary folder there is no place for the
  // profiles file.
  profile.SetStore(args.Get("store"));
  return *pTable;
}

// The header's extern declaration gives this constant external linkage; a namespace-level const
// would otherwise be private to this source.
const COption kCallsOption = {
    "calls", COptionKind::kChoice, "floor|driver", "floor",
    "driver: the floor also makes the calls the driver's reading is bound to"};
const COption kDeliverOption = {"deliver", COptionKind::kChoice, "none|texts", "none",
                                "texts: the floor also hands the values over as the driver must"};

void Report(const std::string& strKey, double dValue) {
  // Six decimals keep microseconds: 0.01234567 prints as 0.012346.
  std::printf("%s=%.6f\n", strKey.c_str(), dValue);
  // Output to a pipe is normally buffered in blocks; flushing passes each line on at once and
  // keeps it if the program later ends abnormally.
  std::fflush(stdout);
}

// An int or 32-bit unsigned argument would be ambiguous between the two overloads, so callers
// convert to long or double first.
void Report(const std::string& strKey, long nValue) {
  std::printf("%s=%ld\n", strKey.c_str(), nValue);
  std::fflush(stdout);
}

void CBenchProfile::SetStore(const std::string& strStore) const {
  // Opening truncates the file, so a second call replaces the earlier store. The temporary stream
  // closes at the end of this statement, so the text is written out before the caller goes on.
  std::ofstream(m_strFile) << "[Profile Bench]\nStore1=" << strStore << "\n";
}

}  // namespace bench
