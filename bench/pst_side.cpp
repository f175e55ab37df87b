// bench/pst_side.cpp: every message of corpus PST files read through the driver, against
// pffexport exporting the same file. Each folder of a file is opened as its item type's table
// with every text field selected (value form: texts and memos) and read to the end; a file is
// read again and again until `--min-seconds` have passed, and pffexport runs as often.
//
//   zv_bench_pst [--corpus DIR] [--min-seconds 1] [--pffexport /usr/bin/pffexport]
//
// Prints one line per file: records read, driver seconds per pass, pffexport seconds per pass,
// their ratio; files that cannot be logged on to are listed as skipped.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "automation/create_object.h"
#include "automation/dispatch_driver.h"
#include "automation/dispids.h"
#include "bench/bench_support.h"
#include "host/engine.h"
#include "platform/exception.h"

extern char** environ;

namespace {

namespace dispid = automation::dispid;

// One folder as Browse finds it. The -1 stands until the item type is read, and TypeName gives
// null for it.
struct CFolder {
  std::string strLocation;
  std::int32_t nItemType = -1;
};

// The table name ReadAll logs on with; null makes it pass the folder over.
const char* TypeName(std::int32_t nItemType) {
  switch (nItemType) {
    case 0:
      return "Mail";
    case 1:
      return "Appointment";
    case 2:
      return "Contact";
    case 3:
      return "Task";
    case 4:
      return "Journal Entry";
    default:
      return nullptr;  // notes have no table
  }
}

// Appends each folder before its subfolders, depth first. The location joins the names from the
// top with "@": "Store", then "Store@Inbox", then "Store@Inbox@Old". The recursion passes the
// joined path down as the next strParent.
void ReadFolders(automation::DispatchDriver& folders, const std::string& strParent,
                 std::vector<CFolder>& out) {
  const std::int32_t nCount = folders.GetCount();
  // The collection is indexed from 1, so nCount itself is a valid index.
  for (std::int32_t i = 1; i <= nCount; ++i) {
    automation::DispatchDriver item = folders.GetItem(i);
    if (!item) continue;
    CFolder folder;
    const std::string strName = item.GetString(dispid::kName);
    folder.strLocation = strParent.empty() ? strName : strParent + "@" + strName;
    folder.nItemType = item.GetLong(dispid::kDefaultItemType);
    out.push_back(folder);
    automation::DispatchDriver subfolders = item.GetObject(dispid::kFolders);
    if (subfolders) ReadFolders(subfolders, folder.strLocation, out);
  }
}

// The folders of the profile's stores, through the stand-in's object model.
bool Browse(std::vector<CFolder>& folders, std::string& error) {
  // A CException thrown anywhere in the walk ends up as false with its text in `error`; folders
  // found before it stay in the list, so the list counts only when the result is true.
  try {
    automation::DispatchDriver application(automation::CreateObject("Outlook.Application"));
    if (application.IsEmpty()) {
      error = "no Outlook.Application";
      return false;
    }
    automation::DispatchDriver nameSpace =
        application.CallObjectMethod(dispid::kGetNamespace, {automation::StringArg("MAPI")});
    if (!nameSpace) return false;
    nameSpace.CallMethod(dispid::kLogon,
                         {automation::StringArg("Bench"), automation::StringArg(""),
                          automation::Variant::Bool(0), automation::Variant::Bool(1)});
    automation::DispatchDriver top = nameSpace.GetObject(dispid::kFolders);
    if (top) ReadFolders(top, "", folders);
    nameSpace.CallMethod(dispid::kLogoff);
    return true;
  } catch (const CException& e) {
    error = e.what();
    return false;
  }
}

// One pass over every folder: the records read, or -1 when a logon fails.
// Seconds spent in logons, opens (the field lists) and reads, over every pass.
double g_dLogon = 0, g_dOpen = 0, g_dRead = 0;

// Logs on, opens, selects and reads folder by folder. nSkipped restarts at zero on each call, so
// after several passes the caller holds the last pass's count, while the three phase timers keep
// adding up over passes and files.
long ReadAll(const host::CDriverModule& driver, const std::vector<CFolder>& folders, long& nSkipped,
             std::string& error) {
  long nRecords = 0;
  nSkipped = 0;
  for (const CFolder& f : folders) {
    const char* pszType = TypeName(f.nItemType);
    // A location without "@" is a top-level entry, such as "Store" alone, and is not opened as a
    // table; neither is a folder whose type has no name.
    if (pszType == nullptr || f.strLocation.find('@') == std::string::npos) continue;
    host::CConnection::COptions options;
    options.m_strProfile = "Bench";
    options.m_strLocation = f.strLocation;
    options.m_strItemType = pszType;
    zv::Result r = 0;
    double t = bench::Now();
    // The connection is bound to one location and item type, so every folder needs its own. It is
    // declared before the table and therefore outlives it.
    std::unique_ptr<host::CConnection> pConnection =
        host::CConnection::LogOn(driver, options, r, error);
    g_dLogon += bench::Now() - t;
    // A failed logon gives up the whole pass, and main then reports the file as skipped; a failed
    // open below costs only that folder.
    if (pConnection == nullptr) return -1;
    t = bench::Now();
    std::unique_ptr<host::CTable> pTable = host::CTable::Open(*pConnection, "table", r, error);
    g_dOpen += bench::Now() - t;
    if (pTable == nullptr) {
      ++nSkipped;  // a folder whose open fails (a damaged item) counts as skipped
      continue;
    }
    // Select takes positions in the field list, so the indexes are collected, not the names.
    std::vector<int> texts;
    for (std::size_t i = 0; i < pTable->Fields().size(); ++i) {
      const std::uint16_t nType = pTable->Fields()[i].m_nType;
      if (nType == zv::kTypeText || nType == zv::kTypeMemo) texts.push_back(static_cast<int>(i));
    }
    if (pTable->Select(texts, {}, -1) != 0) continue;
    t = bench::Now();
    for (;;) {
      bool bRead = false;
      std::uint32_t n = 0;
      if (pTable->Read(bRead, n, error) != 0) break;  // a read that fails ends the folder
      // Added before the end test, so that a count delivered with the final, empty read is kept
      // too. nSkipped thus mixes folders that would not open with what the reads report.
      nSkipped += n;
      if (!bRead) break;
      ++nRecords;
    }
    g_dRead += bench::Now() - t;
  }
  return nRecords;
}

// args[0] must be a path, because posix_spawn does not search PATH. True means the program ended
// by itself, whatever its exit status; false means it could not be started or was ended by a
// signal.
bool RunQuiet(const std::vector<std::string>& args) {
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, a writable copy, which must stay unchanged until
  // the spawn is done.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output and error text are discarded in the child alone; this process keeps its own streams for
  // the figures.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int n = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (n != 0) return false;
  // Waiting here makes the caller's clock cover the program's full run and leaves no zombie
  // behind.
  int nStatus = 0;
  ::waitpid(pid, &nStatus, 0);
  return WIFEXITED(nStatus);
}

// Replaces the program's own name with pszFile: "/opt/b/zv_bench_pst" gives "/opt/b/" plus
// pszFile. If the link cannot be read, rfind returns npos, npos + 1 wraps to 0, and pszFile is
// returned bare.
std::string ModuleBeside(const char* pszFile) {
  char sz[4096];
  const ssize_t n = ::readlink("/proc/self/exe", sz, sizeof sz - 1);
  std::string path = n > 0 ? std::string(sz, static_cast<std::size_t>(n)) : std::string();
  return path.substr(0, path.rfind('/') + 1) + pszFile;
}

const bench::CCommand kCommand = {
    "zv_bench_pst",
    "Reads every folder of the corpus PST files through the driver, against pffexport exporting "
    "the same files, and prints one line per file.",
    {
        {"corpus", bench::COptionKind::kText, "DIR", "",
         "the corpus folder, whose pst/ folder is read (default: $ZEDOVOVA_CORPUS_DIR, else "
         "../shared/corpus)"},
        {"min-seconds", bench::COptionKind::kNumber, "SECONDS", "1",
         "read each file again until this long has passed"},
        {"pffexport", bench::COptionKind::kText, "PROGRAM", "/usr/bin/pffexport",
         "the pffexport to compare with"},
    }};

}  // namespace

