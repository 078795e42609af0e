#include "batch/read/workbook_reader.h"

#include <expat.h>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "batch/common/calendar.h"
#include "batch/common/text.h"
#include "core/ascii.h"
#include "textio/failure.h"

namespace batch {

namespace {

// An entry may unpack to this many bytes, and beyond it to this many times
// its packed size: a sheet full of one value packs some 50 times; more is a
// zip bomb.
constexpr std::uint64_t UNPACKED_FREE = 16u << 20;
constexpr std::uint64_t PACKING_RATIO = 200;
// The text of one cell or shared string (Excel's own limit is 32,767 characters).
constexpr std::size_t CELL_TEXT_LIMIT = 1u << 20;
// All shared strings together.
constexpr std::size_t SHARED_STRINGS_LIMIT = 256u << 20;
// The columns of a sheet (A to XFD) and its rows.
constexpr std::size_t COLUMN_LIMIT = 16384;
constexpr long ROW_LIMIT = 1048576;
// The rows with a value in which the header is looked for.
constexpr int HEADER_ROWS = 10;

// An element's or attribute's name without its namespace prefix, in one pass
// over it (every cell's element and attributes come through here).
std::string_view localName(const char* name) {
  const char* start = name;
  const char* end = name;
  for (; *end != '\0'; ++end)
    if (*end == ':') start = end + 1;
  return std::string_view(start, static_cast<std::size_t>(end - start));
}

// The value of an attribute by its local name; with prefixed, only a prefixed
// one ("r:id", not "sheetId").
const char* attribute(const char** attributes, std::string_view name, bool prefixed = false) {
  for (const char** a = attributes; *a != nullptr; a += 2) {
    const std::string_view local = localName(*a);
    if (local == name && (local.data() != *a) == prefixed) return a[1];
  }
  return nullptr;
}

std::optional<long> wholeNumber(std::string_view text, long limit) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > limit) return std::nullopt;
  return value;
}

// What every part's reading shares: the parser, and why it stopped.
struct XmlPart {
  XML_Parser parser = nullptr;
  bool halted = false;
  std::string error;  // empty when halted because the reading is done
  void halt(std::string why = {}) {
    if (halted) return;
    halted = true;
    error = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }
};

template <class Part>
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<Part*>(data)->start(localName(name), attributes);
}
template <class Part>
void XMLCALL onEnd(void* data, const XML_Char* name) {
  static_cast<Part*>(data)->end(localName(name));
}
template <class Part>
void XMLCALL onText(void* data, const XML_Char* text, int length) {
  static_cast<Part*>(data)->text(std::string_view(text, static_cast<std::size_t>(length)));
}
// No part of a workbook has a document type; one (and its entities) is refused.
template <class Part>
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Part*>(data)->halt("holds a document type declaration, which no workbook has");
}

struct Archive {
  zip_t* zip = nullptr;
  int (*stopSignal)() = nullptr;
};

// Streams one entry of the archive through the part's handlers: the error
// text (naming the entry), or empty. A missing entry is an error only when required.
template <class Part>
std::string streamPart(const Archive& archive, const std::string& name, Part& part, bool required = true) {
  const zip_int64_t index = zip_name_locate(archive.zip, name.c_str(), 0);
  if (index < 0) return required ? "no " + name + " in the archive" : std::string();
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::uint64_t limit = UNPACKED_FREE;
  if (zip_stat_index(archive.zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE))
    limit += PACKING_RATIO * stat.comp_size;
  zip_file_t* file = zip_fopen_index(archive.zip, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return name + ": " + zip_strerror(archive.zip);
  XML_Parser parser = XML_ParserCreate("UTF-8");
  part.parser = parser;
  XML_SetUserData(parser, &part);
  XML_SetElementHandler(parser, onStart<Part>, onEnd<Part>);
  XML_SetCharacterDataHandler(parser, onText<Part>);
  XML_SetStartDoctypeDeclHandler(parser, onDoctype<Part>);
  std::string error;
  std::uint64_t unpacked = 0;
  static thread_local char block[64 * 1024];
  for (;;) {
    if (archive.stopSignal != nullptr)
      if (const int signal = archive.stopSignal(); signal != 0) {
        XML_ParserFree(parser);
        zip_fclose(file);
        throw textio::TerminationRequest{signal};
      }
    const zip_int64_t count = zip_fread(file, block, sizeof block);
    if (count < 0) {
      error = name + ": damaged in the archive (" + zip_file_strerror(file) + ")";
      break;
    }
    unpacked += static_cast<std::uint64_t>(count);
    if (unpacked > limit) {
      error = name + " unpacks to more than " + std::to_string(PACKING_RATIO) +
              " times its packed size: refused as a zip bomb";
      break;
    }
    const XML_Status status = XML_Parse(parser, block, static_cast<int>(count), count == 0);
    if (part.halted) {
      if (!part.error.empty()) error = name + ": " + part.error;
      break;
    }
    if (status != XML_STATUS_OK) {
      error = name + ": not well-formed XML at line " + std::to_string(XML_GetCurrentLineNumber(parser)) + " (" +
              XML_ErrorString(XML_GetErrorCode(parser)) + ")";
      break;
    }
    if (count == 0) break;
  }
  XML_ParserFree(parser);
  zip_fclose(file);
  return error;
}

// The escapes of text that XML cannot hold: "_x000D_" is a CR, "_x005F_" a "_".
void decodeEscapes(std::string& text) {
  if (text.find("_x") == std::string::npos) return;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
        std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16).ptr == text.data() + i + 6) {
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;  // half of a pair: no character
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
      i += 6;
      continue;
    }
    out += text[i];
  }
  text = std::move(out);
}

