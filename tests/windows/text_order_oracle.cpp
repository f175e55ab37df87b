// tests/windows/text_order_oracle.cpp: Windows only. Sorts texts with lstrcmpiA under the
// user's locale: the built-in field names of every table in English and German, a Contact table
// with user-defined fields, a table of hard names and every character of code page 1252. Writes
// the orders (--write FILE) or checks a file of them against the live lstrcmpiA (--check FILE
// LOCALE).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "itemtables/item_tables.h"
#include "language/language.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"
#include "tests/support/text_orders.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

constexpr unsigned kWestern = 1252;

// Names whose order a plain comparison gets wrong: hyphens, dashes and apostrophes, signs and
// digits, accented capitals, case pairs beyond ASCII, one name in two cases, the soft hyphen,
// and the letters the word sort expands (ß, æ, œ, þ).
const char* const kHardNames[] = {
    "Änderungsdatum",
    "Änderungszeit",
    "Abrechnungsinformationen",
    "Firmen",
    "Fällig am",
    "Fälligkeit",
    "E-Mail-Adresstyp",
    "E-Mail: Angezeigter Name",
    "E-Mail",
    "Email",
    "EMAIL",
    "E-Mail 2",
    "E-Mail2",
    "Co-op",
    "Coop",
    "co-op",
    "COOP",
    "Coal",
    "Cost2",
    "Cost_Center",
    "Cost Center",
    "Cost-Center",
    "Cost.Center",
    "Ölig",
    "ölig",
    "öl",
    "Öl",
    "Ol",
    "Yomi Last Name",
    "Zebra",
    "O'Brien",
    "OBrien",
    "O’Brien",
    "O‘Brien",
    "Obrien",
    "don't",
    "dont",
    "don–t",
    "don—t",
    "Größe",
    "GRÖSSE",
    "Grösse",
    "Grosse",
    "Große",
    "Æble",
    "aeble",
    "Aeble",
    "Æ",
    "æ",
    "Œuvre",
    "œUVRE",
    "oeuvre",
    "Soft",
    "So\u00ADft",
    "\u00ADSoft",
    "Soft\u00AD",
    "Naïve",
    "Naive",
    "naïve",
    "Résumé",
    "resume",
    "Resume",
    "RÉSUMÉ",
    "Ångström",
    "Angstrom",
    "Élan",
    "elan",
    "Ça",
    "ca",
    "Ñandú",
    "Nandu",
    "Øre",
    "Ore",
    "øre",
    "Þorn",
    "þorn",
    "Thorn",
    "Ýr",
    "ýr",
    "yr",
    "Straße",
    "Strasse",
    "Strase",
    "Müller",
    "Mueller",
    "Muller",
    "MÜLLER",
    "Šarka",
    "šarka",
    "Sarka",
    "Žofie",
    "žofie",
    "Ðuro",
    "ðuro",
    "Duro",
    "ÿ",
    "Ÿ",
    "y",
    "ß",
    "ss",
    "SS",
    "1st",
    "#1",
    "+1",
    "-1",
    "1",
    "10",
    "2",
    "½ price",
    "1 price",
    "(Date)",
    "[x]",
    "_x",
    "x",
    "X",
    "x-ray",
    "xray",
    "x ray",
    "X-Ray",
    "Name (Date) (User Defined)",
    "Name (Time) (User Defined)",
    "Name (minutes) (User Defined)",
    "Name-2",
    "Name 2",
    "Name2",
    "Name_2",
    "Name.2",
    "Name–2",
    "Name—2",
    "A–Z",
    "A-Z",
    "AZ",
    "a-z",
    "A Z",
    "€ value",
    "$ value",
    "@home",
    "ª",
    "º",
    "a",
    "o",
    "µ",
    "mu",
    "™ mark",
    "TM mark",
    "tm mark",
    "×",
    "÷",
    "Nr.",
    "Nr",
    "N°",
    "Home\u00A0Phone",
    "Home Phone",
    "HomePhone",
};

// The user-defined fields of the Contact list, before the language's suffix.
const char* const kUserFieldNames[] = {"Ölig",        "öl",    "Co-op", "Coal",  "Cost2",
                                       "Cost_Center", "Größe", "Zeta",  "alpha", "Alpha"};

// UTF-8 <-> code page 1252 through the system, as the driver's texts of both languages are.
std::string ToWestern(const std::string& utf8) {
  std::u16string wide;
  std::string out;
  if (!platform::ConvertToUtf16(65001, utf8, wide) ||
      !platform::ConvertFromUtf16(kWestern, wide, out)) {
    std::fprintf(stderr, "cannot convert %s\n", utf8.c_str());
    std::exit(2);
  }
  return out;
}

std::u32string Wide32(const std::string& western) {
  std::u16string wide;
  if (!platform::ConvertToUtf16(kWestern, western, wide)) std::exit(2);
  return std::u32string(wide.begin(), wide.end());  // code page 1252 has no surrogates
}

// Selects the driver's strings of `language` ("en": its own; "de": the module beside this
// program).
void SelectLanguage(const char* pszLanguage) {
  if (!language::SetLanguageCode(pszLanguage)) std::exit(2);
  language::SetCurrentResourceModule(language::GetResourceModule(pszLanguage));
}

std::vector<std::string> BuiltInNames(const CTableDefinition& definition) {
  std::vector<std::string> names;
  for (std::uint16_t r = 0; r < definition.m_nRows; ++r)
    names.push_back(language::LoadEngineString(definition.m_pRows[r].m_nStringId));
  return names;
}

