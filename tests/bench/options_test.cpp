// tests/bench/options_test.cpp: the benchmark programs' command lines: --help, the refusals with
// their usage message, and the values the programs read.
#include "bench/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bench {
namespace {

// Runs the benchmark programs' option parser against one invented command that has each kind of
// option. Most tests go through the local Parse, which turns a word list into an argv; the outcome
// is returned, the help or refusal text comes back in message, and the values are then read from
// CArgs. A null default makes an option required, as for out, while an empty one, as for corpus,
// leaves it optional. ParseOrExit ends the process, so it is tested in child processes.
const CCommand kCommand = {
    "zv_prog",
    "Does one thing.",
    {
        {"type", COptionKind::kChoice, "mail|task", "mail", "the table type"},
        {"items", COptionKind::kInteger, "N", "10", "how many items"},
        {"min-seconds", COptionKind::kNumber, "SECONDS", "1", "how long at least"},
        {"out", COptionKind::kText, "FILE", nullptr, "the file to write"},
        {"corpus", COptionKind::kText, "DIR", "", "the corpus (default: described here)"},
        {"lists", COptionKind::kFlag, nullptr, "0", "the lists only"},
    }};

// Parses `words` (after the program's name).
CArgs::COutcome Parse(std::vector<std::string> words, CArgs& args, std::string& message) {
  // The pointers reach into words, which is gone once this function returns. The tests read args
  // after that, so CArgs has to keep copies and not these pointers.
  std::vector<char*> argv = {const_cast<char*>("zv_prog")};
  // An empty word works too: &word[0] then points to its terminating null, so "--items" with ""
  // arrives as an empty value.
  for (std::string& word : words) argv.push_back(&word[0]);
  return args.Parse(kCommand, static_cast<int>(argv.size()), argv.data(), message);
}

TEST(BenchOptions, HelpListsEveryOptionAndWinsWhereverItStands) {
  // The last two lists hold words that are refused on their own, an unknown option and a bad
  // number. Help has to win even when such a word comes before it.
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"-h"},
                                             {"--out", "x", "--help"},
                                             {"--bogus", "--help"},
                                             {"--items", "ten", "-h"}}) {
    SCOPED_TRACE(words.front());
    CArgs args;
    std::string message;
    ASSERT_EQ(CArgs::COutcome::kHelp, Parse(words, args, message));
    EXPECT_EQ(CArgs::HelpText(kCommand), message);
  }
  const std::string text = CArgs::HelpText(kCommand);
  // Position 0 pins the usage line to the start of the text, with the options in declared order
  // and only the required one without brackets.
  EXPECT_EQ(0u, text.find("usage: zv_prog [--help] [--type mail|task] [--items N] "
                          "[--min-seconds SECONDS] --out FILE [--corpus DIR] [--lists]\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("Does one thing."));
  EXPECT_NE(std::string::npos, text.find("  --type mail|task\n      the table type (default: mail)"));
  EXPECT_NE(std::string::npos, text.find("  --out FILE\n      the file to write (required)"));
  // The newline straight after the description shows that an empty default adds no "(default: )";
  // the next check shows the same for a flag's "0".
  EXPECT_NE(std::string::npos, text.find("the corpus (default: described here)\n"));
  EXPECT_NE(std::string::npos, text.find("  --lists\n      the lists only\n"));
  EXPECT_NE(std::string::npos, text.find("  --help\n"));
}

TEST(BenchOptions, AnythingElseIsRefusedWithTheProblemAndTheUsage) {
  const struct {
    std::vector<std::string> words;
    const char* pszProblem;
  } kCases[] = {
      {{"--bogus", "1"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"store.json"}, "unexpected argument 'store.json'"},
      {{"--out"}, "--out needs a value (FILE)"},
      {{"--out", "--items", "3"}, "--out needs a value (FILE)"},
      {{"--items", "ten"}, "--items takes a whole number, not 'ten'"},
      {{"--items", "12x"}, "--items takes a whole number, not '12x'"},
      {{"--items", ""}, "--items takes a whole number, not ''"},
      {{"--min-seconds", "fast"}, "--min-seconds takes a number, not 'fast'"},
      {{"--type", "note"}, "--type is mail|task, not 'note'"},
      {{"--type", "mai"}, "--type is mail|task, not 'mai'"},
      {{"--out", "a", "--out", "b"}, "--out is given twice"},
      {{"--lists", "yes"}, "unexpected argument 'yes'"},
      {{"--lists", "--lists"}, "--lists is given twice"},
  };
  // A flag takes no value, so "yes" after --lists counts as a stray argument, and "mai" shows that
  // a choice has to match in full.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszProblem);
    CArgs args;
    std::string message;
    ASSERT_EQ(CArgs::COutcome::kRefused, Parse(c.words, args, message));
    EXPECT_EQ(0u, message.find(std::string("zv_prog: ") + c.pszProblem + "\nusage: zv_prog "))
        << message;
    EXPECT_NE(std::string::npos, message.find("(--help lists the options)"));
  }
}

TEST(BenchOptions, GivenValuesReplaceTheDefaults) {
  CArgs args;
  std::string message;
  // "-" and "-3" begin with a dash and still count as values, whereas "--items" after --out was
  // refused as a missing one.
  ASSERT_EQ(CArgs::COutcome::kRun,
            Parse({"--out", "-", "--lists", "--items", "-3", "--min-seconds", "0.25"}, args,
                  message))
      << message;
  EXPECT_EQ("-", args.Get("out"));
  EXPECT_EQ(-3, args.GetLong("items"));
  EXPECT_DOUBLE_EQ(0.25, args.GetDouble("min-seconds"));
  EXPECT_EQ("mail", args.Get("type"));
  EXPECT_EQ("", args.Get("corpus"));
  EXPECT_EQ(1, args.GetLong("lists"));

  // The same args is parsed into again, so the earlier values must go: items returns from -3 to 10
  // and lists from 1 to 0.
  ASSERT_EQ(CArgs::COutcome::kRun, Parse({}, args, message));
  EXPECT_EQ("", args.Get("out")) << "a required option left out reads as empty";
  EXPECT_EQ(10, args.GetLong("items"));
  EXPECT_EQ(0, args.GetLong("lists"));
}

// What the programs call first: it ends the process before any work is done.
TEST(BenchOptionsDeathTest, HelpEndsWithZeroAndARefusalWithTwo) {
  char szProgram[] = "zv_prog";
  char szHelp[] = "--help";
  char szBogus[] = "--bogus";
  char* aHelp[] = {szProgram, szHelp};
  char* aBogus[] = {szProgram, szBogus};
  // EXPECT_EXIT matches its pattern against stderr only. The empty pattern accepts whatever the
  // help run leaves there; a refusal has to name its problem there.
  EXPECT_EXIT(CArgs::ParseOrExit(kCommand, 2, aHelp), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(CArgs::ParseOrExit(kCommand, 2, aBogus), ::testing::ExitedWithCode(2),
              "unknown option '--bogus'");
}

}  // namespace
}  // namespace bench
