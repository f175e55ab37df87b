// tests/language/resource_cache_test.cpp: loading, caching and unloading language modules, and
// the lookups that go through the current resource module. The suite's modules lie beside its
// executable, which is where the cache looks for them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "language/language.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/support/environment.h"
#include "tests/support/modules.h"

namespace {

std::string ModuleDirectory() { return platform::DirectoryPrefixOf(platform::GetOwnModulePath()); }

// The file name of the language module VOVIZ<key>.
std::string ModuleFile(const char* pszKey) {
  return std::string("VOVIZ") + pszKey + testsupport::ModuleSuffix();
}

// Whether the process has the language module of `pszKey` loaded (without loading it).
bool IsLoaded(const char* pszKey) {
  return testsupport::FindLoadedModule(ModuleDirectory() + ModuleFile(pszKey)) != nullptr;
}

class ResourceCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ModuleDirectory().empty());
    ASSERT_TRUE(std::filesystem::path(ModuleDirectory()).is_absolute()) << ModuleDirectory();
    language::UnloadResourceModules();
    language::SetCurrentResourceModule(nullptr);
    ASSERT_TRUE(language::SetLanguageCode("en"));
    testsupport::SetEnvironment("LANG", "C");
  }
  void TearDown() override {
    platform::SetOsCallFailure(0);
    language::UnloadResourceModules();
    EXPECT_FALSE(IsLoaded("de")) << "a module stayed loaded after the unload";
    testsupport::UnsetEnvironment("LANG");
  }
  void Activate() { language::InitResourceCache(platform::GetOwnModule()); }
  // The module of `code` and how many module loads it took.
  platform::ModuleHandle Get(const char* pszCode, long& nLoads) {
    long nBefore = platform::CountOsCalls();
    platform::ModuleHandle module = language::GetResourceModule(pszCode);
    nLoads = platform::CountOsCalls() - nBefore;
    return module;
  }
  platform::ModuleHandle Own() { return platform::GetOwnModule(); }
};

TEST_F(ResourceCacheTest, AnInactiveCacheAnswersNoneAndLoadsNothing) {
  long nLoads = -1;
  EXPECT_EQ(Get("de", nLoads), nullptr);
  EXPECT_EQ(nLoads, 0);
  EXPECT_FALSE(language::IsResourceCacheActive());
}

TEST_F(ResourceCacheTest, TriesTheKeyThenTheKeyWithoutItsLastCharacter) {
  Activate();
  long nLoads = -1;
  platform::ModuleHandle german = Get("deu", nLoads);
  EXPECT_EQ(nLoads, 2);  // VOVIZdeu (absent), then VOVIZde
  ASSERT_NE(german, nullptr);
  EXPECT_NE(german, Own());
  EXPECT_TRUE(IsLoaded("de"));
  // The same key, however it is written, comes from the cache.
  EXPECT_EQ(Get("DEU ", nLoads), german);
  EXPECT_EQ(nLoads, 0);
  EXPECT_EQ(Get("dEu", nLoads), german);
  EXPECT_EQ(nLoads, 0);
  // "de" is its own key: found at the first try.
  EXPECT_NE(Get("de", nLoads), Own());
  EXPECT_EQ(nLoads, 1);
}

TEST_F(ResourceCacheTest, RefusesModulesWithAnotherVersionOrNone) {
  Activate();
  for (const char* pszCode : {"zvbad", "zvnov"}) {
    SCOPED_TRACE(pszCode);
    long nLoads = -1;
    EXPECT_EQ(Get(pszCode, nLoads), Own());
    EXPECT_EQ(nLoads, 2);
    EXPECT_EQ(Get(pszCode, nLoads), Own());  // the refusal is cached too
    EXPECT_EQ(nLoads, 0);
  }
  EXPECT_FALSE(IsLoaded("zvbad"));
  EXPECT_FALSE(IsLoaded("zvnov"));
}

#if !defined(_WIN32)
TEST_F(ResourceCacheTest, RefusesAModuleWhoseVersionExportIsNoFunction) {
  // Calling it would execute data: the module must be refused without a call.
  Activate();
  long nLoads = -1;
  EXPECT_EQ(Get("zvdat", nLoads), Own());
  EXPECT_EQ(nLoads, 2);
  EXPECT_FALSE(IsLoaded("zvdat"));
}
#endif