// The shortest decimal that reads back as the same double, without an exponent.
void numberText(double value, std::string& out) {
  out.clear();
  if (value == 0) value = 0;  // no "-0"
  if (value >= 0 && value < 10 && value == std::floor(value)) {
    out += static_cast<char>('0' + static_cast<int>(value));
    return;
  }
  char buffer[400];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec == std::errc()) out.assign(buffer, result.ptr);
}

// xl/workbook.xml: the sheets in their order and the date system.
struct WorkbookPart : XmlPart {
  struct Sheet {
    std::string name, relationship;
  };
  std::vector<Sheet> sheets;
  bool date1904 = false;
  void start(std::string_view name, const char** attributes) {
    if (name == "workbookPr") {
      const char* value = attribute(attributes, "date1904");
      date1904 = value != nullptr && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
    } else if (name == "sheet") {
      const char* sheetName = attribute(attributes, "name");
      const char* id = attribute(attributes, "id", true);
      if (sheetName == nullptr || id == nullptr) return halt("a sheet without a name or a relationship");
      sheets.push_back({sheetName, id});
    }
  }
  void end(std::string_view) {}
  void text(std::string_view) {}
};

// xl/_rels/workbook.xml.rels: where the workbook's parts are.
struct RelationshipsPart : XmlPart {
  struct Relationship {
    std::string id, type, target;
  };
  std::vector<Relationship> relationships;
  void start(std::string_view name, const char** attributes) {
    if (name != "Relationship") return;
    const char* id = attribute(attributes, "Id");
    const char* type = attribute(attributes, "Type");
    const char* target = attribute(attributes, "Target");
    const char* mode = attribute(attributes, "TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) return;
    if (mode != nullptr && std::strcmp(mode, "External") == 0) return;
    relationships.push_back({id, type, target});
  }
  void end(std::string_view) {}
  void text(std::string_view) {}
};

// The format of each cell style (the "s" of a cell): a date, a time, or neither.
struct StylesPart : XmlPart {
  std::vector<std::pair<long, std::string>> formats;  // numFmtId, formatCode
  std::vector<long> cellFormats;                      // the numFmtId of each cellXfs entry
  bool inCellFormats = false;
  void start(std::string_view name, const char** attributes) {
    if (name == "numFmt") {
      const char* id = attribute(attributes, "numFmtId");
      const char* code = attribute(attributes, "formatCode");
      if (id != nullptr && code != nullptr)
        if (const std::optional<long> number = wholeNumber(id, 1 << 30)) formats.emplace_back(*number, code);
    } else if (name == "cellXfs") {
      inCellFormats = true;
    } else if (name == "xf" && inCellFormats) {
      const char* id = attribute(attributes, "numFmtId");
      cellFormats.push_back(id != nullptr ? wholeNumber(id, 1 << 30).value_or(0) : 0);
    }
  }
  void end(std::string_view name) {
    if (name == "cellXfs") inCellFormats = false;
  }
  void text(std::string_view) {}
};

// The date forms of Excel's built-in number formats.
DateForm builtInDateForm(long id) {
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58)) return DateForm::Date;
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47) return DateForm::Time;
  if (id == 22) return DateForm::DateTime;
  return DateForm::None;
}

