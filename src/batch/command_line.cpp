/*
 * Turns the arguments into an Options value and provides the help and version texts.
 * parseCommandLine scans with getopt_long, collecting values and inputs in the order given, then
 * checks how the options fit together, and last asks the chosen command's own check. The first
 * usage error is kept and handed back in the result; nothing is printed here. The small parsers
 * above it turn one argument each into a number, a list or a format and return no value for bad
 * text. The scan uses getopt's global variables, so two calls must not overlap.
 */
#include "batch/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "batch/commands.h"
#include "version.h"

namespace batch {

namespace {

// Options with a short form use their letter as the code. The others start at 256, above the range
// of a character, so they cannot collide with a letter or with the 1, ':' and '?' that getopt_long
// returns itself. New long-only options belong after OPTION_FORMAT.
enum OptionCode {
  OPTION_HELP = 'h',
  OPTION_OUTPUT = 'o',
  OPTION_FORMAT = 256,
  OPTION_CSV,
  OPTION_FROM_ONE_TO_FIVE,
  OPTION_MIN_ANSWERED,
  OPTION_MISSING,
  OPTION_NORMS,
  OPTION_GROUP,
  OPTION_VERSION,
  OPTION_TABLE,
  OPTION_ITEMS,
  OPTION_ID,
  OPTION_KEEP,
  OPTION_GROUP_BY,
  OPTION_DELIMITER,
  OPTION_CASE_T,
  OPTION_FOLLOW_LINKS,
  OPTION_CRITICAL,
  OPTION_WITH_ITEMS,
  OPTION_LABELS,
  OPTION_CLINICAL,
  OPTION_NORMAL,
  OPTION_ORDER,
};

// The match is exact and in lower case: "csv" is a format, "CSV" is none.
std::optional<Format> formatNamed(std::string_view name) {
  if (name == "table") return Format::Table;
  if (name == "csv") return Format::Csv;
  if (name == "json") return Format::Json;
  if (name == "html") return Format::Html;
  if (name == "sav") return Format::Sav;
  if (name == "dta") return Format::Dta;
  return std::nullopt;
}

// The one rule for a number of an option: decimal digits with an optional
// fraction ("50", "12.5", ".5", "50."), nothing around them: no sign, no blank,
// no exponent, no hexadecimal.
std::optional<double> optionNumber(std::string_view text) {
  // Without a point, find gives npos and whole becomes the full text. "12.5" splits into "12" and
  // "5"; "1.2.3" into "1" and "2.3", whose second point then fails the digit test.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // An empty part passes as digits, which is what admits ".5" and "50.".
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The size test refuses "" and a lone ".", both of which would pass the digit tests. "-5" and
  // "1e3" fail on the sign and the letter.
  if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction)) return std::nullopt;
  double value = 0;
  // from_chars does not depend on the locale, so the point is the decimal sign everywhere.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // A value out of range for a double ends here, as does text that was not consumed to its end.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both bounds are included: "0" and "100" pass, "100.5" does not.
std::optional<double> percent(const char* text) {
  const std::optional<double> value = optionNumber(text);
  if (!value || !(*value >= 0 && *value <= 100)) return std::nullopt;
  return value;
}

// Splits at each comma and keeps empty fields, so n commas give n + 1 fields: "a,,b" gives "a", ""
// and "b", and "" gives one empty field. The callers decide what an empty field means; --keep and
// --labels refuse it. Blanks are not trimmed.
std::vector<std::string> splitList(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    items.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

// Item numbers 1 to 90, comma-separated, in item order and each once; empty
// when one is not a plain item number. "" is the empty list.
std::optional<std::vector<int>> itemList(std::string_view text) {
  std::vector<int> items;
  // This must come before the split, which would turn "" into one empty field that is then refused
  // as a number.
  if (text.empty()) return items;
  for (const std::string& field : splitList(text)) {
    // optionNumber alone would accept "15." and "1.5", so a field with a point is refused first.
    // An empty field, as in "1,,2", fails in optionNumber.
    const std::optional<double> value = field.find('.') == std::string::npos ? optionNumber(field) : std::nullopt;
    // The range is tested on the double, before the cast: a long run of digits may not fit an int.
    if (!value || *value < 1 || *value > core::ITEM_COUNT) return std::nullopt;
    items.push_back(static_cast<int>(*value));
  }
  // unique removes only neighbouring duplicates, so the sort must come first: "66,15,66" becomes
  // 15, 66, 66 and then 15, 66.
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

}  // namespace

namespace {

// The extension of a path's last entry, in lower case; empty for none.
std::string lowerExtension(std::string_view path) {
  // The folder is cut off first, so that a dot in it does not count: "runs.v2/out" has no
  // extension.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  // Only the part after the last dot counts, so "a.tar.JSON" gives "json". A name ending in a dot
  // gives an empty extension, and ".csv" alone gives "csv".
  std::string extension(name.substr(dot + 1));
  // Only the ASCII letters are changed, whatever the locale.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

}  // namespace

// Returns a phrase with its article, ready for the middle of an error message, or an empty string
// when the name promises none of these formats. An empty path, which is standard output, gives an
// empty string too.
std::string unwrittenFormatOf(std::string_view path) {
  // The extensions must be in lower case here, because they are compared with the result of
  // lowerExtension.
  static constexpr std::pair<const char*, const char*> UNWRITTEN[] = {
      {"xlsx", "an Excel workbook"}, {"xls", "an Excel workbook"},      {"ods", "an OpenDocument spreadsheet"},
      {"parquet", "a Parquet file"}, {"feather", "a Feather file"},     {"rds", "an R data file"},
      {"rdata", "an R data file"},   {"pdf", "a PDF document"},
  };
  const std::string extension = lowerExtension(path);
  for (const auto& [name, kind] : UNWRITTEN)
    if (extension == name) return kind;
  return {};
}

// Unknown extensions fall back to CSV, so "scores.dat" is written as CSV. That holds for
// "scores.xlsx" as well if asked here; parseCommandLine refuses such a name with
// unwrittenFormatOf.
Format formatOfPath(std::string_view path) {
  const std::string extension = lowerExtension(path);
  if (extension.empty()) return Format::Csv;
  if (extension == "json" || extension == "jsonl") return Format::Json;
  if (extension == "html" || extension == "htm") return Format::Html;
  if (extension == "txt") return Format::Table;
  if (extension == "sav") return Format::Sav;
  if (extension == "dta") return Format::Dta;
  return Format::Csv;
}

// Works in two stages: the scan judges one argument at a time, and the checks after it judge
// combinations, since options may come in whatever order. An option that holds a single value
// takes the last one given, while --keep and --missing add to their lists.
CommandLine parseCommandLine(int argc, char** argv) {
  // The null flag pointers make getopt_long return the code in the last column. It also accepts a
  // long name cut short while that stays unambiguous, so a new option can make a shortened form
  // that worked before ambiguous. The row of zeros ends the table and must stay last.
  static const option LONG_OPTIONS[] = {
      {"help", no_argument, nullptr, OPTION_HELP},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {"format", required_argument, nullptr, OPTION_FORMAT},
      {"output", required_argument, nullptr, OPTION_OUTPUT},
      {"csv", required_argument, nullptr, OPTION_CSV},
      {"from-1-5", no_argument, nullptr, OPTION_FROM_ONE_TO_FIVE},
      {"min-answered", required_argument, nullptr, OPTION_MIN_ANSWERED},
      {"missing", required_argument, nullptr, OPTION_MISSING},
      {"norms", required_argument, nullptr, OPTION_NORMS},
      {"group", required_argument, nullptr, OPTION_GROUP},
      {"table", required_argument, nullptr, OPTION_TABLE},
      {"items", required_argument, nullptr, OPTION_ITEMS},
      {"id", required_argument, nullptr, OPTION_ID},
      {"keep", required_argument, nullptr, OPTION_KEEP},
      {"group-by", required_argument, nullptr, OPTION_GROUP_BY},
      {"delimiter", required_argument, nullptr, OPTION_DELIMITER},
      {"case-t", required_argument, nullptr, OPTION_CASE_T},
      {"follow-links", no_argument, nullptr, OPTION_FOLLOW_LINKS},
      {"critical", required_argument, nullptr, OPTION_CRITICAL},
      {"with-items", no_argument, nullptr, OPTION_WITH_ITEMS},
      {"labels", required_argument, nullptr, OPTION_LABELS},
      {"clinical", required_argument, nullptr, OPTION_CLINICAL},
      {"normal", required_argument, nullptr, OPTION_NORMAL},
      {"order", required_argument, nullptr, OPTION_ORDER},
      {nullptr, 0, nullptr, 0},
  };
  CommandLine line;
  Options& options = line.options;
  // Keeps the first message and drops later ones, so the order of the checks decides what the user
  // sees. An empty message is ignored, which lets the result of a command's check be passed in
  // directly.
  auto usage = [&](std::string message) {
    if (line.usageError.empty() && !message.empty()) line.usageError = std::move(message);
  };
  std::vector<std::string> operands;
  auto addOperand = [&](const char* text) {
    // The first operand may name a command.
    if (operands.empty() && options.sources.empty() && options.command == Command::Score) {
      // A name that is no command falls through and becomes a file. A command must come before the
      // inputs: after --csv=a.csv the word "verify" is taken as a file, because the source list is
      // no longer empty.
      if (const CommandEntry* entry = commandNamed(text)) {
        options.command = entry->command;
        return;
      }
    }
    // The operand is kept twice: operands gives the count of files for the command's check, while
    // sources holds files and tables together in their order.
    operands.emplace_back(text);
    options.sources.push_back(Source{false, text, false});
  };

  optind = 0;  // a fresh scan, also when called more than once
  // Silences getopt's own messages; the cases at the end of the switch word them instead.
  opterr = 0;
  // The leading "-" keeps the operands in their places among the options, so that
  // files and --csv tables are scored in the order given; ":" reports a missing argument.
  for (;;) {
    int index = 0;
    const int code = getopt_long(argc, argv, "-:ho:", LONG_OPTIONS, &index);
    if (code == -1) break;
    const char* argument = optarg;
    switch (code) {
      // With the leading "-" in the option string, getopt_long returns 1 for an operand and leaves
      // its text in optarg.
      case 1: addOperand(argument); break;
      case OPTION_HELP: options.help = true; break;
      case OPTION_VERSION: options.version = true; break;
      case OPTION_FORMAT:
        // A name that is not known leaves the format as it was and records the error.
        if (std::optional<Format> format = formatNamed(argument)) options.format = format;
        else usage("unknown format '" + std::string(argument) + "' (table, csv, json, html, sav or dta)");
        break;
      case OPTION_OUTPUT:
        // An empty outputPath stands for standard output, so an empty name has to be refused here;
        // later it could not be told from "-".
        if (*argument == '\0') usage("the output file name is empty");
        // "-" is standard output, as for the inputs.
        options.outputPath = std::string_view(argument) == "-" ? "" : argument;
        break;
      case OPTION_CSV: options.sources.push_back(Source{true, argument, false}); break;
      // Differs from --csv only in the last flag, byExtension, by which the file's extension
      // chooses the reader.
      case OPTION_TABLE: options.sources.push_back(Source{true, argument, true}); break;
      case OPTION_ITEMS: options.columns.itemPrefix = argument; break;
      case OPTION_ID:
        if (*argument == '\0') usage("--id needs a column name");
        options.columns.idColumn = argument;
        break;
      case OPTION_KEEP:
        for (std::string& name : splitList(argument)) {
          // The message quotes the whole argument, since an empty name, as in "age,,sex", shows
          // nothing by itself.
          if (name.empty()) usage("--keep takes column names separated by commas, not '" + std::string(argument) + "'");
          options.columns.keep.push_back(std::move(name));
        }
        break;
      case OPTION_GROUP_BY:
        if (*argument == '\0') usage("--group-by needs a column name");
        options.columns.groupColumn = argument;
        break;
      case OPTION_DELIMITER: {
        // A tab is hard to type: "tab" and "\t" name it too.
        const std::string_view text = argument;
        if (text == "," || text == ";" || text == "|" || text == "\t") options.delimiter = text[0];
        else if (text == "tab" || text == "\\t") options.delimiter = '\t';
        else usage("--delimiter takes , ; | or tab, not '" + std::string(argument) + "'");
        break;
      }
      case OPTION_CASE_T: {
        char* end = nullptr;
        const double value = std::strtod(argument, &end);
        // Refuses text with no number at the start, text left over after it ("63x" stops at the x)
        // and values outside the open range. The range is written as a negation so that a NaN, for
        // which both comparisons are false, is refused as well.
        if (end == argument || *end != '\0' || !(value > 0 && value < 200))
          usage("--case-t takes a T-score above 0 and below 200, not '" + std::string(argument) + "'");
        else options.caseT = static_cast<float>(value);
        break;
      }
      case OPTION_FROM_ONE_TO_FIVE: options.coding.fromOneToFive = true; break;
      case OPTION_MIN_ANSWERED:
        if (std::optional<double> value = percent(argument)) options.rules.minAnsweredPercent = *value;
        else usage("--min-answered takes a percentage from 0 to 100, not '" + std::string(argument) + "'");
        break;
      case OPTION_MISSING:
        // Adds to the markers of an earlier --missing; the fields are taken as they stand, with no
        // check.
        for (std::string& item : splitList(argument)) options.missing.extra.push_back(std::move(item));
        break;
      case OPTION_NORMS: options.normsPath = argument; break;
      case OPTION_GROUP: options.normGroup = argument; break;
      case OPTION_FOLLOW_LINKS: options.followLinks = true; break;
      case OPTION_CRITICAL:
        // Replaces the default list instead of adding to it: "--critical=66" no longer lists item
        // 15, and "--critical=" leaves no critical item.
        if (std::optional<std::vector<int>> items = itemList(argument)) options.criticalItems = *items;
        else usage("--critical takes item numbers 1 to 90 separated by commas, not '" + std::string(argument) + "'");
        break;
      case OPTION_WITH_ITEMS: options.withItems = true; break;
      case OPTION_LABELS:
        // A second --labels replaces the first, unlike --keep. The labels belong to
        // administrations by position, so an empty one, as in "before,,after", is refused.
        options.labels = splitList(argument);
        if (std::any_of(options.labels.begin(), options.labels.end(), [](const std::string& l) { return l.empty(); }))
          usage("--labels takes a label for each file, separated by commas, not '" + std::string(argument) + "'");
        break;
      case OPTION_CLINICAL: options.clinicalGroup = argument; break;
      case OPTION_NORMAL: options.normalGroup = argument; break;
      case OPTION_ORDER:
        if (*argument == '\0') usage("--order needs a column name");
        options.orderColumn = argument;
        break;
      // The ':' after the leading "-" in the option string makes getopt_long report a missing
      // argument with this code instead of '?'. An argument can be missing only at the end of the
      // line, so the element before optind is the option as typed.
      case ':': usage(std::string("option '") + argv[optind - 1] + "' needs an argument"); break;
      default:
        // An unknown letter is left in optopt, which matters in a cluster such as "-xh", where
        // argv holds more than the faulty letter. An unknown long option leaves 0 there and is
        // quoted from argv as typed.
        if (optopt != 0 && optopt < 256) usage(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
        else usage(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  // The scan stops at "--", and what follows it is taken as operands: "-- -x.txt" names the file
  // "-x.txt".
  for (int i = optind; i < argc; ++i) addOperand(argv[i]);

  // Help and version need no complete command line, so they skip the checks of combinations. After
  // an error in the scan these checks could add nothing, as only the first message is kept.
  if (options.help || options.version || !line.usageError.empty()) return line;
  // A name that promises a format the program does not write would hold another one.
  if (const std::string kind = unwrittenFormatOf(options.outputPath); !kind.empty())
    usage("'" + options.outputPath + "' names " + kind + ", which scl90-score does not write; give -o a name ending in " +
          ".csv, .json, .jsonl, .html, .htm, .txt, .sav or .dta");
  // groupBy and clinical tell whether an option was given by its text not being empty, so an
  // option given an empty value counts as absent.
  const bool groupBy = !options.columns.groupColumn.empty();
  // One of the two options is enough to set this, so that a pair given by half reaches the message
  // that names its missing partner.
  const bool clinical = !options.clinicalGroup.empty() || !options.normalGroup.empty();
  // 'norms' writes the group of --group or --group-by and reads no norms: its own check says so.
  if (options.command != Command::Norms) {
    // At most one branch speaks, and their order matters: an option that does not suit the command
    // comes before one that lacks a partner. "compare --norms=n.csv --clinical=A" gets as far as
    // the pair test and is told that --clinical needs --normal; "n.csv" alone as norms for scoring
    // is told that --norms needs --group or --group-by.
    if (groupBy && options.command != Command::Score) usage("--group-by is for scoring tables and 'norms'");
    else if (groupBy && !options.normGroup.empty()) usage("--group and --group-by exclude each other");
    else if (groupBy && options.normsPath.empty()) usage("--group-by needs --norms FILE");
    else if (clinical && options.command != Command::Compare) usage("--clinical and --normal are for 'compare'");
    else if (clinical && (options.clinicalGroup.empty() || options.normalGroup.empty()))
      usage(options.clinicalGroup.empty() ? "--normal needs --clinical GROUP" : "--clinical needs --normal GROUP");
    else if (clinical && options.normsPath.empty()) usage("--clinical and --normal need --norms FILE");
    else if (!options.normsPath.empty() && options.normGroup.empty() && !groupBy && !clinical)
      usage("--norms needs --group NAME or --group-by COLUMN");
    else if (options.normsPath.empty() && !options.normGroup.empty()) usage("--group needs --norms FILE");
  } else if (clinical) {
    // The chain above is skipped for 'norms', so this misuse needs its own test.
    usage("--clinical and --normal are for 'compare'");
  }
  if (!options.labels.empty() && options.command != Command::Compare) usage("--labels is for 'compare'");
  if (!options.orderColumn.empty() && options.command != Command::Compare) usage("--order is for 'compare --table'");
  std::size_t tables = 0;
  // Tables are counted from the sources and files from the operands, where a directory or "-"
  // counts as one file.
  for (const Source& source : options.sources) tables += source.table ? 1 : 0;
  // The command's check runs even when a message is already recorded, so it must cope with
  // combinations refused above; its own message is then dropped.
  usage(commandEntry(options.command).check(options, operands.size(), tables));
  return line;
}

// Puts the text together from the command table and two fixed parts, so a new entry in the table
// appears under the usage lines and the commands without a change here.
std::string helpText() {
  std::string text;
  for (const CommandEntry& entry : commandTable()) {
    // An entry's usage may hold several lines, and each becomes a line with the program's name
    // before it. An entry with an empty usage adds none.
    for (std::string_view usage = entry.usage; !usage.empty();) {
      const std::size_t end = usage.find('\n');
      // Only the first line finds the text still empty and gets "Usage: "; the others get seven
      // blanks, the same width, so that the program names line up.
      text += (text.empty() ? "Usage: " : "       ") + std::string("scl90-score ") + std::string(usage.substr(0, end)) + "\n";
      // A line break at the end leaves an empty rest, which ends the loop without a blank usage
      // line.
      usage = end == std::string_view::npos ? std::string_view() : usage.substr(end + 1);
    }
  }
  // This is literal text printed as it stands, line breaks included. Its facts are not drawn from
  // the code, so a change to the inputs or to the subscales must be made here too.
  text += R"(Score SCL-90 response files, as the interactive scl90 saves them, and wide CSV
tables of answers, with scl90's own reader, key and scoring. Per subject: the
nine subscales (SOM OC IS DEP ANX HOS PHOB PAR PSY) and ADD (items 19 44 59 60
64 66 89) with answered count, total and mean; answered; GSI (total/answered);
PST (answered items above 0); PSDI (total/PST); item15 (thoughts of ending
one's life).

Inputs, scored in the order given:
  FILE             a response file: its first 90 number items, read as LOAD
                   reads them; -9999 is unanswered; the subject is the file's
                   name without its folder
  DIR              the directory's regular files, sorted by name, hidden ones
                   left out; a link that leads out of the directory is not
                   followed (a warning names it) unless --follow-links
  -                one response file on standard input (subject "-")
  --csv=TABLE      a text table with a header row: CSV (RFC 4180), or
                   semicolons or tabs (the header's separator), UTF-8 or UTF-16
                   with a BOM; a decimal comma where commas do not separate;
                   the items are the columns of one prefix and 1 to 90 (1,
                   scl1, SCL90_01, item_12, q90); other columns are data; the
                   subject column is --id, else id, subject or code, else the
                   first other column; repeatable; - reads standard input
  --table=FILE     any table by its extension: .csv .tsv .txt as --csv, .sav
                   .zsav .por (SPSS), .dta (Stata), .sas7bdat .xpt (SAS)
A table (or directory) with answers of 5 and none of 0 is refused as a whole
without --from-1-5, and one with 0s and no 5 with it.

Commands:
)";
  // The entries are joined with nothing between them, so each help text has to bring its own line
  // breaks.
  for (const CommandEntry& entry : commandTable()) text += entry.help;
  // The defaults and extensions named here repeat values kept elsewhere: critical item 15 in
  // Options, the extensions in formatOfPath and unwrittenFormatOf. They have to be changed
  // together.
  text += R"(
Options:
      --format=FORMAT  table (default on a terminal), csv (default otherwise;
                       CR LF, one row per subject), json (JSON Lines), html
                       (one self-contained page: a profile chart per subject,
                       one subject per printed page), sav (SPSS) or dta
                       (Stata), with variable labels; not to a terminal
  -o, --output=FILE    write the output to FILE whole or not at all (a new
                       file, flushed and renamed into place); the format is
                       then FILE's extension (.csv .json .jsonl .html .htm
                       .txt .sav .dta; csv for others, but .xlsx .xls .ods
                       .parquet .feather .rds .RData .pdf are refused); an
                       input is refused as FILE; a run that scored no
                       subject leaves FILE as it was; a device, FIFO or
                       terminal is written directly; - is standard output
      --items=PREFIX   the item columns' prefix, when two name all 90 items
      --id=COLUMN      the subject column
      --keep=COL,...   copy these columns into the output, after subject
      --delimiter=C    the separator of text tables: , ; | or tab
      --from-1-5       the data are coded 1 to 5: 1 is taken off every answer
      --min-answered=PERCENT
                       a scale (ADD too) with a smaller share of answered
                       items gets no total and no mean, a subject with a
                       smaller share of the 90 no GSI, PST and PSDI; the
                       answered counts stay (0 to 100; default 0: no mean
                       only when no item is answered; a number is decimal
                       digits and a point, nothing else)
      --missing=LIST   more texts that mark an unanswered item in a table,
                       comma-separated (always: an empty field, NA, ., -9999)
      --norms=FILE     norms (CSV: group,scale,mean,sd[,reliability]; scale is
                       a short name or GSI) for linear T-scores,
                       T = 50 + 10 * (mean - norm mean) / norm SD
      --group=NAME     the norm group of --norms to use; for 'norms', the name
                       of the group written
      --group-by=COLUMN
                       each subject's norm group, from this table column
      --case-t=T       with norms, a case is a GSI T of at least T or two
                       subscales at T or above (default 63)
      --follow-links   in a directory, follow also the links that lead out of it
      --critical=ITEMS the critical items, comma-separated item numbers
                       (default 15): the endorsed ones (above 0) are listed
      --with-items     the 90 answers too (CSV i1...i90, JSON "answers", in
                       HTML a grid by subscale)
  -h, --help           show this help and exit
      --version        show the version and exit

CSV columns: subject,source,answered, then for each of SOM OC IS DEP ANX HOS
PHOB PAR PSY ADD the columns <S>_n,<S>_total,<S>_mean, then GSI,PST,PSDI,item15,
with --norms case (yes, no, or empty when undecided), then critical (the
endorsed critical items as ITEM=VALUE separated by blanks), and with
--with-items i1...i90; with --norms also <S>_T after each <S>_mean and GSI_T
after GSI; --keep's columns after subject.
source is the path as given, or TABLE:LINE. An empty field has no value. A text
field beginning with = + - @, a tab or a CR gets a leading '; a control
character of a text field (but a tab or a line end) is replaced by U+FFFD, with
a warning.

A value outside 0 to 4 (after --from-1-5), a field that is not a number, a file
of fewer than 90 items or one that cannot be read: an error on standard error
(scl90-score: SOURCE: message), that subject is not scored, the run goes on.
An item that LOAD reads although it is not a plain number (3X as 3): a warning.

Exit status: 0 all scored; 1 a subject or a source failed (the others are
written); 2 a usage error, or a fault in the norms file (nothing is scored).
)";
  return text;
}

std::string versionText() { return std::string("scl90-score ") + PROGRAM_VERSION + "\n"; }

}  // namespace batch