TEST_F(ResourceCacheTest, CodesThatAreNoPlainNameNeverReachAFile) {
  Activate();
  for (const char* pszCode :
       {"", "   ", "../de", "de/..", "/de", "d.e", "de\\x", "d e", "d\xc3\xa9", "de:x", "de\ty"}) {
    SCOPED_TRACE(pszCode);
    long nLoads = -1;
    EXPECT_EQ(Get(pszCode, nLoads), Own());
    EXPECT_EQ(nLoads, 0);
  }
  // A plain code without a module costs its two tries once.
  long nLoads = -1;
  EXPECT_EQ(Get("xx", nLoads), Own());
  EXPECT_EQ(nLoads, 2);
  EXPECT_EQ(Get("xx", nLoads), Own());
  EXPECT_EQ(nLoads, 0);
}

TEST_F(ResourceCacheTest, AFailedLoadFallsBackAndIsCached) {
  Activate();
  platform::SetOsCallFailure(1);  // VOVIZde fails to load; VOVIZd does not exist
  long nLoads = -1;
  EXPECT_EQ(Get("de", nLoads), Own());
  EXPECT_EQ(nLoads, 2);
  EXPECT_EQ(Get("de", nLoads), Own());
  EXPECT_EQ(nLoads, 0);
}

TEST_F(ResourceCacheTest, LookupsGoThroughTheCurrentModuleUntilTheUnload) {
  // Before any module is selected the driver's own table answers.
  EXPECT_EQ(language::LoadEngineString(2001), "Appointment");
  Activate();
  ASSERT_TRUE(language::SetLanguageCode("de"));
  ASSERT_NE(language::CurrentResourceModule(), nullptr);
  EXPECT_NE(language::CurrentResourceModule(), Own());
  EXPECT_EQ(language::LoadEngineString(2001), "Termin");
  EXPECT_EQ(language::LoadEngineString(2212),
            "Gr\xf6\xdf"
            "e");  // code page 1252 for "de"
  EXPECT_EQ(language::LoadEngineString(4000), " (Benutzerdefiniert)");
  EXPECT_EQ(language::LoadOwnString(2001), "Appointment");
  EXPECT_EQ(language::LoadOwnString(57344), "ZEDOVOVA.DLL");
  std::vector<std::uint8_t> bitmap;
  EXPECT_TRUE(language::LoadResourceBitmap("OUTLOOKS", bitmap));

  language::UnloadResourceModules();
  EXPECT_FALSE(IsLoaded("de"));
  EXPECT_EQ(language::CurrentResourceModule(), nullptr);
  EXPECT_EQ(language::LoadEngineString(2001), "Appointment");
  // With the cache inactive a new code changes only the code.
  ASSERT_TRUE(language::SetLanguageCode("de"));
  EXPECT_EQ(language::CurrentResourceModule(), nullptr);
  EXPECT_EQ(language::LoadEngineString(2001), "Appointment");
  // An id without text is not found.
  std::u16string text = u"stale";
  EXPECT_FALSE(language::LoadResourceString(1, text));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(language::LoadEngineString(1), "");
}

