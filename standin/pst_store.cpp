// standin/pst_store.cpp: PST and OST stores: folders and items through libpff, into bags.
#include "standin/pst_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "automation/dispatch.h"
#include "standin/error.h"
#include "standin/file_identity.h"
#include "standin/mapi_item.h"
#include "standin/mapi_props.h"
#include "standin/mapi_types.h"
#include "standin/pff_handle.h"

namespace standin {
namespace {

using automation::AutomationError;

// libpff's access flag for reading (LIBPFF_ACCESS_FLAG_READ).
constexpr int kOpenRead = 0x01;

std::atomic<long> g_nFilesOpened{0};
std::atomic<std::int64_t> g_nQuietNanoseconds{std::int64_t{kPstQuietSeconds} * 1000000000};

// The text of a libpff error (its last, most specific line), freeing it.
std::string TakeError(CPffError& error) {
  if (error == nullptr) return "libpff gave no reason";
  char buffer[2048] = {};
  ::libpff_error_sprint(error.get(), buffer, sizeof(buffer));
  error.reset();
  std::string strText = buffer;
  while (!strText.empty() && (strText.back() == '\n' || strText.back() == ' ')) strText.pop_back();
  const std::size_t nLast = strText.rfind('\n');
  if (nLast != std::string::npos) strText.erase(0, nLast + 1);
  return strText.empty() ? "libpff gave no reason" : strText;
}

class CPstFolder;

// The open file, shared by its store, folders and items; closed when the last of them goes.
class CPstFile {
 public:
  CPstFile(CPffFile file, std::string strPath, unsigned nCodePage)
      : m_file(std::move(file)), m_strPath(std::move(strPath)), m_nCodePage(nCodePage) {}

  libpff_file_t* File() { return m_file.get(); }
  std::recursive_mutex& Mutex() { return m_mutex; }
  const std::string& Path() const { return m_strPath; }
  // The code page of 8-bit texts that nothing of their own names one for (folder names).
  unsigned CodePage() const { return m_nCodePage; }
  Guid m_recordKey{};
  std::string m_strStoreId;
  // The folders read so far by node ID, so that one found by its EntryID is the one its
  // parent keeps (its lists already read); guarded by the mutex.
  std::map<std::uint32_t, std::weak_ptr<CPstFolder>> m_folders;

