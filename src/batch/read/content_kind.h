#pragma once
// What a file named as an operand is, by its first bytes rather than its
// name: a response file, a text table whose header names item columns, an
// SPSS, Stata, SAS or Excel file by its magic bytes, or something else, which
// is refused with what it looks like and what to use.

#include <string>
#include <string_view>

#include "batch/read/stat_file.h"

namespace batch {

/// How many of a file's first bytes are looked at.
inline constexpr std::size_t CONTENT_LOOK_BYTES = 16 * 1024;

/// What a file's first bytes say it is.
struct ContentLook {
  enum class Kind {
    ResponseFile,  ///< read as scl90 saves them, by the response file's own rules
    Table,         ///< read as --table reads a file of tableKind
    Refused,       ///< none of these: refusal says what it looks like and what to use
  };
  Kind kind = Kind::ResponseFile;
  TableKind tableKind = TableKind::Text;
  std::string refusal;
};

/// Looks at a file's first bytes (at most CONTENT_LOOK_BYTES of them). A text
/// whose first line has a prefix that names ten or more items (the header of
/// a table, which --csv then judges whole) is a text table; a text whose
/// first line is several short, plain fields (names), most of them no
/// numbers, is a table without item columns, refused; any other text is a
/// response file, read by its own rules.
ContentLook lookAtContent(std::string_view first);

/// The kind of an SPSS, Stata, SAS or Excel file that a file's first bytes show
/// by their magic (a workbook: a zip archive whose first entries are of xl/);
/// Text for any other file.
TableKind binaryTableKind(std::string_view first);

/// Why a file given as a text table (--csv) is none, by its first bytes: an
/// SPSS, Stata, SAS or Excel file (to be given with --table, under a name of
/// its kind: NAMED is the kind that its name has), or another program's file
/// (a PDF, a Parquet file ...); empty for any other, which is read as text.
std::string notTextTable(std::string_view first, TableKind kind, TableKind named, bool standardInput);

/// Why a file given as norms (--norms) is none, by its first bytes: an SPSS,
/// Stata, SAS or Excel file; empty for any other.
std::string notNormsFile(std::string_view first);

}  // namespace batch
