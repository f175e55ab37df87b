// tests/e2e/bad_input_test.cpp: hostile input through the built module, each with the clear
// result it must give (locations without a NUL or with broken text, stores that cannot be read,
// language modules that are not modules, memo references that point elsewhere), the table of
// hostile environments (the spill file's folder, disk and limits, store paths that are no plain
// files, boundary records without bounds; null handles and out-pointers are in
// tables_e2e_test.cpp, which runs on Windows too), and what a session must leave alone: store
// files byte for byte, the spill file private and gone even when the process is killed, the
// password nowhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "abi/test_control.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_dir.h"

namespace {

namespace control = zv::test_control;
namespace fs = std::filesystem;

// The whole text a logon gives when its stores open but its location names no folder. The tests
// compare it byte for byte, the line break included, so a change of wording in the driver has to
// be made here too.
const char kNotFoundText[] =
    "Can't find the right folder and/or store in this Profile.\n"
    "Please logon to your profile and set the data source location";

// The store most tests log on to. The sizes of the two bodies matter: 17 and 51 bytes. A file-size
// limit of 40 lets the first into the spill file and stops the second, and the memo tests compare
// both texts literally.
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

// Reads in binary, so NULs and line ends come back as they are on disk. A file that cannot be
// opened gives an empty string and no error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture for one test: a temporary folder with a store and a profiles file, the driver
// initialised around the test, and helpers that work either on the raw exports (LogOnRaw) or
// through the host classes (Open, ReadMemos). Whatever Open creates is kept in the members, and
// TearDown releases it in the order the driver needs.
class BadInput : public e2e::DriverSuite {
 protected:
  void SetUp() override {
    // Asserted, not just expected: without an initialised driver no later call in the test would
    // mean anything.
    ASSERT_EQ(0, X().SQLInitPhysicalDatabase(0));
    Write("mailbox.json", kStore);
    WriteProfiles("mailbox.json");
    ::setenv("ZEDOVOVA_PROFILES", Path("profiles.ini").c_str(), 1);
    ::unsetenv("ZEDOVOVA_CLASSES");
  }
  void TearDown() override {
    // Tables go before the connection they were opened on, and both before the driver is
    // terminated. Only after that can the allocation count below be expected to be zero.
    m_tables.clear();
    m_connection.reset();
    EXPECT_EQ(0, X().SQLTermPhysicalDatabase(0));
    // The count can be asked for only where the driver was built with its test control. Elsewhere
    // the leak check is left out and the rest of the teardown still runs.
    if (s_pDriver->HasTestControl()) {
      EXPECT_EQ(0, s_pDriver->TestControl(control::kLiveEngineAllocations, 0));
    }
    // rfind with position 0 tests for a prefix: it gives 0 for a name that begins with "memo" and
    // npos for any other, such as "mailbox.json".
    for (const std::string& name : m_dir.Entries()) {
      EXPECT_EQ(name.rfind("memo", 0), std::string::npos) << "a spill file stayed: " << name;
    }
    ::unsetenv("ZEDOVOVA_PROFILES");
  }

  static const host::Exports& X() { return s_pDriver->Calls(); }
  std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement, and
  // a driver call that follows sees all of it. An existing file is replaced; the folder it goes
  // into must exist already.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // Replaces profiles.ini with one profile of one store. Tests call it between logons without
  // initialising the driver again, so they count on a logon reading the file as it stands at that
  // moment.
  void WriteProfiles(const std::string& store) {
    Write("profiles.ini", "[Profiles]\nDefault=Main\n\n[Profile Main]\nStore1=" + store + "\n");
  }

  // A mode-0 logon with the location field holding exactly `location`'s bytes (a NUL only when
  // it is shorter than the field).
  zv::Result LogOnRaw(const std::string& location, host::H& hConnection, std::string& error,
                      const char* pszPassword = "") {
    // Cleared for each logon, so that bytes of a longer location from an earlier case cannot
    // follow a shorter one. The record is a member because some tests pass it on to the table-name
    // call, or search it, after the logon.
    std::memset(&m_record, 0, sizeof m_record);
    std::strcpy(m_record.szProfile, "Main");
    std::strcpy(m_record.szItemType, "Mail");
    // memcpy and not strcpy: a location may hold a NUL in its middle or fill the field without
    // one. The minimum keeps an overlong string from running into the fields that follow.
    std::memcpy(m_record.szLocation, location.data(),
                std::min(location.size(), sizeof m_record.szLocation));
    zv::ExtendableOptions options{};
    options.nSize = sizeof options;
    char szError[zv::kErrorBufferSize];
    // Zeroed, so a call that writes no message is seen as an empty text and not as stack contents.
    std::memset(szError, 0, sizeof szError);
    // Whatever the caller had in the handle is gone before the driver is called, so a null handle
    // afterwards means that the driver stored none.
    hConnection = nullptr;
    zv::Result r = X().SQLLogOnSQLServerWithExtendableOptions(&m_record, &hConnection, pszPassword,
                                                              1, &options, szError);
    error = zv::FieldText(szError, sizeof szError);
    return r;
  }

