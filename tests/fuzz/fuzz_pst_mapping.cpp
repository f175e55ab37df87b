// tests/fuzz/fuzz_pst_mapping.cpp: the PST mapping: an input that starts like a PST file ("!BDN")
// is opened as one and every folder, item and property of it read; any other input is a
// recurrence blob (appointment or task form), a multi-valued string blob, a text value, a time
// zone (structure or definition), a property definition stream or a verb stream, by its first
// byte. Damaged data is refused with an automation
// error or a false answer, never more.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "standin/mapi_props.h"
#include "standin/mapi_streams.h"
#include "standin/property_table.h"
#include "standin/pst_store.h"
#include "standin/recurrence_blob.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void WalkItem(standin::CStoreItem& item) {
  std::size_t nDefs = 0;
  const standin::CPropertyDef* pDefs = standin::GetPropertyTable(nDefs);
  for (std::size_t i = 0; i < nDefs; ++i) {
    automation::Variant value;
    try {
      (void)item.GetProperty(pDefs[i], value);
      (void)item.GetPatternProperty(pDefs[i], value);
    } catch (const automation::AutomationError&) {
      // A property of another kind, or one the file cannot give.
    }
  }
  for (std::size_t u = 0; u < item.GetUserPropertyCount(); ++u) (void)item.GetUserProperty(u);
  (void)item.HasRecurrencePattern();
}

void Walk(standin::CStoreFolder& folder, int nDepth, int& nBudget) {
  if (nDepth > 20 || --nBudget < 0) return;
  (void)folder.GetName();
  (void)folder.GetEntryId();
  (void)folder.GetDefaultItemType();
  for (std::size_t i = 0; i < folder.GetItemCount() && nBudget > 0; ++i, --nBudget) {
    try {
      std::shared_ptr<standin::CStoreItem> pItem = folder.GetItem(i);
      if (pItem != nullptr) WalkItem(*pItem);
    } catch (const automation::AutomationError&) {
      // A damaged item: the others stay readable.
    }
  }
  for (std::size_t i = 0; i < folder.GetFolderCount(); ++i) {
    try {
      std::shared_ptr<standin::CStoreFolder> pChild = folder.GetFolder(i);
      if (pChild != nullptr) Walk(*pChild, nDepth + 1, nBudget);
    } catch (const automation::AutomationError&) {
    }
  }
}

void OpenAsPst(const std::uint8_t* pData, std::size_t nSize) {
  static const std::string s_strPath = [] {
    const char* pszTmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(pszTmp != nullptr && *pszTmp != '\0' ? pszTmp : "/tmp") + "/zvfuzzpstXXXXXX";
    int fd = ::mkstemp(pattern.data());
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
    std::atexit([] { std::remove(s_strPath.c_str()); });
    return pattern;
  }();
  std::FILE* pFile = std::fopen(s_strPath.c_str(), "wb");
  FUZZ_CHECK(pFile != nullptr);
  FUZZ_CHECK(std::fwrite(pData, 1, nSize, pFile) == nSize);
  std::fclose(pFile);
  try {
    std::shared_ptr<standin::CStore> pStore = standin::OpenPstStore(s_strPath, "");
    FUZZ_CHECK(pStore != nullptr);
    std::shared_ptr<standin::CStoreFolder> pRoot = pStore->GetRootFolder();
    int nBudget = 500;
    if (pRoot != nullptr) Walk(*pRoot, 0, nBudget);
  } catch (const automation::AutomationError& e) {
    FUZZ_CHECK(std::string(e.what()).find(s_strPath) != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize >= 4 && std::memcmp(pData, "!BDN", 4) == 0) {
    OpenAsPst(pData, nSize);
    return 0;
  }
  if (nSize == 0) return 0;
  const std::uint8_t* p = pData + 1;
  const std::size_t n = nSize - 1;
  if (pData[0] == 0xE0 || pData[0] == 0xE1) {
    standin::CTimeZone zone;
    std::string error;
    const bool bOk = pData[0] == 0xE0 ? standin::DecodeTimeZoneStruct(p, n, zone, error)
                                      : standin::DecodeTimeZoneDefinition(p, n, zone, error);
    if (!bOk) {
      FUZZ_CHECK(!error.empty());
      return 0;
    }
    FUZZ_CHECK(!zone.m_rules.empty());
    // Biases are at most a day each: a wall time is at most two days from its UTC time.
    for (std::int64_t nWall : {0LL, 219000000LL, 1000000000LL, 0x5AE980DFLL}) {
      const std::int64_t nUtc = standin::UtcMinutesOfWallTime(zone, nWall);
      FUZZ_CHECK(nUtc - nWall <= 2880 && nWall - nUtc <= 2880);
    }
    return 0;
  }
  if (pData[0] == 0xE2) {
    std::vector<standin::CFieldDefinition> fields;
    if (standin::ParsePropertyDefinitionStream(p, n, fields)) {
      // Each name is UTF-16 in the stream: at most three bytes of UTF-8 for each two.
      std::size_t nNames = 0;
      for (const standin::CFieldDefinition& field : fields) nNames += field.m_strName.size();
      FUZZ_CHECK(2 * nNames <= 3 * n);
    }
    return 0;
  }
  if (pData[0] == 0xE3) {
    std::string strOptions;
    if (standin::ParseVotingOptions(p, n, strOptions)) FUZZ_CHECK(strOptions.size() <= 3 * n);
    return 0;
  }
  switch (pData[0] % 5) {
    case 0:
    case 1: {
      standin::CRecurrence recurrence;
      std::string error;
      if (!standin::DecodeRecurrenceBlob(p, n, pData[0] % 5 == 0, recurrence, error)) {
        FUZZ_CHECK(!error.empty());
      }
      break;
    }
    case 2: {
      std::vector<std::vector<std::uint8_t>> elements;
      if (standin::ParseMultiValueBlob(p, n, elements)) {
        std::size_t nTotal = 0;
        for (const auto& e : elements) nTotal += e.size();
        FUZZ_CHECK(nTotal <= n);
      }
      break;
    }
    default: {
      std::vector<std::uint8_t> bytes(p, p + n);
      static const unsigned kCodePages[] = {1252, 932, 936, 949, 950, 65001, 1251, 0, 12345};
      const unsigned nCodePage = kCodePages[n % (sizeof kCodePages / sizeof kCodePages[0])];
      std::string text = standin::DecodeText(bytes, pData[0] % 5 == 3, nCodePage);
      (void)text;
      break;
    }
  }
  return 0;
}
