// bench/driver_side.cpp: the driver's side of a benchmark: logon, open (the field list) and a
// full read of one table through the built module's exports, as an engine makes those calls.
//
//   zv_bench_driver --store FILE --type mail [--repeat 5] [--lookups N --seed S] [--lists]
//                   [--recurrence]
//
// Prints key=value lines: logon_s, then open_s and read_s (medians over the repeats), records,
// and the resident set before, 1000 records into and at the end of the first read (KiB); with
// the stand-in, the calls made on its objects by the first open, query set-up and read
// (calls_open, calls_select, calls_read). With --lookups it prints lookup_s instead: the time of
// N lookups of random Subjects. With --lists it selects the table's key field and Categories
// only, so that every category of an item is a record of its own: the read of multi-valued
// fields. With --recurrence (appointments) it selects the key field and the fourteen recurrence
// fields instead.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/call_count.h"
#include "bench/recurrence_fields.h"
#include "host/engine.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zv_bench_driver: %s\n", what.c_str());
  std::exit(1);
}

std::string ModulePath() {
  const std::string strDirectory = bench::OwnDirectory();
  if (strDirectory.empty()) Fail("cannot find its own path");
  return strDirectory + ZV_DRIVER_FILE;
}

// The position of the field named `strName`.
int FieldNamed(const host::CTable& table, const std::string& strName) {
  for (std::size_t i = 0; i < table.Fields().size(); ++i)
    if (table.Fields()[i].m_strName == strName) return static_cast<int>(i);
  Fail("the table has no field " + strName);
}

// The positions of the table's ten fields in the driver's field list; with `bLists` its key
// field and Categories instead.
std::vector<int> SelectedFields(const host::CTable& table, const bench::CBenchTable& spec,
                                bool bLists) {
  const std::string strSuffix = " (User Defined)";
  std::vector<int> fields;
  if (bLists) {
    for (std::size_t i = 0; i < table.Fields().size(); ++i)
      if (table.Fields()[i].m_nStringId == spec.key.nStringId)
        fields.push_back(static_cast<int>(i));
    fields.push_back(FieldNamed(table, "Categories"));
    return fields;
  }
  for (const bench::CBenchField& f : spec.aFields) {
    int nField = -1;
    for (std::size_t i = 0; i < table.Fields().size() && nField < 0; ++i) {
      const host::CFieldInfo& info = table.Fields()[i];
      if (f.pszUserName != nullptr ? info.m_strName == f.pszUserName + strSuffix
                                   : info.m_nStringId == f.nStringId)
        nField = static_cast<int>(i);
    }
    if (nField < 0)
      Fail("the table has no field " +
           (f.pszUserName != nullptr ? std::string(f.pszUserName) : std::to_string(f.nStringId)));
    fields.push_back(nField);
  }
  return fields;
}

// The positions of the key field and the appointment table's recurrence fields.
std::vector<int> RecurrenceFields(const host::CTable& table, const bench::CBenchTable& spec) {
  std::vector<int> fields;
  for (std::size_t i = 0; i < table.Fields().size(); ++i)
    if (table.Fields()[i].m_nStringId == spec.key.nStringId) fields.push_back(static_cast<int>(i));
  for (const bench::CRecurrenceField& f : bench::kRecurrenceFields) {
    const std::size_t nBefore = fields.size();
    for (std::size_t i = 0; i < table.Fields().size(); ++i)
      if (table.Fields()[i].m_nStringId == f.nStringId) fields.push_back(static_cast<int>(i));
    if (fields.size() == nBefore) Fail("the table has no field " + std::to_string(f.nStringId));
  }
  return fields;
}

std::vector<bench::COption> DriverOptions() {
  std::vector<bench::COption> options = bench::TableReadOptions();
  options.push_back({"lists", bench::COptionKind::kFlag, nullptr, "0",
                     "select the key field and Categories only: a record per category"});
  options.push_back(bench::kRecurrenceOption);
  return options;
}

const bench::CCommand kCommand = {
    "zv_bench_driver",
    "Logs on, opens and reads one table of a store through the driver's exports and prints the "
    "times as key=value lines.",
    DriverOptions()};

}  // namespace