std::vector<DateForm> dateForms(const StylesPart& styles) {
  std::vector<DateForm> forms;
  forms.reserve(styles.cellFormats.size());
  for (long id : styles.cellFormats) {
    DateForm form = builtInDateForm(id);
    for (const auto& [number, code] : styles.formats)
      if (number == id) form = dateFormOfFormatCode(code);
    forms.push_back(form);
  }
  return forms;
}

// xl/sharedStrings.xml: the texts that cells of type "s" name by their index.
struct SharedStringsPart : XmlPart {
  std::string pool;
  std::vector<std::size_t> ends;
  std::string current;
  bool inItem = false, inText = false;
  int phonetic = 0;  // within a reading aid (rPh), which is no part of the text
  void start(std::string_view name, const char**) {
    if (name == "si") {
      inItem = true;
      current.clear();
    } else if (name == "rPh") {
      ++phonetic;
    } else if (name == "t" && inItem && phonetic == 0) {
      inText = true;
    }
  }
  void end(std::string_view name) {
    if (name == "t") {
      inText = false;
    } else if (name == "rPh") {
      --phonetic;
    } else if (name == "si" && inItem) {
      inItem = false;
      decodeEscapes(current);
      pool += current;
      ends.push_back(pool.size());
      if (pool.size() > SHARED_STRINGS_LIMIT) halt("more than 256 MiB of shared strings");
    }
  }
  void text(std::string_view text) {
    if (!inText) return;
    current += text;
    if (current.size() > CELL_TEXT_LIMIT) halt("a shared string longer than 1 MiB");
  }
  std::optional<std::string_view> at(std::size_t index) const {
    if (index >= ends.size()) return std::nullopt;
    const std::size_t from = index == 0 ? 0 : ends[index - 1];
    return std::string_view(pool).substr(from, ends[index] - from);
  }
};