 private:
  CPffFile m_file;
  std::string m_strPath;
  unsigned m_nCodePage;
  std::recursive_mutex m_mutex;
};

// Reads record set `nSet` of `pItem` into `bag`: every entry, named ones under their property
// set and LID or name. Multi-valued strings and binaries are split from their raw bytes, as
// libpff's own multi-value reader loses them.
void ReadRecordSet(libpff_item_t* pItem, int nSet, CPropertyBag& bag, const std::string& strWhat) {
  CPffError error;
  CPffRecordSet set;
  if (::libpff_item_get_record_set_by_index(pItem, nSet, OutPtr(set), OutPtr(error)) != 1)
    ThrowStandIn(strWhat + ": its properties cannot be read: " + TakeError(error));
  int nEntries = 0;
  if (::libpff_record_set_get_number_of_entries(set.get(), &nEntries, OutPtr(error)) != 1)
    ThrowStandIn(strWhat + ": its properties cannot be read: " + TakeError(error));
  for (int i = 0; i < nEntries; ++i) {
    CPffRecordEntry entry;
    if (::libpff_record_set_get_entry_by_index(set.get(), i, OutPtr(entry), OutPtr(error)) != 1) {
      ThrowStandIn(strWhat + ": property " + std::to_string(i) +
                   " cannot be read: " + TakeError(error));
    }
    libpff_record_entry_t* pEntry = entry.get();
    std::uint32_t nId = 0, nType = 0;
    size_t nSize = 0;
    bool bOk = ::libpff_record_entry_get_entry_type(pEntry, &nId, OutPtr(error)) == 1 &&
               ::libpff_record_entry_get_value_type(pEntry, &nType, OutPtr(error)) == 1;
    CMapiValue value;
    value.m_nType = static_cast<std::uint16_t>(nType);
    if (bOk) {
      const int nHas = ::libpff_record_entry_get_data_size(pEntry, &nSize, OutPtr(error));
      if (nHas == -1) bOk = false;
      if (nHas == 1 && nSize > 0) {
        value.m_data.resize(nSize);
        if (::libpff_record_entry_get_data(pEntry, value.m_data.data(), nSize, OutPtr(error)) != 1)
          bOk = false;
      }
    }
    CPropertyKey key = CPropertyKey::Tag(static_cast<std::uint16_t>(nId));
    if (bOk && nId >= 0x8000) {
      libpff_name_to_id_map_entry_t* pName = nullptr;
      const int nNamed =
          ::libpff_record_entry_get_name_to_id_map_entry(pEntry, &pName, OutPtr(error));
      if (nNamed == -1) {
        bOk = false;
      } else if (nNamed == 1) {
        Guid guid{};
        std::uint8_t nKind = 0;
        ::libpff_name_to_id_map_entry_get_guid(pName, guid.data(), guid.size(), nullptr);
        ::libpff_name_to_id_map_entry_get_type(pName, &nKind, nullptr);
        if (nKind == 's') {
          size_t nLength = 0;
          std::string strName;
          if (::libpff_name_to_id_map_entry_get_utf8_string_size(pName, &nLength, nullptr) == 1 &&
              nLength > 0) {
            std::vector<std::uint8_t> name(nLength);
            if (::libpff_name_to_id_map_entry_get_utf8_string(pName, name.data(), nLength,
                                                              nullptr) == 1) {
              strName.assign(reinterpret_cast<const char*>(name.data()));
            }
          }
          key = CPropertyKey::Name(guid, strName);
        } else {
          std::uint32_t nLid = 0;
          ::libpff_name_to_id_map_entry_get_number(pName, &nLid, nullptr);
          key = CPropertyKey::Lid(guid, nLid);
        }
        // The map entry belongs to the record entry; libpff frees it with the entry.
      }
    }
    entry.reset();
    if (!bOk) {
      char aId[16];
      std::snprintf(aId, sizeof(aId), "0x%04X", nId);
      ThrowStandIn(strWhat + ": property " + aId + " cannot be read: " + TakeError(error));
    }
    if (nType == kPtMvUnicode || nType == kPtMvString8 || nType == kPtMvBinary) {
      // A malformed list reads as having no elements rather than failing the whole item.
      if (!ParseMultiValueBlob(value.m_data.data(), value.m_data.size(), value.m_elements))
        value.m_elements.clear();
    }
    bag.Set(key, std::move(value));
  }
}

std::string TextProperty(const CPropertyBag& bag, std::uint16_t nTag, unsigned nCodePage) {
  const CMapiValue* pValue = bag.Find(CPropertyKey::Tag(nTag));
  if (pValue == nullptr || (pValue->m_nType != kPtUnicode && pValue->m_nType != kPtString8))
    return {};
  return DecodeText(pValue->m_data, pValue->m_nType == kPtUnicode, nCodePage);
}

// The recipient rows of a message: their types and display names, 8-bit ones in `nCodePage`.
void ReadRecipients(libpff_item_t* pMessage, CPropertyBag& bag, unsigned nCodePage,
                    const std::string& strWhat) {
  CPffError error;
  CPffItem recipients;
  const int nHas = ::libpff_message_get_recipients(pMessage, OutPtr(recipients), OutPtr(error));
  if (nHas == -1) ThrowStandIn(strWhat + ": its recipients cannot be read: " + TakeError(error));
  bag.m_bHasRecipientTable = true;
  if (nHas == 0) return;
  int nRows = 0;
  if (::libpff_item_get_number_of_record_sets(recipients.get(), &nRows, OutPtr(error)) != 1)
    ThrowStandIn(strWhat + ": its recipients cannot be read: " + TakeError(error));
  for (int i = 0; i < nRows; ++i) {
    CPropertyBag row;
    ReadRecordSet(recipients.get(), i, row, strWhat + ", recipient " + std::to_string(i + 1));
    CRecipient recipient;
    const CMapiValue* pType = row.Find(CPropertyKey::Tag(0x0C15));
    if (pType != nullptr && pType->m_nType == kPtLong && pType->m_data.size() >= 4)
      recipient.m_nType = static_cast<std::int32_t>(ReadLe32(pType->m_data.data()));
    recipient.m_strName = TextProperty(row, 0x3001, nCodePage);
    bag.m_recipients.push_back(std::move(recipient));
  }
}

std::string EntryIdOf(const CPstFile& file, std::uint32_t nNid) {
  std::uint8_t aId[24] = {};
  for (std::size_t i = 0; i < 16; ++i) aId[4 + i] = file.m_recordKey[i];
  for (int i = 0; i < 4; ++i) aId[20 + i] = static_cast<std::uint8_t>(nNid >> (8 * i));
  return HexOf(aId, sizeof(aId));
}

class CPstFolder final : public CStoreFolder, public std::enable_shared_from_this<CPstFolder> {
 public:
  // `strName` replaces the folder's own name when not empty (the top folder).
  CPstFolder(std::shared_ptr<CPstFile> pFile, CPffItem item, const std::string& strName)
      : m_pFile(std::move(pFile)), m_item(std::move(item)) {
    CPffError error;
    (void)::libpff_item_get_identifier(m_item.get(), &m_nNid, OutPtr(error));
    CPropertyBag bag;
    ReadRecordSet(m_item.get(), 0, bag,
                  "folder " + std::to_string(m_nNid) + " of '" + m_pFile->Path() + "'");
    m_strName = strName.empty() ? TextProperty(bag, 0x3001, m_pFile->CodePage()) : strName;
    m_strClass = TextProperty(bag, 0x3613, m_pFile->CodePage());
    // The counts are read when first asked for: the item count reads the folder's whole
    // contents table, which a folder only passed on the way to another never needs.
  }
  ~CPstFolder() override {
    std::lock_guard<std::recursive_mutex> lock(m_pFile->Mutex());
    m_item.reset();
  }

