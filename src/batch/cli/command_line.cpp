/*
 * Turns the arguments into an Options, or into the text of one usage error, and builds the help
 * and version texts. parseCommandLine hands each option the scan finds to takeOption, which checks
 * its argument alone and stores it. Rules that tie several options, the command and its operands
 * together wait in combinationError until the scan is over, because options may come in any order.
 * Errors travel as strings, and an empty one means good. Each command's operand check, usage lines
 * and help come from the command table, which the parser and the help both read.
 */
#include "batch/cli/command_line.h"

#include <algorithm>

#include "batch/cli/command_parts.h"
#include "batch/cli/commands.h"
#include "batch/common/text.h"
#include "batch/formats/writer.h"
#include "batch/read/stat_file.h"
#include "batch/read/table_source.h"
#include "program/option_number.h"
#include "program/option_scan.h"
#include "version.h"

namespace batch {

namespace {

// An option with a short form has its letter's character code. The long-only ones count up from
// 256, past any one-byte character, so that the two kinds cannot collide.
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
  OPTION_SHEET,
  OPTION_DATE_ORDER,
};

// A percentage, the sign allowed after it ("80%" is 80).
std::optional<double> percent(std::string_view text) {
  // One sign is taken off, and only when something stands before it: "80%" goes on as "80", while
  // a lone "%" reaches the number reader as it is.
  if (text.size() > 1 && text.back() == '%') text.remove_suffix(1);
  const std::optional<double> value = program::optionNumber(text);
  // The range is tested as a condition that must hold and then negated, so that a NaN, for which
  // both comparisons are false, would be refused too. The ends 0 and 100 are accepted.
  if (!value || !(*value >= 0 && *value <= 100)) return std::nullopt;
  return value;
}

// The comma-separated texts of LIST, each as written.
std::vector<std::string> splitList(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The text after the last comma is stored before the loop is left, so the result has one item
  // more than the list has commas: "a,,b" gives "a", "" and "b", and an empty list gives one empty
  // text. --keep and --labels rely on those empty items to refuse a list with a gap.
  for (;;) {
    const std::size_t comma = list.find(',', start);
    items.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

// The comma-separated names of LIST, each without the blanks around it, as a
// header's names are read ("age, sex" names sex).
std::vector<std::string> splitNames(std::string_view list) {
  std::vector<std::string> names = splitList(list);
  // A new string is built before the assignment, so the trimmed text may be a view into the very
  // name it replaces.
  for (std::string& name : names) name = std::string(trimmedField(name));
  return names;
}

// Item numbers 1 to 90, comma-separated (blanks around each dropped), in item
// order and each once; empty when one is not a plain item number. "" is the empty list.
std::optional<std::vector<int>> itemList(std::string_view text) {
  std::vector<int> items;
  // Answered before the split, which would turn an empty text into one empty field and not into no
  // fields. This lets "--critical=" ask for no critical items.
  if (text.empty()) return items;
  for (const std::string& field : splitNames(text)) {
    const std::optional<double> value = program::optionWholeNumber(field);
    // The range is checked while the value is still a double, so the cast to int below cannot
    // overflow however long the number typed.
    if (!value || *value < 1 || *value > core::ITEM_COUNT) return std::nullopt;
    items.push_back(static_cast<int>(*value));
  }
  // unique drops only neighbours that are equal, so the sort has to come first: "19,15,15" becomes
  // 15, 15, 19 and then 15, 19.
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

}  // namespace

namespace {

// Each row gives the long name, whether the option takes an argument, and the code takeOption
// switches on. A new option needs a code in OptionCode, a row here, a case in takeOption and its
// text in OPTIONS_HELP, which is written by hand. A short form also needs its letter in GRAMMAR,
// with a colon after it when it takes an argument.
constexpr program::LongOption LONG_OPTIONS[] = {
    {"help", false, OPTION_HELP},
    {"version", false, OPTION_VERSION},
    {"format", true, OPTION_FORMAT},
    {"output", true, OPTION_OUTPUT},
    {"csv", true, OPTION_CSV},
    {"from-1-5", false, OPTION_FROM_ONE_TO_FIVE},
    {"min-answered", true, OPTION_MIN_ANSWERED},
    {"missing", true, OPTION_MISSING},
    {"norms", true, OPTION_NORMS},
    {"group", true, OPTION_GROUP},
    {"table", true, OPTION_TABLE},
    {"items", true, OPTION_ITEMS},
    {"id", true, OPTION_ID},
    {"keep", true, OPTION_KEEP},
    {"group-by", true, OPTION_GROUP_BY},
    {"delimiter", true, OPTION_DELIMITER},
    {"case-t", true, OPTION_CASE_T},
    {"follow-links", false, OPTION_FOLLOW_LINKS},
    {"critical", true, OPTION_CRITICAL},
    {"with-items", false, OPTION_WITH_ITEMS},
    {"labels", true, OPTION_LABELS},
    {"clinical", true, OPTION_CLINICAL},
    {"normal", true, OPTION_NORMAL},
    {"order", true, OPTION_ORDER},
    {"sheet", true, OPTION_SHEET},
    {"date-order", true, OPTION_DATE_ORDER},
};
// Operands keep their places among the options, so that files and --csv tables are
// scored in the order given.
constexpr program::OptionGrammar GRAMMAR{LONG_OPTIONS, "ho:"};

// The tail of a usage error, quoting the argument as typed and untrimmed, so that the user finds
// it again in the command line.
std::string notThis(std::string_view argument) { return ", not '" + std::string(argument) + "'"; }

/// Takes one option into the options; the usage error of its argument, empty when it is good.
std::string takeOption(Options& options, int code, std::string_view argument) {
  // There is no default case: a code without a case of its own would reach the end and count as
  // accepted, its option silently ignored. --csv, --table and --keep append to what earlier ones
  // gave; an option that assigns a single value keeps the last one given.
  switch (code) {
    case OPTION_HELP: options.help = true; break;
    case OPTION_VERSION: options.version = true; break;
    case OPTION_FORMAT:
      // options.format stays unset unless a known name is given. outputNameError depends on that
      // to tell a format the user chose from one left to the output's extension. The error lists
      // the names of all rows, since its filter accepts each of them.
      if (const FormatRow* row = formatNamed(argument)) options.format = row->format;
      else return "unknown format '" + std::string(argument) + "' (" + formatNames([](const FormatRow&) { return true; }) + ")";
      break;
    case OPTION_OUTPUT:
      // An empty path means standard output from here on, so an empty argument cannot be stored: a
      // script whose file name variable is unset gets an error and not its data on the terminal.
      if (argument.empty()) return "the output file name is empty";
      // "-" is standard output, as for the inputs.
      options.outputPath = argument == "-" ? "" : std::string(argument);
      break;
    // The last flag tells the two table options apart: false for --csv, read as text whatever its
    // name, true for --table, read by its extension.
    case OPTION_CSV: options.sources.push_back(Source{true, std::string(argument), false}); break;
    case OPTION_TABLE: options.sources.push_back(Source{true, std::string(argument), true}); break;
    case OPTION_ITEMS: options.columns.itemPrefix = argument; break;
    case OPTION_ID:
      // Blanks around a column's name are dropped, as around --keep's names and a header's.
      if (trimmedField(argument).empty()) return "--id needs a column name";
      options.columns.idColumn = trimmedField(argument);
      break;
    case OPTION_KEEP:
      for (std::string& name : splitNames(argument)) {
        // One empty name refuses the whole list, so "age,,sex" and a comma at the end are errors.
        // Names stored before the gap stay in the options, but the usage error keeps
        // parseCommandLine from checking them further.
        if (name.empty()) return "--keep takes column names separated by commas" + notThis(argument);
        options.columns.keep.push_back(std::move(name));
      }
      break;
    case OPTION_GROUP_BY:
      if (trimmedField(argument).empty()) return "--group-by needs a column name";
      options.columns.groupColumn = trimmedField(argument);
      break;
    case OPTION_DELIMITER:
      // A tab is hard to type: "tab" and "\t" name it too.
      if (argument == "," || argument == ";" || argument == "|" || argument == "\t") options.delimiter = argument[0];
      else if (argument == "tab" || argument == "\\t") options.delimiter = '\t';
      else return "--delimiter takes , ; | or tab" + notThis(argument);
      break;
    case OPTION_CASE_T: {
      const std::optional<double> value = program::optionNumber(argument);
      // Both ends are excluded here, unlike the percentage of --min-answered: 63 passes, 0 and 200
      // are refused. The negated test would refuse a NaN as well.
      if (!value || !(*value > 0 && *value < 200)) return "--case-t takes a T-score above 0 and below 200" + notThis(argument);
      options.caseT = static_cast<float>(*value);
      break;
    }
    case OPTION_FROM_ONE_TO_FIVE: options.coding.fromOneToFive = true; break;
    case OPTION_MIN_ANSWERED: {
      const std::optional<double> value = percent(argument);
      if (!value) return "--min-answered takes a percentage from 0 to 100" + notThis(argument);
      options.rules.minAnsweredPercent = *value;
      break;
    }
    case OPTION_MISSING:
      // An empty text is passed on and not refused as in --keep, since an empty field counts as
      // unanswered in any case.
      for (std::string& item : splitNames(argument)) addMissingMarker(options.missing, std::move(item));
      break;
    case OPTION_NORMS: options.normsPath = argument; break;
    case OPTION_GROUP: options.normGroup = argument; break;
    case OPTION_FOLLOW_LINKS: options.followLinks = true; break;
    case OPTION_CRITICAL: {
      std::optional<std::vector<int>> items = itemList(argument);
      if (!items) return "--critical takes item numbers 1 to 90 separated by commas" + notThis(argument);
      // The list replaces the default and does not add to it: "--critical=19" leaves item 15 out
      // unless it is named too.
      options.criticalItems = std::move(*items);
      break;
    }
    case OPTION_WITH_ITEMS: options.withItems = true; break;
    case OPTION_LABELS:
      // Split without trimming, so a label keeps the blanks around it. As an empty label is
      // refused, "--labels=" is an error, and an empty options.labels can stand for an option that
      // was not given.
      options.labels = splitList(argument);
      if (std::any_of(options.labels.begin(), options.labels.end(), [](const std::string& l) { return l.empty(); }))
        return "--labels takes a label for each file, separated by commas" + notThis(argument);
      break;
    case OPTION_CLINICAL: options.clinicalGroup = argument; break;
    case OPTION_NORMAL: options.normalGroup = argument; break;
    case OPTION_ORDER:
      if (trimmedField(argument).empty()) return "--order needs a column name";
      options.orderColumn = trimmedField(argument);
      break;
    case OPTION_DATE_ORDER:
      // Once both spellings have been checked, whatever is not "dmy" below must be "mdy". Without
      // the option the value stays Unset, which combinationError looks for.
      if (argument != "dmy" && argument != "mdy") return "--date-order takes dmy or mdy" + notThis(argument);
      options.dateOrder = argument == "dmy" ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
      break;
    case OPTION_SHEET:
      // An empty sheet name means that none was asked for, so it may not be stored as an answer.
      if (argument.empty()) return "--sheet needs a sheet name";
      options.sheet = argument;
      break;
  }
  return "";
}

// The extensions that choose a format, as a list (".json or .jsonl").
std::string extensionList(const FormatRow& row) {
  std::string list;
  // Unused places of a row are null and passed over. The separator depends on whether the list is
  // still empty, not on the position, so a skipped place leaves no stray " or ".
  for (const char* extension : row.extensions)
    if (extension != nullptr) list += (list.empty() ? "." : " or .") + std::string(extension);
  return list;
}

/// The usage error of an -o name that promises another format than the
/// output's, empty when it promises none or that one: a script that opens
/// x.sav as an SPSS file would read the CSV in it as garbage.
std::string outputNameError(const Options& options) {
  const std::string& path = options.outputPath;
  // For 'key', "-o -" still passes, because takeOption has stored it as an empty path, while any
  // --format is refused.
  if (options.command == Command::Key && (!path.empty() || options.format))
    return "'key' prints the key on standard output and takes no -o or --format: redirect it (scl90-score key > FILE)";
  // Without --format, 'norms' is held to CSV, so the path is compared with that format although
  // options.format is unset. With --format it goes through the general comparison below.
  if (options.command == Command::Norms && !options.format)
    return clashingExtension(path, Format::Csv) == nullptr ? ""
                                                          : "'norms' writes a CSV norms file only: give -o a name ending in .csv";
  // Without --format the extension itself chooses the format, so the two cannot clash.
  const FormatRow* named = options.format ? clashingExtension(path, *options.format) : nullptr;
  if (named == nullptr) return "";
  // A clash can only have been found with --format given, so options.format holds a value here.
  const FormatRow& format = formatRow(*options.format);
  // The search for the last dot relies on the clash just found, which means that the path has an
  // extension. On a path without a dot, substr would throw.
  return "'" + terminalText(path) + "' ends in " + terminalText(path.substr(path.find_last_of('.'))) + ", for " +
         (named->format == Format::Table ? "text" : named->name) + " files, but --format=" + format.name + " writes " +
         format.name + ": give -o a name ending in " + extensionList(format) + ", or leave out --format";
}

/// The usage error of options that do not go together, or of the command's operands; empty when good.
std::string combinationError(const Options& options, std::size_t files) {
  // A name that promises a format the program does not write would hold another one.
  if (const std::string kind = unwrittenFormatOf(options.outputPath); !kind.empty())
    return "'" + options.outputPath + "' names " + kind + ", which scl90-score does not write; give -o a name ending in " +
           ".csv, .json, .jsonl, .html, .htm, .txt, .sav, .dta or .xlsx";
  // The first fault found is the one reported, so the order of the tests decides which message a
  // command line with several faults gets. The output's name comes before the rules on norms and
  // commands.
  if (std::string error = outputNameError(options); !error.empty()) return error;
  const bool groupBy = !options.columns.groupColumn.empty();
  // True as soon as one of the two groups is named, so that the tests below can find the other one
  // missing and say which.
  const bool clinical = !options.clinicalGroup.empty() || !options.normalGroup.empty();
  // 'norms' writes the group of --group or --group-by and reads no norms: its own check says so.
  if (options.command != Command::Norms) {
    if (groupBy && options.command != Command::Score) return "--group-by is for scoring tables and 'norms'";
    if (groupBy && !options.normGroup.empty()) return "--group and --group-by exclude each other";
    if (groupBy && options.normsPath.empty()) return "--group-by needs --norms FILE";
    if (clinical && options.command != Command::Compare) return "--clinical and --normal are for 'compare'";
    if (clinical && (options.clinicalGroup.empty() || options.normalGroup.empty()))
      return options.clinicalGroup.empty() ? "--normal needs --clinical GROUP" : "--clinical needs --normal GROUP";
    if (clinical && options.normsPath.empty()) return "--clinical and --normal need --norms FILE";
    // A norms file may hold several groups, so naming the file is not enough: "--norms=FILE" alone
    // is refused, and --group, --group-by or the pair --clinical and --normal settles which group
    // is used.
    if (!options.normsPath.empty() && options.normGroup.empty() && !groupBy && !clinical)
      return "--norms needs --group NAME or --group-by COLUMN";
    // The other options that need norms were refused above when the file is missing, which leaves
    // --group to test.
    if (options.normsPath.empty() && !options.normGroup.empty()) return "--group needs --norms FILE";
  } else if (clinical) {
    return "--clinical and --normal are for 'compare'";
  }
  if (!options.labels.empty() && options.command != Command::Compare) return "--labels is for 'compare'";
  if (!options.orderColumn.empty() && options.command != Command::Compare) return "--order is for 'compare --table'";
  // --order outside 'compare' was refused just above, so an order column here implies that
  // command. Otherwise the date order is of use only to --keep when scoring, and is refused
  // without it.
  if (options.dateOrder != DateOrder::Unset && options.orderColumn.empty() &&
      (options.columns.keep.empty() || options.command != Command::Score))
    return "--date-order is for 'compare --table' with --order, and for --keep";
  std::size_t tables = 0, workbooks = 0;
  for (const Source& source : options.sources) {
    // Counts --csv and --table alike. The operands come separately in files, and the command's
    // check gets both numbers.
    tables += source.table ? 1 : 0;
    // --table reads a file by its extension, and an operand named as a workbook is one (or refused
    // by its content), so a sheet that no input can have is known here; --csv is always text.
    const bool byName = !source.table || source.byExtension;
    // A workbook given with --csv does not count: "--csv=a.xlsx --sheet=S" ends in the error
    // below, while "--table=a.xlsx --sheet=S" passes it.
    workbooks += byName && tableKindOf(source.path) == TableKind::Workbook ? 1 : 0;
  }
  if (!options.sheet.empty() && workbooks == 0)
    return "--sheet is for workbooks (.xlsx, .xlsm), given with --table or as a file";
  // Comes last, so that a command's own check runs on options that already agree with each other.
  return commandEntry(options.command).check(options, files, tables);
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  Options& options = line.options;
  std::size_t files = 0;
  // The scan calls this for each option and operand. The returned string is the usage error of
  // that argument, empty to accept it.
  line.usageError = program::scanOptions(argc, argv, GRAMMAR, [&](int code, std::string_view argument) {
    if (code != program::OPERAND) return takeOption(options, code, argument);
    // The first operand may name a command.
    if (files == 0 && options.sources.empty() && options.command == Command::Score) {
      if (const CommandEntry* entry = commandNamed(argument)) {
        options.command = entry->command;
        return std::string();
      }
    }
    // Counts operands alone, without the command's name, whereas options.sources also holds the
    // tables, in the order of the command line.
    ++files;
    options.sources.push_back(Source{false, std::string(argument), false});
    return std::string();
  });
  // With --help or --version the combination rules are skipped, so help can be had beside options
  // that do not fit together. An error from the scan itself is still returned, and is not replaced
  // by one about options that may be only partly read.
  if (options.help || options.version || !line.usageError.empty()) return line;
  line.usageError = combinationError(options, files);
  return line;
}

namespace {

// The usage lines of every command, the first after "Usage:".
std::string usageLines() {
  std::string text;
  for (const CommandEntry& entry : commandTable()) {
    // An entry may hold several usage lines, separated by line ends. The first line of all gets
    // "Usage: " and the others seven blanks, the same width, so that the program's name lines up.
    for (std::string_view usage = entry.usage; !usage.empty();) {
      const std::size_t end = usage.find('\n');
      text += (text.empty() ? "Usage: " : "       ") + std::string("scl90-score ") + std::string(usage.substr(0, end)) + "\n";
      // The last line has to be told apart: npos + 1 wraps round to 0, so substr would give the
      // same text again and the loop would not end.
      usage = end == std::string_view::npos ? std::string_view() : usage.substr(end + 1);
    }
  }
  return text;
}

// What the program scores, and the inputs it reads.
constexpr const char* INPUTS_HELP = R"(Score SCL-90 response files, as the interactive scl90 saves them, and wide CSV
tables of answers, with scl90's own reader, key and scoring. Per subject: the
nine subscales (SOM OC IS DEP ANX HOS PHOB PAR PSY) and ADD (items 19 44 59 60
64 66 89) with answered count, total and mean; answered; GSI (total/answered);
PST (answered items above 0); PSDI (total/PST); item15 (suicidal ideation).

Inputs, scored in the order given:
  FILE             a response file: its first 90 number items, read as LOAD
                   reads them; -9999 is unanswered; the subject is the file's
                   name without its folder; by its content, a table whose
                   header names item columns is read as --csv, an SPSS,
                   Stata, SAS or Excel file as --table, others are refused
  DIR              the directory's regular files, sorted by name, hidden ones
                   left out (a warning counts them; name one to score it); a
                   link that leads out of the directory is not followed (a
                   warning names it) unless --follow-links
  -                one response file on standard input (subject "-")
  --csv=TABLE      a text table with a header row: CSV (RFC 4180), or
                   semicolons or tabs (the header's separator), UTF-8 or UTF-16
                   with a BOM; a decimal comma where commas do not separate;
                   the items are the columns of one prefix and 1 to 90 (1,
                   scl1, SCL90_01, item_12, q90); other columns are data; the
                   subject column is --id, else id, subject or code, else the
                   first other column; repeatable; - reads standard input
  --table=FILE     any table by its extension: .csv .tsv .txt as --csv, .sav
                   .zsav .por (SPSS), .dta (Stata), .sas7bdat .xpt (SAS),
                   .xlsx .xlsm (Excel: the first sheet that names the item
                   columns in one of its first rows, or --sheet=NAME)
A table (or directory) with answers of 5 and none of 0 is refused as a whole
without --from-1-5, and one with 0s and no 5 with it.

Commands:
)";

// The options, after the commands.
constexpr const char* OPTIONS_HELP = R"(
Options:
      --format=FORMAT  table (default on a terminal), csv (default otherwise;
                       CR LF, one row per subject), json (JSON Lines), html
                       (one self-contained page: a profile chart per subject,
                       one subject per printed page), sav (SPSS) or dta
                       (Stata), with variable labels, or xlsx (Excel);
                       not to a terminal
  -o, --output=FILE    write the output to FILE whole or not at all (a new
                       file, flushed and renamed into place); the format is
                       then FILE's extension (.csv .json .jsonl .html .htm
                       .txt .sav .dta .xlsx; csv for others, but .xls .ods
                       .parquet .feather .rds .RData .pdf are refused); an
                       input is refused as FILE; a run that scored no
                       subject leaves FILE as it was; a device, FIFO or
                       terminal is written directly; - is standard output
      --items=PREFIX   the item columns' prefix, when two name all 90 items
      --id=COLUMN      the subject column
      --keep=COL,...   copy these columns into the output, after subject
      --delimiter=C    the separator of text tables: , ; | or tab
      --sheet=NAME     the sheet of a workbook (.xlsx) to read
      --date-order=dmy|mdy
                       how compare --table's order column and --keep's
                       columns of dates with slashes read: 03/04/2026 as 3
                       April (dmy) or March 4 (mdy); needed when every day
                       and month is 12 or less (2026/04/03, the year first,
                       is always 3 April)
      --from-1-5       the data are coded 1 to 5: 1 is taken off every answer
      --min-answered=PERCENT
                       a scale (ADD too) with a smaller share of answered
                       items gets no total and no mean, a subject with a
                       smaller share of the 90 no GSI, PST and PSDI; the
                       answered counts stay (0 to 100; default 0: no mean
                       only when no item is answered; a number is decimal
                       digits and a point, a % after them allowed)
      --missing=LIST   more texts that mark an unanswered item in a table,
                       comma-separated (always: an empty field, NA, ., -9999);
                       a number marks its value however written (99 also 99.0)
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

)";

// The output's columns, the texts of errors and warnings, and the exit status.
constexpr const char* OUTPUT_HELP = R"(CSV columns: subject,source,answered, then for each of SOM OC IS DEP ANX HOS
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

}  // namespace

std::string helpText() {
  std::string text = usageLines() + INPUTS_HELP;
  // The commands' help has to stand between these texts, because INPUTS_HELP ends with the heading
  // "Commands:" and OPTIONS_HELP opens with the blank line that closes the list.
  for (const CommandEntry& entry : commandTable()) text += entry.help;
  return text + OPTIONS_HELP + OUTPUT_HELP;
}

std::string versionText() { return std::string("scl90-score ") + PROGRAM_VERSION + "\n"; }

}  // namespace batch
