// bench/floor_side.cpp: the floor of a benchmark: the stand-in's own objects over the same store,
// walked through Dispatch::Invoke with no driver: what any reader of these folders must pay.
// The objects come from the same stand-in module the driver loads (CreateObject of
// "Outlook.Application", logon to a profile of the store), so both sides run the same code.
//
//   zv_bench_floor --store FILE --type mail [--repeat 5] [--lookups N --seed S] [--calls driver]
//                  [--deliver texts] [--recurrence]
//
// --calls driver adds the calls the driver's reading is bound to; --deliver texts adds the least
// that handing the values over asks (texts in the ANSI code page, memo texts to a spill file).
//
// Prints the same key=value lines as zv_bench_driver: logon_s (the logon, which opens the
// store), open_s (every item's user properties, by name and type, as a field list needs),
// read_s (the ten properties of every item), records, the resident set around the first read,
// or lookup_s; and the calls made on the stand-in's objects by the first open and read
// (calls_open, calls_read).
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/create_object.h"
#include "automation/dispatch.h"
#include "automation/dispatch_driver.h"
#include "automation/dispids.h"
#include "bench/bench_support.h"
#include "bench/call_count.h"
#include "bench/recurrence_fields.h"
#include "platform/platform.h"
#include "tablemodel/memo_file.h"

namespace {

using automation::DispatchPtr;
using automation::InvokeKind;
using automation::Variant;
namespace dispid = automation::dispid;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zv_bench_floor: %s\n", what.c_str());
  std::exit(1);
}

Variant Get(const DispatchPtr& object, automation::DispId nDispId) {
  return object->Invoke(nDispId, InvokeKind::PropertyGet, {});
}

DispatchPtr Item(const DispatchPtr& collection, std::int32_t nIndex) {
  return collection->Invoke(dispid::kItem, InvokeKind::Method, {Variant::I4(nIndex)}).GetObject();
}

// With --deliver texts the floor also does the least that handing the values over asks of any
// reader: every text in the ANSI code page (the driver's conversion), and the texts of memo fields
// appended to a spill file (the driver's own, made afresh for each read as a query set-up makes
// it) with their tabs as eight spaces.
bool g_bDeliver = false;
std::string g_text;  // used again for every text, as the driver keeps a record's text storage
std::unique_ptr<tablemodel::MemoFile> g_pMemoFile;

// The code page looked at once for the texts of one call into the driver (an open, a record, a
// lookup), as the driver's exports hold it.
using CodePageHold = std::optional<platform::CAnsiCodePageHold>;
void Hold(CodePageHold& hold) {
  if (g_bDeliver) hold.emplace();
}

void Spill(const std::string& text) {
  zv::MemoReference reference{};
  if (!g_pMemoFile->Append(text.data(), text.size(), reference) && !text.empty())
    Fail("the spill file cannot be written");
}

// Keeps the values observable so that no read can be optimised away.
std::size_t g_nChecksum = 0;
void Consume(const Variant& value, bool bMemo = false) {
  if (value.Type() == automation::VT_BSTR && g_bDeliver) {
    if (!automation::ConvertToAnsi(value.GetBstr(), g_text)) Fail("a text cannot be converted");
    if (bMemo && g_pMemoFile) Spill(g_text);
    g_nChecksum += g_text.size();
  } else if (value.Type() == automation::VT_BSTR) {
    g_nChecksum += value.GetBstr().size();
  } else {
    g_nChecksum += static_cast<std::size_t>(value.GetRawBits() & 0xFF);
  }
}

// With --calls driver the floor makes the calls the driver's reading is bound to as well: the
// Count of a collection before every step and a property's Type before its Name.
bool g_bDriverCalls = false;

// How far a walk by index goes: `nCount`, read once, or with the driver's calls the collection's
// Count asked again before every step.
std::int32_t Bound(const DispatchPtr& collection, std::int32_t nCount) {
  return g_bDriverCalls ? Get(collection, dispid::kCount).GetI4() : nCount;
}
// The Count a walk of `collection` starts from: read once here, unless Bound asks it at every
// step (the first included).
std::int32_t FirstCount(const DispatchPtr& collection) {
  return g_bDriverCalls ? 0 : Get(collection, dispid::kCount).GetI4();
}

// What a field list needs: the name and type of every user property of every item, and its value
// where the table offers no field for a value that is an object.
// Kept out of line so that a profile shows the open apart from the read.
__attribute__((noinline)) void CollectUserProperties(const DispatchPtr& items, std::int32_t nCount,
                                                     bool bValues) {
  for (std::int32_t i = 1; i <= Bound(items, nCount); ++i) {
    DispatchPtr item = Item(items, i);
    DispatchPtr props = Get(item, dispid::kUserProperties).GetObject();
    const std::int32_t nProps = FirstCount(props);
    for (std::int32_t j = 1; j <= Bound(props, nProps); ++j) {
      DispatchPtr prop = Item(props, j);
      if (bValues) Consume(Get(prop, dispid::kValue));
      Consume(Get(prop, dispid::kName));
      Consume(Get(prop, dispid::kType));
    }
  }
}

