// bench/run.cpp: runs the benchmarks side by side and prints the figures: for each table type
// and store size, the driver and the floor each in a process of its own (its own peak memory),
// opening and reading the same generated store; then key lookups; then how the figures grow.
//
//   zv_bench [--types mail,appointment,contact,task,journal] [--sizes 10000,100000,1000000]
//            [--repeat 5] [--seed 1] [--dir /tmp/zv-bench] [--lookups 100] [--lookup-items 10000]
//            [--items read|keep] [--rounds 1] [--calls floor|driver] [--deliver none|texts]
//            [--elements 1000,10000,100000] [--element-items 10000] [--delays 0,20]
//            [--delay-items 10000]
//
// --items is the stand-in's ZEDOVOVA_FIXTURE_ITEMS for both sides: "read" (the default) reads
// an item from the store file whenever it is made, so both sides pay its parse on every pass;
// "keep" parses each item once, so the repeated passes measure the traversal itself. --rounds
// runs the driver and the floor that many times each, alternately, and gives the medians.
// --calls driver has the floor make the calls the driver's reading is bound to as well (every
// collection's Count re-read before each step, a user property's Type before its Name), so that
// its ratio shows what the driver's own work costs apart from those calls. --deliver texts has
// the floor do the least that handing the values over asks as well (texts in the ANSI code page,
// memo texts to a spill file); with both, the ratio is that of the driver's machinery alone.
// --elements gives the numbers of categories on the one mail of the stores that measure the
// growth of multi-valued fields (Categories expanded: a record per category), read beside
// --element-items mails of 0 to 3 categories each; --elements 0 leaves that out.
// --delays gives the stand-in's busy delays per call (ZEDOVOVA_STANDIN_CALL_DELAY_US, in
// microseconds) at which each table of --delay-items items is read again, driver against the floor
// that makes the driver's calls and delivers the texts, beside the calls each side makes per item
// of the open and per record of the read (and those of the plain floor); --delays none leaves
// that out.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

using CFigures = std::map<std::string, double>;

std::string g_strBinDir;

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Runs bin/`program` with `args`; its key=value lines, plus peak_kb (its maximum resident set)
// and ok (1 when it exited with 0).
CFigures Run(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all = {g_strBinDir + program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int aPipe[2];
  if (::pipe(aPipe) != 0) return {{"ok", 0}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, aPipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, aPipe[0]);
  pid_t pid = 0;
  const int nSpawn = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(aPipe[1]);
  CFigures figures;
  std::string text;
  char ab[4096];
  for (ssize_t n; (n = ::read(aPipe[0], ab, sizeof ab)) > 0;)
    text.append(ab, static_cast<std::size_t>(n));
  ::close(aPipe[0]);
  if (nSpawn != 0) return {{"ok", 0}};
  int nStatus = 0;
  struct rusage usage {};
  ::wait4(pid, &nStatus, 0, &usage);
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t nEq = line.find('=');
    if (nEq != std::string::npos) figures[line.substr(0, nEq)] = std::atof(line.c_str() + nEq + 1);
  }
  figures["peak_kb"] = static_cast<double>(usage.ru_maxrss);
  figures["ok"] = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? 1 : 0;
  return figures;
}

// The store of `type` with `nItems` items from `nSeed` (each with exactly `nCategories`
// categories when that is not negative), generated unless it is already there.
std::string Store(const std::string& strDir, const std::string& type, long nItems, long nSeed,
                  long nCategories = -1) {
  const std::string path = strDir + "/" + type + "-" + std::to_string(nItems) +
                           (nCategories >= 0 ? "-cat" + std::to_string(nCategories) : "") +
                           "-seed" + std::to_string(nSeed) + ".json";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
  std::fprintf(stderr, "generating %s\n", path.c_str());
  std::vector<std::string> generate = {
      "--type", type,          "--items", std::to_string(nItems), "--seed", std::to_string(nSeed),
      "--out",  path + ".part"};
  if (nCategories >= 0)
    generate.insert(generate.end(), {"--categories", std::to_string(nCategories)});
  CFigures g = Run("zv_bench_generate", generate);
  if (g["ok"] == 0 || std::rename((path + ".part").c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "zv_bench: cannot generate %s\n", path.c_str());
    std::exit(1);
  }
  return path;
}

double Rate(double nItems, double dSeconds) { return dSeconds > 0 ? nItems / dSeconds : 0; }

