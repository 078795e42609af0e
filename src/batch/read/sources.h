#pragma once
// The inputs of a run. Each source of the command line (a response file, a
// directory, a table, standard input) is resolved once into its kind, and all
// of them are read as one stream of subjects: a name, a source, the raw
// answers and the warnings of their reading (and a table's kept and group
// fields). What cannot be read is reported where it is found, and the stream
// goes on with the next subject.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/read/norm_groups.h"
#include "batch/read/input_files.h"
#include "batch/read/table_source.h"
#include "batch/read/written_dates.h"
#include "batch/results/answers.h"
#include "batch/results/norms.h"
#include "batch/common/run_error.h"
#include "batch/read/stat_file.h"
#include "core/sheet.h"
#include "platform/files.h"

namespace batch {

/// One input of the scoring, in the order given.
struct Source {
  bool table = false;  ///< a table (--csv, --table) rather than a file, a directory or "-"
  std::string path;
  bool byExtension = false;  ///< --table: its kind by its extension; --csv is always text
};

/// A path's last component.
std::string baseName(const std::string& path);

/// A directory's path and a name in it.
std::string joinPath(const std::string& directory, const std::string& name);

/// What a source is, looked at once.
enum class InputKind {
  ResponseFile,   ///< a file as scl90 saves it
  Directory,      ///< the response files of a directory
  StandardInput,  ///< one response file on standard input
  Table,          ///< a table (--csv, --table), on standard input for "-"
  Refused,        ///< a file that is neither: refusal says what it looks like and what to use
};

/// One source with its kind.
struct Input {
  InputKind kind = InputKind::ResponseFile;
  std::string path;
  bool byExtension = false;  ///< a table's kind by its extension (--table)
  std::optional<TableKind> byContent;  ///< an operand that is a table by its first bytes: its kind
  std::string refusal;                 ///< Refused: why
};

/// The kind of a source, looked at on the host once, here: a directory by its
/// path, an operand that is a regular file by its first bytes (lookAtContent).
Input resolveInput(const Source& source);

/// One subject as read, before the range check.
struct Subject {
  std::string name;    ///< the patient code: the file's name, the table's subject field, or "-"
  std::string source;  ///< the path as given, or TABLE:LINE; sourceName(source) in messages
  core::ScoreSheet sheet{};
  std::vector<std::string> warnings;  ///< the reading's warnings, to be reported before anything else of it
  std::vector<std::string> kept;      ///< a table's --keep fields, in their order
  std::optional<std::string> group;   ///< with --group-by, a table's group field; empty for a response file
  std::string groupCode;  ///< the SPSS or Stata code of the group, when group is its value label
  std::string date;  ///< the administration's date (YYYY-MM-DD): a table's date column, a file's time; empty if unknown
  std::string idName;      ///< a table's subject column's header; empty for a response file
  bool idNumeric = false;  ///< that column holds numbers by the table's own types (SPSS, Stata)
  std::shared_ptr<const KeptDictionary> keptDictionary;  ///< an SPSS or Stata table's labels of the kept columns
};

/// Reports the subject's warnings under its source.
void reportWarnings(const Subject& subject, Diagnostics& diagnostics);

/// Reads one response file (path "-": standard input) as a subject; empty when
/// it cannot be read (the error and the warnings before it are reported).
std::optional<Subject> readResponseSubject(const std::string& path, RunFiles files, Diagnostics& diagnostics);

/// How the sources are read (from the command line).
struct StreamSettings {
  ColumnChoice columns;            ///< a table's item, subject, kept and group columns
  MissingMarkers missing;          ///< the markers of an unanswered item in a table
  AnswerCoding coding;             ///< the coding that a table or directory must fit as a whole
  std::optional<char> delimiter;   ///< a text table's separator; empty: from its header line
  std::string sheet;               ///< a workbook's sheet; empty: the first that names the items
  bool followLinks = false;        ///< a directory's links that lead out of it are followed
  bool uniqueSubjects = false;     ///< a table's subject codes that occur more than once are warned of
  bool keptDates = false;          ///< a table's kept columns of dates of one form are handed on as ISO 8601
  DateOrder dateOrder = DateOrder::Unset;  ///< --date-order: how those columns' slashed dates read
};

/// Hands on one subject; its room is reused for the next.
using SubjectHandler = std::function<void(Subject& subject)>;

/// Reads the inputs in order and hands on each subject read, as one stream.
/// What cannot be read is reported to the diagnostics where it is found, and
/// the stream goes on. A directory or table is judged as a whole (its coding):
/// its subjects are held until that is settled. Once stop() is true nothing
/// more is read.
void readSubjects(const std::vector<Input>& inputs, const StreamSettings& settings, RunFiles files,
                  Diagnostics& diagnostics, const std::function<bool()>& stop, const SubjectHandler& each);

/// The norms of the run, read before anything is scored: one group (--group),
/// or every group of the file (--group-by), and for compare a clinical and a
/// normal group; the error names the line at fault and has program::EXIT_USAGE.
struct NormsLoad {
  std::optional<NormTable> norms;
  std::optional<NormGroups> groups;
  std::optional<NormTable> clinical;  ///< compare --clinical
  std::optional<NormTable> normal;    ///< compare --normal
  std::optional<RunError> error;
};
/// Which norms a run reads.
struct NormsChoice {
  std::string path;           ///< the norms file; empty: none
  std::string group;          ///< the one group (also with clinical and normal)
  std::string groupColumn;    ///< not empty: every group of the file
  std::string clinicalGroup;  ///< with normalGroup: compare's cut-off
  std::string normalGroup;
};
NormsLoad loadNorms(const NormsChoice& choice, RunFiles files);

/// The usage error when the output file of -o is also one of the run's inputs
/// (the same file, through links too, or a file of a directory operand); empty
/// when it is none of them. Looked at before anything is read.
std::string outputClash(const std::string& outputPath, const std::vector<std::string>& inputs);

}  // namespace batch