  bool Raises(const std::string&) const override { return false; }
  std::string GetName() override { return m_strName; }
  std::string GetEntryId() override { return EntryIdOf(*m_pFile, m_nNid); }
  std::string GetStoreId() override { return m_pFile->m_strStoreId; }

  std::int32_t GetDefaultItemType() override {
    std::int32_t nType = 0;
    if (ItemTypeOfContainerClass(m_strClass, nType)) return nType;
    std::lock_guard<std::recursive_mutex> lock(m_pFile->Mutex());
    if (m_nDefaultType < 0) {
      // Without a class the folder holds what its first item is; an empty one is a mail folder.
      m_nDefaultType = 0;
      if (ItemCount() > 0) {
        auto pItem = std::static_pointer_cast<CMapiItem>(GetItem(0));
        try {
          m_nDefaultType = ItemTypeOfKind(KindOfBag(pItem->Bag(), ItemKind::kMail));
        } catch (const AutomationError&) {
          // A damaged first item raises when it is read; the folder stays a mail folder.
        }
      }
    }
    return m_nDefaultType;
  }

  std::size_t GetFolderCount() override {
    std::lock_guard<std::recursive_mutex> lock(m_pFile->Mutex());
    return FolderCount();
  }

  // Subfolders are kept once read: a store kept for later logons walks its tree only once.
  std::shared_ptr<CStoreFolder> GetFolder(std::size_t nIndex) override {
    std::lock_guard<std::recursive_mutex> lock(m_pFile->Mutex());
    const bool bKept = nIndex < FolderCount();
    if (bKept && m_subfolders[nIndex] != nullptr) return m_subfolders[nIndex];
    CPffError error;
    CPffItem sub;
    if (::libpff_folder_get_sub_folder(m_item.get(), static_cast<int>(nIndex), OutPtr(sub),
                                       OutPtr(error)) != 1) {
      ThrowStandIn(Describe() + ": subfolder " + std::to_string(nIndex + 1) +
                   " cannot be read: " + TakeError(error));
    }
    auto pFolder = std::make_shared<CPstFolder>(m_pFile, std::move(sub), std::string());
    // A subfolder whose lists cannot be read raises here, as a damaged folder always has.
    (void)pFolder->FolderCount();
    (void)pFolder->ItemCount();
    if (bKept) m_subfolders[nIndex] = pFolder;
    m_pFile->m_folders[pFolder->Nid()] = pFolder;
    return pFolder;
  }

  std::size_t GetItemCount() override {
    std::lock_guard<std::recursive_mutex> lock(m_pFile->Mutex());
    return ItemCount();
  }

  std::shared_ptr<CStoreItem> GetItem(std::size_t nIndex) override {
    std::shared_ptr<CPstFolder> pSelf = shared_from_this();
    const std::string strWhat = "item " + std::to_string(nIndex + 1) + " of folder " + m_strName +
                                " in '" + m_pFile->Path() + "'";
    BagLoader loader = [pSelf, nIndex, strWhat](CPropertyBag& bag) {
      pSelf->LoadItem(nIndex, bag, strWhat);
    };
    return std::make_shared<CMapiItem>(std::move(loader),
                                       KindOfItemType(GetDefaultItemTypeCached()), std::string(),
                                       m_pFile->CodePage(), strWhat);
  }