// Each figure's median over the rounds (ok: whether every round succeeded).
CFigures MedianOf(const std::vector<CFigures>& rounds) {
  CFigures out;
  for (const auto& entry : rounds.front()) {
    std::vector<double> values;
    for (const CFigures& f : rounds) {
      auto it = f.find(entry.first);
      if (it != f.end()) values.push_back(it->second);
    }
    out[entry.first] = entry.first == "ok" ? *std::min_element(values.begin(), values.end())
                                           : bench::Median(values);
  }
  return out;
}

// The median over the rounds of driver / floor for `key`, each round's pair taken together (the
// machine's speed drifts between processes; a pair run back to back shares the drift).
double RatioOf(const std::vector<CFigures>& drivers, const std::vector<CFigures>& floors,
               const char* key) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < drivers.size() && i < floors.size(); ++i) {
    const double dFloor = floors[i].count(key) != 0 ? floors[i].at(key) : 0;
    if (dFloor > 0 && drivers[i].count(key) != 0) ratios.push_back(drivers[i].at(key) / dFloor);
  }
  return ratios.empty() ? 0 : bench::Median(ratios);
}
double Mib(double nKb) { return nKb / 1024.0; }

// The floor's arguments: the driver's, which calls the floor makes and what it delivers.
std::vector<std::string> FloorArgs(std::vector<std::string> args, const std::string& strCalls,
                                   const std::string& strDeliver) {
  args.insert(args.end(), {"--calls", strCalls, "--deliver", strDeliver});
  return args;
}

struct CRow {
  std::string type;
  long nItems;
  CFigures driver, floor;  // medians over the rounds
  double dOpenRatio = 0, dReadRatio = 0;  // medians of the rounds' ratios
};

const bench::CCommand kCommand = {
    "zv_bench",
    "Generates the stores and runs the driver and the floor side by side on them, each in a "
    "process of its own, and prints the figures and ratios.",
    {
        {"types", bench::COptionKind::kText, "LIST", "mail,appointment,contact,task,journal",
         "the table types, separated by commas"},
        {"sizes", bench::COptionKind::kText, "LIST", "10000,100000,1000000",
         "the store sizes in items, separated by commas"},
        {"repeat", bench::COptionKind::kInteger, "N", "5", "opens and reads per run"},
        {"seed", bench::COptionKind::kInteger, "S", "1", "the seed of the generated stores"},
        {"dir", bench::COptionKind::kText, "DIR", "/tmp/zv-bench",
         "where the stores are written (the largest passes 2 GB)"},
        {"lookups", bench::COptionKind::kInteger, "N", "100", "lookups per lookup run"},
        {"lookup-items", bench::COptionKind::kInteger, "N", "10000",
         "the size of the store the lookups search"},
        {"items", bench::COptionKind::kChoice, "read|keep", "read",
         "read: parse an item whenever it is made; keep: once"},
        {"rounds", bench::COptionKind::kInteger, "N", "1",
         "driver and floor runs, alternately, to take the medians of"},
        bench::kCallsOption,
        bench::kDeliverOption,
        {"elements", bench::COptionKind::kText, "LIST", "1000,10000,100000",
         "categories on the one mail of each store that measures multi-valued fields (0: none)"},
        {"element-items", bench::COptionKind::kInteger, "N", "10000",
         "the mails of 0 to 3 categories read beside it"},
        {"delays", bench::COptionKind::kText, "LIST", "0,20",
         "the stand-in's busy microseconds per call of the latency table (none: no table)"},
        {"delay-items", bench::COptionKind::kInteger, "N", "10000",
         "the store size of the latency table"},
    }};

// Calls per unit: `key` of `figures` over `dUnits`; 0 when either is missing.
double PerUnit(const CFigures& figures, const char* key, double dUnits) {
  const auto it = figures.find(key);
  return it != figures.end() && dUnits > 0 ? it->second / dUnits : 0;
}
double Quotient(double a, double b) { return b > 0 ? a / b : 0; }

