#include "batch/read/content_kind.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "batch/read/csv_reader.h"  // bytesSource
#include "batch/read/table_bytes.h"
#include "batch/read/table_source.h"
#include "batch/common/text.h"

namespace batch {

namespace {

bool startsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// The SAS data set's signature: its first 32 bytes.
constexpr std::array<unsigned char, 32> SAS_MAGIC = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0x00, 0xc2, 0xea, 0x81, 0x60, 0xb3, 0x14, 0x11, 0xcf, 0xbd, 0x92,
                                                     0x08, 0x00, 0x09, 0xc7, 0x31, 0x8c, 0x18, 0x1f, 0x10, 0x11};

// A Stata file of the formats before 117: the version (102 to 115), the byte
// order (1 or 2), the file type 1 and a zero byte.
bool isOldStata(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  return at(0) >= 102 && at(0) <= 115 && (at(1) == 1 || at(1) == 2) && at(2) == 1 && at(3) == 0;
}

ContentLook table(TableKind kind) { return {ContentLook::Kind::Table, kind, {}}; }

ContentLook refused(const std::string& what, const std::string& use) {
  return {ContentLook::Kind::Refused, TableKind::Text,
          "looks like " + what + ", neither a response file nor a table that scl90-score reads; " + use};
}

// The files of other programs that scl90-score does not read, by their magic bytes.
std::optional<ContentLook> otherFormat(std::string_view bytes) {
  const std::string convert = "save it as CSV, SPSS, Stata or Excel (.xlsx) and give --table FILE";
  if (startsWith(bytes, "PK\x03\x04")) {
    if (bytes.find("mimetypeapplication/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos)
      return refused("an OpenDocument spreadsheet", convert);
    return refused("a zip archive (a Word or OpenDocument file, or another archive)", convert);
  }
  if (startsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return refused("an Excel 97-2003 workbook (or another OLE file)", convert);
  if (startsWith(bytes, "PAR1")) return refused("a Parquet file", convert);
  if (startsWith(bytes, "ARROW1") || startsWith(bytes, "FEA1")) return refused("a Feather (Arrow) file", convert);
  if (startsWith(bytes, "%PDF")) return refused("a PDF document", "give the answers as response files or as a table");
  if (startsWith(bytes, "RDX2\n") || startsWith(bytes, "RDX3\n") || startsWith(bytes, "RDA2\n") ||
      startsWith(bytes, "RDA3\n"))
    return refused("an R data file (.RData or .rds)", convert + " (in R: haven::write_sav or write.csv)");
  if (startsWith(bytes, "\x1F\x8B") || startsWith(bytes, "BZh") || startsWith(bytes, "\xFD" "7zXZ"))
    return refused("a compressed file (such as R's .rds or .RData)",
                   "uncompress it, or " + convert + " (in R: haven::write_sav or write.csv)");
  return std::nullopt;
}

// A line of a text as fields, with its separator.
std::vector<std::string> lineFields(std::string line, char& separator) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  separator = sniffSeparator(line);
  // Split as CSV splits a record of one line: separators outside quotes, "" a quote within them.
  // (No CsvReader: its room for a long record would be made for every line looked at.)
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') fields.back() += line[++i];
    else if (c == '"') quoted = !quoted;
    else if (c == separator && !quoted) fields.emplace_back();
    else fields.back() += c;
  }
  return fields;
}

// Whether one prefix names ten or more items: the header of a table meant to be scored.
bool namesItems(const std::vector<std::string>& fields) {
  std::map<std::string, std::set<int>> items;
  for (const std::string& field : fields)
    if (const std::optional<ItemName> name = itemName(field)) items[name->prefix].insert(name->item);
  return std::any_of(items.begin(), items.end(), [](const auto& prefix) { return prefix.second.size() >= 10; });
}

std::string shownNames(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size() && i < 4; ++i) text += (i > 0 ? ", \"" : "\"") + excerpt(fields[i]) + "\"";
  return text + (fields.size() > 4 ? ", ..." : "");
}


// The lines in which a table's header is looked for.
constexpr std::size_t HEADER_LINES = 10;

}  // namespace

