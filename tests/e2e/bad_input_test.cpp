// tests/e2e/bad_input_test.cpp: hostile input through the built module, each with the clear
// result it must give (locations without a NUL or with broken text, stores that cannot be read,
// language modules that are not modules, memo references that point elsewhere), and what a
// session must leave alone: store files byte for byte, the spill file private and gone after
// close, the password nowhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/test_control.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/standin/corpus.h"
#include "tests/support/temp_dir.h"

namespace {

namespace control = zv::test_control;
namespace fs = std::filesystem;

const char kNotFoundText[] =
    "Can't find the right folder and/or store in this Profile.\n"
    "Please logon to your profile and set the data source location";

const char kStore[] = R"({
  "store": "Mailbox",
  "storeId": "mailbox",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "entryId": "inbox", "items": [
      {"Subject": "Figures", "Body": "Figures attached."},
      {"Subject": "Party", "Body": "Saturday at eight, bring something to eat or drink."}
    ]}
  ]
})";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BadInput : public e2e::DriverSuite {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, X().SQLInitPhysicalDatabase(0));
    Write("mailbox.json", kStore);
    WriteProfiles("mailbox.json");
    ::setenv("ZEDOVOVA_PROFILES", Path("profiles.ini").c_str(), 1);
    ::unsetenv("ZEDOVOVA_CLASSES");
  }
  void TearDown() override {
    m_tables.clear();
    m_connection.reset();
    EXPECT_EQ(0, X().SQLTermPhysicalDatabase(0));
    if (s_pDriver->HasTestControl()) {
      EXPECT_EQ(0, s_pDriver->TestControl(control::kLiveEngineAllocations, 0));
    }
    for (const std::string& name : m_dir.Entries()) {
      EXPECT_EQ(name.rfind("memo", 0), std::string::npos) << "a spill file stayed: " << name;
    }
    ::unsetenv("ZEDOVOVA_PROFILES");
  }

  static const host::Exports& X() { return s_pDriver->Calls(); }
  std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  void WriteProfiles(const std::string& store) {
    Write("profiles.ini", "[Profiles]\nDefault=Main\n\n[Profile Main]\nStore1=" + store + "\n");
  }

  // A mode-0 logon with the location field holding exactly `location`'s bytes (a NUL only when
  // it is shorter than the field).
  zv::Result LogOnRaw(const std::string& location, host::H& hConnection, std::string& error,
                      const char* pszPassword = "") {
    std::memset(&m_record, 0, sizeof m_record);
    std::strcpy(m_record.szProfile, "Main");
    std::strcpy(m_record.szItemType, "Mail");
    std::memcpy(m_record.szLocation, location.data(),
                std::min(location.size(), sizeof m_record.szLocation));
    zv::ExtendableOptions options{};
    options.nSize = sizeof options;
    char szError[zv::kErrorBufferSize];
    std::memset(szError, 0, sizeof szError);
    hConnection = nullptr;
    zv::Result r = X().SQLLogOnSQLServerWithExtendableOptions(&m_record, &hConnection, pszPassword,
                                                              1, &options, szError);
    error = zv::FieldText(szError, sizeof szError);
    return r;
  }

  host::Table& Open() {
    if (m_connection == nullptr) {
      host::Connection::Options options;
      options.strProfile = "Main";
      options.strLocation = "Mailbox@Inbox";
      options.strItemType = "Mail";
      zv::Result r = 0;
      std::string error;
      m_connection = host::Connection::LogOn(*s_pDriver, options, r, error);
      EXPECT_EQ(r, zv::kResultOk) << error;
    }
    zv::Result r = 0;
    std::string error;
    m_tables.push_back(host::Table::Open(*m_connection, "Inbox", r, error));
    EXPECT_EQ(r, zv::kResultOk) << error;
    return *m_tables.back();
  }

  // The memo references of the table's records, reading `nRecords` of them (-1: all).
  std::vector<zv::MemoReference> ReadMemos(host::Table& table, int nRecords = -1) {
    std::vector<zv::MemoReference> refs;
    EXPECT_EQ(table.Select({table.FindField("Message")}, {}, -1), zv::kResultOk);
    for (int i = 0; nRecords < 0 || i < nRecords; ++i) {
      bool bRead = false;
      std::uint32_t nSkipped = 0;
      std::string error;
      EXPECT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk);
      if (!bRead) break;
      refs.push_back(table.Values()[0].memo);
    }
    return refs;
  }
  testsupport::TempDir m_dir;
  zv::LogonRecord m_record{};
  std::unique_ptr<host::Connection> m_connection;
  std::vector<std::unique_ptr<host::Table>> m_tables;
};

