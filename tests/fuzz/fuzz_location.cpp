// tests/fuzz/fuzz_location.cpp: data-source locations: the table name of a location read from a
// logon-record field that need not hold a NUL, splitting off the first folder name, and
// resolving a location in a folder tree with same-named folders and names holding "@".
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/table_names.h"
#include "outlook/session.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/outlook/fake_folders.h"

namespace {

using automation::ol::ItemType;

// The folder tree: two stores; "Inbox" twice under Mailbox, folders named "sales@example.org" and
// "@" (Outlook has no folders without a name).
struct Tree {
  testsupport::CFakeOutlook outlook;
  Tree() {
    auto* pMailbox = outlook.Add(nullptr, "Mailbox", ItemType::kMail);
    auto* pInbox = outlook.Add(pMailbox, "Inbox", ItemType::kMail);
    outlook.Add(pInbox, "Projects", ItemType::kMail);
    auto* pInbox2 = outlook.Add(pMailbox, "Inbox", ItemType::kMail);
    outlook.Add(pInbox2, "Old", ItemType::kMail);
    auto* pSales = outlook.Add(pMailbox, "sales@example.org", ItemType::kContact);
    outlook.Add(pSales, "Leads", ItemType::kContact);
    outlook.Add(pSales, "sales", ItemType::kContact);
    auto* pArchive = outlook.Add(nullptr, "Archive", ItemType::kMail);
    outlook.Add(pArchive, "@", ItemType::kMail);
  }
};

Tree& TheTree() {
  static Tree* pTree = new Tree();  // kept to the end: the objects log their calls into it
  return *pTree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  // A location comes from a 255-byte field of the logon record, NUL or no NUL: an exact-size
  // copy, so reading one byte past the field is a finding.
  const std::size_t nField = nSize < 255 ? nSize : 255;
  std::unique_ptr<char[]> pField(new char[nField == 0 ? 1 : nField]);
  std::memcpy(pField.get(), pData, nField);
  const std::string location(pField.get(), strnlen(pField.get(), nField));

  std::string name = zv::TableNameOfLocation(pField.get(), nField);
  FUZZ_CHECK(name.size() <= 512);
  FUZZ_CHECK(name.find('@') == std::string::npos);
  FUZZ_CHECK(location.size() >= name.size() &&
             location.compare(location.size() - name.size(), name.size(), name) == 0);

  std::string head, rest;
  outlook::SplitLocation(head, rest, location);
  const std::size_t nAt = location.find('@');
  if (nAt == std::string::npos) {
    FUZZ_CHECK(head == location && rest.empty());
  } else {
    FUZZ_CHECK(head == location.substr(0, nAt) && rest == location.substr(nAt + 1));
  }

  // A folder found for a location is one whose path, joined with "@", is that location.
  Tree& tree = TheTree();
  automation::DispatchDriver nameSpace(automation::DispatchPtr::Share(&tree.outlook.NameSpace()));
  std::string entryId, storeId;
  char szMessage[255] = "untouched";
  bool bFound = false;
  try {
    bFound = outlook::ResolveFolder(nameSpace, location, entryId, storeId, szMessage);
  } catch (const automation::AutomationError&) {
    FUZZ_CHECK(false);  // the tree answers every call
  }
  if (bFound) {
    std::string path = entryId;
    for (char& c : path)
      if (c == '/') c = '@';
    // A last "@" with nothing after it ends the path as no "@" does (no folder has an empty name).
    FUZZ_CHECK(path == location || path + "@" == location);
    FUZZ_CHECK(std::strcmp(szMessage, "untouched") == 0);
  } else {
    FUZZ_CHECK(std::strcmp(szMessage, "untouched") != 0);  // the message says what is wrong
  }
  return 0;
}