  std::uint32_t Nid() const { return m_nNid; }

  // The counts, read once; the caller holds the file's lock.
  std::size_t FolderCount() {
    if (!m_bFoldersCounted) {
      CPffError error;
      int nFolders = 0;
      if (::libpff_folder_get_number_of_sub_folders(m_item.get(), &nFolders, OutPtr(error)) != 1)
        ThrowStandIn(Describe() + ": its subfolders cannot be listed: " + TakeError(error));
      m_subfolders.resize(static_cast<std::size_t>(nFolders));
      m_bFoldersCounted = true;
    }
    return m_subfolders.size();
  }
  std::size_t ItemCount() {
    if (!m_bItemsCounted) {
      CPffError error;
      int nItems = 0;
      if (::libpff_folder_get_number_of_sub_messages(m_item.get(), &nItems, OutPtr(error)) != 1)
        ThrowStandIn(Describe() + ": its items cannot be listed: " + TakeError(error));
      m_nItems = static_cast<std::size_t>(nItems);
      m_bItemsCounted = true;
    }
    return m_nItems;
  }

 private:
  std::string Describe() const { return "folder " + m_strName + " of '" + m_pFile->Path() + "'"; }

  // The folder's kind for items that cannot tell their own, without decoding any item.
  std::int32_t GetDefaultItemTypeCached() {
    std::int32_t nType = 0;
    if (ItemTypeOfContainerClass(m_strClass, nType)) return nType;
    return 0;
  }

  void LoadItem(std::size_t nIndex, CPropertyBag& bag, const std::string& strWhat) {
    std::lock_guard<std::recursive_mutex> lock(m_pFile->Mutex());
    CPffError error;
    CPffItem message;
    if (::libpff_folder_get_sub_message(m_item.get(), static_cast<int>(nIndex), OutPtr(message),
                                        OutPtr(error)) != 1) {
      ThrowStandIn(strWhat + " cannot be read: " + TakeError(error));
    }
    ReadRecordSet(message.get(), 0, bag, strWhat);
    std::uint32_t nNid = 0;
    if (::libpff_item_get_identifier(message.get(), &nNid, OutPtr(error)) == 1) {
      CMapiValue id;
      id.m_nType = kPtBinary;
      std::vector<std::uint8_t> bytes;
      if (BytesOfHex(EntryIdOf(*m_pFile, nNid), bytes)) {
        id.m_data = std::move(bytes);
        bag.Set(CPropertyKey::Tag(0x0FFF), std::move(id));
      }
    }
    ReadRecipients(message.get(), bag, bag.CodePage(m_pFile->CodePage()), strWhat);
  }

  std::shared_ptr<CPstFile> m_pFile;
  CPffItem m_item;
  std::uint32_t m_nNid = 0;
  std::string m_strName;
  std::string m_strClass;
  bool m_bFoldersCounted = false;
  std::vector<std::shared_ptr<CPstFolder>> m_subfolders;  // null until read
  bool m_bItemsCounted = false;
  std::size_t m_nItems = 0;
  std::int32_t m_nDefaultType = -1;  // found from the first item, when the folder has no class
};

class CPstStore final : public CStore {
 public:
  CPstStore(std::shared_ptr<CPstFile> pFile, std::shared_ptr<CPstFolder> pTop)
      : m_pFile(std::move(pFile)), m_pTop(std::move(pTop)) {}
  std::string GetStoreId() override { return m_pFile->m_strStoreId; }
  std::shared_ptr<CStoreFolder> GetRootFolder() override { return m_pTop; }
  std::shared_ptr<CStoreFolder> FindFolder(const std::string& strEntryId) override {
    std::vector<std::uint8_t> bytes;
    if (!BytesOfHex(strEntryId, bytes) || bytes.size() != 24) return nullptr;
    for (std::size_t i = 0; i < 4; ++i) {
      if (bytes[i] != 0) return nullptr;
    }
    for (std::size_t i = 0; i < 16; ++i) {
      if (bytes[4 + i] != m_pFile->m_recordKey[i]) return nullptr;
    }
    const std::uint32_t nNid = ReadLe32(bytes.data() + 20);
    if (nNid == m_pTop->Nid()) return m_pTop;
    if ((nNid & 0x1F) != 0x02) return nullptr;  // not a folder's node
    std::lock_guard<std::recursive_mutex> lock(m_pFile->Mutex());
    const auto read = m_pFile->m_folders.find(nNid);
    if (read != m_pFile->m_folders.end()) {
      if (std::shared_ptr<CPstFolder> pRead = read->second.lock()) return pRead;
      m_pFile->m_folders.erase(read);
    }
    CPffItem item;
    CPffError error;
    if (::libpff_file_get_item_by_identifier(m_pFile->File(), nNid, OutPtr(item), OutPtr(error)) !=
        1) {
      return nullptr;
    }
    auto pFolder = std::make_shared<CPstFolder>(m_pFile, std::move(item), std::string());
    (void)pFolder->FolderCount();  // raises for a damaged folder, as GetFolder does
    (void)pFolder->ItemCount();
    m_pFile->m_folders[nNid] = pFolder;
    return pFolder;
  }
  std::string GetSourceName() override { return m_pFile->Path(); }

