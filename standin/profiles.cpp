// standin/profiles.cpp: the profiles file, the built-in profile, store opening.
#include "standin/profiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "automation/dispatch.h"
#include "platform/ascii.h"
#include "platform/ini_reader.h"
#include "platform/platform.h"
#include "standin/error.h"
#include "standin/file_identity.h"
#include "standin/fixture_store.h"
#include "standin/msg_store.h"
#include "standin/paths.h"
#include "standin/pst_store.h"
#include "standin/text.h"

namespace standin {
namespace {

// Works out which stores a logon may open, then opens them. Load asks the environment first: a
// list of store paths makes a one-profile set at once, otherwise a profiles file is read and
// handed to Parse, and the built-in set with the sample store is used when no such file exists.
// Find picks one CProfile from the set, and OpenProfileStores turns its paths into CStore objects.
// Store paths and code pages travel as two vectors matched by index, so code that adds to one has
// to keep the other in step.
constexpr const char* kBuiltInProfile = "Outlook";

// The folder of `strPath`, "." for a bare file name.
std::string FolderOf(const std::string& strPath) {
  const std::string strFolder = platform::DirectoryOf(strPath);
  // An empty folder would turn a later join with "/" into a path from the root: "/samples" where
  // "./samples" is meant.
  return strFolder.empty() ? "." : strFolder;
}

// A kind of path that holds no store, as the words of a message.
const char* DescribeKind(PathKind nKind) {
  switch (nKind) {
    case PathKind::kFifo:
      return "a FIFO (named pipe)";
    case PathKind::kSocket:
      return "a socket";
    // OpenProfileStores asks only about FIFOs, sockets and devices, so this branch stands for
    // kDevice there; any other kind passed in would be called a device too.
    default:
      return "a device";
  }
}

// A code page as a profile names it: a whole number from 1 to 65535; false for any other text.
bool ParseCodePage(const std::string& strValue, unsigned& nCodePage) {
  // Five digits at most keep strtoul far from overflow, and the digits-only test shuts out the
  // signs and blanks that strtoul would accept. "99999" passes here and is refused by the range
  // test below.
  if (strValue.empty() || strValue.size() > 5 ||
      strValue.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long n = std::strtoul(strValue.c_str(), nullptr, 10);
  if (n < 1 || n > 65535) return false;
  nCodePage = static_cast<unsigned>(n);
  return true;
}

// Reads a whole file; false with errno set when it cannot.
bool ReadFile(const std::string& strPath, std::string& strText) {
  struct CClose {
    // The result of fclose is dropped: the file was only read, so no unwritten data can be lost.
    void operator()(std::FILE* p) const noexcept { (void)std::fclose(p); }
  };
  std::unique_ptr<std::FILE, CClose> file(std::fopen(strPath.c_str(), "rb"));
  if (file == nullptr) return false;
  char abBuffer[16384];
  std::size_t nRead = 0;
  // fread gives 0 both at the end of the file and on an error, so ferror has to tell the two apart
  // after the loop.
  while ((nRead = std::fread(abBuffer, 1, sizeof abBuffer, file.get())) > 0)
    strText.append(abBuffer, nRead);
  const bool bOk = std::ferror(file.get()) == 0;
  // Closing the file may change errno, and Load both tests it for ENOENT and puts its text in a
  // message.
  const int nError = errno;
  file.reset();
  errno = nError;
  return bOk;
}

}  // namespace

// =============================================================================================
// The profiles file
// =============================================================================================

CProfileSet CProfileSet::Parse(const std::string& strText, const std::string& strFileName,
                               const std::string& strBaseDirectory) {
  CProfileSet set;
  set.m_strFileName = strFileName;
  std::size_t nLine = 0;
  // Captures by reference, so a message carries the value nLine has at the time of the call, not
  // the one it had here.
  auto fail = [&](const std::string& strWhat) {
    ThrowStandIn("profiles file '" + strFileName + "', line " + std::to_string(nLine) + ": " +
                 strWhat);
  };

  enum class Section { None, Profiles, Profile } nSection = Section::None;
  std::set<std::string> sectionKeys;  // lower-case keys seen in the current section
  std::set<std::string> profileNames;
  bool bProfilesSeen = false;
  std::string strDefault;
  std::size_t nDefaultLine = 0;
  // These two vectors grow together with m_profiles, so index i means the same profile in all
  // three. The map sorts by number: Store2 written above Store1 still opens second, and gaps such
  // as Store1, Store5 are allowed.
  std::vector<std::map<long, std::string>> storesByNumber;  // per profile, Store<N> in order
  std::vector<std::map<long, unsigned>> codePagesByNumber;  // per profile, CodePage<N>

  platform::CIniReader reader(strText);
  platform::CIniLine line;
  while (reader.Next(line)) {
    nLine = line.m_nLine;
    if (line.m_nKind == platform::CIniLine::Kind::kMalformed) {
      fail(line.m_strValue[0] == '[' ? "a section header must end with \"]\""
                                     : "expected KEY=VALUE or a [section]");
    }
    if (line.m_nKind == platform::CIniLine::Kind::kSection) {
      if (!line.m_strValue.empty()) fail("a section header must end with \"]\"");
      const std::string& strSection = line.m_strName;
      // Keys need to be unique within one section only; each profile may have its own Store1.
      sectionKeys.clear();
      if (platform::ascii::EqualsNoCase(strSection, "Profiles")) {
        if (bProfilesSeen) fail("the section [Profiles] is given twice");
        bProfilesSeen = true;
        nSection = Section::Profiles;
      } else if (strSection.size() > 8 &&
                 platform::ascii::StartsWithNoCase(strSection, "Profile") &&
                 (strSection[7] == ' ' || strSection[7] == '\t')) {
        // For "[Profile Work]" index 7 is the blank and the name begins at index 8, giving "Work";
        // Trim takes off further blanks.
        const std::string strName = platform::ascii::Trim(std::string_view(strSection).substr(8));
        // Compared in lower case because Find ignores case and returns the first match: of "Work"
        // and "WORK" the second could never be reached.
        if (!profileNames.insert(platform::ascii::Lower(strName)).second) {
          fail("the profile \"" + strName + "\" is given twice");
        }
        set.m_profiles.push_back(CProfile{strName, {}, {}});
        storesByNumber.emplace_back();
        codePagesByNumber.emplace_back();
        nSection = Section::Profile;
      } else {
        fail("unknown section [" + strSection + "] (expected [Profiles] or [Profile NAME])");
      }
      continue;
    }

    const std::string& strKey = line.m_strName;
    const std::string& strValue = line.m_strValue;
    if (!sectionKeys.insert(platform::ascii::Lower(strKey)).second) {
      fail("the key " + strKey + " is given twice");
    }
    switch (nSection) {
      case Section::None:
        fail("the key " + strKey + " comes before any section");
        break;
      case Section::Profiles:
        if (!platform::ascii::EqualsNoCase(strKey, "Default"))
          fail("[Profiles] has only the key Default");
        strDefault = strValue;
        // Default may stand above the profiles it refers to, so it is checked after the whole file
        // is read, and its line is kept for that message.
        nDefaultLine = nLine;
        break;
      case Section::Profile: {
        // There is always a last profile here, since this state is entered only after a push to
        // m_profiles.
        CProfile& profile = set.m_profiles.back();
        if (platform::ascii::EqualsNoCase(strKey, "Password")) {
          // The value is a hash; it is never repeated in a message.
          if (strValue.empty()) fail("Password is empty (leave the key out for no password)");
          profile.m_strPasswordHash = strValue;
        } else if (strKey.size() > 5 && platform::ascii::StartsWithNoCase(strKey, "Store") &&
                   strKey.find_first_not_of("0123456789", 5) == std::string::npos &&
                   strKey.size() <= 5 + 6) {
          // The key has one to six digits after "Store", so strtol cannot overflow a long. "Store"
          // alone or "Store1234567" ends up as an unknown key.
          const long nNumber = std::strtol(strKey.c_str() + 5, nullptr, 10);
          if (nNumber < 1) fail("store keys are numbered from Store1");
          if (strValue.empty()) fail(strKey + " names no file");
          // "Store1" and "Store01" are different keys to sectionKeys but the same number, so the
          // number is tested as well.
          if (storesByNumber.back().count(nNumber) != 0) fail(strKey + " is given twice");
          storesByNumber.back().emplace(
              nNumber, IsAbsolutePath(strValue) ? strValue : strBaseDirectory + "/" + strValue);
        } else if (strKey.size() > 8 && platform::ascii::StartsWithNoCase(strKey, "CodePage") &&
                   strKey.find_first_not_of("0123456789", 8) == std::string::npos &&
                   strKey.size() <= 8 + 6) {
          // Read under the same six-digit limit as the store numbers, which it has to match.
          const long nNumber = std::strtol(strKey.c_str() + 8, nullptr, 10);
          unsigned nCodePage = 0;
          if (nNumber < 1) fail("code page keys are numbered as the stores, from CodePage1");
          if (!ParseCodePage(strValue, nCodePage))
            fail(strKey + " takes a Windows code page number such as 1252 or 932");
          // emplace refuses a number already present, which catches CodePage1 beside CodePage01.
          if (!codePagesByNumber.back().emplace(nNumber, nCodePage).second)
            fail(strKey + " is given twice");
        } else {
          fail("unknown key " + strKey +
               " (a profile has Store1, Store2, ..., CodePage1, CodePage2, ... and Password)");
        }
        break;
      }
    }
  }

  for (std::size_t i = 0; i < set.m_profiles.size(); ++i) {
    // Joins the two maps by store number and pushes one code page per path. Store1, Store3 and
    // CodePage3=932 give two paths with the code pages 1252 and 932.
    for (const auto& store : storesByNumber[i]) {
      set.m_profiles[i].m_storePaths.push_back(store.second);
      const auto codePage = codePagesByNumber[i].find(store.first);
      set.m_profiles[i].m_storeCodePages.push_back(
          codePage != codePagesByNumber[i].end() ? codePage->second : kDefaultStoreCodePage);
    }
    // The reverse check: a code page whose store is absent would otherwise be dropped without a
    // word, hiding a mistyped number.
    for (const auto& codePage : codePagesByNumber[i]) {
      if (storesByNumber[i].count(codePage.first) == 0) {
        nLine = 0;
        ThrowStandIn("profiles file '" + strFileName + "': the profile \"" +
                     set.m_profiles[i].m_strName + "\" has CodePage" +
                     std::to_string(codePage.first) + " but no Store" +
                     std::to_string(codePage.first));
      }
    }
    if (set.m_profiles[i].m_storePaths.empty()) {
      nLine = 0;
      ThrowStandIn("profiles file '" + strFileName + "': the profile \"" +
                   set.m_profiles[i].m_strName + "\" names no store (Store1=PATH)");
    }
  }
  // An empty "Default=" counts the same as none at all.
  if (!strDefault.empty()) {
    if (profileNames.count(platform::ascii::Lower(strDefault)) == 0) {
      // Reading has moved nLine on to the last line; fail needs the line of the Default key.
      nLine = nDefaultLine;
      fail("Default names the profile \"" + strDefault + "\", which the file does not define");
    }
    set.m_strDefault = strDefault;
  } else if (!set.m_profiles.empty()) {
    set.m_strDefault = set.m_profiles.front().m_strName;  // one profile needs no Default=
  }
  // A file without profiles is not refused here: the set then has no default, and Find throws when
  // asked for a profile with an empty name.
  return set;
}

CProfileSet CProfileSet::BuiltIn(const std::string& strSamplePath) {
  CProfileSet set;
  set.m_strFileName = "(none: the built-in profile)";
  // The code pages stay empty, so OpenProfileStores falls back to kDefaultStoreCodePage for the
  // sample.
  set.m_profiles.push_back(CProfile{kBuiltInProfile, {strSamplePath}, {}});
  set.m_strDefault = kBuiltInProfile;
  return set;
}

CProfileSet CProfileSet::Load() {
  const char* pszStores = std::getenv("ZEDOVOVA_STORES");
  // A variable that is set but empty counts as unset, so the profiles file is still looked for.
  if (pszStores != nullptr && *pszStores != '\0') {
    CProfileSet set;
    set.m_strFileName = "(none: the stores of $ZEDOVOVA_STORES)";
    CProfile profile{"Stores", {}, {}};
    unsigned nCodePage = kDefaultStoreCodePage;
    const char* pszCodePage = std::getenv("ZEDOVOVA_STORE_CODE_PAGE");
    // nCodePage keeps its default when the variable is unset or empty; one code page then serves
    // all the listed stores.
    if (pszCodePage != nullptr && *pszCodePage != '\0' && !ParseCodePage(pszCodePage, nCodePage)) {
      ThrowStandIn(
          "$ZEDOVOVA_STORE_CODE_PAGE takes a Windows code page number such as 1252 or 932, not \"" +
          std::string(pszCodePage) + "\"");
    }
    std::string strList = pszStores;
    std::size_t nStart = 0;
    // "a\nb" has size 3: the first pass takes "a" and moves to 2, the second takes "b" and moves
    // to 4, which ends the loop. The "<=" allows a last empty piece after a final newline, and
    // empty pieces are skipped.
    while (nStart <= strList.size()) {
      std::size_t nEnd = strList.find('\n', nStart);
      if (nEnd == std::string::npos) nEnd = strList.size();
      const std::string strPath = strList.substr(nStart, nEnd - nStart);
      if (!strPath.empty()) {
        profile.m_storePaths.push_back(MakeAbsolute(strPath));
        profile.m_storeCodePages.push_back(nCodePage);
      }
      nStart = nEnd + 1;
    }
    set.m_profiles.push_back(std::move(profile));
    set.m_strDefault = "Stores";
    return set;
  }
  std::string strPath;
  bool bNamed = false;
  const char* pszNamed = std::getenv("ZEDOVOVA_PROFILES");
  if (pszNamed != nullptr && *pszNamed != '\0') {
    strPath = MakeAbsolute(pszNamed);
    // A file named outright must be readable; one at the default place may be absent.
    bNamed = true;
  } else {
    // XDG base directories: a relative XDG_CONFIG_HOME is to be ignored.
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    const char* pszHome = std::getenv("HOME");
    if (pszConfig != nullptr && IsAbsolutePath(pszConfig)) {
      strPath = std::string(pszConfig) + "/zedovova/profiles.ini";
    } else if (pszHome != nullptr && IsAbsolutePath(pszHome)) {
      strPath = std::string(pszHome) + "/.config/zedovova/profiles.ini";
    }
  }

  std::string strText;
  if (!strPath.empty() && ReadFile(strPath, strText)) {
    return Parse(strText, strPath, FolderOf(strPath));
  }
  // errno still comes from ReadFile here, so no call that may change it can go in between. When no
  // path could be formed, errno is not looked at and the sample is used.
  if (bNamed || (!strPath.empty() && errno != ENOENT)) {
    ThrowStandIn("profiles file '" + strPath + "' cannot be read: " + std::strerror(errno));
  }
  const std::string strSample = GetSampleStorePath();
  if (strSample.empty())
    ThrowStandIn("the folder of the stand-in module is unknown, so is the sample store");
  return BuiltIn(strSample);
}

const CProfile& CProfileSet::Find(const std::string& strName) const {
  // Empty after this line only when the caller gave no name and the set has no default.
  const std::string& strWanted = strName.empty() ? m_strDefault : strName;
  if (strWanted.empty()) ThrowStandIn("profiles file '" + m_strFileName + "' defines no profile");
  for (const CProfile& profile : m_profiles) {
    // The reference points into m_profiles, so it must not outlive this set.
    if (platform::ascii::EqualsNoCase(profile.m_strName, strWanted)) return profile;
  }
  ThrowStandIn("no profile is named \"" + strWanted + "\" (profiles file '" + m_strFileName + "')");
}

// =============================================================================================
// Stores
// =============================================================================================

std::string GetSampleStorePath() {
  const std::string strModule = platform::GetOwnModulePath();
  if (strModule.empty()) return {};
  return FolderOf(MakeAbsolute(strModule)) + "/samples/personal-folders.json";
}

std::vector<std::shared_ptr<CStore>> OpenProfileStores(const CProfile& profile,
                                                       const std::string& strPassword) {
  std::vector<std::shared_ptr<CStore>> stores;
  std::map<std::string, std::string> sources;                // StoreID -> file
  // Two checks with different reach: this set finds one file under two paths, while the StoreIDs
  // in sources also find a copied file, which has its own file number.
  std::set<std::pair<std::uint64_t, std::uint64_t>> opened;  // volume and file number
  for (std::size_t i = 0; i < profile.m_storePaths.size(); ++i) {
    const std::string& strPath = profile.m_storePaths[i];
    const unsigned nCodePage =
        i < profile.m_storeCodePages.size() ? profile.m_storeCodePages[i] : kDefaultStoreCodePage;
    // The kind is settled before anything opens the path: opening a FIFO for reading would wait
    // for a writer, and a device has no store to read.
    CFileIdentity identity;
    std::string strReason;
    // Whatever the switch below lets through is opened by an opener chosen from the name and from
    // this kind.
    const PathKind nKind = InspectPath(strPath, identity, strReason);
    switch (nKind) {
      case PathKind::kLinkLoop:
        ThrowStandIn("store file '" + strPath +
                     "' cannot be opened: its symbolic links lead back to " + "themselves (" +
                     strReason + ")");
      case PathKind::kFifo:
      case PathKind::kSocket:
      case PathKind::kDevice:
        ThrowStandIn("store file '" + strPath + "' is " + DescribeKind(nKind) +
                     ", not a file or folder a store can be read from");
      case PathKind::kRegular:
      case PathKind::kDirectory:
        // The same file under another spelling (./a.json, a link) is the same store: open once.
        if (!opened.emplace(identity.m_nVolume, identity.m_nFile).second) continue;
        break;
      case PathKind::kMissing:
      case PathKind::kUnreadable:
        // Neither kind goes into opened, because no identity was filled in for them.
        break;  // the store's own opener names the cause
    }
    const std::string strLower = platform::ascii::Lower(strPath);
    // The size test keeps "size - 4" from wrapping below zero. The ending is tested ahead of the
    // directory kind, so a folder named "old.pst" goes to the PST opener.
    const bool bOutlookFile =
        strLower.size() > 4 && (strLower.compare(strLower.size() - 4, 4, ".pst") == 0 ||
                                strLower.compare(strLower.size() - 4, 4, ".ost") == 0);
    const bool bDirectory = nKind == PathKind::kDirectory;
    std::shared_ptr<CStore> pStore = bOutlookFile ? OpenPstStore(strPath, strPassword, nCodePage)
                                     : bDirectory ? OpenMsgFolderStore(strPath, nCodePage)
                                                  : OpenFixtureStore(strPath);
    // emplace leaves an earlier entry in place, so on a clash inserted.first->second is the path
    // that brought the ID first. The ID is read before pStore is moved away below.
    const auto inserted = sources.emplace(pStore->GetStoreId(), strPath);
    if (!inserted.second) {
      ThrowStandIn("store file '" + strPath + "' has the StoreID of '" + inserted.first->second +
                   "' (give each store its own \"storeId\", and list each file once)");
    }
    stores.push_back(std::move(pStore));
  }
  return stores;
}

}  // namespace standin
