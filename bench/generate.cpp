// bench/generate.cpp: writes a fixture store of N items of one table type, the same file from the
// same seed: realistic text sizes, categories, user properties and recurring appointments.
//
//   zv_bench_generate --type mail --items 100000 --seed 1 --out /tmp/store.json
//                     [--categories N]
//
// Items have 0 to 3 categories each, or exactly N ("Category 1" to "Category N") with
// --categories, for the growth of multi-valued fields.
#include <cstdio>
#include <string>

#include "bench/bench_support.h"

namespace {

using bench::CRandom;

const char* const kWords[] = {
    "quarterly", "figures", "meeting",  "project", "review",   "budget",   "draft",   "report",
    "customer",  "invoice", "schedule", "update",  "proposal", "contract", "Müller",  "café",
    "delivery",  "team",    "office",   "travel",  "agenda",   "minutes",  "release", "plan",
    "the",       "a",       "for",      "and",     "with",     "about",    "next",    "week",
    "please",    "see",     "attached", "thanks",  "regards",  "status",   "issue",   "résumé"};
const char* const kFirst[] = {"Ana",  "Ben",   "Cora",  "Dirk",  "Eva", "Felix", "Greta", "Hans",
                              "Ines", "Jonas", "Klara", "Lukas", "Mia", "Noah",  "Olga",  "Paul"};
const char* const kLast[] = {"Lopez", "Ott",   "Berger",  "Schmidt", "Novak",    "Weber",  "Klein",
                             "Wolf",  "Braun", "Fischer", "Jäger",   "Hoffmann", "Keller", "Roth"};
const char* const kCategories[] = {"Business",  "Personal", "Finance",      "Urgent",
                                   "Follow up", "Travel",   "Key Customer", "Ideas"};
const char* const kProjects[] = {"Apollo", "Borealis", "Cassini", "Dione", "Europa", "Fornax"};
const char* const kCompanies[] = {"Northwind",     "Contoso Ltd",     "Fabrikam",
                                  "Tailspin Toys", "Adventure Works", "Wide World Importers"};
const char* const kCities[] = {"Berlin", "Hamburg", "München", "Köln", "Wien", "Zürich"};

// N is deduced from the array, so a table can grow with no count to keep in step. Between can
// return either bound, hence N - 1: the six kCities are drawn as 0 to 5.
template <class T, std::size_t N>
const char* Pick(CRandom& random, T (&words)[N]) {
  return words[random.Between(0, static_cast<std::int64_t>(N) - 1)];
}

// Writes JSON straight to the file as it goes, so a store of a million items needs no memory.
class CWriter {
 public:
  explicit CWriter(std::FILE* pFile) : m_pFile(pFile) {}
  void Raw(const std::string& text) { std::fputs(text.c_str(), m_pFile); }
  // Escapes the quote, the backslash, the newline and the tab; Body produces the last two. Other
  // bytes go out as they stand, so accented letters keep their source encoding.
  void String(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out += c;
      }
    }
    out += '"';
    Raw(out);
  }
  void Key(const char* pszKey) {
    Comma();
    String(pszKey);
    Raw(":");
  }
  // Goes before each element of an array and, through Key, before each member of an object. After
  // Open the first call writes nothing, the later ones a comma.
  void Comma() {
    if (!m_bFirst) Raw(",");
    m_bFirst = false;
  }
  void Open(const char* pszBracket) {
    Raw(pszBracket);
    m_bFirst = true;
  }
  // The container just closed is itself an element of the one around it, so whatever follows there
  // needs a comma. That is why one flag serves every nesting depth without a stack.
  void Close(const char* pszBracket) {
    Raw(pszBracket);
    m_bFirst = false;
  }
  void Text(const char* pszKey, const std::string& text) {
    Key(pszKey);
    String(text);
  }
  void Integer(const char* pszKey, long n) {
    Key(pszKey);
    Raw(std::to_string(n));
  }
  void Bool(const char* pszKey, bool b) {
    Key(pszKey);
    Raw(b ? "true" : "false");
  }
  // A date becomes an object with one member, not a plain string. The text is not escaped, so pass
  // only what DateText yields.
  void Date(const char* pszKey, const std::string& date) {
    Key(pszKey);
    Raw("{\"date\":\"" + date + "\"}");
  }

 private:
  std::FILE* m_pFile;
  bool m_bFirst = true;
};