// The column of a cell reference ("AB12": 27), or empty.
std::optional<std::size_t> columnOf(std::string_view reference) {
  std::size_t column = 0, i = 0;
  for (; i < reference.size() && core::upperAscii(reference[i]) >= 'A' && core::upperAscii(reference[i]) <= 'Z'; ++i) {
    column = column * 26 + static_cast<std::size_t>(core::upperAscii(reference[i]) - 'A' + 1);
    if (column > COLUMN_LIMIT) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  return column - 1;
}

// One worksheet: its header row, then its data rows, each as texts.
struct SheetPart : XmlPart {
  const WorkbookRows& rows;
  const SharedStringsPart& shared;
  const std::vector<DateForm>& forms;
  bool date1904 = false;
  bool probing = false;    // the sheet is read only when its header holds the items
  bool headerDone = false;
  std::vector<std::string> firstRow;  // the first row with a value, while no row names the items
  int rowsLooked = 0;
  std::size_t width = 0;
  std::vector<std::string> cells;
  std::vector<std::size_t> filled;
  HeldFields fields;
  long rowNumber = 0;
  std::size_t column = 0, nextColumn = 0;
  std::string type, raw, value, formula;
  std::size_t style = 0;
  bool inRow = false, inCell = false, inInline = false, collecting = false;
  bool hasFormula = false, collectingFormula = false;
  int phonetic = 0;

  SheetPart(const WorkbookRows& r, const SharedStringsPart& s, const std::vector<DateForm>& f) : rows(r), shared(s), forms(f) {}

  void start(std::string_view name, const char** attributes) {
    if (halted) return;
    if (name == "row") return startRow(attributes);
    if (!inRow) return;
    if (name == "c") {
      // The reference, the type and the style, in one pass over the attributes.
      const char *reference = nullptr, *cellType = nullptr, *cellStyle = nullptr;
      for (const char** a = attributes; *a != nullptr; a += 2) {
        const std::string_view local = localName(*a);
        if (local.size() != 1 || local.data() != *a) continue;
        if (local[0] == 'r') reference = a[1];
        else if (local[0] == 't') cellType = a[1];
        else if (local[0] == 's') cellStyle = a[1];
      }
      const std::optional<std::size_t> at = reference != nullptr ? columnOf(reference) : std::optional(nextColumn);
      if (!at || *at >= COLUMN_LIMIT) return halt("a cell reference that names no cell of a sheet in row " + std::to_string(rowNumber));
      column = *at;
      type = cellType != nullptr ? cellType : "n";
      style = cellStyle != nullptr ? static_cast<std::size_t>(wholeNumber(cellStyle, 1 << 30).value_or(0)) : 0;
      raw.clear();
      formula.clear();
      hasFormula = false;
      inCell = true;
    } else if (inCell && name == "v") {
      collecting = true;
    } else if (inCell && name == "f") {
      hasFormula = collectingFormula = true;
    } else if (inCell && name == "is") {
      inInline = true;
    } else if (inInline && name == "rPh") {
      ++phonetic;
    } else if (inInline && name == "t" && phonetic == 0) {
      collecting = true;
    }
  }
  void startRow(const char** attributes) {
    const char* number = attribute(attributes, "r");
    const std::optional<long> given = number != nullptr ? wholeNumber(number, ROW_LIMIT) : std::optional(rowNumber + 1);
    if (!given || *given < 1) return halt("a row number that no sheet has after row " + std::to_string(rowNumber));
    rowNumber = *given;
    nextColumn = 0;
    inRow = true;
  }
  void end(std::string_view name) {
    if (halted) return;
    if (name == "v" || name == "t") {
      collecting = false;
    } else if (name == "f") {
      collectingFormula = false;
    } else if (name == "rPh" && phonetic > 0) {
      --phonetic;
    } else if (name == "is") {
      inInline = false;
    } else if (name == "c" && inCell) {
      inCell = false;
      nextColumn = column + 1;
      finishCell();
    } else if (name == "row" && inRow) {
      inRow = false;
      finishRow();
    } else if (name == "sheetData") {
      halt();  // nothing after it is read
    }
  }
  void text(std::string_view text) {
    if (collectingFormula && formula.size() <= CELL_TEXT_LIMIT) formula += text;
    if (!collecting) return;
    raw += text;
    if (raw.size() > CELL_TEXT_LIMIT) halt("a cell longer than 1 MiB in row " + std::to_string(rowNumber));
  }

  // The cell's text by its type: "s" a shared string, "inlineStr" and "str"
  // texts, "b" a boolean, "e" an error, "d" an ISO date, else a number. A
  // formula whose value the workbook lacks (a program that writes formulas
  // without computing them, such as openpyxl) is its text, "=1+1": never an
  // empty cell, which an answer would be unanswered as without a word.
  void finishCell() {
    value.clear();
    if (hasFormula && raw.empty() && type != "s" && type != "inlineStr") {
      value = "=" + (formula.empty() ? std::string("(a shared formula)") : formula);
      decodeEscapes(value);
    } else if (type == "s") {
      const std::optional<long> index = wholeNumber(raw, 1L << 40);
      const std::optional<std::string_view> text = index ? shared.at(static_cast<std::size_t>(*index)) : std::nullopt;
      if (!text) return halt("a cell in row " + std::to_string(rowNumber) + " names a shared string that the workbook lacks");
      value = *text;
    } else if (type == "inlineStr" || type == "str") {
      value = raw;
      decodeEscapes(value);
    } else if (type == "b") {
      value = raw == "1" ? "TRUE" : raw == "0" ? "FALSE" : raw;
    } else if (type == "e" || type == "d" || raw.empty()) {
      value = raw;
    } else {
      double number = 0;
      const auto [end, fault] = std::from_chars(raw.data(), raw.data() + raw.size(), number);
      const DateForm form = style < forms.size() ? forms[style] : DateForm::None;
      if (fault != std::errc() || end != raw.data() + raw.size() || !std::isfinite(number)) value = raw;
      else if (form != DateForm::None) value = isoDateText(number, form, date1904);
      if (value.empty()) numberText(number, value);
    }
    if (value.empty()) return;
    if (headerDone && column >= width) return;  // no column of the header
    if (cells.size() <= column) cells.resize(column + 1);
    if (cells[column].empty()) filled.push_back(column);
    cells[column].swap(value);
  }

  void finishRow() {
    if (filled.empty()) return;  // a row without a value
    if (headerDone) {
      fields.clear();
      for (std::size_t c = 0; c < width; ++c) fields.add(cells[c]);
      if (!rows.row(rowNumber, fields.view())) return halt();
      for (std::size_t c : filled) cells[c].clear();
      filled.clear();
      return;
    }
    // The header: the first of the first rows with a value that names the
    // items (a title above it is passed over).
    std::size_t last = 0;
    for (std::size_t c : filled) last = std::max(last, c);
    std::vector<std::string> names(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(last + 1));
    for (std::size_t c : filled) cells[c].clear();
    filled.clear();
    if (rows.holdsItems(names)) return takeHeader(names);
    if (firstRow.empty()) firstRow = std::move(names);
    if (++rowsLooked < HEADER_ROWS) return;
    if (probing) return halt();  // passed over: another sheet may hold the items
    takeHeader(firstRow);  // its layout says what is wrong
  }
  void takeHeader(const std::vector<std::string>& names) {
    headerDone = true;
    width = names.size();
    cells.assign(width, std::string());
    if (!rows.header(names)) halt();
  }
};

// "xl/worksheets/sheet1.xml" from a relationship's target.
std::string partPath(std::string_view target) {
  std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : "xl/" + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const std::size_t slash = std::min(joined.find('/', start), joined.size());
    const std::string segment = joined.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string path;
  for (const std::string& segment : segments) path += (path.empty() ? "" : "/") + segment;
  return path;
}

bool typeIs(const std::string& type, std::string_view kind) {
  return type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/';
}

std::string sheetList(const std::vector<WorkbookPart::Sheet>& sheets) {
  std::string text;
  for (const WorkbookPart::Sheet& sheet : sheets) text += (text.empty() ? "\"" : ", \"") + terminalText(sheet.name) + "\"";
  return text;
}

// Reads the workbook's parts and then the sheet: the error text, or empty.
std::string readArchive(const Archive& archive, const std::string& sheetName, const WorkbookRows& rows) {
  const auto damaged = [](const std::string& error) { return "not a readable workbook: " + error; };
  WorkbookPart workbook;
  if (std::string error = streamPart(archive, "xl/workbook.xml", workbook); !error.empty())
    return damaged(error.starts_with("no ") ? error + ", as an Excel workbook has" : error);
  RelationshipsPart relationships;
  if (std::string error = streamPart(archive, "xl/_rels/workbook.xml.rels", relationships); !error.empty())
    return damaged(error);
  std::string stylesPath, sharedPath;
  for (const auto& r : relationships.relationships) {
    if (typeIs(r.type, "styles")) stylesPath = partPath(r.target);
    if (typeIs(r.type, "sharedStrings")) sharedPath = partPath(r.target);
  }
  StylesPart styles;
  if (!stylesPath.empty())
    if (std::string error = streamPart(archive, stylesPath, styles, false); !error.empty()) return damaged(error);
  SharedStringsPart shared;
  if (!sharedPath.empty())
    if (std::string error = streamPart(archive, sharedPath, shared, false); !error.empty()) return damaged(error);
  const std::vector<DateForm> forms = dateForms(styles);

  // The worksheets (not chart sheets), in the workbook's order, with their parts.
  std::vector<WorkbookPart::Sheet> sheets;
  std::vector<std::string> paths;
  for (const WorkbookPart::Sheet& sheet : workbook.sheets)
    for (const auto& r : relationships.relationships)
      if (r.id == sheet.relationship && typeIs(r.type, "worksheet")) {
        sheets.push_back(sheet);
        paths.push_back(partPath(r.target));
      }
  if (sheets.empty()) return "the workbook has no worksheet";
  std::optional<std::size_t> named;
  if (!sheetName.empty()) {
    for (std::size_t i = 0; i < sheets.size() && !named; ++i)
      if (sheets[i].name == sheetName) named = i;
    for (std::size_t i = 0; i < sheets.size() && !named; ++i)
      if (core::equalsIgnoringCase(sheets[i].name, sheetName)) named = i;
    if (!named) return "no sheet \"" + terminalText(sheetName) + "\" in the workbook (its sheets: " + sheetList(sheets) + ")";
  }
  for (std::size_t i = named.value_or(0); i < sheets.size(); ++i) {
    SheetPart sheet(rows, shared, forms);
    sheet.date1904 = workbook.date1904;
    // A single sheet, or the one named, is read whatever its header: the layout's error says what is wrong.
    sheet.probing = !named && sheets.size() > 1;
    if (std::string error = streamPart(archive, paths[i], sheet); !error.empty()) return damaged(error);
    if (sheet.probing && !sheet.headerDone) continue;
    if (sheet.headerDone) return {};
    if (sheet.firstRow.empty()) return "the sheet \"" + terminalText(sheets[i].name) + "\" is empty: no header row";
    rows.header(sheet.firstRow);  // a short sheet without the items: its layout says what is wrong
    return {};
  }
  return "no sheet of the workbook names the item columns in its first rows (its sheets: " + sheetList(sheets) +
         "); choose one with --sheet=NAME";
}

std::string readSource(zip_source_t* source, zip_error_t& error, const std::string& sheet, const WorkbookRows& rows,
                       int (*stopSignal)()) {
  if (source == nullptr) return std::string("not a readable workbook: ") + zip_error_strerror(&error);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (zip == nullptr) {
    zip_source_free(source);
    if (zip_error_code_zip(&error) == ZIP_ER_NOZIP)
      return "not a readable workbook: not a zip archive as an .xlsx workbook is, or a damaged one (an older .xls, "
             "or a workbook saved with a password, cannot be read: save it as .xlsx without one)";
    return std::string("not a readable workbook: a damaged zip archive (") + zip_error_strerror(&error) + ")";
  }
  std::string problem;
  try {
    problem = readArchive(Archive{zip, stopSignal}, sheet, rows);
  } catch (...) {
    zip_discard(zip);
    throw;
  }
  zip_discard(zip);
  return problem;
}

}  // namespace