// The latency table: for each table type, the calls the driver, the floor that makes the
// driver's calls (bound) and the plain floor (least) make per item of the open and per record of
// the read; then, at each of `delays` (the stand-in's busy microseconds per call), the driver's
// open and read time against the bound floor that delivers the texts, in `nRounds` alternating
// rounds. The row "recurrence" reads appointments with their key and recurrence fields.
void PrintLatency(const std::vector<std::string>& types, const std::string& strDir, long nItems,
                  long nSeed, const std::string& strRepeat, long nRounds,
                  const std::vector<std::string>& delays) {
  std::printf(
      "\n# automation calls on the stand-in's objects, %ld items: per item of the open and per\n"
      "# record of the read, for the driver, the floor making the driver's calls (bound) and the\n"
      "# plain floor (least); then driver / bound floor delivering the texts, time of the open\n"
      "# and the read with each busy delay per call (microseconds), medians of %ld round(s)\n",
      nItems, nRounds);
  std::printf("%-12s | %8s %8s %8s | %8s %8s %8s | %6s %6s |", "type", "open drv", "bound", "least",
              "read drv", "bound", "least", "/bound", "/least");
  for (const std::string& d : delays) std::printf(" %5sus open  read |", d.c_str());
  std::printf("\n");
  // Appointments are read a second time with their recurrence fields selected.
  std::vector<std::pair<std::string, bool>> rows;
  for (const std::string& type : types) {
    rows.emplace_back(type, false);
    if (type == "appointment") rows.emplace_back(type, true);
  }
  for (const auto& [type, bRecurrence] : rows) {
    const std::string store = Store(strDir, type, nItems, nSeed);
    std::vector<std::string> a = {"--store", store, "--type", type, "--repeat", strRepeat};
    if (bRecurrence) a.push_back("--recurrence");
    const std::vector<std::string> bound = FloorArgs(a, "driver", "texts");
    const std::string strName = bRecurrence ? "recurrence" : type;
    std::vector<std::pair<double, double>> ratios;  // open, read at each delay
    CFigures driver, floor;
    for (const std::string& d : delays) {
      ::setenv("ZEDOVOVA_STANDIN_CALL_DELAY_US", d.c_str(), 1);
      std::vector<CFigures> drivers, floors;
      for (long r = 0; r < nRounds; ++r) {
        drivers.push_back(Run("zv_bench_driver", a));
        floors.push_back(Run("zv_bench_floor", bound));
      }
      if (driver.empty()) {
        driver = MedianOf(drivers);
        floor = MedianOf(floors);
      }
      ratios.emplace_back(RatioOf(drivers, floors, "open_s"), RatioOf(drivers, floors, "read_s"));
    }
    ::unsetenv("ZEDOVOVA_STANDIN_CALL_DELAY_US");
    std::vector<std::string> leastArgs = {"--store", store, "--type", type, "--repeat", "1"};
    if (bRecurrence) leastArgs.push_back("--recurrence");
    CFigures least = Run("zv_bench_floor", FloorArgs(leastArgs, "floor", "none"));
    if (driver["ok"] == 0 || floor["ok"] == 0 || least["ok"] == 0) {
      std::printf("%-12s | failed\n", strName.c_str());
      continue;
    }
    const double dItems = static_cast<double>(nItems);
    const double dDriverRead = PerUnit(driver, "calls_read", driver["records"]);
    const double dBoundRead = PerUnit(floor, "calls_read", floor["records"]);
    const double dLeastRead = PerUnit(least, "calls_read", least["records"]);
    std::printf("%-12s | %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f | %6.3f %6.3f |", strName.c_str(),
                PerUnit(driver, "calls_open", dItems), PerUnit(floor, "calls_open", dItems),
                PerUnit(least, "calls_open", dItems), dDriverRead, dBoundRead, dLeastRead,
                Quotient(dDriverRead, dBoundRead), Quotient(dDriverRead, dLeastRead));
    for (const auto& ratio : ratios) std::printf(" %11.2f %5.2f |", ratio.first, ratio.second);
    std::printf("\n");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bench::CArgs args = bench::CArgs::ParseOrExit(kCommand, argc, argv);
  g_strBinDir = bench::OwnDirectory();
  const std::vector<std::string> types = Split(args.Get("types"));
  for (const std::string& type : types) {
    if (bench::FindBenchTable(type) == nullptr) {
      std::fprintf(stderr, "zv_bench: --types takes mail, appointment, contact, task, journal; "
                           "not %s\n", type.c_str());
      return 2;
    }
  }
  std::vector<long> sizes;
  for (const std::string& s : Split(args.Get("sizes"))) {
    char* pszEnd = nullptr;
    sizes.push_back(std::strtol(s.c_str(), &pszEnd, 10));
    if (*pszEnd != '\0' || sizes.back() < 1) {
      std::fprintf(stderr, "zv_bench: --sizes takes item counts of 1 or more, not %s\n",
                   s.c_str());
      return 2;
    }
  }
  const std::string strRepeat = std::to_string(args.GetLong("repeat"));
  const long nRounds = args.GetLong("rounds");
  if (nRounds < 1) {
    std::fprintf(stderr, "zv_bench: --rounds is at least 1\n");
    return 2;
  }
  const long nSeed = args.GetLong("seed");
  const std::string strDir = args.Get("dir");
  const long nLookups = args.GetLong("lookups");
  const long nLookupItems = args.GetLong("lookup-items");
  std::vector<long> elements;
  for (const std::string& s : Split(args.Get("elements"))) {
    char* pszEnd = nullptr;
    const long nElements = std::strtol(s.c_str(), &pszEnd, 10);
    if (*pszEnd != '\0' || nElements < 0) {
      std::fprintf(stderr, "zv_bench: --elements takes counts of 0 or more, not %s\n", s.c_str());
      return 2;
    }
    if (nElements > 0) elements.push_back(nElements);
  }
  const long nElementItems = args.GetLong("element-items");
  const std::string strItems = args.Get("items");
  const std::string strCalls = args.Get("calls");
  const std::string strDeliver = args.Get("deliver");
  std::vector<std::string> delays;
  if (args.Get("delays") != "none") {
    for (const std::string& s : Split(args.Get("delays"))) {
      char* pszEnd = nullptr;
      const long nDelay = std::strtol(s.c_str(), &pszEnd, 10);
      if (*pszEnd != '\0' || nDelay < 0 || nDelay > 1000000) {
        std::fprintf(stderr, "zv_bench: --delays takes microseconds from 0 to 1000000, not %s\n",
                     s.c_str());
        return 2;
      }
      delays.push_back(std::to_string(nDelay));
    }
  }
  const long nDelayItems = args.GetLong("delay-items");
  // Inherited by both sides' processes.
  ::setenv("ZEDOVOVA_FIXTURE_ITEMS", strItems.c_str(), 1);
  ::mkdir(strDir.c_str(), 0700);

  std::printf(
      "# open and read: items per second (median of %s runs), driver / floor time ratios on the\n"
      "# clock and in processor time; logon (the store's parse) once; peak resident set; how much\n"
      "# the driver's resident set grew from its 1000th record to its last; store items: %s;\n"
      "# %ld round(s) of one driver and one floor process each, medians over the rounds; the\n"
      "# floor makes %s calls and %s\n",
      strRepeat.c_str(), strItems.c_str(), nRounds,
      strCalls == "driver" ? "the driver's" : "its own",
      strDeliver == "texts" ? "delivers the texts" : "delivers nothing");
  std::printf("%-12s %8s | %9s %9s %5s %5s | %9s %9s %5s %5s | %7s %7s | %8s %8s | %8s\n", "type",
              "items", "open drv", "open flr", "wall", "cpu", "read drv", "read flr", "wall", "cpu",
              "logon d", "load f", "peak drv", "peak flr", "read +KiB");
  std::vector<CRow> rows;
  for (const std::string& type : types) {
    for (long nItems : sizes) {
      const std::string store = Store(strDir, type, nItems, nSeed);
      const std::vector<std::string> a = {"--store", store, "--type", type, "--repeat", strRepeat};
      const std::vector<std::string> floorArgs = FloorArgs(a, strCalls, strDeliver);
      std::vector<CFigures> drivers, floors;
      for (long r = 0; r < nRounds; ++r) {
        drivers.push_back(Run("zv_bench_driver", a));
        floors.push_back(Run("zv_bench_floor", floorArgs));
      }
      CRow row{type, nItems, MedianOf(drivers), MedianOf(floors)};
      row.dOpenRatio = RatioOf(drivers, floors, "open_s");
      row.dReadRatio = RatioOf(drivers, floors, "read_s");
      CFigures& d = row.driver;
      CFigures& f = row.floor;
      if (d["ok"] == 0 || f["ok"] == 0) {
        std::printf("%-12s %8ld | failed (driver %s, floor %s); peak %.0f / %.0f MiB\n",
                    type.c_str(), nItems, d["ok"] != 0 ? "ok" : "failed",
                    f["ok"] != 0 ? "ok" : "failed", Mib(d["peak_kb"]), Mib(f["peak_kb"]));
        std::fflush(stdout);
        rows.push_back(row);
        continue;
      }
      std::printf(
          "%-12s %8ld | %9.0f %9.0f %5.2f %5.2f | %9.0f %9.0f %5.2f %5.2f | %6.2fs %6.2fs | "
          "%5.0fMiB %5.0fMiB | %8.0f\n",
          type.c_str(), nItems, Rate(nItems, d["open_s"]), Rate(nItems, f["open_s"]),
          row.dOpenRatio, d["cpu_open_s"] / f["cpu_open_s"], Rate(d["records"], d["read_s"]),
          Rate(f["records"], f["read_s"]), row.dReadRatio, d["cpu_read_s"] / f["cpu_read_s"],
          d["logon_s"], f["logon_s"],
          Mib(d["peak_kb"]), Mib(f["peak_kb"]), d["rss_after_read_kb"] - d["rss_1000_kb"]);
      std::fflush(stdout);
      rows.push_back(row);
    }
  }

  std::printf("\n# growth: time per item relative to the smallest store, peak memory\n");
  std::printf("%-12s %8s | %9s %9s | %9s %9s | %9s\n", "type", "items", "open/item", "read/item",
              "drv peak", "flr peak", "drv-flr");
  for (const std::string& type : types) {
    const CRow* pBase = nullptr;
    for (const CRow& row : rows) {
      if (row.type != type || row.driver.at("ok") == 0 || row.floor.at("ok") == 0) continue;
      if (pBase == nullptr) pBase = &row;
      auto perItem = [](const CRow& r, const char* key) {
        return r.driver.at(key) / static_cast<double>(r.nItems);
      };
      std::printf("%-12s %8ld | %9.2f %9.2f | %6.0fMiB %6.0fMiB | %6.0fMiB\n", type.c_str(),
                  row.nItems, perItem(row, "open_s") / perItem(*pBase, "open_s"),
                  perItem(row, "read_s") / perItem(*pBase, "read_s"), Mib(row.driver.at("peak_kb")),
                  Mib(row.floor.at("peak_kb")),
                  Mib(row.driver.at("peak_kb") - row.floor.at("peak_kb")));
    }
  }

  if (!elements.empty()) {
    std::printf(
        "\n# multi-valued fields: Categories expanded (a record per category) and the key\n"
        "# field selected, median of %s reads; one mail with N categories, then %ld mails of 0\n"
        "# to 3; time per record relative to the first row (1.00: linear)\n",
        strRepeat.c_str(), nElementItems);
    std::printf("%-27s | %9s %9s %11s | %9s\n", "store", "records", "read s", "records/s",
                "per rec");
    double dBase = 0;
    auto row = [&](const std::string& strName, const std::string& store) {
      CFigures d = Run("zv_bench_driver",
                       {"--store", store, "--type", "mail", "--repeat", strRepeat, "--lists"});
      if (d["ok"] == 0 || d["records"] <= 0) {
        std::printf("%-27s | failed\n", strName.c_str());
        return;
      }
      const double dPerRecord = d["read_s"] / d["records"];
      if (dBase == 0) dBase = dPerRecord;
      std::printf("%-27s | %9.0f %9.3f %11.0f | %9.2f\n", strName.c_str(), d["records"],
                  d["read_s"], Rate(d["records"], d["read_s"]), dPerRecord / dBase);
      std::fflush(stdout);
    };
    for (long nElements : elements)
      row("1 mail, " + std::to_string(nElements) + " categories",
          Store(strDir, "mail", 1, nSeed, nElements));
    if (nElementItems > 0)
      row(std::to_string(nElementItems) + " mails, 0 to 3 each",
          Store(strDir, "mail", nElementItems, nSeed));
  }

  if (!delays.empty() && nDelayItems > 0)
    PrintLatency(types, strDir, nDelayItems, nSeed, strRepeat, nRounds, delays);

  if (nLookups > 0) {
    std::printf(
        "\n# key lookups: %ld lookups of random Subjects (contacts: Full Names), each scanning\n"
        "# from the first item\n",
        nLookups);
    std::printf("%-12s %8s | %10s %10s %6s %6s\n", "type", "items", "drv s", "flr s", "wall",
                "cpu");
    for (const std::string& type : types) {
      const std::string store = Store(strDir, type, nLookupItems, nSeed);
      const std::vector<std::string> a = {"--store",   store,
                                          "--type",    type,
                                          "--repeat",  strRepeat,
                                          "--lookups", std::to_string(nLookups),
                                          "--seed",    std::to_string(nSeed)};
      const std::vector<std::string> floorArgs = FloorArgs(a, strCalls, strDeliver);
      CFigures d = Run("zv_bench_driver", a);
      CFigures f = Run("zv_bench_floor", floorArgs);
      if (d["ok"] == 0 || f["ok"] == 0) {
        std::printf("%-12s %8ld | failed\n", type.c_str(), nLookupItems);
        continue;
      }
      std::printf("%-12s %8ld | %10.3f %10.3f %6.2f %6.2f\n", type.c_str(), nLookupItems,
                  d["lookup_s"], f["lookup_s"], d["lookup_s"] / f["lookup_s"],
                  d["cpu_lookup_s"] / f["cpu_lookup_s"]);
    }
  }
  return 0;
}
