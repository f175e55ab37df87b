// tests/fuzz/driver_session.cpp: the module session of the export fuzz targets.
#include "tests/fuzz/driver_session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/fuzz/fuzz_target.h"

namespace fuzz {
namespace {

// Two mails with memo texts of different lengths, one with categories, one unreadable.
const char kStore[] = R"({
  "store": "Mailbox",
  "storeId": "mailbox",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "entryId": "inbox", "items": [
      {"Subject": "Figures", "Body": "Figures\tattached.", "Importance": 2, "Size": 2048,
       "Categories": ["Finance", "Urgent"], "ReceivedTime": {"date": "2000-01-01T12:34:56"},
       "UserProperties": [{"Name": "Owner", "Type": 1, "Value": "Ana"},
                          {"Name": "Score", "Type": 3, "Value": 2.5}]},
      {"Subject": "locked", "raise": ["UserProperties"]},
      {"Subject": "Party", "Body": "Saturday at eight, bring something to eat or drink."}
    ], "folders": [{"name": "Projects", "itemType": "mail", "entryId": "projects"}]}
  ]
})";

}  // namespace

// The list is closed: a value not named here counts as a failure in the fuzz targets that check
// with it, so a new result code must be added here too.
bool IsDriverResult(zv::Result r) {
  return r == zv::kResultOk || r == zv::kResultMessage || r == zv::kResultFailed ||
         r == zv::kResultLogonFailed || r == zv::kResultBadArgument ||
         r == zv::kResultNotSupported;
}

// The object is built on the first call and never deleted, so the module is still loaded when exit
// handlers release their tables and connections.
CDriverSession& CDriverSession::Get() {
  static CDriverSession* pSession = new CDriverSession();  // lives as long as the process
  return *pSession;
}

// The order matters: folders and files come first, then the variables that name them, then the
// module, so nothing it reads while loading or initialising can come from the user's own settings.
CDriverSession::CDriverSession() {
  const char* pszTmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the string holds
  // the real folder name only after the call.
  std::string pattern = std::string(pszTmp != nullptr && *pszTmp != '\0' ? pszTmp : "/tmp") +
                        "/zvfuzzXXXXXX";
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  m_strDir = pattern;
  // A subfolder of its own keeps the store and the profiles file out of what SpillFiles lists.
  m_strSpillDir = m_strDir + "/spill";
  FUZZ_CHECK(::mkdir(m_strSpillDir.c_str(), 0700) == 0);
  m_strStore = kStore;
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // driver is loaded.
  std::ofstream(m_strDir + "/mailbox.json") << m_strStore;
  std::ofstream(m_strDir + "/profiles.ini")
      << "[Profiles]\nDefault=Main\n\n[Profile Main]\nStore1=mailbox.json\n";
  ::setenv("ZEDOVOVA_PROFILES", (m_strDir + "/profiles.ini").c_str(), 1);
  ::setenv("TMPDIR", m_strSpillDir.c_str(), 1);
  ::unsetenv("ZEDOVOVA_CLASSES");
  std::string error;
  m_pDriver = host::CDriverModule::Load(ZEDOVOVA_DRIVER_PATH, error).release();
  if (m_pDriver == nullptr) {
    std::fprintf(stderr, "cannot load the driver: %s\n", error.c_str());
    std::abort();
  }
  FUZZ_CHECK(X().SQLInitPhysicalDatabase(0) == zv::kResultOk);
}

zv::LogonRecord CDriverSession::InboxRecord() const {
  zv::LogonRecord record{};
  std::strcpy(record.szProfile, "Main");
  std::strcpy(record.szLocation, "Mailbox@Inbox");
  std::strcpy(record.szItemType, "Mail");
  return record;
}

// On success the caller owns the handle and has to log it off; on failure the error text is
// dropped. The zeroed options leave the logon mode at 0.
void* CDriverSession::LogOn(zv::LogonRecord& record) const {
  zv::ExtendableOptions options{};
  options.nSize = sizeof options;
  void* pHandle = nullptr;
  char szError[zv::kErrorBufferSize] = {};
  if (X().SQLLogOnSQLServerWithExtendableOptions(&record, &pHandle, "", 1, &options, szError) !=
      zv::kResultOk)
    return nullptr;
  return pHandle;
}

// Two passes: names in the folder, then deleted files still held open. A file that still has its
// name is counted by the first pass only.
std::vector<std::string> CDriverSession::SpillFiles() const {
  std::vector<std::string> names;
  if (DIR* pDir = ::opendir(m_strSpillDir.c_str())) {
    while (dirent* pEntry = ::readdir(pDir)) {
      std::string name = pEntry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(pDir);
  }
  // A spill file has no name in the folder while it is open: its descriptor still shows it.
  const std::string prefix = m_strSpillDir + "/";
  const std::string deleted = " (deleted)";
  if (DIR* pDir = ::opendir("/proc/self/fd")) {
    while (dirent* pEntry = ::readdir(pDir)) {
      char szTarget[4096];
      const std::string link = std::string("/proc/self/fd/") + pEntry->d_name;
      // readlink adds no NUL, so the length comes from its result; entries that are not links,
      // such as "." and "..", fail and are skipped.
      const ssize_t n = ::readlink(link.c_str(), szTarget, sizeof szTarget - 1);
      if (n <= 0) continue;
      const std::string target(szTarget, static_cast<std::size_t>(n));
      // With a 24-character prefix, a target ending in "spill/m1 (deleted)" has 36 characters: 36
      // - 24 - 10 leaves the 2 of "m1".
      if (target.rfind(prefix, 0) == 0 && target.size() > prefix.size() + deleted.size() &&
          target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        names.push_back(
            target.substr(prefix.size(), target.size() - prefix.size() - deleted.size()));
      }
    }
    ::closedir(pDir);
  }
  return names;
}

// Reads the file afresh on each call, byte for byte, so the result can be compared with StoreText;
// a file that cannot be opened gives an empty string.
std::string CDriverSession::StoreOnDisk() const {
  std::ifstream in(m_strDir + "/mailbox.json", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