 private:
  std::shared_ptr<CPstFile> m_pFile;
  std::shared_ptr<CPstFolder> m_pTop;
};

std::uint32_t Fnv1a(const std::string& strText) {
  std::uint32_t nHash = 2166136261u;
  for (unsigned char c : strText) {
    nHash ^= c;
    nHash *= 16777619u;
  }
  return nHash;
}

// The IPM subtree below `pFolder`: a child named "Top of ..." or "IPM_SUBTREE", searched
// breadth first to two levels, preferring a mailbox root's over a public folders root's.
CPffItem FindSubtree(libpff_item_t* pFolder, unsigned nCodePage, int nDepth) {
  int nCount = 0;
  if (::libpff_folder_get_number_of_sub_folders(pFolder, &nCount, nullptr) != 1) return nullptr;
  std::vector<std::pair<CPffItem, std::string>> children;
  for (int i = 0; i < nCount; ++i) {
    CPffItem child;
    if (::libpff_folder_get_sub_folder(pFolder, i, OutPtr(child), nullptr) != 1) continue;
    CPropertyBag bag;
    try {
      ReadRecordSet(child.get(), 0, bag, "a folder");
    } catch (const AutomationError&) {
    }
    std::string strName = TextProperty(bag, 0x3001, nCodePage);
    children.emplace_back(std::move(child), std::move(strName));
  }
  for (auto& child : children) {
    if (child.second.rfind("Top of ", 0) == 0 || child.second == "IPM_SUBTREE")
      return std::move(child.first);
  }
  if (nDepth == 0) {
    for (auto& child : children) {
      if (child.second.find("Public") != std::string::npos) continue;
      if (CPffItem found = FindSubtree(child.first.get(), nCodePage, 1)) return found;
    }
  }
  return nullptr;
}

}  // namespace

std::uint32_t PstPasswordChecksum(const std::string& strPassword) noexcept {
  std::uint32_t nCrc = 0;
  for (unsigned char c : strPassword) {
    nCrc ^= c;
    for (int i = 0; i < 8; ++i) nCrc = (nCrc >> 1) ^ ((nCrc & 1) != 0 ? 0xEDB88320u : 0u);
  }
  return nCrc;
}

namespace {

// An opened file, kept for the logons that follow while the file stays as it was.
struct CKeptStore {
  std::string m_strPath;
  CFileIdentity m_identity;
  std::shared_ptr<CPstFile> m_pFile;
  std::shared_ptr<CPstFolder> m_pTop;
  std::uint32_t m_nPasswordChecksum = 0;  // 0: the file takes any password
  std::uint64_t m_nLastUse = 0;
};

// The few files opened last, the least recently used dropped first. Every logon looks its file
// up anew: a file whose identity changed since it was opened is opened again.
class CKeptStores {
 public:
  // A file is kept once per code page, as its folder names are read in it.
  bool Find(const std::string& strPath, unsigned nCodePage, const CFileIdentity& identity,
            CKeptStore& kept) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
      if (it->m_strPath != strPath || it->m_pFile->CodePage() != nCodePage) continue;
      if (it->m_identity != identity) {
        m_kept.erase(it);  // changed or replaced: its objects live on with whoever holds them
        return false;
      }
      it->m_nLastUse = ++m_nClock;
      kept = *it;
      return true;
    }
    return false;
  }