TEST_F(BadInput, LocationsThatNameNoFolderGiveMessage3001) {
  const struct {
    const char* pszWhat;
    std::string location;
  } kCases[] = {
      {"255 bytes, no NUL", std::string(255, 'x')},
      {"a store, then 247 bytes and no NUL", "Mailbox@" + std::string(247, 'y')},
      {"every byte an '@', no NUL", std::string(255, '@')},
      {"invalid UTF-8", "Mailbox@\xC3\x28"},
      {"a UTF-8 lead byte at the very end of the field", std::string(254, 'z') + "\xE2"},
      {"an encoded lone surrogate", "Mailbox@\xED\xA0\x80"},
      {"an overlong '@'", "Mailbox\xC0\x80Inbox"},
      {"a NUL inside", std::string("Mail\0box@Inbox", 14)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    host::H hConnection = nullptr;
    std::string error;
    EXPECT_EQ(LogOnRaw(c.location, hConnection, error), zv::kResultMessage);
    EXPECT_EQ(hConnection, nullptr);
    EXPECT_EQ(error, kNotFoundText);

    // The table name of such a location is read within its field, and is at most the field.
    std::vector<char> request(sizeof(zv::TableNameRequest) + 1, 0);
    reinterpret_cast<zv::TableNameRequest*>(request.data())->bWanted = 1;
    char* names[1] = {nullptr};
    std::uint16_t bReturned = 0;
    std::int32_t nCount = 0;
    char szError[zv::kErrorBufferSize] = {};
    EXPECT_EQ(X().SQLFetchTableNameListVer19(
                  0, &m_record, names, &bReturned, 0, &nCount,
                  reinterpret_cast<zv::TableNameRequest*>(request.data()), szError),
              zv::kResultOk);
    ASSERT_EQ(nCount, 1);
    EXPECT_LE(std::strlen(names[0]), 255u);
    X().SQLFreeTableNameList(names, nCount, 0);
  }
}

TEST_F(BadInput, StoresThatCannotBeReadFailTheLogonAndKeepNothing) {
  fs::create_directory(Path("store-dir.json"));
  const struct {
    const char* pszWhat;
    const char* pszFile;
    std::string text;  // written unless empty and the file is not meant to exist
  } kCases[] = {
      {"a directory", "store-dir.json", ""},
      {"no such file", "missing.json", ""},
      {"an empty file", "empty.json", " "},
      {"cut in the middle", "cut.json", std::string(kStore, sizeof kStore / 2)},
      {"a name in invalid UTF-8",
       "utf8.json", "{\"store\": \"Mail\xC3\x28\", \"folders\": [{\"name\": \"Inbox\", "
                    "\"itemType\": \"mail\"}]}"},
      {"a name with an unpaired high surrogate", "high.json",
       R"({"store": "Mail\ud800box", "folders": [{"name": "Inbox", "itemType": "mail"}]})"},
      {"a name with an unpaired low surrogate", "low.json",
       R"({"store": "Mailbox", "folders": [{"name": "In\udc00box", "itemType": "mail"}]})"},
      {"NUL bytes", "nul.json", std::string("{\"store\": \"Mail\0box\"}", 21)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    if (!c.text.empty()) Write(c.pszFile, c.text);
    WriteProfiles(c.pszFile);
    host::H hConnection = reinterpret_cast<host::H>(0x1);
    std::string error;
    EXPECT_EQ(LogOnRaw("Mailbox@Inbox", hConnection, error), zv::kResultLogonFailed);
    EXPECT_EQ(hConnection, nullptr);
  }
}

// The corpus's smallest PST (64 KiB), cut at every power of two and with damaged pages: the
// store cannot open, so the Outlook logon fails (6), and keeps nothing.
TEST_F(BadInput, DamagedPstFilesFailTheLogon) {
  const std::string source = testsupport::CorpusDir() + "/pst/go-pst_32-bit.pst";
  if (!fs::exists(source)) GTEST_SKIP() << "no corpus file " << source;
  const std::string whole = ReadFile(source);
  std::vector<std::pair<std::string, std::string>> cases;
  for (std::size_t n = 1; n < whole.size(); n *= 2)
    cases.emplace_back("cut at " + std::to_string(n), whole.substr(0, n));
  std::string damaged = whole;
  for (std::size_t i = 512; i < damaged.size(); i += 61) damaged[i] = static_cast<char>(~damaged[i]);
  cases.emplace_back("pages damaged after the header", damaged);
  std::string noIndex = whole;
  std::fill(noIndex.begin() + 512, noIndex.end(), '\0');
  cases.emplace_back("everything after the header cleared", noIndex);
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    Write("damaged.pst", bytes);
    WriteProfiles("damaged.pst");
    host::Connection::Options options;
    options.strProfile = "Main";
    options.strItemType = "Mail";
    zv::Result r = 0;
    std::string error;
    auto connection = host::Connection::LogOn(*s_pDriver, options, r, error);
    EXPECT_EQ(r, zv::kResultLogonFailed) << error;
    EXPECT_EQ(connection, nullptr);
  }
  // The whole file opens: the logon gets as far as the empty location, which names no folder.
  Write("damaged.pst", whole);
  host::H hConnection = nullptr;
  std::string error;
  EXPECT_EQ(LogOnRaw("", hConnection, error), zv::kResultMessage);
  EXPECT_EQ(error, kNotFoundText);
}

TEST_F(BadInput, AnUnreadableStoreFailsTheLogon) {
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
  ::chmod(Path("mailbox.json").c_str(), 0);
  host::H hConnection = nullptr;
  std::string error;
  EXPECT_EQ(LogOnRaw("Mailbox@Inbox", hConnection, error), zv::kResultLogonFailed);
  ::chmod(Path("mailbox.json").c_str(), 0600);
}

TEST_F(BadInput, MemoReferencesOutsideTheSpillFileGiveNullTexts) {
  host::Table& first = Open();
  std::vector<zv::MemoReference> refs = ReadMemos(first);
  ASSERT_EQ(refs.size(), 2u);
  host::Table& second = Open();
  ASSERT_EQ(ReadMemos(second, 1).size(), 1u);  // its spill file holds the first text only

  zv::Result r = -1;
  EXPECT_EQ(first.FetchMemo(refs[1], r), "Saturday at eight, bring something to eat or drink.");
  // The second text's reference, handed to the data file whose spill file ends before it.
  EXPECT_EQ(second.FetchMemo(refs[1], r), std::nullopt);
  EXPECT_EQ(r, zv::kResultOk);
  const struct {
    const char* pszWhat;
    std::uint32_t nLength, nPosition;
  } kCases[] = {
      {"past the end", 10, refs[1].nPosition + refs[1].nLength},
      {"running past the end", refs[1].nLength + 1, refs[1].nPosition},
      {"a length of almost 4 GiB", 0xFFFFFFF0u, 0},
      {"the largest length", 0xFFFFFFFFu, 0},
      {"position and length that wrap around", 0x20, 0xFFFFFFF0u},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    zv::MemoReference bad = refs[1];
    bad.nLength = c.nLength;
    bad.nPosition = c.nPosition;
    EXPECT_EQ(first.FetchMemo(bad, r), std::nullopt);
    EXPECT_EQ(r, zv::kResultOk);
  }
  // Once reading has ended, no reference reads anything.
  EXPECT_EQ(first.TermForReading(), zv::kResultOk);
  EXPECT_EQ(first.FetchMemo(refs[0], r), std::nullopt);
  EXPECT_EQ(r, zv::kResultOk);
}

TEST_F(BadInput, LanguageModulesThatAreNoModulesLeaveTheDriversOwnStrings) {
  // Each case loads its own copy of the driver (language state lives as long as the module),
  // with a "language module" beside it that cannot serve.
  const std::string standin = fs::path(ZEDOVOVA_DRIVER_PATH).parent_path() / "zvoutlook.so";
  const struct {
    const char* pszKey;
    const char* pszWhat;
  } kCases[] = {
      {"zvjunk", "bytes that are no module"},
      {"zvdir", "a directory"},
      {"zvfrgn", "a module of another kind, without GetResDllVersion"},
      {"zvnull", "an empty file"},
  };
  int nCopy = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    const std::string dir = Path(std::string("lang") + std::to_string(++nCopy));
    fs::create_directory(dir);
    const std::string driver = dir + "/" + host::DriverFileName();
    fs::copy_file(ZEDOVOVA_DRIVER_PATH, driver);
    const std::string module = dir + "/VOVIZ" + c.pszKey + ".so";
    if (std::string(c.pszKey) == "zvjunk") {
      std::ofstream(module, std::ios::binary) << std::string("\x7f" "ELF\x01\x01\x01garbage", 15);
    } else if (std::string(c.pszKey) == "zvdir") {
      fs::create_directory(module);
    } else if (std::string(c.pszKey) == "zvfrgn") {
      fs::copy_file(standin, module);
    } else {
      std::ofstream{module};
    }
    std::ofstream(dir + "/win.ini") << "[intl]\nsLanguage=" << c.pszKey << "\n";
    ::setenv("ZEDOVOVA_WININI", (dir + "/win.ini").c_str(), 1);
    std::string error;
    std::unique_ptr<host::DriverModule> copy = host::DriverModule::Load(driver, error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_EQ(copy->Calls().SQLInitPhysicalDatabase(0), zv::kResultOk);
    char* names[1] = {nullptr};
    std::uint16_t nCount = 0;
    EXPECT_EQ(copy->Calls().SQLFetchDatabaseNameVer17(names, 0, &nCount, 0, 0), zv::kResultOk);
    ASSERT_EQ(nCount, 1);
    EXPECT_STREQ(names[0], "Outlook") << "the driver's own string 2000";
    copy->Calls().SQLFreeDatabaseNameVer17(names, nCount, 0);
    EXPECT_EQ(copy->Calls().SQLTermPhysicalDatabase(0), zv::kResultOk);
    if (copy->HasTestControl()) {
      EXPECT_EQ(copy->TestControl(control::kLiveEngineAllocations, 0), 0);
    }
    copy.reset();
    fs::remove_all(dir);
  }
  ::unsetenv("ZEDOVOVA_WININI");
}

// ---------------------------------------------------------------------------------------------
// Nothing lost, nothing changed
// ---------------------------------------------------------------------------------------------

TEST_F(BadInput, ASessionLeavesTheStoreAloneAndItsSpillFilePrivate) {
  const std::string store = Path("mailbox.json");
  ::chmod(store.c_str(), 0444);  // a session needs no more than reading
  struct stat before {};
  ASSERT_EQ(::stat(store.c_str(), &before), 0);
  const std::string bytes = ReadFile(store);

  host::Table& table = Open();
  ASSERT_EQ(ReadMemos(table).size(), 2u);
  // While the query runs: one spill file, owner-only and without a name in the folder; every
  // descriptor on the store read-only.
  ASSERT_EQ(m_dir.OpenSpillFiles().size(), 1u);
  for (const std::string& name : m_dir.Entries())
    EXPECT_NE(name.rfind("memo", 0), 0u) << "the spill file has a name: " << name;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(fd.path(), ec);
    const int nFd = std::stoi(fd.path().filename().string());
    if (target.string().rfind(Path("memo"), 0) == 0) {
      struct stat spillStat {};
      ASSERT_EQ(::fstat(nFd, &spillStat), 0);
      EXPECT_EQ(spillStat.st_mode & 07777, 0600u);
    }
    if (target != fs::path(store)) continue;
    int nFlags = ::fcntl(nFd, F_GETFL);
    EXPECT_EQ(nFlags & O_ACCMODE, O_RDONLY) << "the store is open for writing";
  }

  m_tables.clear();  // close
  EXPECT_TRUE(m_dir.OpenSpillFiles().empty()) << "closing closes the spill file";
  m_connection.reset();

  struct stat after {};
  ASSERT_EQ(::stat(store.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(store), bytes);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "not even its mode changed";
  EXPECT_EQ(after.st_mode, before.st_mode);
  ::chmod(store.c_str(), 0600);
}

TEST_F(BadInput, ThePasswordAppearsInNoOutputAndNoFile) {
  const char kPassword[] = "pw-7Kq2-unmistakable";
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  std::vector<std::string> texts;
  // A good logon, and logons that fail in every way that writes a message.
  for (const char* pszLocation : {"Mailbox@Inbox", "Mailbox@Nowhere", ""}) {
    host::H hConnection = nullptr;
    std::string error;
    zv::Result r = LogOnRaw(pszLocation, hConnection, error, kPassword);
    texts.push_back(error);
    texts.push_back(std::string(reinterpret_cast<const char*>(&m_record), sizeof m_record));
    if (r == zv::kResultOk) X().SQLLogOffSQLServer(hConnection, 0);
  }
  WriteProfiles("missing.json");
  host::H hConnection = nullptr;
  std::string error;
  EXPECT_EQ(LogOnRaw("Mailbox@Inbox", hConnection, error, kPassword), zv::kResultLogonFailed);
  texts.push_back(error);
  texts.push_back(testing::internal::GetCapturedStdout());
  texts.push_back(testing::internal::GetCapturedStderr());
  for (const std::string& name : m_dir.Entries()) texts.push_back(ReadFile(Path(name)));
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  }
}

}  // namespace