std::string Words(CRandom& random, int nMin, int nMax) {
  std::string text;
  const auto n = random.Between(nMin, nMax);
  for (std::int64_t i = 0; i < n; ++i) {
    if (i != 0) text += ' ';
    text += Pick(random, kWords);
  }
  // Capitalises an ASCII first letter, which lies 32 above its capital: q is 113 and becomes 81,
  // Q. Müller already starts with a capital and stays as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// A body of about nMin to nMax bytes: sentences, now and then a tab or a new paragraph.
std::string Body(CRandom& random, int nMin, int nMax) {
  // The drawn length is a target in bytes that the last sentence usually overshoots. A draw of 0,
  // possible for contacts, skips the loop and gives an empty body.
  const auto nLength = static_cast<std::size_t>(random.Between(nMin, nMax));
  std::string text;
  while (text.size() < nLength) {
    text += Words(random, 4, 14);
    // The second draw is made only when the first fails, so a tab ends about 4.5 in 100 sentences:
    // 5 percent of the remaining 90.
    text += random.Percent(10) ? ".\n\n" : (random.Percent(5) ? ".\t" : ". ");
  }
  return text;
}

std::string Person(CRandom& random) {
  return std::string(Pick(random, kFirst)) + " " + Pick(random, kLast);
}

// Days stop at 28 so that any month, February included, gives a valid date. Hours stop at 19,
// which the fixed evening End times in Item rely on. Zero padding keeps the T as the eleventh
// character.
std::string DateText(CRandom& random, int nFromYear, int nToYear) {
  char sz[32];
  std::snprintf(sz, sizeof sz, "%04d-%02d-%02dT%02d:%02d:%02d",
                static_cast<int>(random.Between(nFromYear, nToYear)),
                static_cast<int>(random.Between(1, 12)), static_cast<int>(random.Between(1, 28)),
                static_cast<int>(random.Between(7, 19)), static_cast<int>(random.Between(0, 59)),
                static_cast<int>(random.Between(0, 59)));
  return sz;
}

// Exactly this many categories on every item; negative: 0 to 3 picked at random.
long g_nCategories = -1;

void Categories(CWriter& w, CRandom& random) {
  w.Key("Categories");
  w.Open("[");
  // Zero counts as a given number and writes an empty array. This branch draws nothing from
  // random, so the values after it can differ from a run with the same seed and picked categories.
  if (g_nCategories >= 0) {
    for (long i = 1; i <= g_nCategories; ++i) {
      w.Comma();
      w.String("Category " + std::to_string(i));
    }
  } else {
    const auto n = random.Between(0, 3);
    for (std::int64_t i = 0; i < n; ++i) {
      w.Comma();
      w.String(Pick(random, kCategories));
    }
  }
  w.Close("]");
}

// A few user properties, some only on some items, so the field list is collected from many.
void UserProperties(CWriter& w, CRandom& random) {
  w.Key("UserProperties");
  w.Open("[");
  // The properties go out through Raw as finished objects, without Open and Close, so each needs
  // its own Comma first. Nothing is escaped here: project names must stay free of quotes and
  // backslashes.
  w.Comma();
  w.Raw("{\"Name\":\"Project\",\"Type\":1,\"Value\":\"" + std::string(Pick(random, kProjects)) +
        "\"}");
  w.Comma();
  // Appending .5 to a whole number gives every item a value with a fraction, from 0.5 to 1000.5.
  w.Raw("{\"Name\":\"Score\",\"Type\":3,\"Value\":" + std::to_string(random.Between(0, 1000)) +
        ".5}");
  if (random.Percent(60)) {
    w.Comma();
    w.Raw(std::string("{\"Name\":\"Billable\",\"Type\":6,\"Value\":") +
          (random.Percent(50) ? "true" : "false") + "}");
  }
  if (random.Percent(40)) {
    w.Comma();
    w.Raw("{\"Name\":\"Due\",\"Type\":5,\"Value\":{\"date\":\"" + DateText(random, 2020, 2027) +
          "\"}}");
  }
  w.Close("]");
}

void Recurrence(CWriter& w, CRandom& random) {
  w.Key("RecurrencePattern");
  w.Open("{");
  w.Integer("RecurrenceType", random.Between(0, 3));
  w.Integer("Interval", random.Between(1, 4));
  w.Integer("DayOfWeekMask", random.Between(1, 127));
  w.Bool("NoEndDate", random.Percent(50));
  w.Date("PatternStartDate", DateText(random, 2018, 2024));
  w.Close("}");
}

void Common(CWriter& w, CRandom& random) {
  w.Integer("Size", random.Between(800, 250000));
  w.Integer("Importance", random.Between(0, 2));
  w.Bool("UnRead", random.Percent(30));
  w.Date("CreationTime", DateText(random, 2015, 2025));
  Categories(w, random);
  UserProperties(w, random);
}

// The caller writes the comma before the item. Each draw moves the shared generator on, so a field
// added here also changes the values written after it, in this item and the later ones.
void Item(CWriter& w, CRandom& random, const std::string& strType, std::uint64_t nIndex) {
  w.Open("{");
  if (strType == "mail") {
    w.Text("Subject",
           (random.Percent(40) ? "Re: " : "") + Words(random, 3, 9) + bench::SubjectTag(nIndex));
    w.Text("SenderName", Person(random));
    std::string to = Person(random);
    for (auto n = random.Between(0, 3); n > 0; --n) to += "; " + Person(random);
    w.Text("To", to);
    if (random.Percent(30)) w.Text("CC", Person(random));
    w.Date("ReceivedTime", DateText(random, 2015, 2025));
    w.Date("SentOn", DateText(random, 2015, 2025));
    w.Text("Body", Body(random, 200, 3000));
  } else if (strType == "appointment") {
    w.Text("Subject", Words(random, 2, 6) + bench::SubjectTag(nIndex));
    w.Text("Location", std::string("Room ") + std::to_string(random.Between(1, 40)) + ", " +
                           Pick(random, kCities));
    std::string start = DateText(random, 2018, 2025);
    w.Date("Start", start);
    // The first 11 characters of start are the date and its T; a new time goes behind them. As
    // DateText ends its hours at 19, End falls on the same day and after Start.
    w.Date("End", start.substr(0, 11) + "20:00:00");
    w.Integer("Duration", random.Between(1, 8) * 15);
    w.Integer("BusyStatus", random.Between(0, 3));
    w.Text("Body", Body(random, 50, 800));
    if (random.Percent(20)) Recurrence(w, random);
  } else if (strType == "contact") {
    // Kept in variables because the full name, the two name fields and the mail address must come
    // from the same draw.
    std::string first = Pick(random, kFirst), last = Pick(random, kLast);
    w.Text("FullName", first + " " + last + bench::SubjectTag(nIndex));
    w.Text("FirstName", first);
    w.Text("LastName", last);
    w.Text("CompanyName", Pick(random, kCompanies));
    w.Text("Email1Address", first + "." + last + "@example.com");
    w.Text("JobTitle", Words(random, 1, 3));
    w.Text("BusinessTelephoneNumber", "+49 30 " + std::to_string(random.Between(100000, 999999)));
    w.Text("BusinessAddressCity", Pick(random, kCities));
    w.Date("Birthday", DateText(random, 1950, 2000));
    w.Text("Body", Body(random, 0, 400));
  } else if (strType == "task") {
    w.Text("Subject", Words(random, 2, 8) + bench::SubjectTag(nIndex));
    w.Date("StartDate", DateText(random, 2018, 2024));
    w.Date("DueDate", DateText(random, 2024, 2026));
    w.Integer("Status", random.Between(0, 4));
    w.Integer("PercentComplete", random.Between(0, 10) * 10);
    w.Bool("Complete", random.Percent(25));
    w.Text("Owner", Person(random));
    w.Text("Body", Body(random, 50, 1000));
    if (random.Percent(10)) Recurrence(w, random);
  } else {  // journal
    // Taken by any type the four tests above do not match; main has already refused names that
    // FindBenchTable does not find.
    w.Text("Subject", Words(random, 2, 6) + bench::SubjectTag(nIndex));
    w.Text("Type", random.Percent(50) ? "Phone call" : "Meeting");
    std::string start = DateText(random, 2015, 2025);
    w.Date("Start", start);
    w.Date("End", start.substr(0, 11) + "20:30:00");
    w.Integer("Duration", random.Between(1, 120));
    w.Text("ContactNames", Person(random));
    w.Text("Body", Body(random, 50, 1000));
  }
  Common(w, random);
  w.Close("}");
}

}  // namespace