int main(int argc, char** argv) {
  const bench::CArgs args = bench::CArgs::ParseOrExit(kCommand, argc, argv);
  const char* pszCorpus = std::getenv("ZEDOVOVA_CORPUS_DIR");
  // The option wins over the environment variable, and that over the relative fallback. The
  // option's default is empty so that "not given" can be told apart here.
  std::string strCorpus =
      (!args.Get("corpus").empty()
           ? args.Get("corpus")
           : std::string(pszCorpus != nullptr ? pszCorpus : "../shared/corpus")) +
      "/pst";
  // The profile lives in a folder of its own: its store paths must not be relative.
  if (char* pszReal = ::realpath(strCorpus.c_str(), nullptr)) {
    // realpath allocated the buffer, so it is copied and then freed. A path that cannot be
    // resolved stays as it was.
    strCorpus = pszReal;
    std::free(pszReal);
  }
  const double dMinSeconds = args.GetDouble("min-seconds");
  const std::string strPff = args.Get("pffexport");

  std::vector<std::string> files;
  if (DIR* pDir = ::opendir(strCorpus.c_str())) {
    while (dirent* pEntry = ::readdir(pDir)) {
      const std::string name = pEntry->d_name;
      // The length test keeps size() - 4 from wrapping and leaves out a file named just ".pst".
      if (name.size() > 4 &&
          (name.substr(name.size() - 4) == ".pst" || name.substr(name.size() - 4) == ".ost"))
        files.push_back(name);
    }
    ::closedir(pDir);
  }
  // readdir promises no order; sorting keeps the lines of two runs comparable.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "zv_bench_pst: no .pst or .ost files in %s\n", strCorpus.c_str());
    return 1;
  }

  // Made before the driver is loaded, because its constructor sets the environment variable that
  // names the profile file. It lasts until main returns, when its destructor removes that file.
  const bench::CBenchProfile profile("zv-bench-pst");
  if (!profile.IsMade()) return 1;
  std::string error;
  std::unique_ptr<host::CDriverModule> pDriver =
      host::CDriverModule::Load(ModuleBeside(ZV_DRIVER_FILE), error);
  if (pDriver == nullptr || pDriver->Calls().SQLInitPhysicalDatabase(0) != 0) {
    std::fprintf(stderr, "zv_bench_pst: %s\n", error.c_str());
    return 1;
  }

  std::printf(
      "# every folder of each corpus file, every text field; seconds per pass (repeated\n"
      "# for at least %.1f s), driver / pffexport\n",
      dMinSeconds);
  std::printf("%-52s %7s %8s | %9s %9s %6s\n", "file", "records", "skipped", "driver s", "pffexp s",
              "ratio");
  double dDriverTotal = 0, dPffTotal = 0;
  for (const std::string& name : files) {
    const std::string strPath = strCorpus + "/" + name;
    // Must come before Browse and ReadAll, which both log on to the "Bench" profile.
    profile.SetStore(strPath);
    std::vector<CFolder> folders;
    if (!Browse(folders, error)) {
      std::printf("%-52s skipped: %s\n", name.c_str(), error.substr(0, 60).c_str());
      continue;
    }
    long nSkipped = 0, nRecords = 0, nPasses = 0;
    const double t0 = bench::Now();
    // The test comes last, so even --min-seconds 0 gives one pass and nPasses is never zero in the
    // divisions below. A failed pass stops the loop at once.
    do {
      nRecords = ReadAll(*pDriver, folders, nSkipped, error);
      ++nPasses;
    } while (nRecords >= 0 && bench::Now() - t0 < dMinSeconds);
    if (nRecords < 0) {
      std::printf("%-52s skipped: %s\n", name.c_str(), error.substr(0, 60).c_str());
      continue;
    }
    // Wall time of whole passes, logons and opens included: 3 passes in 1.2 s give 0.4.
    const double dDriver = (bench::Now() - t0) / static_cast<double>(nPasses);
    // The exports go into the profile's temporary folder and are removed after each run, so that
    // the next one finds none of them there.
    const std::string strTarget = profile.Folder() + "/export";
    const double t1 = bench::Now();
    for (long i = 0; i < nPasses; ++i) {
      (void)RunQuiet({strPff, "-q", "-f", "text", "-m", "items", "-t", strTarget, strPath});
      (void)RunQuiet({"/bin/rm", "-rf", strTarget + ".export", strTarget + ".orphans",
                      strTarget + ".recovered"});
    }
    // Averaged over as many runs as the driver made passes; the time covers the removal as well as
    // the export.
    const double dPff = (bench::Now() - t1) / static_cast<double>(nPasses);
    // Seconds per pass are summed, so a small file repeated many times weighs no more than one
    // pass of it.
    dDriverTotal += dDriver;
    dPffTotal += dPff;
    std::printf("%-52s %7ld %8ld | %9.4f %9.4f %6.2f\n", name.c_str(), nRecords, nSkipped, dDriver,
                dPff, dDriver / dPff);
    // Shows each finished file at once even when the output goes to a pipe or a file.
    std::fflush(stdout);
  }
  // A ratio of sums, not a mean of ratios: driver 1 and 9 s against pffexport 2 and 3 s gives 10 /
  // 5 = 2.00, where the mean would be 1.75.
  std::printf("%-52s %7s %8s | %9.4f %9.4f %6.2f\n", "all files", "", "", dDriverTotal, dPffTotal,
              dDriverTotal / dPffTotal);
  // Shares of the three timed phases only: 1, 2 and 7 s print as 10%, 20% and 70%. The test below
  // avoids dividing by zero when no folder was logged on to.
  const double dPhases = g_dLogon + g_dOpen + g_dRead;
  if (dPhases > 0) {
    std::printf(
        "# the driver's time: %.0f%% logons (one per folder), %.0f%% "
        "opens (field lists), %.0f%% reads\n",
        100 * g_dLogon / dPhases, 100 * g_dOpen / dPhases, 100 * g_dRead / dPhases);
  }
  // Pairs with the SQLInitPhysicalDatabase call above, and needs the module still loaded.
  pDriver->Calls().SQLTermPhysicalDatabase(0);
  return 0;
}
