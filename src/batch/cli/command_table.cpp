/*
 * Holds the fixed table of commands and the lookups into it. Each row ties a Command value to its
 * word on the command line, its usage and help text, and the check and run functions that
 * command_parts.h declares. Callers find a row by enum value or by word, or walk the whole table
 * as a span, and call the functions through the row. The table is constant and shared by every
 * caller, so the lookups hand out references and pointers into it rather than copies.
 */
#include "batch/cli/commands.h"

#include "batch/cli/command_parts.h"

namespace batch {

namespace {

// The scoring row comes first and has an empty word: it is the command when no word is given, and
// commandEntry falls back on row 0, so a new command belongs below it. Adjacent literals join into
// one string, hence the \n that ends each help line.
constexpr CommandEntry COMMANDS[] = {
    {Command::Score, "",
     "[OPTIONS] [FILE|DIR|-]...\n"
     "[OPTIONS] --csv TABLE.csv ... | --table DATA.sav ...",
     "", false, true, checkScore, runScore},
    {Command::Compare, "compare",
     "[OPTIONS] compare FILE FILE [FILE...]\n"
     "[OPTIONS] compare --table=FILE [--id=COLUMN] --order=COLUMN",
     "  compare FILE...  the progress of one subject over administrations (the\n"
     "                   first is the baseline): each subscale's, ADD's, the GSI's,\n"
     "                   PST's and PSDI's value at each, the change from first to\n"
     "                   last and its direction; with --norms, the T-scores, the\n"
     "                   reliable change index (Jacobson and Truax), \"reliable\"\n"
     "                   beyond +-1.96, and the category: improved (RCI <= -1.96),\n"
     "                   deteriorated (>= 1.96) or unchanged\n"
     "                   --labels=L1,L2,...: the administrations' names (default:\n"
     "                   the file names)\n"
     "                   --clinical=GROUP --normal=GROUP: two groups of --norms:\n"
     "                   the cut-off c = (SD0*M1 + SD1*M0) / (SD0 + SD1) (0 the\n"
     "                   normal group, 1 the clinical); the RCI with the clinical\n"
     "                   group's SD and reliability; \"recovered\" when reliably\n"
     "                   improved and the last mean on the normal side of c\n"
     "  compare --table=FILE --order=COLUMN\n"
     "                   a long table, one row per administration: a progress\n"
     "                   report per subject (--id), its rows ordered by the order\n"
     "                   column (numbers by value; a column of dates, ISO,\n"
     "                   DD.MM.YYYY or with slashes, by date and labelled in ISO;\n"
     "                   other text in natural order, J4 before J14) and\n"
     "                   labelled by its values\n",
     false, true, checkCompare, runCompare},
    {Command::Verify, "verify", "[OPTIONS] verify FILE FILE\n[OPTIONS] verify --csv TABLE --csv TABLE",
     "  verify FILE FILE double entry: the items on which two entries of one form\n"
     "                   differ; exit 0 when they agree on all 90, 1 when they\n"
     "                   differ, 2 when one cannot be read. Of two tables: the\n"
     "                   subjects matched by id, subject,item,first,second for\n"
     "                   each differing answer, an empty item for a subject in\n"
     "                   one table only (first or second: its row there)\n",
     false, true, checkVerify, runVerify},
    {Command::Summary, "summary", "[OPTIONS] summary [FILE|DIR|-]... [--csv TABLE]...",
     "  summary ...      statistics of the sample: for each subscale, ADD, GSI, PST\n"
     "                   and PSDI the subjects with a value (n), mean, SD (n - 1),\n"
     "                   min, max and Cronbach's alpha over the subjects who\n"
     "                   answered all its items (GSI: all 90; none for PST, PSDI);\n"
     "                   html adds a histogram per scale\n",
     false, true, checkSummary, runSummary},
    {Command::Norms, "norms", "[OPTIONS] norms --group=NAME [FILE|DIR|-]... [--csv TABLE]...\n"
     "[OPTIONS] norms --group-by=COLUMN --csv TABLE...",
     "  norms ...        a norms file built from a reference sample, as --norms\n"
     "                   reads it: group,scale,mean,sd,reliability for the nine\n"
     "                   subscales, ADD and GSI (reliability: Cronbach's alpha);\n"
     "                   one group named by --group, or one per value of the\n"
     "                   table column of --group-by\n",
     false, true, checkNorms, runNorms},
    {Command::Key, "key", "key", "  key              print the scoring key: the nine subscales and ADD\n", true, true,
     checkKey, runKey},
};

}  // namespace

// The span points at a constexpr array of static lifetime, so it and the rows stay valid for the
// whole run.
std::span<const CommandEntry> commandTable() { return COMMANDS; }

// A linear search by enum value; the reference is into the table and needs no release.
const CommandEntry& commandEntry(Command command) {
  for (const CommandEntry& entry : COMMANDS)
    if (entry.command == command) return entry;
  // Reached only for a value that has no row. A reference must name some row, so the scoring row
  // stands in.
  return COMMANDS[0];
}

// The match is exact, case included: "verify" finds its row, while "Verify" or a file name gives
// nullptr, which tells the caller that the word is no command.
const CommandEntry* commandNamed(std::string_view word) {
  // The test for an empty name skips the scoring row; without it an empty word would match that
  // row instead of giving nullptr.
  for (const CommandEntry& entry : COMMANDS)
    if (*entry.name != '\0' && word == entry.name) return &entry;
  return nullptr;
}

}  // namespace batch
