// tests/e2e/language_e2e_test.cpp: initialisation, language selection, the database name and the
// bitmap, through the exports of a fresh copy of the driver with its language modules beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "abi/test_control.h"
#include "host/driver_module.h"
#include "tests/support/environment.h"
#include "tests/support/modules.h"
#include "tests/support/profile_language.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kModuleSuffix = testsupport::ModuleSuffix();
void* LoadedModule(const std::string& path) { return testsupport::FindLoadedModule(path); }

// The test-only language modules, built beside the language suite.
std::string TestModuleDirectory() { return std::string(ZEDOVOVA_BIN_DIR) + "/../tests/language/"; }

// Language state is process-wide and lives as long as the module, so every test loads its own
// copy of the driver, under a new name, in a directory of its own with the chosen modules.
class LanguageE2E : public ::testing::Test {
 protected:
  void TearDown() override {
    m_pDriver.reset();
    m_pProfile.reset();
  }
  // Copies the driver and the named language modules ("de" from bin/, test keys from the
  // language suite), writes the profile and loads the copy.
  void Load(std::initializer_list<const char*> keys, const char* pszProfileLanguage) {
    std::string dir = m_tempDir.Path() + "/";
    m_strDriverPath = dir + "copy_" + std::to_string(++m_nCopies) + host::DriverFileName();
    fs::copy_file(ZEDOVOVA_DRIVER_PATH, m_strDriverPath, fs::copy_options::overwrite_existing);
    for (const char* pszKey : keys) {
      std::string file = std::string("VOVIZ") + pszKey + kModuleSuffix;
      std::string from = std::string(pszKey) == "de" ? std::string(ZEDOVOVA_BIN_DIR) + "/" + file
                                                     : TestModuleDirectory() + file;
      ASSERT_TRUE(fs::exists(from)) << from;
      fs::copy_file(from, dir + file, fs::copy_options::overwrite_existing);
    }
    m_pDriver.reset();
    m_pProfile.reset();
    m_pProfile = std::make_unique<testsupport::ScopedProfileLanguage>(
        m_tempDir.Path(), pszProfileLanguage ? pszProfileLanguage : "");
    std::string error;
    m_pDriver = host::DriverModule::Load(m_strDriverPath, error);
    ASSERT_NE(m_pDriver, nullptr) << error;
  }
  const host::Exports& X() { return m_pDriver->Calls(); }
  std::string ModulePath(const char* pszKey) {
    return m_tempDir.Path() + "/VOVIZ" + pszKey + kModuleSuffix;
  }
  // The module the bitmap call answers, and the name it hands out (freed again).
  void* BitmapModule() {
    void* module = nullptr;
    char* pszName = nullptr;
    EXPECT_EQ(X().SQLFetchDatabasebitmap(&module, &pszName, 0), 0);
    EXPECT_STREQ(pszName, "OUTLOOK");
    m_pBitmapName = pszName;
    return module;
  }
  void FreeBitmapName() {
    EXPECT_EQ(X().SQLFreeDatabasebitmap(&m_pBitmapName, 0), 0);
    EXPECT_EQ(m_pBitmapName, nullptr);
  }
  std::string DatabaseName(zv::Result nExpected = 0) {
    char* names[1] = {nullptr};
    std::uint16_t nCount = 7;
    EXPECT_EQ(X().SQLFetchDatabaseNameVer17(names, 0, &nCount, 0, 0), nExpected);
    std::string name = names[0] != nullptr ? names[0] : "";
    EXPECT_EQ(nCount, names[0] != nullptr ? 1 : 0);
    EXPECT_EQ(X().SQLFreeDatabaseNameVer17(names, nCount, 0), 0);
    return name;
  }
  std::int32_t Capability13() {
    std::int32_t nAnswer = -1;
    EXPECT_EQ(X().SQLGetCapability(0, 0, 13, &nAnswer, 0), 0);
    return nAnswer;
  }
  std::int32_t LiveAllocations() {
    return m_pDriver->TestControl(zv::test_control::kLiveEngineAllocations, 0);
  }