  // Logs on at the first call and shares that connection with later ones, while each call opens a
  // table of its own with its own spill file. The reference stays good when more tables are
  // opened: the vector holds pointers, so its growth moves those and not the tables. It ends when
  // m_tables is cleared.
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
    // With a negative count the loop runs until a read finds no record. bRead starts as false in
    // each round, so a failing read that leaves it alone ends the loop as well and cannot repeat
    // for ever.
    for (int i = 0; nRecords < 0 || i < nRecords; ++i) {
      bool bRead = false;
      std::uint32_t nSkipped = 0;
      std::string error;
      EXPECT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk);
      if (!bRead) break;
      // Message is the one field selected, so it is value 0.
      refs.push_back(table.Values()[0].memo);
    }
    return refs;
  }
  // The order of these members is the reverse of their destruction: tables first, then the
  // connection, and the folder last, after everything that may have files open in it.
  testsupport::TempDir m_dir;
  zv::LogonRecord m_record{};
  std::unique_ptr<host::Connection> m_connection;
  std::vector<std::unique_ptr<host::Table>> m_tables;
};

TEST_F(BadInput, LocationsThatNameNoFolderGiveMessage3001) {
  // The locations are std::string because their length counts. "Mailbox@" is 8 bytes, and 247 more
  // make the 255 that fill the field; the last case passes its length of 14, since a literal alone
  // would end at the NUL after "Mail".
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
    // The store itself opens here, so the result is a message about the folder and not a failed
    // logon. StoresThatCannotBeReadFailTheLogonAndKeepNothing has the opposite case.
    EXPECT_EQ(LogOnRaw(c.location, hConnection, error), zv::kResultMessage);
    EXPECT_EQ(hConnection, nullptr);
    EXPECT_EQ(error, kNotFoundText);

    // The table name of such a location is read within its field, and is at most the field.
    std::vector<char> request(sizeof(zv::TableNameRequest) + 1, 0);
    // The vector is zeroed, so apart from this flag the request is empty and its pattern excludes
    // nothing. The one byte beyond the record is zero too.
    reinterpret_cast<zv::TableNameRequest*>(request.data())->bWanted = 1;
    char* names[1] = {nullptr};
    std::uint16_t bReturned = 0;
    std::int32_t nCount = 0;
    char szError[zv::kErrorBufferSize] = {};
    // No handle is needed for this, which matters because the logon has just failed. The name
    // comes from the location that LogOnRaw left in m_record.
    EXPECT_EQ(X().SQLFetchTableNameListVer19(
                  0, &m_record, names, &bReturned, 0, &nCount,
                  reinterpret_cast<zv::TableNameRequest*>(request.data()), szError),
              zv::kResultOk);
    // Asserted because names[0] is still null when no name was returned, and strlen below would
    // read through it.
    ASSERT_EQ(nCount, 1);
    EXPECT_LE(std::strlen(names[0]), 255u);
    // The driver allocated the name, so the driver has to free it; one left over would show in the
    // allocation count in TearDown.
    X().SQLFreeTableNameList(names, nCount, 0);
  }
}

