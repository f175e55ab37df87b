// tests/standin/create_object_test.cpp: CreateObject on POSIX: the class registry and factories.
#include "automation/create_object.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "automation/dispids.h"
#include "tests/standin/standin_test_util.h"

namespace {

using automation::DispatchPtr;
using namespace standintest;

class CreateObjectTest : public ::testing::Test {
 protected:
  // Registers `progId` to `module` in a registry file that $ZEDOVOVA_CLASSES names.
  void Register(const std::string& progId, const std::string& module) {
    const std::string strPath = WriteFile(m_dir.Path(), "classes.ini",
                                          "; test registry\n[Other]\nOutlook.Application=/nope\n"
                                          "[Classes]\n" +
                                              progId + " = " + module + "\n");
    m_pEnv.reset();  // restore first, so the new value is not undone by the old one
    m_pEnv = std::make_unique<ScopedEnv>("ZEDOVOVA_CLASSES", strPath.c_str());
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<ScopedEnv> m_pEnv;
};

TEST_F(CreateObjectTest, ARegisteredModuleMakesTheObject) {
  Register("outlook.application", ZV_STANDIN_MODULE);
  DispatchPtr app = automation::CreateObject("Outlook.Application");
  ASSERT_TRUE(app);
  EXPECT_EQ(Call(app, automation::dispid::kGetNamespace, {Text("MAPI")}).Type(),
            automation::VT_DISPATCH);
}

TEST_F(CreateObjectTest, ARelativeModulePathIsTakenFromTheRegistrysFolder) {
  ASSERT_EQ(::symlink(ZV_STANDIN_MODULE, (m_dir.Path() + "/linked.so").c_str()), 0);
  Register("Outlook.Application", "linked.so");
  EXPECT_TRUE(automation::CreateObject("Outlook.Application"));
}

TEST_F(CreateObjectTest, WhatCannotBeMadeGivesNull) {
  struct Case {
    const char* pszWhat;
    std::string strProgId;
    std::string strModule;
  };
  const Case aCases[] = {
      {"missing module", "Outlook.Application", m_dir.Path() + "/missing.so"},
      {"module without factory", "Outlook.Application", ZV_TEST_NO_FACTORY_MODULE},
      {"factory answering null", "Outlook.Application", ZV_TEST_NULL_FACTORY_MODULE},
      {"stand-in asked for another class", "Word.Application", ZV_STANDIN_MODULE},
      {"a file that is no module", "Outlook.Application", m_dir.Path() + "/classes.ini"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    Register(c.strProgId, c.strModule);
    EXPECT_FALSE(automation::CreateObject(c.strProgId));
  }
  // Not registered at all.
  Register("Word.Application", ZV_STANDIN_MODULE);
  EXPECT_FALSE(automation::CreateObject("Outlook.Application"));
  // A registry file that does not exist.
  ScopedEnv missing("ZEDOVOVA_CLASSES", (m_dir.Path() + "/none.ini").c_str());
  EXPECT_FALSE(automation::CreateObject("Outlook.Application"));
}

// A comment longer than any line buffer stays a comment: its tail is not the class's entry.
TEST_F(CreateObjectTest, TheTailOfALongCommentIsNoEntry) {
  const std::string strComment = "; " + std::string(4093, 'c');
  const std::string strPath =
      WriteFile(m_dir.Path(), "classes.ini",
                "[Classes]\n" + strComment + "Outlook.Application=" + ZV_STANDIN_MODULE + "\n");
  ScopedEnv registry("ZEDOVOVA_CLASSES", strPath.c_str());
  EXPECT_FALSE(automation::CreateObject("Outlook.Application"));
}

TEST(CreateObjectDefaultTest, WithoutARegistryTheStandInBesideTheModuleServesOutlook) {
  // This test binary and the stand-in are both built into the bin folder.
  ScopedEnv none("ZEDOVOVA_CLASSES", nullptr);
  EXPECT_TRUE(automation::CreateObject("Outlook.Application"));
  EXPECT_FALSE(automation::CreateObject("Excel.Application"));
}

}  // namespace
