/*
 * Feeds word lists to scanOptions under three grammars and checks both what reaches the handler
 * and the error text that comes back. The scan helper builds an argv, records each option or
 * operand as one word, and returns the record with the error, which is empty when the scan ran to
 * its end. Because the record keeps the order of the calls, it also shows where a scan stopped.
 */
#include "program/option_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace program {
namespace {

// Codes start at 256, above any character value, so a long option cannot be confused with a short
// one, whose code is its letter.
enum { HELP = 256, OUTPUT, NORMS, NORMAL, VERSION };

constexpr LongOption OPTIONS[] = {
    {"help", false, HELP}, {"output", true, OUTPUT}, {"norms", true, NORMS}, {"normal", true, NORMAL},
    {"version", false, VERSION},
};

/// What a scan handed on, one word per option or operand ("help", "output=x", "'a'"), and its error.
struct Scanned {
  std::vector<std::string> taken;
  std::string error;
};

// Takes the words by value because argv needs writable strings. The program name goes in first,
// since a later insertion could move the strings that argv points into.
Scanned scan(std::vector<std::string> words, const OptionGrammar& grammar) {
  words.insert(words.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // The closing null follows main's convention and is not counted in argc.
  argv.push_back(nullptr);
  Scanned scanned;
  scanned.error = scanOptions(static_cast<int>(words.size()), argv.data(), grammar, [&](int code, std::string_view argument) {
    const std::string text(argument);
    switch (code) {
      case OPERAND: scanned.taken.push_back("'" + text + "'"); break;
      case HELP: scanned.taken.push_back("help"); break;
      case VERSION: scanned.taken.push_back("version"); break;
      // Both spellings of output give the same record, while -h is recorded as "h" to tell it from
      // --help.
      case OUTPUT: case 'o': scanned.taken.push_back("output=" + text); break;
      case NORMS: scanned.taken.push_back("norms=" + text); break;
      case NORMAL: scanned.taken.push_back("normal=" + text); break;
      case 'h': scanned.taken.push_back("h"); break;
      default: scanned.taken.push_back("code " + std::to_string(code));
    }
    // The handler's own refusal ends the scan like the scan's.
    return text == "refused" ? std::string("the handler refused it") : std::string();
  });
  return scanned;
}

// The colon after o means that -o needs an argument; h takes none.
constexpr OptionGrammar GNU{OPTIONS, "ho:"};
// The false makes the first operand end the options, so all words after it are operands.
constexpr OptionGrammar FOLDER_LAST{OPTIONS, "", false};
// The last two values turn off abbreviated names and the special meaning of "--".
constexpr OptionGrammar WHOLE_NAMES{OPTIONS, "", true, false, false};

using Words = std::vector<std::string>;

TEST(ScanOptions, RefusalsInGnuWords) {
  // An abbreviation that fits one option is reported under its full name, as --he=3 is under
  // --help, but an ambiguous one is quoted as typed. The last case shows that the first error ends
  // the scan.
  const std::pair<Words, const char*> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=3"}, "unrecognized option '--bogus=3'"},
      {{"--=3"}, "unrecognized option '--=3'"},
      {{"--help=3"}, "option '--help' doesn't allow an argument"},
      {{"--he=3"}, "option '--help' doesn't allow an argument"},
      {{"--output"}, "option '--output' requires an argument"},
      {{"a", "--out"}, "option '--output' requires an argument"},
      {{"--nor"}, "option '--nor' is ambiguous; possibilities: '--norms' '--normal'"},
      {{"--norm=x"}, "option '--norm=x' is ambiguous; possibilities: '--norms' '--normal'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-hx"}, "invalid option -- 'x'"},
      {{"-o"}, "option requires an argument -- 'o'"},
      {{"-h", "-o"}, "option requires an argument -- 'o'"},
      {{"--help", "--bogus", "--version"}, "unrecognized option '--bogus'"},
  };
  for (const auto& [words, error] : cases) EXPECT_EQ(scan(words, GNU).error, error) << words.front();
}

TEST(ScanOptions, OptionsAndOperandsInTheOrderGiven) {
  // Thirteen words give ten records: y and n are taken as arguments and "--" is consumed. A lone
  // "-" and an empty word are operands, and the final -o needs no argument because it comes after
  // "--".
  const Scanned scanned = scan({"a", "--output=x", "-", "-o", "y", "-oz", "--norms", "n", "--he", "", "--", "--help", "-o"},
                               GNU);
  EXPECT_EQ(scanned.error, "");
  EXPECT_EQ(scanned.taken, (Words{"'a'", "output=x", "'-'", "output=y", "output=z", "norms=n", "help", "''", "'--help'",
                                  "'-o'"}));
  EXPECT_EQ(scan({"--output", "--bogus"}, GNU).taken, Words{"output=--bogus"}) << "an option's argument is taken whole";
}

TEST(ScanOptions, TheHandlersRefusalEndsTheScan) {
  const Scanned scanned = scan({"--output=a", "--output=refused", "--bogus", "b"}, GNU);
  EXPECT_EQ(scanned.error, "the handler refused it");
  // The refused value is recorded because the handler notes it before refusing; --bogus and b are
  // never reached.
  EXPECT_EQ(scanned.taken, (Words{"output=a", "output=refused"}));
  EXPECT_EQ(scan({"a", "refused", "--bogus"}, GNU).error, "the handler refused it") << "an operand's refusal";
}

TEST(ScanOptions, TheFirstOperandCanEndTheOptions) {
  // Even the unknown --bogus passes without an error here, as it follows DIR.
  const Scanned scanned = scan({"--output=x", "DIR", "--help", "--bogus"}, FOLDER_LAST);
  EXPECT_EQ(scanned.error, "");
  EXPECT_EQ(scanned.taken, (Words{"output=x", "'DIR'", "'--help'", "'--bogus'"}));
}

TEST(ScanOptions, WholeNamesAndNoEndOfOptions) {
  EXPECT_EQ(scan({"--versio"}, WHOLE_NAMES).error, "unrecognized option '--versio'");
  EXPECT_EQ(scan({"--vers=1"}, WHOLE_NAMES).error, "unrecognized option '--vers=1'");
  EXPECT_EQ(scan({"--version"}, WHOLE_NAMES).taken, Words{"version"});
  // Here "--" is itself handed on as an operand, where the GNU grammar consumes it.
  EXPECT_EQ(scan({"--help", "--", "x"}, WHOLE_NAMES).taken, (Words{"help", "'--'", "'x'"}));
  EXPECT_EQ(scan({"--vers"}, GNU).taken, Words{"version"}) << "GNU's abbreviations where the grammar allows them";
  EXPECT_EQ(scan({"--", "x"}, GNU).taken, Words{"'x'"});
}

TEST(ScanOptions, ScansAgainFromTheStart) {
  // This scan stops in the middle of a group of short options, so a position kept from it would
  // make the next scan start in the wrong place.
  EXPECT_EQ(scan({"-hx"}, GNU).error, "invalid option -- 'x'");
  EXPECT_EQ(scan({"-h", "a"}, GNU).taken, (Words{"h", "'a'"})) << "no state of the last scan is left";
  EXPECT_EQ(scan({"a", "-h"}, FOLDER_LAST).taken, (Words{"'a'", "'-h'"}));
  EXPECT_EQ(scan({"-h", "a"}, GNU).taken, (Words{"h", "'a'"}));
}

}  // namespace
}  // namespace program