  testsupport::TempDir m_tempDir;
  std::unique_ptr<testsupport::ScopedProfileLanguage> m_pProfile;
  std::unique_ptr<host::DriverModule> m_pDriver;
  std::string m_strDriverPath;
  int m_nCopies = 0;
  char* m_pBitmapName = nullptr;
};

TEST_F(LanguageE2E, InitialisationSelectsTheProfilesLanguageUntilTermination) {
  Load({"de"}, "deu");  // "deu" finds VOVIZde after trying VOVIZdeu
  ASSERT_EQ(X().SQLInitPhysicalDatabase(0), 0);
  void* german = LoadedModule(ModulePath("de"));
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(DatabaseName(), "Outlook");  // the German module's text of string 2000
  EXPECT_EQ(BitmapModule(), german);
  FreeBitmapName();  // initialisation set the cache up: freeing the name unloads nothing
  EXPECT_NE(LoadedModule(ModulePath("de")), nullptr);
  EXPECT_EQ(Capability13(), 1);
  EXPECT_EQ(X().SQLTermPhysicalDatabase(0), 0);
  EXPECT_EQ(LoadedModule(ModulePath("de")), nullptr);
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(LanguageE2E, ARepeatedCodeComesFromTheCacheWithoutLoading) {
  Load({"de"}, "");
  ASSERT_EQ(X().SQLInitPhysicalDatabase(0), 0);
  EXPECT_EQ(LoadedModule(ModulePath("de")), nullptr);
  EXPECT_EQ(X().SetPLangCode("deu"), 0);
  void* german = LoadedModule(ModulePath("de"));
  ASSERT_NE(german, nullptr);
  // Any module load from here on fails: "DEU " is the cached key "deu" and must load nothing.
  m_pDriver->TestControl(zv::test_control::kFailOsCall, 1);
  EXPECT_EQ(X().SetPLangCode("DEU "), 0);
  EXPECT_EQ(BitmapModule(), german);
  FreeBitmapName();
  m_pDriver->TestControl(zv::test_control::kFailOsCall, 0);
  // A code of 6 characters is ignored: German stays selected.
  EXPECT_EQ(X().SetPLangCode("zh_cnx"), 0);
  EXPECT_EQ(BitmapModule(), german);
  FreeBitmapName();
  EXPECT_EQ(X().SQLTermPhysicalDatabase(0), 0);
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(LanguageE2E, AModuleWithTheWrongVersionIsUnloadedAndNeverUsed) {
  Load({"de", "zvbad", "zvnov"}, "de");
  ASSERT_EQ(X().SQLInitPhysicalDatabase(0), 0);
  void* german = BitmapModule();
  FreeBitmapName();
  ASSERT_EQ(german, LoadedModule(ModulePath("de")));
  for (const char* pszCode : {"zvbad", "zvnov"}) {
    SCOPED_TRACE(pszCode);
    EXPECT_EQ(X().SetPLangCode(pszCode), 0);
    void* module = BitmapModule();
    FreeBitmapName();
    EXPECT_NE(module, nullptr);
    EXPECT_NE(module, german);  // the driver's own module
    EXPECT_EQ(LoadedModule(ModulePath(pszCode)), nullptr);
  }
  EXPECT_EQ(X().SQLTermPhysicalDatabase(0), 0);
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(LanguageE2E, ABitmapCallBeforeInitialisationOwnsTheCache) {
  Load({"de"}, "de");
  void* german = BitmapModule();
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(german, LoadedModule(ModulePath("de")));
  // Termination does not unload what the bitmap call set up ...
  EXPECT_EQ(X().SQLTermPhysicalDatabase(0), 0);
  EXPECT_NE(LoadedModule(ModulePath("de")), nullptr);
  // ... freeing the bitmap's name does.
  FreeBitmapName();
  EXPECT_EQ(LoadedModule(ModulePath("de")), nullptr);
  // The next bitmap call sets the cache up again.
  void* again = BitmapModule();
  EXPECT_EQ(again, LoadedModule(ModulePath("de")));
  EXPECT_NE(again, nullptr);
  FreeBitmapName();
  EXPECT_EQ(LoadedModule(ModulePath("de")), nullptr);
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(LanguageE2E, LanguageModulesComeFromTheDriversDirectoryOnly) {
  // The German module lies in the current directory and on the search path, never beside the
  // driver: a loader search by bare name would find it there.
  Load({}, "");
  const std::string strElsewhere = m_tempDir.Path() + "/elsewhere";
  fs::create_directory(strElsewhere);
  const std::string strFile = std::string("VOVIZde") + kModuleSuffix;
  fs::copy_file(std::string(ZEDOVOVA_BIN_DIR) + "/" + strFile, strElsewhere + "/" + strFile);
  const fs::path oldDirectory = fs::current_path();
  const char* pszOldPath = std::getenv("PATH");
  const std::string strOldPath = pszOldPath != nullptr ? pszOldPath : "";
  fs::current_path(strElsewhere);
  testsupport::SetEnvironment("PATH",
                              strElsewhere + (kModuleSuffix == ".dll" ? ";" : ":") + strOldPath);
  ASSERT_EQ(X().SQLInitPhysicalDatabase(0), 0);
  void* own = BitmapModule();  // no language selected: the driver's own resources
  FreeBitmapName();
  EXPECT_EQ(X().SetPLangCode("de"), 0);
  EXPECT_EQ(BitmapModule(), own);
  FreeBitmapName();
  EXPECT_EQ(LoadedModule(strElsewhere + "/" + strFile), nullptr);
  EXPECT_EQ(X().SQLTermPhysicalDatabase(0), 0);
  fs::current_path(oldDirectory);
  if (strOldPath.empty()) {
    testsupport::UnsetEnvironment("PATH");
  } else {
    testsupport::SetEnvironment("PATH", strOldPath);
  }
  EXPECT_EQ(LiveAllocations(), 0);
}

TEST_F(LanguageE2E, AFailedInitialisationMarksCapability13UntilTheModuleIsLoadedAgain) {
  Load({}, "");
  EXPECT_EQ(Capability13(), 1);
  EXPECT_EQ(DatabaseName(2), "");  // nothing prepared yet
  m_pDriver->TestControl(zv::test_control::kFailEngineAllocation, 1);
  EXPECT_EQ(X().SQLInitPhysicalDatabase(0), 2);
  EXPECT_EQ(Capability13(), 2);
  EXPECT_EQ(DatabaseName(2), "");
  ASSERT_EQ(X().SQLInitPhysicalDatabase(0), 0);
  EXPECT_EQ(Capability13(), 2);  // a later success does not clear the marker
  EXPECT_EQ(DatabaseName(), "Outlook");
  EXPECT_EQ(X().SQLTermPhysicalDatabase(0), 0);
  EXPECT_EQ(LiveAllocations(), 0);
  Load({}, "");
  EXPECT_EQ(Capability13(), 1);
}

TEST_F(LanguageE2E, DatabaseNameCopiesFailWithoutACount) {
  Load({}, "");
  ASSERT_EQ(X().SQLInitPhysicalDatabase(0), 0);
  m_pDriver->TestControl(zv::test_control::kFailEngineAllocation, 1);
  EXPECT_EQ(DatabaseName(2), "");
  void* module = nullptr;
  char* pszName = reinterpret_cast<char*>(1);
  m_pDriver->TestControl(zv::test_control::kFailEngineAllocation, 1);
  EXPECT_EQ(X().SQLFetchDatabasebitmap(&module, &pszName, 0), 2);
  EXPECT_EQ(pszName, nullptr);
  EXPECT_EQ(X().SQLTermPhysicalDatabase(0), 0);
  EXPECT_EQ(LiveAllocations(), 0);
}

}  // namespace