int main(int argc, char** argv) {
  const bench::CArgs args = bench::CArgs::ParseOrExit(kCommand, argc, argv);
  const bench::CBenchProfile profile;
  const bench::CBenchTable* pSpec = &bench::StartTableRead(args, kCommand.pszProgram, profile);
  const long nRepeat = args.GetLong("repeat");
  const long nLookups = args.GetLong("lookups");
  const bool bLists = args.GetLong("lists") != 0;
  const bool bRecurrence = args.GetLong("recurrence") != 0;
  if (bRecurrence && std::string(pSpec->pszType) != "appointment")
    Fail("--recurrence reads appointments only");

  std::string error;
  std::unique_ptr<host::CDriverModule> pDriver = host::CDriverModule::Load(ModulePath(), error);
  if (pDriver == nullptr) Fail(error);
  if (pDriver->Calls().SQLInitPhysicalDatabase(0) != 0) Fail("the driver does not start");

  host::CConnection::COptions options;
  options.m_strProfile = "Bench";
  options.m_strLocation = bench::LocationOf(*pSpec);
  options.m_strItemType = pSpec->pszItemTypeName;
  zv::Result r = 0;
  double t0 = bench::Now();
  std::unique_ptr<host::CConnection> pConnection =
      host::CConnection::LogOn(*pDriver, options, r, error);
  if (pConnection == nullptr) Fail("logon: " + error);
  bench::Report("logon_s", bench::Now() - t0);
  // The stand-in's calls of the first pass's open, query set-up and read.
  const bench::CCallCount calls = bench::CCallCount::OfThisProcess();

  std::vector<double> opens, reads, cpuOpens, cpuReads;
  long nRecords = 0;
  for (long rep = 0; rep < nRepeat; ++rep) {
    const bench::CCallSpan openCalls(calls);
    bench::CStopwatch open;
    std::unique_ptr<host::CTable> pTable =
        host::CTable::Open(*pConnection, pSpec->pszFolder, r, error);
    if (pTable == nullptr) Fail("open: " + error);
    open.Stop(opens, cpuOpens);
    if (rep == 0) openCalls.Report("calls_open");
    const std::vector<int> fields =
        bRecurrence ? RecurrenceFields(*pTable, *pSpec) : SelectedFields(*pTable, *pSpec, bLists);

    if (nLookups > 0) {
      // The subjects first (not timed), then lookups of random ones, each from the start.
      int nSubject = -1;
      for (std::size_t i = 0; i < pTable->Fields().size(); ++i)
        if (pTable->Fields()[i].m_nStringId == pSpec->key.nStringId) nSubject = static_cast<int>(i);
      if (nSubject < 0) Fail("the table has no key field");
      if (pTable->Select({}, {nSubject}, nSubject) != 0) Fail("query set-up failed");
      std::vector<std::string> subjects;
      bool bRead = true;
      std::uint32_t nSkipped = 0;
      while (pTable->Read(bRead, nSkipped, error) == 0 && bRead)
        subjects.push_back(pTable->KeyValues()[0].m_strText);
      if (subjects.empty()) Fail("nothing to look up");
      if (pTable->Select(fields, {nSubject}, nSubject) != 0) Fail("query set-up failed");
      bench::CRandom random(static_cast<std::uint64_t>(args.GetLong("seed")));
      const std::uint16_t nKeySize =
          pTable->Fields()[static_cast<std::size_t>(nSubject)].m_nKeySize;
      std::vector<std::vector<std::uint8_t>> keys;
      for (long i = 0; i < nLookups; ++i)
        keys.push_back(host::KeyBytes(subjects[static_cast<std::size_t>(random.Between(
                                          0, static_cast<long>(subjects.size()) - 1))],
                                      nKeySize));
      bench::CStopwatch lookups;
      for (const auto& key : keys) {
        bool bFound = false;
        if (pTable->Lookup(&key, true, bFound, error) != 0 || !bFound) Fail("lookup: " + error);
      }
      lookups.Stop(reads, cpuReads);
      nRecords = static_cast<long>(subjects.size());
      continue;
    }

    const bench::CCallSpan selectCalls(calls);
    if (pTable->Select(fields, {}, -1) != 0) Fail("query set-up failed");
    if (rep == 0) selectCalls.Report("calls_select");
    const bench::CCallSpan readCalls(calls);
    const long nExpected = nRecords;
    long nRead = 0;
    bool bRead = true;
    std::uint32_t nSkipped = 0;
    if (rep == 0) bench::Report("rss_before_read_kb", bench::StatusKb("VmRSS"));
    bench::CStopwatch read;
    for (;;) {
      if (pTable->Read(bRead, nSkipped, error) != 0) Fail("read: " + error);
      if (!bRead) break;
      ++nRead;
      // The resident set early in the read, to compare with its end: it must not grow.
      if (rep == 0 && nRead == 1000) bench::Report("rss_1000_kb", bench::StatusKb("VmRSS"));
    }
    read.Stop(reads, cpuReads);
    if (rep == 0) {
      readCalls.Report("calls_read");
      bench::Report("rss_after_read_kb", bench::StatusKb("VmRSS"));
      nRecords = nRead;
    } else if (nRead != nExpected) {
      Fail("the reads differ in their record counts");
    }
  }
  bench::Report("open_s", bench::Median(opens));
  bench::Report(nLookups > 0 ? "lookup_s" : "read_s", bench::Median(reads));
  bench::Report("cpu_open_s", bench::Median(cpuOpens));
  bench::Report(nLookups > 0 ? "cpu_lookup_s" : "cpu_read_s", bench::Median(cpuReads));
  bench::Report("records", nRecords);
  pConnection.reset();
  pDriver->Calls().SQLTermPhysicalDatabase(0);
  return 0;
}