DateForm dateFormOfFormatCode(std::string_view code) {
  bool date = false, time = false, month = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = core::lowerAscii(code[i]);
    if (c == ';') break;  // the first section (positive numbers) is the one that counts
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // an escaped, a spacing or a repeated character
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      const std::string bracket = core::lowerAsciiText(code.substr(i + 1, close - i - 1));
      // [h]:mm is an elapsed time, no time of day; [Red] or [$-409] are no date.
      if (!bracket.empty() && bracket.find_first_not_of(bracket[0]) == std::string::npos &&
          (bracket[0] == 'h' || bracket[0] == 'm' || bracket[0] == 's'))
        return DateForm::None;
      i = close;
    } else if (core::lowerAsciiText(code.substr(i, 5)) == "am/pm") {
      time = true;
      i += 4;
    } else if (core::lowerAsciiText(code.substr(i, 3)) == "a/p") {
      time = true;
      i += 2;
    } else if (core::lowerAsciiText(code.substr(i, 7)) == "general") {
      i += 6;
    } else if (c == 'y' || c == 'd') {
      date = true;
    } else if (c == 'h' || c == 's') {
      time = true;
    } else if (c == 'm') {
      month = true;
    }
  }
  if (month && !time) date = true;  // "mmm-yy", or "mm" alone: a month
  if (date && time) return DateForm::DateTime;
  if (date) return DateForm::Date;
  if (time) return DateForm::Time;
  return DateForm::None;
}

