// tests/windows/misaligned_stack_test.cpp: Win32 only. The driver called on a stack that keeps
// only 4-byte alignment, as the engine calls it: every export, reached through a module that
// forwards on a stack 4, 8 or 12 bytes off a 16-byte boundary, reads the sample's folders as the
// driver called directly reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/driver_module.h"
#include "host/engine.h"
#include "tests/support/environment.h"

namespace {

// Reads five sample folders for each of four stack offsets, once through the driver itself and
// once through the forwarding module, and compares the two results as lists of text lines.
// ReadFolder does the reading for either module and flattens the values through Render, so one
// vector comparison covers a whole folder. The fixture names the sample store in the environment
// before a driver is loaded. The offset is state inside the forwarding module, so the attach call
// must come before the reads it is meant to affect.
const char kDriverPath[] = ZEDOVOVA_DRIVER_PATH;
const char kForwarderPath[] = ZEDOVOVA_BIN_DIR "/misaligned_driver.dll";

struct FolderCase {
  const char* pszFolder;
  const char* pszItemType;
};
const FolderCase kFolders[] = {
    {"Inbox", "Mail"}, {"Calendar", "Appointment"},  {"Contacts", "Contact"},
    {"Tasks", "Task"}, {"Journal", "Journal Entry"},
};

// Hexadecimal floating point writes the double without rounding, so values that differ only in
// their last bits still give different text. The kind comes first and keeps apart values of
// different kinds that would otherwise print alike.
void Render(std::ostringstream& out, const host::CValue& v) {
  out << static_cast<int>(v.m_nKind) << ":" << v.m_nInteger << ":" << std::hexfloat << v.m_dDouble
      << ":" << v.m_strText << (v.m_bMemo ? ":memo" : "") << "|";
}

// Every record of `folder` with every field selected in both forms, one line each, then the
// record a lookup of the first record's Subject (a contact's Full Name) finds.
std::vector<std::string> ReadFolder(const host::CDriverModule& driver, const FolderCase& folder) {
  std::vector<std::string> lines;
  // Declared before the connection and the table, so it is destroyed after both.
  host::CSession session(driver);
  EXPECT_EQ(session.InitResult(), zv::kResultOk);
  host::CConnection::COptions options;
  options.m_strLocation = std::string("Personal Folders@") + folder.pszFolder;
  options.m_strItemType = folder.pszItemType;
  zv::Result r = 0;
  std::string error;
  std::unique_ptr<host::CConnection> pConnection =
      host::CConnection::LogOn(driver, options, r, error);
  EXPECT_EQ(r, zv::kResultOk) << error;
  // gtest's ASSERT macros need a function returning void, so failures here are recorded with
  // EXPECT and the function leaves by hand before it would use a null pointer.
  if (pConnection == nullptr) return lines;
  std::unique_ptr<host::CTable> pTable =
      host::CTable::Open(*pConnection, folder.pszFolder, r, error);
  EXPECT_EQ(r, zv::kResultOk) << error;
  if (pTable == nullptr) return lines;
  std::vector<int> all;
  for (std::size_t i = 0; i < pTable->Fields().size(); ++i) all.push_back(static_cast<int>(i));
  int nKeyField = pTable->FindField("Subject");
  // A negative index means the table has no such field; contacts are keyed by their full name
  // instead.
  if (nKeyField < 0) nKeyField = pTable->FindField("Full Name");
  EXPECT_GE(nKeyField, 0);
  EXPECT_EQ(pTable->Select(all, all, nKeyField), zv::kResultOk);
  std::vector<std::uint8_t> firstKey;
  for (;;) {
    bool bRead = false;
    std::uint32_t nSkipped = 0;
    EXPECT_EQ(pTable->Read(bRead, nSkipped, error), zv::kResultOk) << error;
    // Stops at the end of the table, or once 1001 lines are held, so a read that never reports the
    // end cannot hang the test.
    if (!bRead || lines.size() > 1000) break;
    std::ostringstream line;
    for (const host::CValue& v : pTable->Values()) Render(line, v);
    for (const host::CValue& v : pTable->KeyValues()) Render(line, v);
    lines.push_back(line.str());
    if (lines.size() == 1 && nKeyField >= 0) {
      const host::CFieldInfo& key = pTable->Fields()[nKeyField];
      // Built while the first record is still the current one, because the following reads replace
      // the table's values.
      firstKey = host::KeyBytes(pTable->KeyValueOf(nKeyField).m_strText, key.m_nKeySize);
    }
  }
  // An empty folder has no first key to look up and returns no lines at all.
  if (nKeyField >= 0 && !lines.empty()) {
    bool bFound = false;
    EXPECT_EQ(pTable->Lookup(&firstKey, true, bFound, error), zv::kResultOk) << error;
    std::ostringstream line;
    line << "lookup " << bFound << ": ";
    for (const host::CValue& v : pTable->Values()) Render(line, v);
    lines.push_back(line.str());
  }
  return lines;
}

class MisalignedStack : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::SetEnvironment("ZEDOVOVA_STORES",
                                ZEDOVOVA_BIN_DIR "/samples/personal-folders.json");
    testsupport::UnsetEnvironment("ZEDOVOVA_PROFILES");
  }
  void TearDown() override { testsupport::UnsetEnvironment("ZEDOVOVA_STORES"); }
};

TEST_F(MisalignedStack, EveryExportReadsAsOnAnAlignedStack) {
  std::string error;
  std::unique_ptr<host::CDriverModule> pDirect = host::CDriverModule::Load(kDriverPath, error);
  ASSERT_NE(pDirect, nullptr) << error;
  void* pForwarder = host::OpenModule(kForwarderPath, error);
  ASSERT_NE(pForwarder, nullptr) << error;
  using Attach = std::int32_t(__attribute__((stdcall))*)(const char*, std::uint32_t);
  const Attach pAttach =
      reinterpret_cast<Attach>(host::FindSymbol(pForwarder, "ZvMisalignedAttach"));
  ASSERT_NE(pAttach, nullptr);
  // Offset 0 is the control: a difference there comes from the forwarding and not from the
  // alignment. With 4, the stack pointer at the call is 12 modulo 16.
  for (std::uint32_t nMisalign : {0u, 4u, 8u, 12u}) {
    SCOPED_TRACE(testing::Message() << nMisalign << " bytes off");
    // Fills the forwarding table, which is null until the first attach. Later rounds keep the
    // loaded driver and change only the offset.
    ASSERT_EQ(pAttach(kDriverPath, nMisalign), 0);
    std::unique_ptr<host::CDriverModule> pForwarded =
        host::CDriverModule::Load(kForwarderPath, error);
    ASSERT_NE(pForwarded, nullptr) << error;
    for (const FolderCase& folder : kFolders) {
      SCOPED_TRACE(folder.pszFolder);
      const std::vector<std::string> expected = ReadFolder(*pDirect, folder);
      // One record gives two lines, its own and the lookup's, so this keeps two empty results from
      // passing as equal.
      EXPECT_GT(expected.size(), 1u) << "the sample's folder has records";
      EXPECT_EQ(ReadFolder(*pForwarded, folder), expected);
    }
  }
  host::CloseModule(pForwarder);
}

}  // namespace
