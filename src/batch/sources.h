#pragma once
// The inputs of a run. Each source of the command line (a response file, a
// directory, a table, standard input) is resolved once into its kind, and all
// of them are read as one stream of subjects: a name, a source, the raw
// answers and the warnings of their reading. What cannot be read is reported
// where it is found, and the stream goes on with the next subject.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/command_line.h"
#include "batch/norms.h"
#include "batch/run_error.h"
#include "core/sheet.h"
#include "platform/files.h"

namespace batch {

/// The operand that stands for standard input.
inline constexpr const char* STANDARD_INPUT = "-";

/// The files the run reads: the host's, and standard input's for "-".
struct RunFiles {
  platform::FileSystem& host;
  platform::FileSystem& standardInput;
};

/// A path as messages name it: "standard input" for "-", else the path.
std::string sourceName(const std::string& path);

/// A path's last component.
std::string baseName(const std::string& path);

/// A directory's path and a name in it.
std::string joinPath(const std::string& directory, const std::string& name);

/// What a source is, looked at once.
enum class InputKind {
  ResponseFile,   ///< a file as scl90 saves it
  Directory,      ///< the response files of a directory
  StandardInput,  ///< one response file on standard input
  Table,          ///< a wide table (--csv), on standard input for "-"
};

/// One source with its kind.
struct Input {
  InputKind kind = InputKind::ResponseFile;
  std::string path;
};

/// The kind of a source: a directory is looked at on the host once, here.
Input resolveInput(const Source& source);

/// One subject as read, before the range check.
struct Subject {
  std::string name;    ///< the patient code: the file's name, the table's subject field, or "-"
  std::string source;  ///< the path as given, or TABLE:LINE; sourceName(source) in messages
  core::ScoreSheet sheet{};
  std::vector<std::string> warnings;  ///< the reading's warnings, to be reported before anything else of it
};

/// Reports the subject's warnings under its source.
void reportWarnings(const Subject& subject, Diagnostics& diagnostics);

/// Reads one response file (path "-": standard input) as a subject; empty when
/// it cannot be read (the error and the warnings before it are reported).
std::optional<Subject> readResponseSubject(const std::string& path, RunFiles files, Diagnostics& diagnostics);

/// How the stream reads its sources.
struct StreamSettings {
  MissingMarkers missing;    ///< the markers of an unanswered item in a table
  bool followLinks = false;  ///< a directory's links that lead out of it are followed
};

/// The subjects of all sources, in the order given.
class SubjectStream {
 public:
  SubjectStream(std::vector<Input> inputs, StreamSettings settings, RunFiles files, Diagnostics& diagnostics);
  ~SubjectStream();
  SubjectStream(const SubjectStream&) = delete;
  SubjectStream& operator=(const SubjectStream&) = delete;

  /// The next subject into subject (its strings' room reused); false after the last.
  bool next(Subject& subject);

 private:
  struct DirectoryReading;
  struct TableReading;
  bool nextOfDirectory(Subject& subject);
  bool nextOfTable(Subject& subject);
  void startTable(const Input& input);
  void endTable();

  std::vector<Input> inputs_;
  StreamSettings settings_;
  RunFiles files_;
  Diagnostics& diagnostics_;
  std::size_t next_ = 0;
  std::unique_ptr<DirectoryReading> directory_;
  std::unique_ptr<TableReading> table_;
};

/// Reads the norms file of the options ("-" for standard input); the error
/// names the line at fault and has EXIT_USAGE.
struct NormsLoad {
  std::optional<NormTable> norms;
  std::optional<RunError> error;
};
NormsLoad loadNorms(const Options& options, RunFiles files);

/// The usage error when the output file of -o is also one of the run's inputs
/// (the same file, through links too, or a file of a directory operand); empty
/// when it is none of them. Looked at before anything is read.
std::string outputClash(const Options& options);

}  // namespace batch
