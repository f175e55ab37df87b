// bench/bench_support.h: what the benchmark programs share: the tables read, the fields selected,
// a seeded random source, clocks, medians and memory figures (command lines: options.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/options.h"

namespace bench {

// One selected field: a built-in field by its name's string id and the item property behind it,
// or a user-defined field by its user property's name.
struct CBenchField {
  std::uint16_t nStringId;  // 0 for a user-defined field
  std::int32_t nDispId;     // the property the floor reads (0 for a user-defined field)
  const char* pszUserName;  // the user property (null for a built-in field)
  bool bMemo = false;       // a memo field: its text goes to the spill file
};

constexpr std::size_t kSelectedFields = 10;

// One table type as the benchmarks read it.
struct CBenchTable {
  const char* pszType;          // the generator's name: "mail", "appointment", ...
  const char* pszItemTypeName;  // the driver's item-type name ("Mail", "Journal Entry", ...)
  const char* pszFolder;        // the folder the generator fills
  const char* pszItemType;      // the folder's itemType in the store file
  CBenchField aFields[kSelectedFields];
  CBenchField key;  // the key of the lookups: unique per item in generated stores
  // Whether the table's field list looks at each user property's value as well as its name and
  // type (contacts offer no field for a property whose value is an object): the floor's open
  // then reads it too.
  bool bFieldListReadsValues;
};

// The five table types, mail first.
const std::vector<CBenchTable>& BenchTables();
// The table of `strType`, or null.
const CBenchTable* FindBenchTable(const std::string& strType);

// The store name and the location of a table's folder in a generated store.
constexpr const char* kStoreName = "Bench Store";
std::string LocationOf(const CBenchTable& table);

// The subject (a contact's full name) of item `nIndex` (0-based) ends in this tag, which makes
// it unique: the lookups' key.
std::string SubjectTag(std::uint64_t nIndex);

// splitmix64: the same sequence from the same seed on every platform and library, unlike the
// standard distributions.
class CRandom {
 public:
  explicit CRandom(std::uint64_t nSeed) noexcept : m_nState(nSeed) {}
  std::uint64_t Next() noexcept;
  // Uniform in [nLow, nHigh].
  std::int64_t Between(std::int64_t nLow, std::int64_t nHigh) noexcept;
  // True with probability nPercent / 100.
  bool Percent(int nPercent) noexcept { return Between(0, 99) < nPercent; }

 private:
  std::uint64_t m_nState;
};

// Seconds on the monotonic clock.
double Now() noexcept;
// Processor seconds (user and system) of this process so far: steadier than the clock on a
// machine that others share.
double CpuNow() noexcept;

// Times one phase on both clocks, adding to the lists at Stop.
class CStopwatch {
 public:
  CStopwatch() noexcept : m_dWall(Now()), m_dCpu(CpuNow()) {}
  void Stop(std::vector<double>& walls, std::vector<double>& cpus) const {
    walls.push_back(Now() - m_dWall);
    cpus.push_back(CpuNow() - m_dCpu);
  }

 private:
  double m_dWall, m_dCpu;
};
double Median(std::vector<double> values);

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"; on Windows the working set and its
// peak); -1 when it cannot be read.
long StatusKb(const char* pszKey);

// The folder of the running program, with its separator at the end; empty when it is not known.
std::string OwnDirectory();

// A profiles file with the one profile "Bench", in a temporary folder of its own, which
// ZEDOVOVA_PROFILES names while the object lives (on POSIX the class registry is cleared, so the
// stand-in beside the programs answers; on Windows the registered COM server does, and a local
// server inherits the variable); the file and the folder are removed with the object.
class CBenchProfile {
 public:
  // `pszPrefix`: the start of the folder's name under /tmp.
  explicit CBenchProfile(const char* pszPrefix = "zv-bench");
  ~CBenchProfile();
  CBenchProfile(const CBenchProfile&) = delete;
  CBenchProfile& operator=(const CBenchProfile&) = delete;

  // False when the folder could not be made (nothing is set then).
  bool IsMade() const { return !m_strFolder.empty(); }
  const std::string& Folder() const { return m_strFolder; }
  // Makes the profile hold the one store `strStore`.
  void SetStore(const std::string& strStore) const;

 private:
  std::string m_strFolder;
  std::string m_strFile;
};

// The options of the two sides of a table read (zv_bench_driver, zv_bench_floor): --store,
// --type, --repeat, --lookups and --seed.
std::vector<COption> TableReadOptions();
// The table type those options name, once `profile` holds the one --store. Ends the program with
// a message under `pszProgram` when --store is missing, --repeat is below 1 or the profile's
// folder could not be made.
const CBenchTable& StartTableRead(const CArgs& args, const char* pszProgram,
                                  const CBenchProfile& profile);
// The floor's --calls and --deliver, which the runner passes on.
extern const COption kCallsOption;
extern const COption kDeliverOption;

// Prints a result line "key=value" on stdout, the form the runner reads.
void Report(const std::string& strKey, double dValue);
void Report(const std::string& strKey, long nValue);

}  // namespace bench