int main(int argc, char** argv) {
  bench::CArgs args(argc, argv);
  const std::string strType = args.Get("type", "mail");
  const long nItems = args.GetLong("items", 10000);
  const auto nSeed = static_cast<std::uint64_t>(args.GetLong("seed", 1));
  const std::string strOut = args.Get("out");
  g_nCategories = args.GetLong("categories", -1);
  const bench::CBenchTable* pTable = bench::FindBenchTable(strType);
  // Checked before the file is opened, since fopen with wb empties an existing file. Zero items is
  // a valid request and gives folders with empty item lists.
  if (pTable == nullptr || strOut.empty() || nItems < 0) {
    std::fprintf(stderr,
                 "usage: zv_bench_generate --type mail|appointment|contact|task|journal "
                 "--items N [--seed S] [--categories N] --out FILE\n");
    return 2;
  }
  std::FILE* pFile = std::fopen(strOut.c_str(), "wb");
  if (pFile == nullptr) {
    std::perror(strOut.c_str());
    return 1;
  }
  // The stream uses this buffer until fclose, so it must outlive every write; static also keeps
  // the megabyte off the stack. setvbuf has to come before the first write.
  static char abBuffer[1 << 20];
  std::setvbuf(pFile, abBuffer, _IOFBF, sizeof abBuffer);
  CWriter w(pFile);
  CRandom random(nSeed);
  w.Open("{");
  w.Text("store", bench::kStoreName);
  w.Text("storeId", "bench");
  w.Key("folders");
  w.Open("[");
  // A logon needs an Inbox; the other types get their own folder beside it.
  auto folder = [&](const char* pszName, const char* pszItemType, bool bFill) {
    w.Comma();
    w.Open("{");
    w.Text("name", pszName);
    w.Text("itemType", pszItemType);
    w.Key("items");
    w.Open("[");
    if (bFill) {
      for (long i = 0; i < nItems; ++i) {
        w.Comma();
        // Puts each item on a line of its own; newlines inside texts are written as escapes and do
        // not break that.
        w.Raw("\n");
        Item(w, random, strType, static_cast<std::uint64_t>(i));
      }
    }
    w.Close("]");
    w.Close("}");
  };
  // For mail the Inbox itself takes the items. For tasks, say, it is written empty and the table's
  // own folder follows with all of them.
  folder("Inbox", "mail", strType == "mail");
  if (strType != "mail") folder(pTable->pszFolder, pTable->pszItemType, true);
  w.Close("]");
  w.Close("}");
  w.Raw("\n");
  // fclose writes out what the buffer still holds, so a failure of that last write shows only here
  // and must reach the exit code.
  if (std::fclose(pFile) != 0) {
    std::perror(strOut.c_str());
    return 1;
  }
  return 0;
}
