// standin/msg_store.cpp: MSG files through libgsf's OLE reader, and directories of them as stores.
#include "standin/msg_store.h"

#include <dirent.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "automation/dispatch.h"
#include "standin/error.h"
#include "standin/mapi_item.h"
#include "standin/mapi_types.h"
#include "standin/text.h"

namespace standin {
namespace {

using automation::AutomationError;

// A property or stream larger than this is no property of a message.
constexpr gsf_off_t kMaxStream = 64 * 1024 * 1024;

struct CUnref {
  void operator()(void* p) const noexcept { g_object_unref(p); }
};
// Holds a GObject reference.
template <typename T>
using CRef = std::unique_ptr<T, CUnref>;

struct CErrorFree {
  void operator()(GError* p) const noexcept { g_error_free(p); }
};
using CGError = std::unique_ptr<GError, CErrorFree>;

struct CDirClose {
  void operator()(DIR* p) const noexcept { (void)::closedir(p); }
};
using CDir = std::unique_ptr<DIR, CDirClose>;

// What went wrong by `pError` (which this frees), or `pszNone` when there is no error.
std::string TakeGError(GError* pError, const char* pszNone) {
  const CGError error(pError);
  return error != nullptr ? error->message : pszNone;
}

bool ReadStream(GsfInput* pInput, std::vector<std::uint8_t>& bytes) {
  const gsf_off_t nSize = gsf_input_size(pInput);
  if (nSize < 0 || nSize > kMaxStream) return false;
  bytes.resize(static_cast<std::size_t>(nSize));
  if (nSize == 0) return true;
  return gsf_input_read(pInput, static_cast<std::size_t>(nSize), bytes.data()) != nullptr;
}

// The bytes of child stream `strName` of `pStorage`; false when there is none.
bool ReadChild(GsfInfile* pStorage, const std::string& strName, std::vector<std::uint8_t>& bytes,
               const std::string& strWhat) {
  const CRef<GsfInput> child(gsf_infile_child_by_name(pStorage, strName.c_str()));
  if (child == nullptr) return false;
  if (!ReadStream(child.get(), bytes))
    ThrowStandIn(strWhat + ": the stream " + strName + " cannot be read");
  return true;
}

std::string StreamName(std::uint32_t nTag) {
  char aName[32];
  std::snprintf(aName, sizeof(aName), "__substg1.0_%08X", nTag);
  return aName;
}

bool IsFixedType(std::uint16_t nType) {
  switch (nType) {
    case kPtShort:
    case kPtLong:
    case kPtFloat:
    case kPtDouble:
    case kPtCurrency:
    case kPtAppTime:
    case 0x000A:  // PT_ERROR
    case kPtBoolean:
    case kPtLongLong:
    case kPtSysTime:
      return true;
    default:
      return false;
  }
}

// The name-to-id map: local id (0x8000 + n) -> the key it stands for.
std::map<std::uint16_t, CPropertyKey> ReadNameMap(GsfInfile* pRoot, const std::string& strWhat) {
  std::map<std::uint16_t, CPropertyKey> names;
  const CRef<GsfInput> storage(gsf_infile_child_by_name(pRoot, "__nameid_version1.0"));
  if (storage == nullptr || !GSF_IS_INFILE(storage.get())) return names;
  GsfInfile* pMap = GSF_INFILE(storage.get());
  std::vector<std::uint8_t> guids, entries, strings;
  (void)ReadChild(pMap, "__substg1.0_00020102", guids, strWhat);
  (void)ReadChild(pMap, "__substg1.0_00030102", entries, strWhat);
  (void)ReadChild(pMap, "__substg1.0_00040102", strings, strWhat);
  for (std::size_t i = 0; i + 8 <= entries.size(); i += 8) {
    const std::uint32_t nNameOrOffset = ReadLe32(&entries[i]);
    const std::uint16_t nGuidAndKind =
        static_cast<std::uint16_t>(entries[i + 4] | (entries[i + 5] << 8));
    const std::uint16_t nIndex = static_cast<std::uint16_t>(entries[i + 6] | (entries[i + 7] << 8));
    const std::uint16_t nGuidIndex = static_cast<std::uint16_t>(nGuidAndKind >> 1);
    Guid guid{};
    if (nGuidIndex == 1) {
      guid = GuidOf(PropertySet::kMapi);
    } else if (nGuidIndex == 2) {
      guid = GuidOf(PropertySet::kPublicStrings);
    } else if (nGuidIndex >= 3) {
      const std::size_t nAt = static_cast<std::size_t>(nGuidIndex - 3) * 16;
      if (nAt + 16 > guids.size()) continue;
      std::copy(guids.begin() + static_cast<std::ptrdiff_t>(nAt),
                guids.begin() + static_cast<std::ptrdiff_t>(nAt + 16), guid.begin());
    } else {
      continue;
    }
    if ((nGuidAndKind & 1) != 0) {
      if (nNameOrOffset > strings.size() || strings.size() - nNameOrOffset < 4) continue;
      const std::uint32_t nLength = ReadLe32(&strings[nNameOrOffset]);
      if (nLength > strings.size() - nNameOrOffset - 4) continue;
      std::vector<std::uint8_t> name(strings.begin() + nNameOrOffset + 4,
                                     strings.begin() + nNameOrOffset + 4 + nLength);
      names[static_cast<std::uint16_t>(0x8000 + nIndex)] =
          CPropertyKey::Name(guid, DecodeText(name, true, 0));
    } else {
      names[static_cast<std::uint16_t>(0x8000 + nIndex)] = CPropertyKey::Lid(guid, nNameOrOffset);
    }
  }
  return names;
}

// The properties of one storage (the message, or one recipient): its property stream, whose
// header is `nHeader` bytes, and the streams its variable-size values live in.
void ReadProperties(GsfInfile* pStorage, std::size_t nHeader,
                    const std::map<std::uint16_t, CPropertyKey>& names, CPropertyBag& bag,
                    const std::string& strWhat) {
  std::vector<std::uint8_t> stream;
  if (!ReadChild(pStorage, "__properties_version1.0", stream, strWhat))
    ThrowStandIn(strWhat + " is no MSG file: it has no property stream");
  if (stream.size() < nHeader) ThrowStandIn(strWhat + ": the property stream is cut short");
  std::vector<std::uint32_t> tags;
  auto keyOf = [&](std::uint32_t nTag) {
    const std::uint16_t nId = static_cast<std::uint16_t>(nTag >> 16);
    if (nId >= 0x8000) {
      auto it = names.find(nId);
      if (it != names.end()) return it->second;
    }
    return CPropertyKey::Tag(nId);
  };
  for (std::size_t i = nHeader; i + 16 <= stream.size(); i += 16) {
    const std::uint32_t nTag = ReadLe32(&stream[i]);
    const std::uint16_t nType = static_cast<std::uint16_t>(nTag & 0xFFFF);
    CMapiValue value;
    value.m_nType = nType;
    if (IsFixedType(nType)) {
      value.m_data.assign(stream.begin() + static_cast<std::ptrdiff_t>(i + 8),
                          stream.begin() + static_cast<std::ptrdiff_t>(i + 16));
    } else if ((nType & 0x1000) != 0 &&
               (nType == kPtMvUnicode || nType == kPtMvString8 || nType == kPtMvBinary)) {
      // Variable-size lists: a stream of lengths, then one stream per element.
      std::vector<std::uint8_t> lengths;
      if (ReadChild(pStorage, StreamName(nTag), lengths, strWhat)) {
        const std::size_t nStep = nType == kPtMvBinary ? 8 : 4;
        const std::size_t nCount = lengths.size() / nStep;
        for (std::size_t j = 0; j < nCount; ++j) {
          char aSuffix[16];
          std::snprintf(aSuffix, sizeof(aSuffix), "-%08X", static_cast<unsigned>(j));
          std::vector<std::uint8_t> element;
          if (!ReadChild(pStorage, StreamName(nTag) + aSuffix, element, strWhat)) break;
          value.m_elements.push_back(std::move(element));
        }
      }
    } else {
      if (!ReadChild(pStorage, StreamName(nTag), value.m_data, strWhat)) continue;
    }
    bag.Set(keyOf(nTag), std::move(value));
  }
}

void IgnoreLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

CRef<GsfInfile> OpenOle(const std::string& strPath, CRef<GsfInput>& input) {
  // libgsf logs what it finds odd in a damaged file to stderr; the error it returns is what the
  // caller is told, and the driver's own output must stay clean.
  static std::once_flag s_quiet;
  std::call_once(s_quiet, [] {
    for (const char* pszDomain : {"libgsf", "libgsf:msole"})
      g_log_set_handler(
          pszDomain,
          static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          IgnoreLog, nullptr);
  });
  GError* pError = nullptr;
  input.reset(gsf_input_stdio_new(strPath.c_str(), &pError));
  if (input == nullptr) {
    ThrowStandIn("MSG file '" + strPath +
                 "' cannot be read: " + TakeGError(pError, "it cannot be opened"));
  }
  CRef<GsfInfile> ole(gsf_infile_msole_new(input.get(), &pError));
  if (ole == nullptr) {
    ThrowStandIn("MSG file '" + strPath +
                 "' is damaged: " + TakeGError(pError, "no OLE compound file"));
  }
  return ole;
}

// ----- the directory store -------------------------------------------------------------------

struct CListing {
  std::vector<std::string> m_folders;  // names of subdirectories
  std::vector<std::string> m_items;    // names of .msg files
  std::string m_strClass;              // from the .folder file
};

bool EndsWithMsg(const std::string& strName) {
  return strName.size() > 4 && EqualsNoCase(strName.substr(strName.size() - 4), ".msg");
}

// A folder's place in the walk: the identities (device and inode) of the folders from the
// store's root down to it.
using CAncestry = std::vector<std::pair<dev_t, ino_t>>;

// Folders below this depth are not listed: a real tree is never this deep.
constexpr std::size_t kMaxDepth = 64;

// Lists the folder at `strPath`, whose own identity ends `ancestry`. Only real folders are walked:
// a link to a folder leads either outside the store's root, which is no part of the store, or to
// a folder inside it that the walk already shows at its real place (for a link to a folder above,
// again and again without end). A folder that is one of those above it (a bind mount) is left
// out too, as is everything below kMaxDepth.
CListing ListDirectory(const std::string& strPath, const CAncestry& ancestry) {
  CListing listing;
  const CDir dir(::opendir(strPath.c_str()));
  if (dir == nullptr) ThrowStandIn("store directory '" + strPath + "' cannot be listed");
  while (dirent* pEntry = ::readdir(dir.get())) {
    const std::string strName = pEntry->d_name;
    if (strName.empty() || strName[0] == '.') continue;
    const std::string strEntry = strPath + "/" + strName;
    struct stat info {};
    if (::lstat(strEntry.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      const auto identity = std::make_pair(info.st_dev, info.st_ino);
      if (ancestry.size() < kMaxDepth &&
          std::find(ancestry.begin(), ancestry.end(), identity) == ancestry.end())
        listing.m_folders.push_back(strName);
      continue;
    }
    // An item may be a link to an MSG file.
    if (S_ISLNK(info.st_mode) && ::stat(strEntry.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) && EndsWithMsg(strName)) listing.m_items.push_back(strName);
  }
  std::sort(listing.m_folders.begin(), listing.m_folders.end());
  std::sort(listing.m_items.begin(), listing.m_items.end());
  std::ifstream folderFile(strPath + "/.folder");
  std::string strLine;
  if (folderFile && std::getline(folderFile, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    listing.m_strClass = Trim(strLine);
  }
  return listing;
}

class CMsgFolder final : public CStoreFolder, public std::enable_shared_from_this<CMsgFolder> {
 public:
  CMsgFolder(std::string strPath, std::string strRelative, std::string strName,
             std::string strStoreId, unsigned nCodePage, CAncestry ancestry)
      : m_strPath(std::move(strPath)),
        m_strRelative(std::move(strRelative)),
        m_strName(std::move(strName)),
        m_strStoreId(std::move(strStoreId)),
        m_nCodePage(nCodePage),
        m_ancestry(WithOwnIdentity(m_strPath, std::move(ancestry))),
        m_listing(ListDirectory(m_strPath, m_ancestry)) {}

  bool Raises(const std::string&) const override { return false; }
  std::string GetName() override { return m_strName; }
  std::string GetEntryId() override {
    const std::string strId = "F:" + m_strRelative;
    return HexOf(reinterpret_cast<const std::uint8_t*>(strId.data()), strId.size());
  }
  std::string GetStoreId() override { return m_strStoreId; }
  std::int32_t GetDefaultItemType() override {
    std::int32_t nType = 0;
    if (ItemTypeOfContainerClass(m_listing.m_strClass, nType)) return nType;
    if (m_nDefaultType < 0) {
      m_nDefaultType = 0;
      if (!m_listing.m_items.empty()) {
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
  std::size_t GetFolderCount() override { return m_listing.m_folders.size(); }
  std::shared_ptr<CStoreFolder> GetFolder(std::size_t nIndex) override {
    const std::string& strName = m_listing.m_folders.at(nIndex);
    return std::make_shared<CMsgFolder>(
        m_strPath + "/" + strName, m_strRelative.empty() ? strName : m_strRelative + "/" + strName,
        strName, m_strStoreId, m_nCodePage, m_ancestry);
  }
  std::size_t GetItemCount() override { return m_listing.m_items.size(); }
  std::shared_ptr<CStoreItem> GetItem(std::size_t nIndex) override {
    const std::string& strName = m_listing.m_items.at(nIndex);
    const std::string strFile = m_strPath + "/" + strName;
    const std::string strId =
        "I:" + (m_strRelative.empty() ? strName : m_strRelative + "/" + strName);
    std::int32_t nType = 0;
    if (!ItemTypeOfContainerClass(m_listing.m_strClass, nType)) nType = 0;
    return std::make_shared<CMapiItem>(
        [strFile, nCodePage = m_nCodePage](CPropertyBag& bag) {
          ReadMsgFile(strFile, bag, nCodePage);
        },
        KindOfItemType(nType),
        HexOf(reinterpret_cast<const std::uint8_t*>(strId.data()), strId.size()), m_nCodePage,
        "item " + std::to_string(nIndex + 1) + " of folder " + m_strName + " ('" + strFile + "')",
        "'" + strFile + "'");
  }

  // The subfolder named `strName`, or null.
  std::shared_ptr<CMsgFolder> Child(const std::string& strName) {
    for (std::size_t i = 0; i < m_listing.m_folders.size(); ++i) {
      if (m_listing.m_folders[i] == strName)
        return std::static_pointer_cast<CMsgFolder>(GetFolder(i));
    }
    return nullptr;
  }

 private:
  static CAncestry WithOwnIdentity(const std::string& strPath, CAncestry ancestry) {
    struct stat info {};
    if (::stat(strPath.c_str(), &info) != 0)
      ThrowStandIn("store directory '" + strPath + "' cannot be listed");
    ancestry.emplace_back(info.st_dev, info.st_ino);
    return ancestry;
  }

  std::string m_strPath;
  std::string m_strRelative;  // from the store's directory; empty for the store's own folder
  std::string m_strName;
  std::string m_strStoreId;
  unsigned m_nCodePage;  // of 8-bit texts that name none
  CAncestry m_ancestry;  // from the store's root down to this folder
  CListing m_listing;
  std::int32_t m_nDefaultType = -1;
};

class CMsgStore final : public CStore {
 public:
  CMsgStore(std::string strPath, std::shared_ptr<CMsgFolder> pRoot, std::string strStoreId)
      : m_strPath(std::move(strPath)),
        m_pRoot(std::move(pRoot)),
        m_strStoreId(std::move(strStoreId)) {}
  std::string GetStoreId() override { return m_strStoreId; }
  std::shared_ptr<CStoreFolder> GetRootFolder() override { return m_pRoot; }
  std::shared_ptr<CStoreFolder> FindFolder(const std::string& strEntryId) override {
    std::vector<std::uint8_t> bytes;
    if (!BytesOfHex(strEntryId, bytes)) return nullptr;
    const std::string strId(bytes.begin(), bytes.end());
    if (strId.rfind("F:", 0) != 0) return nullptr;
    // Walked name by name through the listings, so no entry ID can reach outside the store.
    std::shared_ptr<CMsgFolder> pFolder = m_pRoot;
    std::size_t nStart = 2;
    while (pFolder != nullptr && nStart < strId.size()) {
      std::size_t nEnd = strId.find('/', nStart);
      if (nEnd == std::string::npos) nEnd = strId.size();
      pFolder = pFolder->Child(strId.substr(nStart, nEnd - nStart));
      nStart = nEnd + 1;
    }
    return pFolder;
  }
  std::string GetSourceName() override { return m_strPath; }

 private:
  std::string m_strPath;
  std::shared_ptr<CMsgFolder> m_pRoot;
  std::string m_strStoreId;
};

}  // namespace

void ReadMsgFile(const std::string& strPath, CPropertyBag& bag, unsigned nStoreCodePage) {
  CRef<GsfInput> input;
  const CRef<GsfInfile> ole = OpenOle(strPath, input);
  const std::string strWhat = "MSG file '" + strPath + "'";
  const std::map<std::uint16_t, CPropertyKey> names = ReadNameMap(ole.get(), strWhat);
  ReadProperties(ole.get(), 32, names, bag, strWhat);
  if (bag.Find(CPropertyKey::Tag(0x0E08)) == nullptr) {
    // A message saved to a file no longer records its size in the store: the file's is the
    // nearest measure of it.
    const gsf_off_t nSize = gsf_input_size(input.get());
    if (nSize >= 0 && nSize <= 0x7FFFFFFF) {
      CMapiValue size;
      size.m_nType = kPtLong;
      for (int i = 0; i < 4; ++i)
        size.m_data.push_back(static_cast<std::uint8_t>(nSize >> (8 * i)));
      bag.Set(CPropertyKey::Tag(0x0E08), std::move(size));
    }
  }
  bag.m_bHasRecipientTable = true;
  const int nChildren = gsf_infile_num_children(ole.get());
  std::vector<std::string> recipients;
  for (int i = 0; i < nChildren; ++i) {
    const char* pszName = gsf_infile_name_by_index(ole.get(), i);
    if (pszName != nullptr && std::string(pszName).rfind("__recip_version1.0_", 0) == 0)
      recipients.push_back(pszName);
  }
  std::sort(recipients.begin(), recipients.end());
  for (const std::string& strName : recipients) {
    const CRef<GsfInput> storage(gsf_infile_child_by_name(ole.get(), strName.c_str()));
    if (storage == nullptr || !GSF_IS_INFILE(storage.get())) continue;
    CPropertyBag row;
    ReadProperties(GSF_INFILE(storage.get()), 8, names, row, strWhat + ", " + strName);
    CRecipient recipient;
    const CMapiValue* pType = row.Find(CPropertyKey::Tag(0x0C15));
    if (pType != nullptr && pType->m_nType == kPtLong && pType->m_data.size() >= 4)
      recipient.m_nType = static_cast<std::int32_t>(ReadLe32(pType->m_data.data()));
    const CMapiValue* pName = row.Find(CPropertyKey::Tag(0x3001));
    if (pName != nullptr && (pName->m_nType == kPtUnicode || pName->m_nType == kPtString8))
      recipient.m_strName =
          DecodeText(pName->m_data, pName->m_nType == kPtUnicode, bag.CodePage(nStoreCodePage));
    bag.m_recipients.push_back(std::move(recipient));
  }
}

std::shared_ptr<CStore> OpenMsgFolderStore(const std::string& strPath, unsigned nCodePage) {
  if (!IsEightBitCodePage(nCodePage)) {
    ThrowStandIn("store directory '" + strPath + "' cannot be read in code page " +
                 std::to_string(nCodePage) + ", which is none of 8-bit texts (1252 and 932 are)");
  }
  std::string strClean = strPath;
  while (strClean.size() > 1 && strClean.back() == '/') strClean.pop_back();
  const std::size_t nSlash = strClean.rfind('/');
  const std::string strName = nSlash == std::string::npos ? strClean : strClean.substr(nSlash + 1);
  const std::string strStoreId =
      "4D53473A" + HexOf(reinterpret_cast<const std::uint8_t*>(strClean.data()), strClean.size());
  auto pRoot = std::make_shared<CMsgFolder>(strClean, std::string(), strName, strStoreId, nCodePage,
                                            CAncestry());
  return std::make_shared<CMsgStore>(strClean, pRoot, strStoreId);
}

}  // namespace standin