TEST_F(ResourceCacheTest, ConcurrentLanguageChangesLoadEachModuleOnce) {
  Activate();
  const char* const kCodes[] = {"de", "deu", "zvbad", "zvnov", "xx", "DE"};
  long nBefore = platform::CountOsCalls();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &kCodes] {
      for (int i = 0; i < 200; ++i) {
        language::SetLanguageCodeIfValid(kCodes[(t + i) % 6]);
        (void)language::LoadEngineString(2001);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // de 1, deu 2, zvbad 2, zvnov 2, xx 2; "DE" is the key "de". No conversion fails, so every
  // counted OS call beyond the loads is a conversion of the engine string.
  long nLoads = 0;
  for (const char* pszCode : {"de", "deu", "zvbad", "zvnov", "xx"}) {
    long n = -1;
    (void)Get(pszCode, n);
    nLoads += n;
  }
  EXPECT_EQ(nLoads, 0) << "every key must be cached by now";
  EXPECT_EQ(platform::CountOsCalls() - nBefore, 9 + 8 * 200);
}

// =============================================================================================
// The images of the driver's own resources and of the German module
// =============================================================================================

struct BitmapShape {
  std::int32_t nWidth, nHeight;
  std::uint16_t nBitCount;
};

bool ReadBitmapShape(const std::vector<std::uint8_t>& bytes, std::size_t nHeaderAt,
                     BitmapShape& shape) {
  if (bytes.size() < nHeaderAt + 40) return false;
  std::memcpy(&shape.nWidth, &bytes[nHeaderAt + 4], 4);
  std::memcpy(&shape.nHeight, &bytes[nHeaderAt + 8], 4);
  std::memcpy(&shape.nBitCount, &bytes[nHeaderAt + 14], 2);
  return true;
}

TEST(ResourceImages, DataSourceBitmapsAre142By43With4BitsPerPixel) {
  platform::ModuleHandle german = platform::LoadModule(ModuleDirectory() + ModuleFile("de"));
  ASSERT_NE(german, nullptr);
  for (platform::ModuleHandle module : {platform::GetOwnModule(), german}) {
    for (const char* pszName : {"OUTLOOKS", "OUTLOOKU", "OUTLOOKX"}) {
      SCOPED_TRACE(pszName);
      std::vector<std::uint8_t> bytes;
      ASSERT_TRUE(
          resources::LoadModuleImage(module, resources::ImageKind::kBitmap, pszName, bytes));
      ASSERT_GE(bytes.size(), 14u);
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(bytes[1], 'M');
      BitmapShape shape{};
      ASSERT_TRUE(ReadBitmapShape(bytes, 14, shape));
      EXPECT_EQ(shape.nWidth, 142);
      EXPECT_EQ(shape.nHeight, 43);
      EXPECT_EQ(shape.nBitCount, 4);
      // 16 palette entries and 43 rows of 72 bytes (142 pixels of 4 bits, padded to 4 bytes).
      EXPECT_EQ(bytes.size(), 14u + 40u + 64u + 43u * 72u);
    }
  }
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(resources::LoadModuleImage(german, resources::ImageKind::kBitmap, "OUTLOOK", bytes));
  EXPECT_TRUE(bytes.empty());
  platform::FreeModule(german);
}

TEST(ResourceImages, FolderDialogImagesAre16By16) {
  for (std::uint16_t nId : {2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(nId);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(language::LoadResourceIcon(nId, bytes));
    ASSERT_GE(bytes.size(), 6u + 16u);
    EXPECT_EQ(bytes[2], 1);  // an icon file
    EXPECT_EQ(bytes[6], 16);
    EXPECT_EQ(bytes[7], 16);
  }
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(language::LoadResourceBitmap("#137", bytes));
  BitmapShape shape{};
  ASSERT_TRUE(ReadBitmapShape(bytes, 14, shape));
  EXPECT_EQ(shape.nWidth, 16);
  EXPECT_EQ(shape.nHeight, 16);
  EXPECT_FALSE(language::LoadResourceIcon(8, bytes));
}

TEST(ResourceStrings, TheOwnTableKeepsTheTextsExactly) {
  struct {
    std::uint16_t nId;
    std::u16string text;
  } cases[] = {
      {2000, u"Outlook"},
      {2106, u"Unknown"},
      {3001,
       u"Can't find the right folder and/or store in this Profile.\nPlease logon to your "
       u"profile and set the data source location"},
      {4000, u" (User Defined)"},
      {57344, u"ZEDOVOVA.DLL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nId);
    std::u16string text;
    ASSERT_TRUE(resources::LoadModuleString(platform::GetOwnModule(), c.nId, text));
    EXPECT_TRUE(text == c.text);
  }
  std::u16string text;
  EXPECT_FALSE(resources::LoadModuleString(platform::GetOwnModule(), 2001 - 1000, text));
  EXPECT_FALSE(resources::LoadModuleString(nullptr, 2000, text));
}

}  // namespace
