// tests/fuzz/fuzz_fixture_store.cpp: fixture store files: any bytes either open as a whole store
// whose every folder, item and property can be walked, or are refused with an automation error
// that names the file.
#include <cstring>
#include <string>

#include "automation/dispatch.h"
#include "standin/fixture_store.h"
#include "standin/property_table.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr const char* kSourceName = "/fuzz/store.json";

// Reads everything the store offers, a bounded number of folders deep; markers may raise.
void Walk(standin::CStoreFolder& folder, int nDepth, int& nBudget) {
  if (nDepth > 20 || --nBudget < 0) return;
  (void)folder.GetName();
  (void)folder.GetEntryId();
  (void)folder.GetStoreId();
  (void)folder.GetDefaultItemType();
  for (std::size_t i = 0; i < folder.GetItemCount() && nBudget > 0; ++i) {
    --nBudget;
    std::shared_ptr<standin::CStoreItem> pItem = folder.GetItem(i);
    FUZZ_CHECK(pItem != nullptr);
    for (std::size_t u = 0; u < pItem->GetUserPropertyCount(); ++u) (void)pItem->GetUserProperty(u);
    (void)pItem->HasRecurrencePattern();
    bool bRecurring = false;
    (void)pItem->GetStoredIsRecurring(bRecurring);
  }
  for (std::size_t i = 0; i < folder.GetFolderCount(); ++i) {
    std::shared_ptr<standin::CStoreFolder> pChild = folder.GetFolder(i);
    FUZZ_CHECK(pChild != nullptr);
    Walk(*pChild, nDepth + 1, nBudget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  std::string text(reinterpret_cast<const char*>(pData), nSize);
  std::shared_ptr<standin::CStore> pStore;
  try {
    pStore = standin::ParseFixtureStore(text, kSourceName);
  } catch (const automation::AutomationError& e) {
    // A refusal names the file, so a person can find the fault.
    FUZZ_CHECK(std::string(e.what()).find(kSourceName) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(pStore != nullptr);
  std::shared_ptr<standin::CStoreFolder> pRoot = pStore->GetRootFolder();
  FUZZ_CHECK(pRoot != nullptr);
  FUZZ_CHECK(pStore->FindFolder(pRoot->GetEntryId()) == pRoot);
  int nBudget = 2000;
  try {
    Walk(*pRoot, 0, nBudget);
  } catch (const automation::AutomationError& e) {
    // A marker made a member raise, as the file asked. An item is read back from the very text
    // the store opened from, so it never fails as read from a changed file: that would mean the
    // open noted the wrong bytes for it.
    FUZZ_CHECK(std::string(e.what()).find("changed since it was opened") == std::string::npos);
  }
  return 0;
}