  void Keep(CKeptStore kept) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                                [&](const CKeptStore& k) {
                                  return k.m_strPath == kept.m_strPath &&
                                         k.m_pFile->CodePage() == kept.m_pFile->CodePage();
                                }),
                 m_kept.end());
    if (m_kept.size() >= kPstFilesKept) {
      m_kept.erase(std::min_element(
          m_kept.begin(), m_kept.end(),
          [](const CKeptStore& a, const CKeptStore& b) { return a.m_nLastUse < b.m_nLastUse; }));
    }
    kept.m_nLastUse = ++m_nClock;
    m_kept.push_back(std::move(kept));
  }

  void Clear() {
    std::vector<CKeptStore> dropped;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      dropped.swap(m_kept);
    }
    // The files close here, outside the lock, unless their objects are still held.
  }

 private:
  std::mutex m_mutex;
  std::vector<CKeptStore> m_kept;
  std::uint64_t m_nClock = 0;
};

CKeptStores& KeptStores() {
  static CKeptStores kept;
  return kept;
}

// Whether a file of `identity`, seen at `nNow` (nanoseconds since 1970), has stood unchanged
// long enough that a later change must show in its times: a file system keeps times only to
// its clock's tick (milliseconds, two seconds on FAT), so a file written moments ago may be
// rewritten within the same tick with the same size and the same times.
bool IsQuiet(const CFileIdentity& identity, std::int64_t nNow) {
  const std::int64_t nLatest = std::max(identity.m_nModified, identity.m_nChanged);
  return nNow - nLatest >= g_nQuietNanoseconds.load();
}

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A password the file keeps a checksum of must be given, as Outlook asks for it; checked at
// every logon, also when the file was opened before.
void CheckPstPassword(const CKeptStore& kept, const std::string& strFile,
                      const std::string& strPassword) {
  if (kept.m_nPasswordChecksum != 0 && PstPasswordChecksum(strPassword) != kept.m_nPasswordChecksum)
    ThrowStandIn(strFile + " is protected by a password, and the password given does not match it");
}

