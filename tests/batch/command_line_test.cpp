/*
 * Checks how the words of a command line become options or a single usage error, and how the table
 * of output formats governs names, extensions, help text and refusals. The helper parse builds an
 * argument vector and hands it to parseCommandLine; an empty usageError means that the words were
 * accepted. The format tests walk the rows of formatTable instead of naming formats, so a new row
 * is checked against the parser, the path rules and the help at once. Only the tests that spell
 * out a list of names need editing then.
 */
#include "batch/cli/command_line.h"
#include "batch/formats/writer.h"

#include <gtest/gtest.h>

#include <cctype>

namespace batch {
namespace {

// Takes the words by value because it adds the program name in front and hands out writable
// pointers into them. The words are gone when it returns, so the tests depend on a result that
// holds its own text.
CommandLine parse(std::vector<std::string> words) {
  words.insert(words.begin(), "scl90-score");
  std::vector<char*> argv;
  // Each pointer refers to the buffer of a string in words, so words must not grow or be changed
  // between this loop and the call.
  for (std::string& word : words) argv.push_back(word.data());
  // The array ends in a null pointer that the count leaves out, just as main receives it.
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

TEST(ParseCommandLine, KeepsFilesAndTablesInTheOrderGivenWithOptionsAnywhere) {
  // Mixes both ways of giving an option its value, "--csv t1.csv" and "--csv=t2.csv", with
  // operands in between. After the bare "--" nothing is an option any more, so the last "--csv" is
  // a file of that name.
  const CommandLine line = parse({"a", "--csv", "t1.csv", "--format=json", "dir", "--csv=t2.csv", "-o", "out",
                                  "--from-1-5", "--min-answered=50", "--missing=99,x", "-", "--", "--csv"});
  ASSERT_EQ(line.usageError, "");
  const Options& o = line.options;
  // Reduced to pairs of table flag and path, so that one comparison covers the kind, the name and
  // the order of the sources.
  std::vector<std::pair<bool, std::string>> sources;
  for (const Source& s : o.sources) sources.emplace_back(s.table, s.path);
  EXPECT_EQ(sources, (std::vector<std::pair<bool, std::string>>{
                         {false, "a"}, {true, "t1.csv"}, {false, "dir"}, {true, "t2.csv"}, {false, "-"}, {false, "--csv"}}));
  EXPECT_EQ(o.format, Format::Json);
  EXPECT_EQ(o.outputPath, "out");
  EXPECT_TRUE(o.coding.fromOneToFive);
  EXPECT_EQ(o.rules.minAnsweredPercent, 50);
  EXPECT_EQ(o.missing.extra, (std::vector<std::string>{"99", "x"}));
}

TEST(ParseCommandLine, TakesDecimalPercentages) {
  // Digits may be missing on one side of the point, and one percent sign at the end changes
  // nothing: "12.5%" gives 12.5, not 0.125. Both ends of the range, 0 and 100, are allowed. The
  // values are exact in binary, so plain equality will do.
  const std::pair<const char*, double> cases[] = {{"50", 50}, {"12.5", 12.5}, {".5", 0.5}, {"50.", 50}, {"0", 0}, {"100", 100},
                                                      {"80%", 80}, {"12.5%", 12.5}, {"0%", 0}, {"100%", 100}};
  for (const auto& [text, value] : cases) {
    const CommandLine line = parse({std::string("--min-answered=") + text, "a"});
    EXPECT_EQ(line.usageError, "") << text;
    EXPECT_EQ(line.options.rules.minAnsweredPercent, value) << text;
  }
}

TEST(ParseCommandLine, TakesDecimalTScores) {
  // Unlike the percentages, this range leaves out its ends: 199 passes here, while 0 and 200 are
  // among the usage errors below.
  const std::pair<const char*, float> cases[] = {{"63", 63}, {"62.5", 62.5f}, {".5", 0.5f}, {"199.", 199}};
  for (const auto& [text, value] : cases) {
    const CommandLine line = parse({std::string("--case-t=") + text, "a"});
    EXPECT_EQ(line.usageError, "") << text;
    EXPECT_EQ(line.options.caseT, value) << text;
  }
}

TEST(ParseCommandLine, OutputDashIsStandardOutput) {
  // An empty outputPath stands for standard output, so "-" is turned into it. A file that is
  // really called "-" is reached through a path, which is kept as typed.
  EXPECT_EQ(parse({"-o", "-", "a"}).options.outputPath, "");
  EXPECT_EQ(parse({"--output=./-", "a"}).options.outputPath, "./-");
}

TEST(ParseCommandLine, Commands) {
  EXPECT_EQ(parse({"key"}).options.command, Command::Key);
  EXPECT_EQ(parse({"verify", "a", "b"}).options.command, Command::Verify);
  EXPECT_EQ(parse({"compare", "a", "b", "c"}).options.command, Command::Compare);
  // The two tables that verify needs may come from different options, here one from --csv and one
  // from --table.
  EXPECT_EQ(parse({"verify", "--csv", "a", "--table=b.sav"}).options.command, Command::Verify);
  EXPECT_EQ(parse({"summary", "visits/"}).options.command, Command::Summary);
  EXPECT_EQ(parse({"norms", "--group=clinic", "visits/"}).options.normGroup, "clinic");
  // With norms, --group gives one name for the whole sample and goes to normGroup; --group-by
  // names a table column and goes to the column settings instead.
  EXPECT_EQ(parse({"norms", "--group-by=sex", "--csv=t.csv"}).options.columns.groupColumn, "sex");
  EXPECT_EQ(parse({"./key"}).options.command, Command::Score) << "a file named key is scored as ./key";
  EXPECT_TRUE(parse({"--help"}).options.help);
  EXPECT_TRUE(parse({"--version"}).options.version);
}

TEST(ParseCommandLine, TheOptionsOfTables) {
  // --group-by depends on two others in this line: scoring refuses it without --norms, and the
  // groups come from a table.
  const CommandLine line = parse({"--table=a.sav", "--items=SCL_", "--id=pid", "--keep=age,sex", "--delimiter=tab",
                                  "--case-t=60", "--norms=n.csv", "--group-by=sex", "--csv=b.sav"});
  ASSERT_EQ(line.usageError, "");
  const Options& o = line.options;
  ASSERT_EQ(o.sources.size(), 2u);
  // byExtension records that the kind of table is to be taken from the file name, as --table asks.
  // Both sources here end in .sav, so only this flag tells them apart.
  EXPECT_TRUE(o.sources[0].table && o.sources[0].byExtension);
  EXPECT_TRUE(o.sources[1].table && !o.sources[1].byExtension) << "--csv is CSV whatever its name";
  EXPECT_EQ(o.columns.itemPrefix, "SCL_");
  EXPECT_EQ(o.columns.idColumn, "pid");
  EXPECT_EQ(o.columns.keep, (std::vector<std::string>{"age", "sex"}));
  EXPECT_EQ(o.columns.groupColumn, "sex");
  // The word "tab" is translated to the character; the other delimiters are given as themselves.
  EXPECT_EQ(o.delimiter, '\t');
  EXPECT_EQ(o.caseT, 60.0f);
}

TEST(ParseCommandLine, BlanksAroundTheNamesOfAListAreDropped) {
  // As around a header's names: "age, sex" as typed after a comma names the column sex.
  const Options o = parse({"--csv=t.csv", "--keep= age,\tsex ", "--missing=NA, 99 , n/a"}).options;
  EXPECT_EQ(o.columns.keep, (std::vector<std::string>{"age", "sex"}));
  // Each code is kept as text, without its blanks, in the order given.
  EXPECT_EQ(o.missing.extra, (std::vector<std::string>{"NA", "99", "n/a"}));
  // Codes that read as numbers are held a second time as values; of the three only 99 does.
  EXPECT_EQ(o.missing.numbers, (std::vector<float>{99}));
  // A blank entry counts as an empty one and refuses the whole list, and the message quotes the
  // list as it was typed, blanks included.
  EXPECT_EQ(parse({"--csv=t.csv", "--keep=age, ,sex"}).usageError,
            "--keep takes column names separated by commas, not 'age, ,sex'");
  // And so around the one column of --id, --group-by and --order.
  const Options one = parse({"--csv=t.csv", "--id= pid\t", "--group-by=sex ", "--norms=n"}).options;
  EXPECT_EQ(one.columns.idColumn, "pid");
  EXPECT_EQ(one.columns.groupColumn, "sex");
  EXPECT_EQ(parse({"compare", "--table=t.csv", "--order= visit"}).options.orderColumn, "visit");
  // A value of blanks alone is trimmed to nothing and so counts as no name.
  EXPECT_EQ(parse({"--csv=t.csv", "--id= "}).usageError, "--id needs a column name");
}

TEST(ParseCommandLine, SheetWithAWorkbookAmongTheTables) {
  // One workbook among the tables is enough for --sheet, whatever the case of its extension; the
  // CSV table beside it does no harm.
  EXPECT_EQ(parse({"--table=t.csv", "--table=b.XLSM", "--sheet=S"}).usageError, "");
  // The workbook comes after --sheet here, so the check has to wait until all words have been
  // read.
  EXPECT_EQ(parse({"--sheet=S", "--table=b.xlsx"}).options.sheet, "S");
}

TEST(ParseCommandLine, CriticalItemsInItemOrderEachOnce) {
  EXPECT_EQ(parse({"a"}).options.criticalItems, (std::vector<int>{15})) << "item 15 by default";
  // The list is sorted and its second 15 dropped, so the order typed has no effect on the order of
  // the items.
  EXPECT_EQ(parse({"--critical=90,15,63,15", "a"}).options.criticalItems, (std::vector<int>{15, 63, 90}));
  // An empty value replaces the default with no items at all. It differs from an empty entry
  // within a list: "15," is a usage error.
  EXPECT_EQ(parse({"--critical=", "a"}).options.criticalItems, std::vector<int>{}) << "none";
  EXPECT_EQ(parse({"--critical=15, 63 ,\t9", "a"}).options.criticalItems, (std::vector<int>{9, 15, 63})) << "blanks around";
  // The two groups go together and both need a norms file; leaving out --normal or --norms is
  // refused below.
  const Options compare = parse({"compare", "--norms=n", "--clinical=sick", "--normal=well", "a", "b"}).options;
  EXPECT_EQ(compare.clinicalGroup, "sick");
  EXPECT_EQ(compare.normalGroup, "well");
}

TEST(FormatOfPath, TheExtensionInAnyCase) {
  // A name without an extension gives CSV. In "dir.sav/s" the dot belongs to the directory, so
  // that is such a name too, while "x/s.Dta" is judged by its last part.
  const std::pair<const char*, Format> cases[] = {
      {"out", Format::Csv},          {"out.CSV", Format::Csv},  {"out.xlsx", Format::Xlsx},
      {"out.json", Format::Json},    {"a.JSONL", Format::Json}, {"report.html", Format::Html},
      {"r.htm", Format::Html},       {"t.txt", Format::Table},  {"s.sav", Format::Sav},
      {"dir.sav/s", Format::Csv},    {"x/s.Dta", Format::Dta},  {"w.XLSX", Format::Xlsx},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(formatOfPath(path), format) << path;
}

TEST(ParseCommandLine, UsageErrors) {
  // The first entry of each pair is the words, the second the whole message expected. A refusal
  // must not depend on how a format was chosen: "compare" rejects --format=sav and a file named
  // progress.sav with the same text. Command words may follow options, as in "--group-by=sex
  // verify". Long options may be shortened only while one option fits: "--norm" could be --norms
  // or --normal. Operand counts are checked per command, so "verify a" and "verify a --csv t" both
  // fail, the second because it mixes a file with a table.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "no response file, directory, '-' or --csv table to score"},
      {{"--format=xml", "a"}, "unknown format 'xml' (table, csv, json, html, sav, dta or xlsx)"},
      {{"--delimiter=:", "a"}, "--delimiter takes , ; | or tab, not ':'"},
      {{"--case-t=high", "a"}, "--case-t takes a T-score above 0 and below 200, not 'high'"},
      {{"--table=t.csv", "--sheet=S"}, "--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file"},
      {{"--csv=t.xlsx", "--sheet=S"}, "--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file"},
      {{"--table=t.dta", "--sheet=S"}, "--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file"},
      {{"--keep=a,,b", "a"}, "--keep takes column names separated by commas, not 'a,,b'"},
      {{"--group-by=sex", "a"}, "--group-by needs --norms FILE"},
      {{"--group-by=sex", "--norms=n", "--group=g", "a"}, "--group and --group-by exclude each other"},
      {{"--format=sav", "compare", "a", "b"}, "'compare' writes no sav, dta or xlsx file"},
      {{"compare", "-o", "progress.sav", "a", "b"}, "'compare' writes no sav, dta or xlsx file"},
      {{"compare", "--output=x/progress.DTA", "--table=long.csv", "--order=visit"}, "'compare' writes no sav, dta or xlsx file"},
      {{"verify", "-o", "diff.dta", "a", "b"}, "'verify' writes no sav, dta or xlsx file"},
      {{"verify", "--format=sav", "--csv=a", "--csv=b"}, "'verify' writes no sav, dta or xlsx file"},
      {{"summary", "-o", "stats.sav", "a"}, "'summary' writes no sav, dta or xlsx file"},
      {{"norms", "--group=g", "-o", "norms.sav", "a"}, "'norms' writes a CSV norms file only: give -o a name ending in .csv"},
      {{"--min-answered=101", "a"}, "--min-answered takes a percentage from 0 to 100, not '101'"},
      {{"--min-answered=x", "a"}, "--min-answered takes a percentage from 0 to 100, not 'x'"},
      {{"--bogus", "a"}, "unrecognized option '--bogus'"},
      {{"-x", "a"}, "invalid option -- 'x'"},
      {{"a", "--csv"}, "option '--csv' requires an argument"},
      {{"a", "-o"}, "option requires an argument -- 'o'"},
      {{"--help=3"}, "option '--help' doesn't allow an argument"},
      {{"--norm=n.csv", "a"}, "option '--norm=n.csv' is ambiguous; possibilities: '--norms' '--normal'"},
      {{"key", "a"}, "'key' takes no files"},
      {{"verify", "a"}, "'verify' takes two response files, or two tables (--csv or --table)"},
      {{"verify", "a", "--csv", "t"}, "'verify' takes two response files, or two tables (--csv or --table)"},
      {{"summary"}, "'summary' needs response files, directories or tables"},
      {{"summary", "--norms=n", "--group=g", "a"}, "'summary' takes no norms and no group"},
      {{"summary", "--format=dta", "a"}, "'summary' writes no sav, dta or xlsx file"},
      {{"norms", "a"}, "'norms' needs --group NAME or --group-by COLUMN"},
      {{"norms", "--group=g", "--group-by=sex", "--csv=t"}, "--group and --group-by exclude each other"},
      {{"norms", "--group-by=sex", "a"}, "--group-by takes each subject's group from a table: give --csv or --table"},
      {{"norms", "--group=g", "--norms=n", "a"}, "'norms' builds a norms file and reads none: no --norms"},
      {{"norms", "--group=g", "--format=json", "a"}, "'norms' writes a CSV norms file only"},
      {{"norms", "--group=g"}, "'norms' needs the response files, directories or tables of a sample"},
      {{"--group-by=sex", "verify", "--csv=a", "--csv=b"}, "--group-by is for scoring tables and 'norms'"},
      {{"compare", "a"}, "'compare' takes two or more response files"},
      {{"--critical=15,0", "a"}, "--critical takes item numbers 1 to 90 separated by commas, not '15,0'"},
      {{"--critical=91", "a"}, "--critical takes item numbers 1 to 90 separated by commas, not '91'"},
      {{"--critical=1.5", "a"}, "--critical takes item numbers 1 to 90 separated by commas, not '1.5'"},
      {{"--critical=15,", "a"}, "--critical takes item numbers 1 to 90 separated by commas, not '15,'"},
      {{"--labels=x,y", "a"}, "--labels is for 'compare'"},
      {{"compare", "--labels=x", "a", "b"}, "--labels gives 1 label for 2 administrations"},
      {{"compare", "--labels=x,", "a", "b"}, "--labels takes a label for each file, separated by commas, not 'x,'"},
      {{"compare", "--clinical=c", "--norms=n", "a", "b"}, "--clinical needs --normal GROUP"},
      {{"compare", "--clinical=c", "--normal=n", "a", "b"}, "--clinical and --normal need --norms FILE"},
      {{"--clinical=c", "--normal=n", "--norms=n", "a"}, "--clinical and --normal are for 'compare'"},
      {{"compare", "--table=t.csv"}, "'compare --table' needs --order COLUMN"},
      {{"compare", "--table=t.csv", "--order=date", "a"}, "'compare' takes one long table (--table) or two or more response files"},
      {{"compare", "--order=date", "a", "b"}, "--order is for 'compare --table'"},
      {{"--norms", "n.csv", "a"}, "--norms needs --group NAME or --group-by COLUMN"},
      // One rule for a number of an option: decimal digits and a point, nothing more.
      {{"--min-answered=0x10", "a"}, "--min-answered takes a percentage from 0 to 100, not '0x10'"},
      {{"--min-answered= 50", "a"}, "--min-answered takes a percentage from 0 to 100, not ' 50'"},
      {{"--min-answered=50 ", "a"}, "--min-answered takes a percentage from 0 to 100, not '50 '"},
      {{"--min-answered=1e1", "a"}, "--min-answered takes a percentage from 0 to 100, not '1e1'"},
      {{"--min-answered=+5", "a"}, "--min-answered takes a percentage from 0 to 100, not '+5'"},
      {{"--min-answered=.", "a"}, "--min-answered takes a percentage from 0 to 100, not '.'"},
      {{"--min-answered=nan", "a"}, "--min-answered takes a percentage from 0 to 100, not 'nan'"},
      // The sign after the digits only, once.
      {{"--min-answered=%", "a"}, "--min-answered takes a percentage from 0 to 100, not '%'"},
      {{"--min-answered=80%%", "a"}, "--min-answered takes a percentage from 0 to 100, not '80%%'"},
      {{"--min-answered=%80", "a"}, "--min-answered takes a percentage from 0 to 100, not '%80'"},
      {{"--min-answered=80 %", "a"}, "--min-answered takes a percentage from 0 to 100, not '80 %'"},
      {{"--min-answered=101%", "a"}, "--min-answered takes a percentage from 0 to 100, not '101%'"},
      {{"--min-answered=+5%", "a"}, "--min-answered takes a percentage from 0 to 100, not '+5%'"},
      {{"--case-t=0x40", "a"}, "--case-t takes a T-score above 0 and below 200, not '0x40'"},
      {{"--case-t= 6e1", "a"}, "--case-t takes a T-score above 0 and below 200, not ' 6e1'"},
      {{"--case-t=6e1", "a"}, "--case-t takes a T-score above 0 and below 200, not '6e1'"},
      {{"--case-t=+4", "a"}, "--case-t takes a T-score above 0 and below 200, not '+4'"},
      {{"--case-t=inf", "a"}, "--case-t takes a T-score above 0 and below 200, not 'inf'"},
      {{"--case-t=0", "a"}, "--case-t takes a T-score above 0 and below 200, not '0'"},
      {{"--case-t=200", "a"}, "--case-t takes a T-score above 0 and below 200, not '200'"},
      {{"--critical=+15", "a"}, "--critical takes item numbers 1 to 90 separated by commas, not '+15'"},
      {{"--critical=0x0f", "a"}, "--critical takes item numbers 1 to 90 separated by commas, not '0x0f'"},
      // A bad number is refused before the operands are looked at.
      {{"key", "--case-t=0x40"}, "--case-t takes a T-score above 0 and below 200, not '0x40'"},
  };
  // The full text is compared, so a change of wording in the parser has to be made in this table
  // as well.
  for (const auto& [words, error] : cases) EXPECT_EQ(parse(words).usageError, error);
}

// The format table: each row is reached by its name and its extensions, named
// in --help, and a format without a command's text is refused by that command.

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The lines of --help from the one that starts with start to the next option's.
std::string helpEntry(const std::string& start) {
  const std::string help = helpText();
  const std::size_t from = help.find(start);
  // An entry that is not found gives an empty text, which the caller has to test for before
  // searching in it.
  if (from == std::string::npos) return {};
  const std::size_t to = help.find("\n  -", from + 1);
  // For the last entry to is npos; npos - from is then still at least the length that remains, and
  // substr stops at the end of the text.
  return help.substr(from, to - from);
}

TEST(FormatTable, EachRowByItsNameAndItsExtensionsAndNamedInTheHelp) {
  const std::string formatHelp = helpEntry("      --format=FORMAT");
  const std::string outputHelp = helpEntry("  -o, --output=FILE");
  // Stops here if either heading was not found, since otherwise each row would fail below with a
  // misleading reason.
  ASSERT_FALSE(formatHelp.empty());
  ASSERT_FALSE(outputHelp.empty());
  // The row must be bound by reference, because its address is compared below.
  for (const FormatRow& row : formatTable()) {
    SCOPED_TRACE(row.name);
    const CommandLine line = parse({std::string("--format=") + row.name, "a"});
    ASSERT_EQ(line.usageError, "");
    EXPECT_EQ(line.options.format, row.format);
    // Compares addresses, not contents: the lookup has to return the row of the table itself.
    EXPECT_EQ(&formatRow(row.format), &row);
    EXPECT_NE(formatHelp.find(row.name), std::string::npos);
    // Every format must be able to write scores, whereas its texts for the other commands may be
    // absent.
    ASSERT_NE(row.writer, nullptr);
    for (const char* extension : row.extensions) {
      // A null pointer marks an unused extension slot of the row.
      if (extension == nullptr) continue;
      EXPECT_EQ(formatOfPath(std::string("out.") + extension), row.format) << extension;
      EXPECT_EQ(formatOfPath("dir/out." + upper(extension)), row.format) << extension;
      EXPECT_NE(outputHelp.find(std::string(".") + extension), std::string::npos) << extension;
    }
  }
}

// Every row against every other: a name of one format's extension with --format of another is
// refused, but .txt, plain text, takes any text format; a name of no format's extension any.
TEST(FormatTable, AnExtensionClashesWithEveryOtherFormat) {
  // named is the row that owns the extension of the output file, given the row chosen with
  // --format; the loops pair each extension with each row, its own included.
  for (const FormatRow& named : formatTable()) {
    for (const char* extension : named.extensions) {
      if (extension == nullptr) continue;
      for (const FormatRow& given : formatTable()) {
        SCOPED_TRACE(std::string(extension) + " with --format=" + given.name);
        // "out.txt" with --format=json holds because json is text, and with --format=sav it does
        // not, as sav is binary. The exception works one way only: "out.csv" with --format=table
        // is refused.
        const bool holds = named.format == given.format || (named.format == Format::Table && !given.binary);
        // On a clash the result is the row that owns the extension, not the row given. The
        // directory "dir.sav" is there to show that only the last part of the path counts.
        EXPECT_EQ(clashingExtension("dir.sav/out." + upper(extension), given.format), holds ? nullptr : &named);
        const CommandLine line = parse({std::string("--format=") + given.name, "-o", std::string("out.") + extension, "a"});
        // The command line must come to the same verdict as the direct call above; the message is
        // printed when the two differ.
        EXPECT_EQ(line.usageError.empty(), holds) << line.usageError;
      }
    }
  }
  // None of these paths has an extension of the table: ".dat" belongs to no row, "out.sav/" has
  // nothing after its slash, and in "dir.sav/out" the dot is in the directory.
  for (const FormatRow& given : formatTable())
    for (const char* path : {"out", "out.dat", "out.sav/", "dir.sav/out", "-"})
      EXPECT_EQ(clashingExtension(path, given.format), nullptr) << path << " " << given.name;
}

// The names of the rows without a text, as the refusal lists them.
std::string namesLacking(bool (*has)(const FormatRow& row)) {
  // Collects the names in table order, which is the order the refusal uses. The list is joined
  // here without formatNames, so the parser's message is checked against a separate result.
  std::vector<std::string> names;
  for (const FormatRow& row : formatTable())
    if (!has(row)) names.push_back(row.name);
  std::string list;
  // The first name gets no separator, the last " or " and those between ", ": three names give
  // "sav, dta or xlsx". A single name is first and last at once and stands alone, because the
  // first position is tested before the last.
  for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

TEST(FormatTable, ACommandRefusesAFormatWithoutItsText) {
  struct Case {
    std::vector<std::string> words;
    bool (*has)(const FormatRow& row);
  };
  // Each command has its own member in a row, and null there means that the format cannot be
  // written by that command. verify appears twice because comparing response files and comparing
  // tables use different members. The lambdas capture nothing, so they convert to the plain
  // function pointers of Case.
  const Case cases[] = {
      {{"compare", "a", "b"}, [](const FormatRow& row) { return row.progress != nullptr; }},
      {{"verify", "a", "b"}, [](const FormatRow& row) { return row.differences != nullptr; }},
      {{"verify", "--csv=a", "--csv=b"}, [](const FormatRow& row) { return row.tableComparison != nullptr; }},
      {{"summary", "a"}, [](const FormatRow& row) { return row.summary != nullptr; }},
  };
  for (const Case& c : cases) {
    for (const FormatRow& row : formatTable()) {
      std::vector<std::string> words = c.words;
      // Added after the operands, which works because options are accepted anywhere on the line.
      words.push_back(std::string("--format=") + row.name);
      SCOPED_TRACE(words.front() + " --format=" + row.name);
      // The expected refusal starts with words.front(), so each case must have its command as the
      // first word.
      const std::string error = parse(words).usageError;
      if (c.has(row)) EXPECT_EQ(error, "");
      else EXPECT_EQ(error, "'" + words.front() + "' writes no " + namesLacking(c.has) + " file");
    }
  }
}

TEST(FormatTable, TheNamesAsAList) {
  // The predicate picks the rows, and the names come in table order. This list and the next one
  // spell out the names, so a new format has to be added to them by hand.
  EXPECT_EQ(formatNames([](const FormatRow&) { return true; }), "table, csv, json, html, sav, dta or xlsx");
  EXPECT_EQ(formatNames([](const FormatRow& row) { return row.binary; }), "sav, dta or xlsx");
  EXPECT_EQ(formatNames([](const FormatRow& row) { return row.format == Format::Json; }), "json");
  // With no row picked the list is empty, without a stray separator.
  EXPECT_EQ(formatNames([](const FormatRow&) { return false; }), "");
}

}  // namespace
}  // namespace batch