TEST_F(BadInput, StoresThatCannotBeReadFailTheLogonAndKeepNothing) {
  fs::create_directory(Path("store-dir.json"));
  // The unpaired surrogates stand in raw literals, so the JSON parser gets the escape as six
  // characters and has to reject it itself. The NUL case gives its length, 21, to keep the part
  // after the NUL. The cut case takes the first half of kStore.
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
    // An empty text means that nothing is written, as for the directory and the missing file. That
    // is why the empty-file case holds one space: with an empty string it would be a second
    // missing file.
    if (!c.text.empty()) Write(c.pszFile, c.text);
    WriteProfiles(c.pszFile);
    host::H hConnection = reinterpret_cast<host::H>(0x1);
    std::string error;
    // A store that cannot be opened fails the logon as a whole, although the location would name a
    // real folder in a sound store.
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
  // The lengths are 1, 2, 4 and so on, below the full size. For a file of 65536 bytes that makes
  // 16 cuts, the last at 32768, so both a torn header and missing pages are covered.
  for (std::size_t n = 1; n < whole.size(); n *= 2)
    cases.emplace_back("cut at " + std::to_string(n), whole.substr(0, n));
  std::string damaged = whole;
  // Inverting a byte changes it whatever its value. Steps of 61 from offset 512 leave the header
  // whole and put at least 8 damaged bytes into each full block of 512, at offsets that shift from
  // block to block.
  for (std::size_t i = 512; i < damaged.size(); i += 61) damaged[i] = static_cast<char>(~damaged[i]);
  cases.emplace_back("pages damaged after the header", damaged);
  std::string noIndex = whole;
  // The first 512 bytes stay, so the file still starts like a PST and the failure has to come from
  // what the header refers to.
  std::fill(noIndex.begin() + 512, noIndex.end(), '\0');
  cases.emplace_back("everything after the header cleared", noIndex);
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    Write("damaged.pst", bytes);
    WriteProfiles("damaged.pst");
    // No location is set. It plays no part here, because the logon has to fail at opening the
    // store, before a folder is looked for.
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
  // This is the control for the loop above. The same profile and file name now give a message
  // instead of a failed logon, so the failures came from the damage; without it the loop would
  // pass even if no PST could be opened at all.
  EXPECT_EQ(LogOnRaw("", hConnection, error), zv::kResultMessage);
  EXPECT_EQ(error, kNotFoundText);
}