// The value of the user property `name` of `item` (found by walking the collection, as the
// object model offers nothing quicker).
Variant UserValue(const DispatchPtr& item, const std::u16string& name) {
  DispatchPtr props = Get(item, dispid::kUserProperties).GetObject();
  const std::int32_t nProps = FirstCount(props);
  for (std::int32_t j = 1; j <= Bound(props, nProps); ++j) {
    DispatchPtr prop = Item(props, j);
    if (g_bDriverCalls) Consume(Get(prop, dispid::kType));
    if (Get(prop, dispid::kName).GetBstr() == name) return Get(prop, dispid::kValue);
  }
  return Variant();
}

// With --recurrence: an appointment's key and recurrence fields. A recurring item's pattern is
// fetched once, then its RecurrenceType and NoEndDate, which decide which fields show a value,
// then the property of every field that shows one: the least of them reads each property once,
// and with the driver's calls each field reads its own (the type and the end again).
void ConsumeRecurrence(const DispatchPtr& item, const bench::CBenchTable& spec) {
  namespace item_dispid = automation::dispid;
  Consume(Get(item, spec.key.nDispId));
  if (Get(item, item_dispid::kIsRecurring).GetBool() == 0) return;
  DispatchPtr pattern =
      item->Invoke(item_dispid::kGetRecurrencePattern, InvokeKind::Method, {}).GetObject();
  const Variant type = Get(pattern, item_dispid::kPatternRecurrenceType);
  const Variant noEndDate = Get(pattern, item_dispid::kPatternNoEndDate);
  Consume(type);
  Consume(noEndDate);
  const std::int32_t nType = type.GetI4();
  for (const bench::CRecurrenceField& f : bench::kRecurrenceFields) {
    const bool bShown = (f.nTypeMask == bench::kAnyType ||
                         (nType >= 0 && nType <= 7 && (f.nTypeMask & (1u << nType)) != 0)) &&
                        !(f.bUnlessNoEndDate && noEndDate.GetBool() != 0);
    const bool bRead = f.nDispId == item_dispid::kPatternRecurrenceType ||
                       f.nDispId == item_dispid::kPatternNoEndDate;
    if (bShown && (g_bDriverCalls || !bRead)) Consume(Get(pattern, f.nDispId));
  }
}

std::u16string Wide(const char* psz) {
  std::u16string out;
  for (; *psz != '\0'; ++psz) out.push_back(static_cast<char16_t>(*psz));
  return out;
}