TableKind binaryTableKind(std::string_view first) {
  first = first.substr(0, CONTENT_LOOK_BYTES);
  if (startsWith(first, "$FL2") || startsWith(first, "$FL3")) return TableKind::Spss;
  if (first.substr(0, 600).find("SPSSPORT") != std::string_view::npos) return TableKind::SpssPortable;
  if (startsWith(first, "<stata_dta>") || isOldStata(first)) return TableKind::Stata;
  if (first.size() >= SAS_MAGIC.size() && std::equal(SAS_MAGIC.begin(), SAS_MAGIC.end(), first.begin(),
                                                     [](unsigned char m, char b) { return m == static_cast<unsigned char>(b); }))
    return TableKind::Sas;
  if (startsWith(first, "HEADER RECORD*******LIB")) return TableKind::SasTransport;
  // An Excel workbook: a zip archive whose parts are under xl/.
  if (startsWith(first, "PK\x03\x04") && first.find("xl/") != std::string_view::npos &&
      first.find("[Content_Types].xml") != std::string_view::npos)
    return TableKind::Workbook;
  return TableKind::Text;
}

namespace {

struct KindText {
  TableKind kind;
  const char* what;
  const char* extension;
};
constexpr KindText BINARY_KINDS[] = {{TableKind::Spss, "an SPSS data file", ".sav"},
                                     {TableKind::SpssPortable, "an SPSS portable file", ".por"},
                                     {TableKind::Stata, "a Stata file", ".dta"},
                                     {TableKind::Sas, "a SAS data set", ".sas7bdat"},
                                     {TableKind::SasTransport, "a SAS transport file", ".xpt"},
                                     {TableKind::Workbook, "an Excel workbook", ".xlsx"}};

}  // namespace

std::string notTextTable(std::string_view first, TableKind kind, TableKind named, bool standardInput) {
  for (const KindText& k : BINARY_KINDS) {
    if (k.kind != kind) continue;
    const std::string what = std::string("looks like ") + k.what + ", not a text table; ";
    if (standardInput) return what + "save it as a file named FILE" + k.extension + " and give --table FILE";
    if (named != kind) return what + "name it FILE" + k.extension + " and give --table FILE";
    return what + "give it as --table FILE";
  }
  if (std::optional<ContentLook> other = otherFormat(first)) return other->refusal;
  return "";
}

std::string notNormsFile(std::string_view first) {
  const TableKind kind = binaryTableKind(first);
  for (const KindText& k : BINARY_KINDS)
    if (k.kind == kind) return std::string("looks like ") + k.what + ", not a norms file (CSV: group,scale,mean,sd)";
  return "";
}

ContentLook lookAtContent(std::string_view first) {
  first = first.substr(0, CONTENT_LOOK_BYTES);
  if (const TableKind kind = binaryTableKind(first); kind != TableKind::Text) return table(kind);
  if (std::optional<ContentLook> other = otherFormat(first)) return *other;
  const bool utf16 = startsWith(first, "\xFF\xFE") || startsWith(first, "\xFE\xFF");
  if (!utf16 && first.find('\0') != std::string_view::npos)
    return refused("a binary file", "give response files as scl90 saves them, or a table as --csv or --table FILE");
  char separator = ',';
  // The text as UTF-8 (a UTF-16 one turned; any other is looked at as it stands), its lines.
  std::string decoded;
  if (utf16) {
    TableBytes decoding(bytesSource(first));
    char block[4096];
    for (platform::BlockRead read; (read = decoding.read(block, sizeof block)).count > 0;) decoded.append(block, read.count);
  }
  const std::string_view text = utf16 ? std::string_view(decoded) : first;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size() && lines.size() < HEADER_LINES;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  const std::vector<std::string> fields = lineFields(lines[0], separator);
  if (namesItems(fields)) return table(TableKind::Text);
  // A header of item columns below a title or notes: no response file, nor a table as it stands.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // A line without a separator is one field, which names no ten items (the answers of a response file).
    if (lines[i].find_first_of(",;\t") == std::string::npos) continue;
    char below = ',';
    if (namesItems(lineFields(lines[i], below)))
      return refused("a table whose header, on line " + std::to_string(i + 1) + ", names item columns below other lines",
                     "take the lines above its header out, then give it as it is or as --csv FILE");
  }
  const auto words = std::count_if(fields.begin(), fields.end(), [](const std::string& field) {
    return !trimmedField(field).empty() && !plainNumberValue(field);
  });
  // Column names are short and plain: a long or controlled field is a damaged answer of a response file.
  const bool names = std::all_of(fields.begin(), fields.end(), [](const std::string& field) {
    return field.size() <= 64 && std::none_of(field.begin(), field.end(), [](char c) {
             return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
           });
  });
  if (fields.size() >= 2 && names && 2 * static_cast<std::size_t>(words) > fields.size())
    return refused("a table whose header names no item columns (separator " + separatorName(separator) +
                       "; the names seen: " + shownNames(fields) + ")",
                   "a table's item columns are named by one prefix and the numbers 1 to 90 (q1 ... q90); "
                   "name them so and give the table as it is, or as --csv FILE");
  return {};
}

}  // namespace batch