struct CTableEntry {
  const char* pszName;
  const CTableDefinition& (*pDefinition)();
};
const CTableEntry kTables[] = {
    {"appointment", &AppointmentDefinition},
    {"contact", &ContactDefinition},
    {"journal", &JournalDefinition},
    {"mail", &MailDefinition},
    {"task", &TaskDefinition},
};

// Every list of a locale with its texts in code page 1252, unsorted: the field lists of the
// locale's language, the hard names and the code page's characters.
std::map<std::string, std::vector<std::string>> ListsOf(const std::string& locale) {
  std::map<std::string, std::vector<std::string>> lists;
  SelectLanguage(locale.c_str());
  for (const CTableEntry& table : kTables)
    lists[std::string("fields-") + table.pszName + "-" + locale] =
        BuiltInNames(table.pDefinition());
  std::vector<std::string> contact = BuiltInNames(ContactDefinition());
  const std::string suffix = language::LoadEngineString(4000);
  for (const char* pszName : kUserFieldNames) contact.push_back(ToWestern(pszName) + suffix);
  lists["contact-user-" + locale] = contact;

  std::vector<std::string>& hard = lists["hard-names"];
  for (const char* pszName : kHardNames) hard.push_back(ToWestern(pszName));

  // Each character alone, before two letters and between two: its weight against letters, at
  // every level.
  std::vector<std::string>& characters = lists["code-page-1252"];
  for (int c = 0x20; c <= 0xFF; ++c) {
    // DEL, and the bytes code page 1252 leaves undefined.
    if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
    const std::string one(1, static_cast<char>(c));
    for (const std::string& text : {one, one + "a", one + "b", "a" + one + "b"})
      characters.push_back(text);
  }
  for (const char* psz : {"ss", "SS", "ae", "AE", "oe", "OE", "th", "tm", "TM", "1/4", "14", "ssa",
                          "aea", "oea", "tha", "tma", "dh", "ij", "IJ"})
    characters.push_back(psz);
  return lists;
}

// The two-letter name of the user's locale, or empty when the thread sorts by another locale
// than the user's (lstrcmpiA is documented on the one and may follow the other).
std::string UserLocale() {
  LCID user = ::GetUserDefaultLCID();
  if (::GetThreadLocale() != user) return {};
  switch (PRIMARYLANGID(LANGIDFROMLCID(user))) {
    case LANG_ENGLISH:
      return "en";
    case LANG_GERMAN:
      return "de";
    default:
      return {};
  }
}

int Write(const char* pszPath, const std::string& locale) {
  std::FILE* pFile = std::fopen(pszPath, "wb");
  if (pFile == nullptr) return 2;
  for (auto& [list, texts] : ListsOf(locale)) {
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
      return ::lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    std::fprintf(pFile, "[%s %s]\n", locale.c_str(), list.c_str());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      bool bEqual = i > 0 && ::lstrcmpiA(texts[i - 1].c_str(), texts[i].c_str()) == 0;
      std::fprintf(pFile, "%c %s\n", bEqual ? '=' : '<',
                   testsupport::EscapeOrderedText(Wide32(texts[i])).c_str());
    }
  }
  return std::fclose(pFile) == 0 ? 0 : 2;
}

int Check(const char* pszPath, const std::string& locale) {
  std::map<std::string, std::vector<std::string>> lists = ListsOf(locale);
  int nFailures = 0;
  std::size_t nChecked = 0;
  for (const testsupport::CTextOrder& order : testsupport::ReadTextOrders(pszPath)) {
    if (order.strLocale != locale) continue;
    ++nChecked;
    // The file holds the texts this program makes, so it cannot drift from the tables.
    std::vector<std::string> expected = lists[order.strList];
    std::vector<std::string> texts;
    for (const testsupport::COrderedText& t : order.texts) texts.push_back(ToWestern(t.strUtf8));
    std::vector<std::string> a = expected, b = texts;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) {
      std::printf("[%s %s]: the file's texts are not the lists' texts; write it anew\n",
                  locale.c_str(), order.strList.c_str());
      ++nFailures;
      continue;
    }
    for (std::size_t i = 1; i < texts.size(); ++i) {
      int n = ::lstrcmpiA(texts[i - 1].c_str(), texts[i].c_str());
      char cWanted = order.texts[i].cRelation;
      if ((cWanted == '<' && n < 0) || (cWanted == '=' && n == 0)) continue;
      std::printf("[%s %s] line %zu: \"%s\" %c \"%s\" in the file, lstrcmpiA answers %d\n",
                  locale.c_str(), order.strList.c_str(), i, order.texts[i - 1].strUtf8.c_str(),
                  cWanted, order.texts[i].strUtf8.c_str(), n);
      ++nFailures;
    }
  }
  if (nChecked != lists.size()) {
    std::printf("%zu lists of locale %s in the file, %zu made\n", nChecked, locale.c_str(),
                lists.size());
    ++nFailures;
  }
  std::printf("%s: %zu lists checked, %d failures\n", locale.c_str(), nChecked, nFailures);
  return nFailures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  language::InitResourceCache(platform::GetOwnModule());
  const std::string locale = UserLocale();
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    if (locale.empty()) {
      std::fprintf(stderr, "the user's locale is neither English nor German\n");
      return 2;
    }
    return Write(argv[2], locale);
  }
  if (argc == 4 && std::strcmp(argv[1], "--check") == 0) {
    if (locale != argv[3]) {
      std::printf("the user's locale is \"%s\", not %s\n", locale.c_str(), argv[3]);
      return 1;
    }
    return Check(argv[2], locale);
  }
  std::fprintf(stderr, "usage: text_order_oracle --write FILE | --check FILE LOCALE\n");
  return 2;
}