std::string isoDateText(double serial, DateForm form, bool date1904) {
  // From 1900-01-01 (1) to 9999-12-31; Excel shows no other date.
  if (!(serial >= 0 && serial < 2958466)) return {};
  const auto seconds = static_cast<std::int64_t>(std::llround(serial * 86400));
  std::int64_t days = seconds / 86400;
  const std::int64_t time = seconds % 86400;
  char text[32];
  char* end = text;
  if (form != DateForm::Time) {
    // The day that Excel's 1900 system counts and no calendar has.
    const bool leapDay1900 = !date1904 && days == 60;
    // Days since 1970-01-01.
    const std::int64_t fromEpoch = date1904 ? days - 24107 : days < 60 ? days - 25568 : days - 25569;
    end = writeIsoDate(end, leapDay1900 ? CivilDate{1900, 2, 29} : civilDateOfDay(fromEpoch));
  }
  if (form != DateForm::Date) {
    if (form == DateForm::DateTime) *end++ = 'T';
    end = writeClockTime(end, time);
  }
  return std::string(text, end);
}

std::string readWorkbookFile(const std::string& path, const std::string& sheet, const WorkbookRows& rows,
                             int (*stopSignal)()) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
  std::string problem = readSource(source, error, sheet, rows, stopSignal);
  zip_error_fini(&error);
  return problem;
}

bool isWorkbookArchive(const std::string& path) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
  zip_t* zip = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (source != nullptr && zip == nullptr) zip_source_free(source);
  zip_error_fini(&error);
  if (zip == nullptr) return false;
  const bool found = zip_name_locate(zip, "xl/workbook.xml", 0) >= 0;
  zip_discard(zip);
  return found;
}

std::string readWorkbookBytes(std::string_view bytes, const std::string& sheet, const WorkbookRows& rows) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  std::string problem = readSource(source, error, sheet, rows, nullptr);
  zip_error_fini(&error);
  return problem;
}

}  // namespace batch
