// standin/profiles.h: logon profiles: which stores a logon opens, and an optional password check.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "standin/code_pages.h"
#include "standin/store.h"

namespace standin {

// One profile of the profiles file.
struct CProfile {
  std::string m_strName;
  std::vector<std::string> m_storePaths;  // in order; relative paths already made absolute
  std::string m_strPasswordHash;          // a crypt(3) hash, empty when the profile has none
  // The code page of each store's 8-bit texts that name none, in the order of m_storePaths;
  // a store past its end has kDefaultStoreCodePage.
  std::vector<unsigned> m_storeCodePages = {};
};

// The profiles a logon chooses from:
//
//   [Profiles]
//   Default=NAME
//   [Profile NAME]
//   Store1=PATH          ; Store2=..., in the order of their numbers
//   CodePage1=CP         ; optional, the Windows code page of Store1's 8-bit texts (an ANSI
//                        ; PST written by a Japanese Outlook: 932), default 1252
//   Password=HASH        ; optional, a crypt(3) hash, never the password itself
//
// read from $ZEDOVOVA_PROFILES, else $XDG_CONFIG_HOME/zedovova/profiles.ini (XDG_CONFIG_HOME
// defaulting to ~/.config). Without a file there is one profile, "Outlook", which opens the
// embedded sample store. When $ZEDOVOVA_STORES is set and not empty it replaces all of this: one
// profile, "Stores", opening the files it lists, one path a line (how a command line's
// --store FILE options reach a logon), each with the code page $ZEDOVOVA_STORE_CODE_PAGE names
// (default 1252). Section and key names and profile names compare case-insensitively.
class CProfileSet {
 public:
  // Reads the profiles file that the environment names (or the built-in profile when there is
  // none). Throws automation::AutomationError naming the file and line of a fault, or when
  // $ZEDOVOVA_PROFILES names a file that cannot be read.
  static CProfileSet Load();
  // Parses the text of a profiles file; relative store paths are taken from `strBaseDirectory`.
  static CProfileSet Parse(const std::string& strText, const std::string& strFileName,
                           const std::string& strBaseDirectory);
  // The built-in set: profile "Outlook" opening `strSamplePath`.
  static CProfileSet BuiltIn(const std::string& strSamplePath);

  // The profile named `strName`, or the default profile for an empty name. Throws
  // automation::AutomationError when there is no such profile.
  const CProfile& Find(const std::string& strName) const;

 private:
  std::vector<CProfile> m_profiles;
  std::string m_strDefault;
  std::string m_strFileName;
};

// Whether `strPassword` is the password of `profile` (always true for a profile without one),
// by crypt(3) against the stored hash (standin/posix/password.cpp). Throws
// automation::AutomationError when the stored value is not a hash crypt(3) accepts (a password
// kept in the clear must never pass), and on Windows, which has no crypt(3), for every profile
// with a password (standin/win32/password.cpp).
bool CheckPassword(const CProfile& profile, const std::string& strPassword);

// The embedded sample store: samples/personal-folders.json beside the module that holds the
// stand-in (the build copies it there).
std::string GetSampleStorePath();

// Opens every store of `profile`, in order, each with the opener its file type needs: a path
// ending in .pst or .ost is a PST or OST file, a directory a folder of MSG files, any other path
// a fixture store (whose texts are UTF-8 whatever its code page says). `strPassword` is the
// logon's password, which a PST that carries a password checksum must match. Throws
// automation::AutomationError for the first store that cannot be opened; nothing is kept then.
std::vector<std::shared_ptr<CStore>> OpenProfileStores(const CProfile& profile,
                                                       const std::string& strPassword = {});

}  // namespace standin