bench::CCommand FloorCommand() {
  bench::CCommand command = {
      "zv_bench_floor",
      "Walks one table of a store through the stand-in's own objects, with no driver, and "
      "prints the same key=value lines as zv_bench_driver.",
      bench::TableReadOptions()};
  command.options.push_back(bench::kCallsOption);
  command.options.push_back(bench::kDeliverOption);
  command.options.push_back(bench::kRecurrenceOption);
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::CArgs args = bench::CArgs::ParseOrExit(FloorCommand(), argc, argv);
  // The same profile of the one store as the driver's side logs on to.
  const bench::CBenchProfile profile;
  const bench::CBenchTable* pSpec = &bench::StartTableRead(args, "zv_bench_floor", profile);
  const long nRepeat = args.GetLong("repeat");
  const long nLookups = args.GetLong("lookups");
  g_bDriverCalls = args.Get("calls") == "driver";
  g_bDeliver = args.Get("deliver") == "texts";
  const bool bRecurrence = args.GetLong("recurrence") != 0;
  if (bRecurrence && std::string(pSpec->pszType) != "appointment")
    Fail("--recurrence reads appointments only");

  double t0 = bench::Now();
  DispatchPtr application = automation::CreateObject("Outlook.Application");
  if (!application) Fail("the stand-in module cannot be loaded");
  DispatchPtr nameSpace =
      application->Invoke(dispid::kGetNamespace, InvokeKind::Method, {Variant::Bstr(u"MAPI")})
          .GetObject();
  nameSpace->Invoke(
      dispid::kLogon, InvokeKind::Method,
      {Variant::Bstr(u"Bench"), Variant::Bstr(u""), Variant::Bool(0), Variant::Bool(0)});
  // The store's root folder, then the table's folder below it.
  DispatchPtr folder;
  DispatchPtr roots = Get(nameSpace, dispid::kFolders).GetObject();
  for (std::int32_t i = 1; i <= Get(roots, dispid::kCount).GetI4() && !folder; ++i) {
    DispatchPtr root = Item(roots, i);
    if (Get(root, dispid::kName).GetBstr() != Wide(bench::kStoreName)) continue;
    DispatchPtr children = Get(root, dispid::kFolders).GetObject();
    for (std::int32_t j = 1; j <= Get(children, dispid::kCount).GetI4(); ++j) {
      DispatchPtr child = Item(children, j);
      if (Get(child, dispid::kName).GetBstr() == Wide(pSpec->pszFolder)) folder = child;
    }
  }
  if (!folder) Fail(std::string("the store has no folder ") + pSpec->pszFolder);
  bench::Report("logon_s", bench::Now() - t0);
  const bench::CCallCount calls(application);

  std::vector<std::u16string> userNames;
  for (const bench::CBenchField& f : pSpec->aFields)
    userNames.push_back(f.pszUserName != nullptr ? Wide(f.pszUserName) : std::u16string());

  std::vector<double> opens, reads, cpuOpens, cpuReads;
  long nRecords = 0;
  for (long rep = 0; rep < nRepeat; ++rep) {
    const bench::CCallSpan openCalls(calls);
    bench::CStopwatch open;
    DispatchPtr items = Get(folder, dispid::kItems).GetObject();
    const std::int32_t nCount = Get(items, dispid::kCount).GetI4();
    {
      CodePageHold hold;
      Hold(hold);
      CollectUserProperties(items, nCount, pSpec->bFieldListReadsValues);
    }
    open.Stop(opens, cpuOpens);
    if (rep == 0) openCalls.Report("calls_open");
    // The query set-up's spill file, removed after the pass as the table's close removes it.
    if (g_bDeliver) g_pMemoFile = std::make_unique<tablemodel::MemoFile>();

    if (nLookups > 0) {
      std::vector<std::u16string> subjects;
      for (std::int32_t i = 1; i <= nCount; ++i)
        subjects.push_back(Get(Item(items, i), pSpec->key.nDispId).GetBstr());
      if (subjects.empty()) Fail("nothing to look up");
      bench::CRandom random(static_cast<std::uint64_t>(args.GetLong("seed")));
      std::vector<std::u16string> keys;
      for (long i = 0; i < nLookups; ++i)
        keys.push_back(subjects[static_cast<std::size_t>(
            random.Between(0, static_cast<long>(subjects.size()) - 1))]);
      bench::CStopwatch lookups;
      for (const std::u16string& key : keys) {
        CodePageHold hold;
        Hold(hold);
        // A scan from the first item to the first whose Subject matches; then its ten values.
        for (std::int32_t i = 1; i <= Bound(items, nCount); ++i) {
          DispatchPtr item = Item(items, i);
          if (Get(item, pSpec->key.nDispId).GetBstr() != key) continue;
          for (std::size_t k = 0; k < bench::kSelectedFields; ++k) {
            const bench::CBenchField& f = pSpec->aFields[k];
            Consume(f.pszUserName != nullptr ? UserValue(item, userNames[k]) : Get(item, f.nDispId),
                    f.bMemo);
          }
          break;
        }
      }
      lookups.Stop(reads, cpuReads);
      g_pMemoFile.reset();
      nRecords = nCount;
      continue;
    }

    if (rep == 0) bench::Report("rss_before_read_kb", bench::StatusKb("VmRSS"));
    const bench::CCallSpan readCalls(calls);
    bench::CStopwatch read;
    for (std::int32_t i = 1; i <= Bound(items, nCount); ++i) {
      CodePageHold hold;
      Hold(hold);
      DispatchPtr item = Item(items, i);
      for (std::size_t k = 0; k < bench::kSelectedFields && !bRecurrence; ++k) {
        const bench::CBenchField& f = pSpec->aFields[k];
        Consume(f.pszUserName != nullptr ? UserValue(item, userNames[k]) : Get(item, f.nDispId),
                f.bMemo);
      }
      if (bRecurrence) ConsumeRecurrence(item, *pSpec);
      if (rep == 0 && i == 1000) bench::Report("rss_1000_kb", bench::StatusKb("VmRSS"));
    }
    read.Stop(reads, cpuReads);
    if (rep == 0) readCalls.Report("calls_read");
    if (rep == 0) bench::Report("rss_after_read_kb", bench::StatusKb("VmRSS"));
    g_pMemoFile.reset();
    nRecords = nCount;
  }
  bench::Report("open_s", bench::Median(opens));
  bench::Report(nLookups > 0 ? "lookup_s" : "read_s", bench::Median(reads));
  bench::Report("cpu_open_s", bench::Median(cpuOpens));
  bench::Report(nLookups > 0 ? "cpu_lookup_s" : "cpu_read_s", bench::Median(cpuReads));
  bench::Report("records", nRecords);
  bench::Report("checksum", static_cast<long>(g_nChecksum));
  return 0;
}
