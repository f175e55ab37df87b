// tests/standin/pffexport_compare_test.cpp: every message of every readable corpus PST as the
// stand-in serves it, against what the peer tool pffexport writes for it: subject, sender,
// the recipients' display lists, delivery and submit times, and the body text, whitespace
// aside; a rich-text-only body against the text unrtf reads from the RTF pffexport writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "automation/ole_date.h"
#include "standin/compressed_rtf.h"
#include "standin/fixture_store.h"
#include "standin/mapi_item.h"
#include "standin/mapi_props.h"
#include "standin/property_table.h"
#include "standin/pst_store.h"
#include "standin/text.h"
#include "tests/standin/standin_test_util.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using standin::CStoreFolder;
using standintest::WithoutSpace;

// Runs the program `args[0]` with its standard output into `strOutput` (or nowhere when that is
// empty); false when it cannot be run or does not exit 0.
bool Run(const std::vector<std::string>& args, const std::string& strOutput = {}) {
  const pid_t nPid = ::fork();
  if (nPid < 0) return false;
  if (nPid == 0) {
    std::freopen(strOutput.empty() ? "/dev/null" : strOutput.c_str(), "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int nStatus = 0;
  if (::waitpid(nPid, &nStatus, 0) != nPid) return false;
  return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// Runs pffexport on `strFile` into `strTarget`.export; false when it cannot be run.
bool RunPffexport(const std::string& strFile, const std::string& strTarget) {
  return Run({"pffexport", "-q", "-m", "items", "-t", strTarget, strFile});
}

bool HaveProgram(const char* pszName) {
  for (const char* pszDir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (::access((std::string(pszDir) + "/" + pszName).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text unrtf reads from the RTF file `path`, as UTF-8: its output without its own comment
// lines and the rule it puts before the body, decoded in the document's ANSI code page, which
// unrtf writes 8-bit characters in. unrtf reads no further than a drawn shape (\shp), which it
// says in a comment: `bCut` tells whether the text is cut there.
bool UnrtfText(const fs::path& path, const std::string& strScratch, std::string& strText,
               bool& bCut) {
  bCut = false;
  if (!Run({"unrtf", "--text", "--quiet", path.string()}, strScratch)) return false;
  const std::string strRtf = ReadText(path);
  unsigned nCodePage = 1252;
  const std::size_t nAt = strRtf.find("\\ansicpg");
  if (nAt != std::string::npos && nAt < 400)
    nCodePage = static_cast<unsigned>(std::strtoul(strRtf.c_str() + nAt + 8, nullptr, 10));
  std::ifstream in(strScratch, std::ios::binary);
  std::string strBytes;
  bool bRule = false;
  for (std::string strLine; std::getline(in, strLine);) {
    if (strLine.rfind("###", 0) == 0) {
      if (strLine.find("Drawn Shape (ignored") != std::string::npos) bCut = true;
      continue;
    }
    if (!bRule && strLine == "-----------------") {
      bRule = true;
      continue;
    }
    strBytes += strLine + "\n";
  }
  strText = standin::DecodeText(std::vector<std::uint8_t>(strBytes.begin(), strBytes.end()), false,
                                nCodePage);
  return true;
}

// "Key:<tabs>value" lines of an export's text file.
std::map<std::string, std::string> Headers(const fs::path& path) {
  std::map<std::string, std::string> headers;
  std::ifstream in(path);
  for (std::string strLine; std::getline(in, strLine);) {
    const std::size_t nColon = strLine.find(":\t");
    if (nColon == std::string::npos) continue;
    std::size_t nValue = nColon + 1;
    while (nValue < strLine.size() && strLine[nValue] == '\t') ++nValue;
    headers.emplace(strLine.substr(0, nColon), strLine.substr(nValue));
  }
  return headers;
}

// The display lists pffexport's recipient file gives: type -> names joined by "; ".
std::map<std::string, std::string> Lists(const fs::path& path) {
  std::map<std::string, std::string> lists;
  std::ifstream in(path);
  std::string strName;
  for (std::string strLine; std::getline(in, strLine);) {
    if (strLine.rfind("Display name:", 0) == 0) {
      strName = standin::Trim(strLine.substr(13));
    } else if (strLine.rfind("Recipient type:", 0) == 0) {
      std::string& strList = lists[standin::Trim(strLine.substr(15))];
      if (!strList.empty()) strList += "; ";
      strList += strName;
    }
  }
  return lists;
}

// The local OLE date, to the second, of pffexport's "Mar 15, 2010 17:12:05.000000000 UTC".
bool LocalDateOf(const std::string& strText, double& dDate) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  char aMonth[4] = {};
  int nDay = 0, nYear = 0, nHour = 0, nMinute = 0, nSecond = 0;
  if (std::sscanf(strText.c_str(), "%3s %d, %d %d:%d:%d", aMonth, &nDay, &nYear, &nHour, &nMinute,
                  &nSecond) != 6) {
    return false;
  }
  int nMonth = 0;
  for (int i = 0; i < 12; ++i) {
    if (std::string(aMonth) == kMonths[i]) nMonth = i + 1;
  }
  if (nMonth == 0) return false;
  utc.tm_year = nYear - 1900;
  utc.tm_mon = nMonth - 1;
  utc.tm_mday = nDay;
  utc.tm_hour = nHour;
  utc.tm_min = nMinute;
  utc.tm_sec = nSecond;
  const std::time_t t = ::timegm(&utc);
  std::tm local{};
  ::localtime_r(&t, &local);
  dDate = automation::OleDateOfCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min, local.tm_sec);
  return true;
}

std::string Get(standin::CStoreItem& item, const char* pszName, automation::Variant& value) {
  const standin::CPropertyDef* pDef = standin::FindMemberByName(item.GetKind(), pszName);
  value = automation::Variant();
  if (pDef == nullptr || !item.GetProperty(*pDef, value)) {
    value = pDef != nullptr ? standin::EmptyValueOf(*pDef) : automation::Variant();
  }
  return value.Type() == automation::VT_BSTR ? standin::Utf16ToUtf8(value.GetBstr())
                                             : std::string();
}

struct CComparison {
  int m_nMessages = 0;
  int m_nRtfBodies = 0;
  std::vector<std::string> m_differences;
  std::string m_strScratch;  // a file for the peer tools' output
};

// The body of an item against the one pffexport wrote: its plain text, or its RTF (whose text
// unrtf reads, and whose bytes are what the item's compressed RTF decompresses to).
void CompareBody(const std::string& strWhere, standin::CStoreItem& item, const fs::path& dir,
                 CComparison& result) {
  automation::Variant value;
  const std::string strBody = Get(item, "Body", value);
  auto differ = [&](const std::string& strField, const std::string& strOurs,
                    const std::string& strTheirs) {
    if (strOurs != strTheirs) {
      result.m_differences.push_back(strWhere + ": " + strField + ": \"" + strOurs + "\" vs \"" +
                                     strTheirs + "\"");
    }
  };
  if (fs::exists(dir / "Message.txt")) {
    differ("body", WithoutSpace(strBody), WithoutSpace(ReadText(dir / "Message.txt")));
  } else if (fs::exists(dir / "Message.rtf")) {
    ++result.m_nRtfBodies;
    std::string strTheirs;
    bool bCut = false;
    if (!UnrtfText(dir / "Message.rtf", result.m_strScratch, strTheirs, bCut)) {
      differ("RTF body", "", "unrtf cannot read it");
    } else {
      const std::string strOurs = WithoutSpace(strBody);
      strTheirs = WithoutSpace(strTheirs);
      if (bCut && strOurs.size() > strTheirs.size()) {
        differ("RTF body up to its first drawn shape", strOurs.substr(0, strTheirs.size()),
               strTheirs);
      } else {
        differ("RTF body", strOurs, strTheirs);
      }
    }
    auto* pMapi = dynamic_cast<standin::CMapiItem*>(&item);
    const standin::CMapiValue* pRtf =
        pMapi != nullptr ? pMapi->Bag().Find(standin::CPropertyKey::Tag(0x1009)) : nullptr;
    std::vector<std::uint8_t> rtf;
    if (pRtf == nullptr || !standin::DecompressRtf(pRtf->m_data.data(), pRtf->m_data.size(), rtf)) {
      differ("compressed RTF", "none", "an RTF body");
    } else {
      std::string strOurs(rtf.begin(), rtf.end());
      std::string strFile = ReadText(dir / "Message.rtf");
      while (!strOurs.empty() && strOurs.back() == '\0') strOurs.pop_back();
      while (!strFile.empty() && strFile.back() == '\0') strFile.pop_back();
      if (strOurs != strFile) {
        differ("decompressed RTF", std::to_string(strOurs.size()) + " bytes",
               std::to_string(strFile.size()) + " other bytes");
      }
    }
  } else if (fs::exists(dir / "Message.html")) {
    // An HTML-only body: its text, which pffexport does not write, is at least not empty.
    if (strBody.empty()) differ("body", "", "an HTML body");
  } else if (!strBody.empty()) {
    differ("body", strBody, "no body");
  }
}

void Compare(const std::string& strWhere, standin::CStoreItem& item, const fs::path& dir,
             CComparison& result) {
  ++result.m_nMessages;
  const auto headers = Headers(dir / "OutlookHeaders.txt");
  auto differ = [&](const std::string& strField, const std::string& strOurs,
                    const std::string& strTheirs) {
    if (strOurs != strTheirs) {
      result.m_differences.push_back(strWhere + ": " + strField + ": \"" + strOurs + "\" vs \"" +
                                     strTheirs + "\"");
    }
  };
  auto header = [&](const char* pszKey) {
    auto it = headers.find(pszKey);
    return it == headers.end() ? std::string() : it->second;
  };
  automation::Variant value;
  differ("subject", Get(item, "Subject", value), header("Subject"));
  CompareBody(strWhere, item, dir, result);
  if (item.GetKind() != standin::ItemKind::kMail) return;  // the rest are mail fields
  differ("sender", Get(item, "SenderName", value), header("Sender name"));
  const auto lists = Lists(dir / "Recipients.txt");
  auto list = [&](const char* pszType) {
    auto it = lists.find(pszType);
    return it == lists.end() ? std::string() : it->second;
  };
  differ("To", Get(item, "To", value), list("To"));
  differ("CC", Get(item, "CC", value), list("CC"));
  differ("BCC", Get(item, "BCC", value), list("BCC"));
  for (const auto& time : {std::make_pair("ReceivedTime", "Delivery time"),
                           std::make_pair("SentOn", "Client submit time")}) {
    Get(item, time.first, value);
    double dTheirs = standin::kNoDate;
    const std::string strTheirs = header(time.second);
    if (!strTheirs.empty() && !LocalDateOf(strTheirs, dTheirs)) dTheirs = -1;
    const double dOurs = std::floor(value.GetDate() * 86400.0 + 0.5) / 86400.0;
    if (std::fabs(dOurs - dTheirs) > 1.5 / 86400.0) {
      differ(time.first, std::to_string(value.GetDate()),
             strTheirs + " = " + std::to_string(dTheirs));
    }
  }
}

// Pairs each of our folders with pffexport's directory of the same path and compares the
// messages it exported (MessageNNNNN and the like, numbered by their place in the folder).
void Walk(const std::shared_ptr<CStoreFolder>& pFolder, const fs::path& dir,
          const std::string& strPath, CComparison& result) {
  if (!fs::is_directory(dir)) {
    if (pFolder->GetItemCount() > 0)
      result.m_differences.push_back(strPath + ": pffexport wrote no folder");
    return;
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string strName = entry.path().filename().string();
    if (!entry.is_directory() || !fs::exists(entry.path() / "OutlookHeaders.txt")) continue;
    std::size_t nDigits = strName.find_first_of("0123456789");
    if (nDigits == std::string::npos) continue;
    const std::size_t nIndex = std::stoul(strName.substr(nDigits));
    if (nIndex < 1 || nIndex > pFolder->GetItemCount()) {
      result.m_differences.push_back(strPath + "/" + strName + ": no such item here");
      continue;
    }
    auto pItem = pFolder->GetItem(nIndex - 1);
    try {
      Compare(strPath + "/" + strName, *pItem, entry.path(), result);
    } catch (const automation::AutomationError& error) {
      result.m_differences.push_back(strPath + "/" + strName + ": " + error.what());
    }
  }
  for (std::size_t i = 0; i < pFolder->GetFolderCount(); ++i) {
    auto pSub = pFolder->GetFolder(i);
    Walk(pSub, dir / pSub->GetName(), strPath + "/" + pSub->GetName(), result);
  }
}

// pffexport's directory for the store's top folder: the one whose subdirectories include all of
// the top folder's subfolders (names such as "Top of Personal Folders" differ by language and
// writer, and an OST's lies one level deeper).
fs::path TopDirectory(const fs::path& exportDir, CStoreFolder& top) {
  std::vector<fs::path> candidates;
  for (const auto& a : fs::directory_iterator(exportDir)) {
    if (!a.is_directory()) continue;
    candidates.push_back(a.path());
    for (const auto& b : fs::directory_iterator(a.path())) {
      if (b.is_directory()) candidates.push_back(b.path());
    }
  }
  for (const fs::path& candidate : candidates) {
    bool bAll = top.GetFolderCount() > 0;
    for (std::size_t i = 0; i < top.GetFolderCount() && bAll; ++i)
      bAll = fs::is_directory(candidate / top.GetFolder(i)->GetName());
    if (bAll) return candidate;
  }
  return exportDir / "(no top folder)";
}

TEST(PffexportComparison, MessagesMatchWhatThePeerToolExports) {
  if (!testsupport::CorpusPresent())
    GTEST_SKIP() << "the corpus is not at " << testsupport::CorpusDir();
  if (!HaveProgram("pffexport")) GTEST_SKIP() << "pffexport (pff-tools) is not installed";
  if (!HaveProgram("unrtf")) GTEST_SKIP() << "unrtf is not installed";
  testsupport::TempDir dir;
  struct {
    const char* pszFile;
    const char* pszPassword;
  } files[] = {
      {"aspose-java_MapiNoteToPST_out.pst", ""},
      {"aspose-java_Outlook.pst", ""},
      {"aspose-java_SampleContacts.pst", ""},
      {"aspose-net_SampleOstFile.ost", ""},
      {"aspose-net_Test_part1.pst", ""},
      {"go-pst_32-bit.pst", ""},
      {"go-pst_support.pst", ""},
      {"go-pst_test-from-aspose.ost", ""},
      {"java-libpst_dist-list.pst", ""},
      {"libyal-testdata_outlook.pst", ""},
      {"outlook-pst-rs_Empty.pst", ""},
      {"pstsdk_sample1.pst", ""},
      {"pstsdk_submessage.pst", ""},
      {"pstsdk_test_ansi.pst", "test"},
      {"pstsdk_test_unicode.pst", "test"},
      {"tghanem-PST_user1@test.lab.pst", "user1"},
      {"tika_testPST.pst", ""},
      {"tika_testPST_variousBodyTypes.pst", ""},
  };
  CComparison result;
  result.m_strScratch = dir.Path() + "/unrtf.txt";
  int nFile = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.pszFile);
    const std::string strPath = testsupport::CorpusDir() + "/pst/" + f.pszFile;
    const std::string strTarget = dir.Path() + "/" + std::to_string(++nFile);
    ASSERT_TRUE(RunPffexport(strPath, strTarget));
    auto pStore = standin::OpenPstStore(strPath, f.pszPassword);
    auto pTop = pStore->GetRootFolder();
    CComparison one;
    one.m_strScratch = result.m_strScratch;
    Walk(pTop, TopDirectory(strTarget + ".export", *pTop), f.pszFile, one);
    result.m_nMessages += one.m_nMessages;
    result.m_nRtfBodies += one.m_nRtfBodies;
    result.m_differences.insert(result.m_differences.end(), one.m_differences.begin(),
                                one.m_differences.end());
  }
  std::string strAll;
  for (const auto& d : result.m_differences) strAll += d + "\n";
  EXPECT_GT(result.m_nMessages, 150);
  EXPECT_GE(result.m_nRtfBodies, 60) << "the OST's rich-text-only messages";
  EXPECT_EQ(strAll, "");
}

}  // namespace