TEST_F(BadInput, AnUnreadableStoreFailsTheLogon) {
  if (::geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
  ::chmod(Path("mailbox.json").c_str(), 0);
  host::H hConnection = nullptr;
  std::string error;
  // Expected and not asserted, so that the mode is given back even when the check fails.
  EXPECT_EQ(LogOnRaw("Mailbox@Inbox", hConnection, error), zv::kResultLogonFailed);
  ::chmod(Path("mailbox.json").c_str(), 0600);
}

TEST_F(BadInput, MemoReferencesOutsideTheSpillFileGiveNullTexts) {
  host::Table& first = Open();
  std::vector<zv::MemoReference> refs = ReadMemos(first);
  ASSERT_EQ(refs.size(), 2u);
  // A second table on the same connection, with a spill file of its own. A reference is only a
  // position and a length within one such file, which is what makes the first table's references
  // foreign here.
  host::Table& second = Open();
  ASSERT_EQ(ReadMemos(second, 1).size(), 1u);  // its spill file holds the first text only

  zv::Result r = -1;
  // Shows first that the reference is good in its own table, so that the null below comes from the
  // other spill file and not from a bad reference.
  EXPECT_EQ(first.FetchMemo(refs[1], r), "Saturday at eight, bring something to eat or drink.");
  // The second text's reference, handed to the data file whose spill file ends before it.
  EXPECT_EQ(second.FetchMemo(refs[1], r), std::nullopt);
  // A reference without a text is no error: the result stays OK and the text is null. The cases
  // below expect the same.
  EXPECT_EQ(r, zv::kResultOk);
  // The first two cases miss by as little as possible, starting right at the end of the last text
  // or running one byte over it. In the last, 0xFFFFFFF0 + 0x20 is 0x100000010, which in 32 bits
  // becomes 0x10 and would seem to lie inside the file, so the bounds have to be checked in a
  // wider type.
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
  // The first text's reference was valid until TermForReading. Now it gives a null text with an OK
  // result, like one that points outside the file.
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
    // A new folder for each case gives the copied driver a path of its own. Loading a path that is
    // already loaded would hand back the same module with its language state.
    const std::string dir = Path(std::string("lang") + std::to_string(++nCopy));
    fs::create_directory(dir);
    const std::string driver = dir + "/" + host::DriverFileName();
    fs::copy_file(ZEDOVOVA_DRIVER_PATH, driver);
    // The name is built from the same key that win.ini gets below as sLanguage. The two must
    // agree, or the driver would not come upon the prepared file and the case would test nothing.
    const std::string module = dir + "/VOVIZ" + c.pszKey + ".so";
    if (std::string(c.pszKey) == "zvjunk") {
      // The literal is split after \x7f because E is a hexadecimal digit and would be taken into
      // the escape. The 15 bytes are the 4 of the ELF magic, three of value 1, the 7 letters of
      // "garbage" and the closing NUL.
      std::ofstream(module, std::ios::binary) << std::string("\x7f" "ELF\x01\x01\x01garbage", 15);
    } else if (std::string(c.pszKey) == "zvdir") {
      fs::create_directory(module);
    } else if (std::string(c.pszKey) == "zvfrgn") {
      fs::copy_file(standin, module);
    } else {
      // The braces matter: with parentheses this statement would declare a stream variable called
      // module and create no file.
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
    // The name comes from the driver's string table, so it shows which strings are in use. With no
    // language module to serve, it has to be the built-in one, and the unusable file must not make
    // the call fail.
    EXPECT_EQ(copy->Calls().SQLFetchDatabaseNameVer17(names, 0, &nCount, 0, 0), zv::kResultOk);
    ASSERT_EQ(nCount, 1);
    EXPECT_STREQ(names[0], "Outlook") << "the driver's own string 2000";
    copy->Calls().SQLFreeDatabaseNameVer17(names, nCount, 0);
    EXPECT_EQ(copy->Calls().SQLTermPhysicalDatabase(0), zv::kResultOk);
    // Asked of the copy and not of s_pDriver: the copy is a module of its own and counts its own
    // allocations.
    if (copy->HasTestControl()) {
      EXPECT_EQ(copy->TestControl(control::kLiveEngineAllocations, 0), 0);
    }
    // Unloaded before its folder is deleted.
    copy.reset();
    fs::remove_all(dir);
  }
  ::unsetenv("ZEDOVOVA_WININI");
}

// ---------------------------------------------------------------------------------------------
// Hostile environments: every case and the result it gives
// ---------------------------------------------------------------------------------------------

// What a call gave: its result and the text it left in the error buffer.
struct Outcome {
  // Starts at a value that is not kResultOk, so a case that returns before it calls the driver
  // cannot pass for a success.
  zv::Result nResult = -1;
  std::string strMessage;
};

class HostileCase : public BadInput {
 protected:
  // A mode-0 logon at `location` to a profile of the stores `stores` (paths as a profile holds
  // them), logged off again when it succeeded.
  Outcome LogOnStores(const std::vector<std::string>& stores,
                      const std::string& location = "Mailbox@Inbox") {
    // The stores are numbered from 1 in the order given, so two paths become Store1 and Store2.
    std::string ini = "[Profiles]\nDefault=Main\n\n[Profile Main]\n";
    for (std::size_t i = 0; i < stores.size(); ++i)
      ini += "Store" + std::to_string(i + 1) + "=" + stores[i] + "\n";
    Write("profiles.ini", ini);
    host::H hConnection = nullptr;
    Outcome o;
    o.nResult = LogOnRaw(location, hConnection, o.strMessage);
    if (o.nResult == zv::kResultOk) X().SQLLogOffSQLServer(hConnection, 0);
    // Puts the usual profile back, because the next case in the table may call Open, which expects
    // the mailbox store.
    WriteProfiles("mailbox.json");
    return o;
  }

  // The Inbox with its memo field selected.
  host::Table& OpenMemos(zv::Result& rSelect) {
    // The result of the selection goes back to the caller unchecked, because the case with the
    // missing spill folder needs it to fail.
    host::Table& table = Open();
    rSelect = table.Select({table.FindField("Message")}, {}, -1);
    return table;
  }
  static Outcome ReadOne(host::Table& table) {
    bool bRead = false;
    std::uint32_t nSkipped = 0;
    Outcome o;
    o.nResult = table.Read(bRead, nSkipped, o.strMessage);
    return o;
  }
  // Both mails' memo texts, the second read giving the outcome; the first must read and its
  // text come back whole.
  Outcome ReadBothMemos() {
    zv::Result rSelect = -1;
    host::Table& table = OpenMemos(rSelect);
    EXPECT_EQ(rSelect, zv::kResultOk);
    Outcome first = ReadOne(table);
    EXPECT_EQ(first.nResult, zv::kResultOk) << first.strMessage;
    const host::Value value = table.Values()[0];
    EXPECT_FALSE(value.bMemoLost);
    EXPECT_EQ(value.strText, "Figures attached.") << "at position " << value.memo.nPosition;
    Outcome second = ReadOne(table);
    // A failed second read is not reported here. Its result and message go back to the caller, for
    // which that failure can be the expected outcome, as in the 4 GiB case.
    if (second.nResult == zv::kResultOk) {
      const host::Value next = table.Values()[0];
      EXPECT_FALSE(next.bMemoLost);
      EXPECT_EQ(next.strText, "Saturday at eight, bring something to eat or drink.")
          << "at position " << next.memo.nPosition;
    }
    return second;
  }
  static std::int32_t Control(std::int32_t nOperation, std::int32_t nArgument) {
    return s_pDriver->TestControl(nOperation, nArgument);
  }
};

TEST_F(HostileCase, EveryCaseGivesItsResult) {
  // Store paths that are no plain files.
  ASSERT_EQ(::mkfifo(Path("pipe.json").c_str(), 0600), 0);
  // Binding is enough to create the socket's file in the folder; nothing listens on it. The
  // descriptor stays open until all cases have run.
  const int nSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(nSocket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("sock.json");
  // Strictly less, which leaves room for the NUL that strcpy writes. A very long temporary path
  // stops the test here instead of overflowing the field.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The target is relative to the link's own folder, so each of these two links names itself and
  // can never be resolved.
  fs::create_symlink("loop.json", Path("loop.json"));
  fs::create_symlink("loop.pst", Path("loop.pst"));
  fs::create_symlink("mailbox.json", Path("link.json"));
  // A folder of MSG files with links to the folder above it and to the root of the file system.
  fs::create_directories(Path("msgs/Inbox"));
  Write("msgs/Inbox/.folder", "IPF.Note\n");
  // Followed as folders, these would make the locations in the store cases real:
  // msgs@up@msgs@Inbox would come back to the Inbox, and msgs@root@tmp would reach /tmp.
  fs::create_directory_symlink("..", Path("msgs/up"));
  fs::create_directory_symlink("/", Path("msgs/root"));

  const std::string kKindEnd = ", not a file or folder a store can be read from";
  // One row is a situation, the result it must give and how to bring it about. An empty strMessage
  // demands an empty error text, not just any text. Rows that set bNeedsHooks use the driver's
  // test control and are passed over where it is not built in.
  struct Case {
    const char* pszWhat;
    zv::Result nResult;
    std::string strMessage;  // the start of the error buffer's text
    std::function<Outcome()> run;
    bool bNeedsHooks = false;
  } kCases[] = {
      // -- the spill file --------------------------------------------------------------------
      {"the spill file's folder does not exist at the query set-up (then: the read)",
       zv::kResultMessage,
       "The memo file cannot be created in '" + Path("gone") + "/': No such file or directory.",
       [&] {
         ::setenv("TMPDIR", Path("gone").c_str(), 1);
         testing::internal::CaptureStderr();
         zv::Result rSelect = -1;
         host::Table& table = OpenMemos(rSelect);
         const std::string shown = testing::internal::GetCapturedStderr();
         ::setenv("TMPDIR", m_dir.Path().c_str(), 1);
         // The selection fails with its own result and shows the reason on stderr; the read that
         // follows brings the same reason as a message. TMPDIR is valid again by then, so the
         // folder named in that message is the one from the set-up.
         EXPECT_EQ(rSelect, zv::kResultFailed);
         EXPECT_NE(shown.find("The memo file cannot be created in"), std::string::npos)
             << "the user is shown why: " << shown;
         return ReadOne(table);
       }},
      {"the file-size limit is reached in the middle of a read", zv::kResultMessage,
       "The memo file cannot grow: File too large (the process's file-size limit is 40 bytes).",
       [&] {
         // Writing past the file-size limit raises SIGXFSZ, which ends a process by default. The
         // driver has to survive that and leave the host's handler as it was, hence the comparison
         // at the end.
         struct sigaction before {};
         ::sigaction(SIGXFSZ, nullptr, &before);
         zv::Result rSelect = -1;
         host::Table& table = OpenMemos(rSelect);
         EXPECT_EQ(rSelect, zv::kResultOk);
         struct rlimit saved {};
         ::getrlimit(RLIMIT_FSIZE, &saved);
         // Only the soft limit is lowered; the hard one stays, so the process may raise it again
         // without privileges.
         struct rlimit small = saved;
         small.rlim_cur = 40;  // the first text (17 bytes) fits, the second (51) does not
         ::setrlimit(RLIMIT_FSIZE, &small);
         Outcome first = ReadOne(table);
         Outcome second = ReadOne(table);
         ::setrlimit(RLIMIT_FSIZE, &saved);
         // Checked only now that the limit is lifted, since a failing check prints, and that
         // output may go to a file the limit would stop as well.
         EXPECT_EQ(first.nResult, zv::kResultOk);
         struct sigaction after {};
         ::sigaction(SIGXFSZ, nullptr, &after);
         EXPECT_EQ(after.sa_handler, before.sa_handler) << "the driver changed SIGXFSZ";
         return second;
       }},
      {"the disk is full in the middle of a read", zv::kResultMessage,
       "The memo file cannot grow: No space left on device.",
       [&] {
         // A body past the space set aside ahead of the texts: its room is asked for alone.
         Write("big.json", R"({"store": "Big", "folders": [{"name": "Inbox", "itemType": "mail",
                               "items": [{"Subject": "Big", "Body": ")" +
                               std::string(3 * 1024 * 1024, 'b') + R"("}]}]})");
         WriteProfiles("big.json");
         host::Connection::Options options;
         options.strProfile = "Main";
         options.strLocation = "Big@Inbox";
         options.strItemType = "Mail";
         Outcome o;
         auto connection = host::Connection::LogOn(*s_pDriver, options, o.nResult, o.strMessage);
         // The connection has its store open by now, so the profile can be put back at once, ahead
         // of the early returns below.
         WriteProfiles("mailbox.json");
         if (connection == nullptr) return o;
         // The nth fallible call of the read failing, until it is the one that asks for room.
         for (std::int32_t n = 1; n < 50; ++n) {
           // A new table for each n, so that a read that failed at an earlier call leaves nothing
           // behind for the next attempt.
           auto table = host::Table::Open(*connection, "Inbox", o.nResult, o.strMessage);
           if (table == nullptr || table->Select({table->FindField("Message")}, {}, -1) != 0)
             return o;
           // Armed after the table is open and the field selected, so the count takes in the calls
           // of the read alone. It is disarmed right after, before the table is closed.
           Control(control::kFailOsCall, n);
           o = ReadOne(*table);
           Control(control::kFailOsCall, 0);
           if (o.strMessage.rfind("The memo file", 0) == 0) break;
         }
         return o;
       },
       true},
      {"texts past 2 GiB in the spill file", zv::kResultOk, "",
       [&] {
         // 8 bytes below 2 GiB: the first text, 17 bytes long, crosses the boundary and the second
         // lies wholly past it. A position treated as signed would turn negative there, and the
         // texts would not come back whole.
         Control(control::kFirstMemoPosition, static_cast<std::int32_t>(0x7FFFFFF8u));
         Outcome o = ReadBothMemos();
         Control(control::kFirstMemoPosition, 0);
         return o;
       },
       true},
      {"a text whose position no memo reference can hold (past 4 GiB)", zv::kResultMessage,
       "The memo file holds 4 GiB of texts: a memo reference cannot point to a text past them.",
       [&] {
         // The cast passes the bits on as -8. The first text starts at 0xFFFFFFF8, which 32 bits
         // still hold, and must read well; 17 bytes on, the position is 0x100000009, too large for
         // a reference, so the second read fails.
         Control(control::kFirstMemoPosition, static_cast<std::int32_t>(0xFFFFFFF8u));
         Outcome o = ReadBothMemos();
         Control(control::kFirstMemoPosition, 0);
         return o;
       },
       true},
      {"a memo reference whose text can no longer be fetched", zv::kResultOk, "",
       [&] {
         zv::Result rSelect = -1;
         host::Table& table = OpenMemos(rSelect);
         Outcome o = ReadOne(table);
         // The order is the point: the record is read, reading ends, and the values are asked for
         // only then, when the length is still known but the text is out of reach.
         EXPECT_EQ(table.TermForReading(), zv::kResultOk);
         EXPECT_TRUE(table.Values()[0].bMemoLost) << "a length without a text is no empty text";
         return o;
       }},
      // -- store paths -----------------------------------------------------------------------
      {"a FIFO as the store", zv::kResultLogonFailed,
       "Stand-in: store file '" + Path("pipe.json") + "' is a FIFO (named pipe)" + kKindEnd,
       [&] {
         ::alarm(60);  // a logon that waits for a writer would wait for ever
         Outcome o = LogOnStores({Path("pipe.json")});
         ::alarm(0);
         return o;
       }},
      {"a socket as the store", zv::kResultLogonFailed,
       "Stand-in: store file '" + socketPath + "' is a socket" + kKindEnd,
       [&] { return LogOnStores({socketPath}); }},
      {"a device as the store", zv::kResultLogonFailed,
       "Stand-in: store file '/dev/null' is a device" + kKindEnd,
       [&] { return LogOnStores({"/dev/null"}); }},
      {"a loop of symbolic links as the store", zv::kResultLogonFailed,
       "Stand-in: store file '" + Path("loop.json") +
           "' cannot be opened: its symbolic links lead back to themselves (Too many levels of "
           "symbolic links)",
       [&] { return LogOnStores({Path("loop.json")}); }},
      {"a loop of symbolic links as a PST store", zv::kResultLogonFailed,
       "Stand-in: store file '" + Path("loop.pst") + "' cannot be opened: its symbolic links",
       [&] { return LogOnStores({Path("loop.pst")}); }},
      {"one store listed under three spellings", zv::kResultOk, "",
       [&] {
         // All three spellings lead to the same file, so the logon has to succeed without a
         // message, as it does for a single store.
         return LogOnStores({"mailbox.json", "./mailbox.json", Path("link.json")});
       }},
      {"an MSG folder's link to the folder above is no folder of the store", zv::kResultMessage,
       kNotFoundText, [&] { return LogOnStores({Path("msgs")}, "msgs@up@msgs@Inbox"); }},
      {"an MSG folder's link to / is no folder of the store", zv::kResultMessage, kNotFoundText,
       [&] { return LogOnStores({Path("msgs")}, "msgs@root@tmp"); }},
      {"the real folders of an MSG store with such links", zv::kResultOk, "",
       [&] { return LogOnStores({Path("msgs")}, "msgs@Inbox"); }},
      // -- boundary records ------------------------------------------------------------------
      {"a table-name pattern that fills its 256 bytes without a NUL", zv::kResultOk, "",
       [&] {
         host::H hConnection = nullptr;
         std::string error;
         EXPECT_EQ(LogOnRaw("Mailbox@Inbox", hConnection, error), zv::kResultOk);
         // Exactly the record, so that a read past the pattern leaves the allocation.
         std::vector<char> request(sizeof(zv::TableNameRequest), '%');
         reinterpret_cast<zv::TableNameRequest*>(request.data())->bWanted = 1;
         char* names[1] = {nullptr};
         std::uint16_t bReturned = 0;
         std::int32_t nCount = 0;
         Outcome o;
         // The error buffer is null here, so the outcome's message stays empty, which the row
         // expects.
         o.nResult = X().SQLFetchTableNameListVer19(
             0, &m_record, names, &bReturned, 0, &nCount,
             reinterpret_cast<const zv::TableNameRequest*>(request.data()), nullptr);
         EXPECT_EQ(nCount, 1) << "'%' times 256 matches every name";
         X().SQLFreeTableNameList(names, nCount, 0);
         X().SQLLogOffSQLServer(hConnection, 0);
         return o;
       }},
      {"an unknown profile", zv::kResultLogonFailed, "Stand-in: no profile is named \"Nobody\"",
       [&] {
         // Made by hand because LogOnRaw always fills in the profile "Main".
         host::H hConnection = nullptr;
         Outcome o;
         std::memset(&m_record, 0, sizeof m_record);
         std::strcpy(m_record.szProfile, "Nobody");
         zv::ExtendableOptions options{};
         options.nSize = sizeof options;
         char szError[zv::kErrorBufferSize] = {};
         o.nResult = X().SQLLogOnSQLServerWithExtendableOptions(&m_record, &hConnection, "", 1,
                                                                &options, szError);
         o.strMessage = zv::FieldText(szError, sizeof szError);
         return o;
       }},
      {"a logon record with no NUL at all", zv::kResultLogonFailed,
       "Stand-in: no profile is named \"" + std::string(200, 'P'),
       [&] {
         host::H hConnection = nullptr;
         Outcome o;
         // Each text field is full and runs straight into the next. The row expects the message to
         // begin with 200 of these letters and the call to return normally with a null handle.
         std::memset(&m_record, 'P', sizeof m_record);
         zv::ExtendableOptions options{};
         options.nSize = sizeof options;
         char szError[zv::kErrorBufferSize];
         // Filled with a letter, so that neither an empty text nor a closing NUL can be there
         // unless the driver wrote it.
         std::memset(szError, 'E', sizeof szError);
         o.nResult = X().SQLLogOnSQLServerWithExtendableOptions(&m_record, &hConnection, "", 1,
                                                                &options, szError);
         o.strMessage = zv::FieldText(szError, sizeof szError);
         EXPECT_EQ(hConnection, nullptr);
         return o;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    if (c.bNeedsHooks && !s_pDriver->HasTestControl()) continue;
    const Outcome o = c.run();
    EXPECT_EQ(o.nResult, c.nResult) << o.strMessage;
    if (c.strMessage.empty()) {
      EXPECT_EQ(o.strMessage, "");
    } else {
      // Only the start is compared. substr clamps to the text's length, so a message that is too
      // short compares as unequal and does not throw.
      EXPECT_EQ(o.strMessage.substr(0, c.strMessage.size()), c.strMessage);
    }
    // The next case has to log on and open its table anew, under the environment it sets up
    // itself. Tables go before the connection, as in TearDown.
    m_tables.clear();
    m_connection.reset();
  }
  ::close(nSocket);
}

// A process killed while it reads (an engine that crashes, or is ended) leaves no spill file:
// the file has no name in its folder from the moment it is open.
TEST_F(HostileCase, AKilledReadLeavesNoSpillFile) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Pending output is written before the fork, so the child does not inherit a copy of it.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child reads a record, says so, and waits to be killed with its spill file open.
    ::close(ready[0]);
    zv::Result rSelect = -1;
    host::Table& table = OpenMemos(rSelect);
    // The selection comes first in the condition, so no read is tried when it failed. The byte is
    // 1 only when both worked, that is, when a spill file is in use.
    const char cRead = rSelect == zv::kResultOk && ReadOne(table).nResult == zv::kResultOk;
    // _exit leaves without the test framework's teardown or exit handlers, which belong to the
    // parent. The loop around pause is there because pause returns after any handled signal.
    if (::write(ready[1], &cRead, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char cRead = 0;
  // If the child dies before it writes, this read returns 0 instead of waiting for ever, but only
  // because the parent has closed its own writing end first.
  const bool bHeard = ::read(ready[0], &cRead, 1) == 1;
  ::close(ready[0]);
  ::kill(pid, SIGKILL);
  int nStatus = 0;
  // The child is killed and reaped before its report is asserted, so a failed check leaves no
  // paused process behind.
  ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
  ASSERT_TRUE(bHeard && cRead == 1) << "the child did not get to read a record";
  EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL);
  for (const std::string& name : m_dir.Entries())
    EXPECT_NE(name.rfind("memo", 0), 0u) << "the killed read left " << name;
}

// ---------------------------------------------------------------------------------------------
// Nothing lost, nothing changed
// ---------------------------------------------------------------------------------------------

TEST_F(BadInput, ASessionLeavesTheStoreAloneAndItsSpillFilePrivate) {
  const std::string store = Path("mailbox.json");
  ::chmod(store.c_str(), 0444);  // a session needs no more than reading
  // Taken after the chmod above, which itself changes the ctime compared at the end.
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
    // A descriptor may be gone by the time its link is read, the one used for this listing among
    // them. With an error code that gives an empty target, which matches neither check, instead of
    // an exception.
    std::error_code ec;
    const fs::path target = fs::read_symlink(fd.path(), ec);
    const int nFd = std::stoi(fd.path().filename().string());
    // Compared by its beginning, because Linux adds " (deleted)" to the target of a file that has
    // no name any more. The store still has its name and is compared whole below.
    if (target.string().rfind(Path("memo"), 0) == 0) {
      struct stat spillStat {};
      ASSERT_EQ(::fstat(nFd, &spillStat), 0);
      // The mask removes the file type and keeps the permission and set-id bits.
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
  // The ctime also moves when only mode, owner or link count change, which the mtime does not
  // show. It is read before the mode is restored below.
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "not even its mode changed";
  EXPECT_EQ(after.st_mode, before.st_mode);
  ::chmod(store.c_str(), 0600);
}

TEST_F(BadInput, ThePasswordAppearsInNoOutputAndNoFile) {
  const char kPassword[] = "pw-7Kq2-unmistakable";
  // Both streams are captured over all the logons and collected before the search, so anything the
  // driver prints is searched together with the messages.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  std::vector<std::string> texts;
  // A good logon, and logons that fail in every way that writes a message.
  for (const char* pszLocation : {"Mailbox@Inbox", "Mailbox@Nowhere", ""}) {
    host::H hConnection = nullptr;
    std::string error;
    zv::Result r = LogOnRaw(pszLocation, hConnection, error, kPassword);
    texts.push_back(error);
    // The whole record is taken with its size, because the password might sit behind a NUL, where
    // a C string would end.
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
  // Read after the last logon, this covers what the session left in the folder, files the test did
  // not write itself included.
  for (const std::string& name : m_dir.Entries()) texts.push_back(ReadFile(Path(name)));
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
  }
}

}  // namespace