// Opens the file, checks `strPassword` against its checksum and reads its top folder.
CKeptStore OpenPstFile(const std::string& strPath, const std::string& strFile,
                       const std::string& strPassword, unsigned nCodePage) {
  CPffError error;
  const int nSignature = ::libpff_check_file_signature(strPath.c_str(), OutPtr(error));
  if (nSignature == -1) ThrowStandIn(strFile + " cannot be read: " + TakeError(error));
  if (nSignature == 0)
    ThrowStandIn(strFile + " is not a PST or OST file (its signature does not match)");

  CPffNewFile newFile;
  if (::libpff_file_initialize(OutPtr(newFile), OutPtr(error)) != 1)
    ThrowStandIn(strFile + " cannot be opened: " + TakeError(error));
  if (::libpff_file_open(newFile.get(), strPath.c_str(), kOpenRead, OutPtr(error)) != 1)
    ThrowStandIn(strFile + " is damaged: " + TakeError(error));
  CPffFile openFile(newFile.release());
  libpff_file_t* pRaw = openFile.get();
  auto pFile = std::make_shared<CPstFile>(std::move(openFile), strPath, nCodePage);
  ++g_nFilesOpened;
  CKeptStore kept;
  kept.m_strPath = strPath;
  kept.m_pFile = pFile;

  CPffItem store;
  if (::libpff_file_get_message_store(pRaw, OutPtr(store), OutPtr(error)) != 1) {
    ThrowStandIn(strFile + " is damaged: its message store cannot be read: " + TakeError(error));
  }
  CPropertyBag storeBag;
  ReadRecordSet(store.get(), 0, storeBag, strFile + ", message store");

  const CMapiValue* pKey = storeBag.Find(CPropertyKey::Tag(0x0FF9));
  if (pKey != nullptr && pKey->m_data.size() == 16) {
    for (std::size_t i = 0; i < 16; ++i) pFile->m_recordKey[i] = pKey->m_data[i];
  }
  char aHash[9];
  std::snprintf(aHash, sizeof(aHash), "%08X", Fnv1a(strPath));
  pFile->m_strStoreId = HexOf(pFile->m_recordKey.data(), 16) + aHash;

  // An OST is a cache of a server mailbox, which Outlook never locks with a file password.
  std::uint8_t nContentType = 0;
  (void)::libpff_file_get_content_type(pRaw, &nContentType, OutPtr(error));
  const CMapiValue* pPassword = storeBag.Find(CPropertyKey::Tag(0x67FF));
  if (nContentType != 'o' && pPassword != nullptr && pPassword->m_nType == kPtLong &&
      pPassword->m_data.size() >= 4) {
    kept.m_nPasswordChecksum = ReadLe32(pPassword->m_data.data());
  }
  CheckPstPassword(kept, strFile, strPassword);

  std::string strName = TextProperty(storeBag, 0x3001, nCodePage);
  if (strName.empty()) {
    // The file's own name stands for a store that has none (an OST's is its server's).
    const std::size_t nSlash = strPath.rfind('/');
    strName = strPath.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
    const std::size_t nDot = strName.rfind('.');
    if (nDot != std::string::npos && nDot > 0) strName.erase(nDot);
  }

  // The top folder is the IPM subtree, which the message store names by its entry ID.
  CPffItem top;
  const CMapiValue* pSubtree = storeBag.Find(CPropertyKey::Tag(0x35E0));
  if (pSubtree != nullptr && pSubtree->m_data.size() >= 24) {
    const std::uint32_t nNid = ReadLe32(pSubtree->m_data.data() + 20);
    if (::libpff_file_get_item_by_identifier(pRaw, nNid, OutPtr(top), OutPtr(error)) != 1)
      top.reset();
  }
  if (top == nullptr) {
    // A store that names none (an OST names its server's subtree): the folder of the usual
    // name at most two levels below the root (an OST's is "Root - Mailbox/IPM_SUBTREE"), else
    // the root itself.
    CPffItem root;
    if (::libpff_file_get_root_folder(pRaw, OutPtr(root), OutPtr(error)) != 1) {
      ThrowStandIn(strFile + " is damaged: its root folder cannot be read: " + TakeError(error));
    }
    top = FindSubtree(root.get(), nCodePage, 0);
    if (top == nullptr) top = std::move(root);
  }
  try {
    kept.m_pTop = std::make_shared<CPstFolder>(pFile, std::move(top), strName);
    std::lock_guard<std::recursive_mutex> lock(pFile->Mutex());
    (void)kept.m_pTop->FolderCount();
    (void)kept.m_pTop->ItemCount();
  } catch (const CStandInError& folderError) {
    ThrowStandIn(strFile + " is damaged: " + folderError.GetReason());
  }
  return kept;
}

}  // namespace

std::shared_ptr<CStore> OpenPstStore(const std::string& strPath, const std::string& strPassword,
                                     unsigned nCodePage) {
  const std::string strFile = "store file '" + strPath + "'";
  if (!IsEightBitCodePage(nCodePage))
    ThrowStandIn(strFile + " cannot be read in code page " + std::to_string(nCodePage) +
                 ", which is none of 8-bit texts (1252 and 932 are)");
  const std::int64_t nNow = NowNanoseconds();
  CFileIdentity identity;
  switch (ReadFileIdentity(strPath, identity)) {
    case FileKind::kMissing:
      ThrowStandIn(strFile + " cannot be opened: it does not exist");
    case FileKind::kNotRegular:
      ThrowStandIn(strFile + " is not a regular file");
    case FileKind::kRegular:
      break;
  }
  CKeptStore kept;
  if (KeptStores().Find(strPath, nCodePage, identity, kept)) {
    CheckPstPassword(kept, strFile, strPassword);
  } else {
    kept = OpenPstFile(strPath, strFile, strPassword, nCodePage);
    // Kept only when the file did not change while it was read, and has stood long enough
    // that any later change will show.
    CFileIdentity after;
    if (ReadFileIdentity(strPath, after) == FileKind::kRegular && after == identity &&
        IsQuiet(identity, nNow)) {
      kept.m_identity = identity;
      KeptStores().Keep(kept);
    }
  }
  return std::make_shared<CPstStore>(kept.m_pFile, kept.m_pTop);
}

long CountPstFilesOpened() noexcept { return g_nFilesOpened.load(); }

void ForgetKeptPstFiles() noexcept { KeptStores().Clear(); }

void SetPstQuietSeconds(int nSeconds) noexcept {
  g_nQuietNanoseconds = std::int64_t{nSeconds} * 1000000000;
}

}  // namespace standin
