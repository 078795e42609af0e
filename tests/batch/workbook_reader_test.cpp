/*
 * Tests the reading of .xlsx workbooks from bytes in memory. storedZip packs named parts into an
 * archive, workbook writes the XML parts around the rows a test gives, and readBack runs the
 * reader and collects the header, the rows and the error. The tests cover cell kinds, dates, the
 * choice of sheet and header, and damaged input. The last three check helpers on their own: the
 * date form of a number format, the ISO text of a serial number and the recognition of item
 * columns.
 */
#include "batch/read/workbook_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "batch/read/table_input.h"

namespace batch {
namespace {

// A zip archive of stored (unpacked) entries, as small fixtures need.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The CRC-32 that zip uses, worked out bit by bit. 0u - (crc & 1u) is all ones when the lowest
  // bit is set and 0 otherwise, so the polynomial is mixed in only for a set bit.
  const auto crc32 = [](std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  // Zip stores its numbers with the lowest byte first; writing byte by byte gives that order on
  // any machine.
  const auto put16 = [](std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  const auto put32 = [&](std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  std::string zip, directory;
  for (const auto& [name, data] : entries) {
    // Taken before the entry's header is added, as the central directory must point back to where
    // that header starts.
    const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
    const std::uint32_t crc = crc32(data);
    const auto size = static_cast<std::uint32_t>(data.size());
    put32(zip, 0x04034b50);
    for (std::uint32_t v : {20u, 0u, 0u, 0u, 0u}) put16(zip, v);  // version, flags, method, time, date
    // The packed and unpacked sizes are the same number because the data is stored as it is, which
    // method 0 above declares.
    put32(zip, crc), put32(zip, size), put32(zip, size);
    put16(zip, static_cast<std::uint32_t>(name.size())), put16(zip, 0);
    zip += name + data;
    put32(directory, 0x02014b50);
    for (std::uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, crc), put32(directory, size), put32(directory, size);
    for (std::uint32_t v : {static_cast<std::uint32_t>(name.size()), 0u, 0u, 0u, 0u}) put16(directory, v);
    // The last field is the offset of the entry's local header, through which a reader gets from
    // the directory to the data.
    put32(directory, 0), put32(directory, offset);
    directory += name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  // The closing record, which zip readers look for first from the end of the archive. It gives the
  // number of entries twice, for this disk and in total, then the size and offset of the
  // directory. The counts have 16 bits, ample for these fixtures.
  put32(zip, 0x06054b50);
  put16(zip, 0), put16(zip, 0);
  put16(zip, static_cast<std::uint32_t>(entries.size())), put16(zip, static_cast<std::uint32_t>(entries.size()));
  put32(zip, static_cast<std::uint32_t>(directory.size())), put32(zip, directoryOffset);
  put16(zip, 0);
  return zip;
}

constexpr const char* MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of the given sheets (name, sheetData's XML), with shared strings
// and styles when given, and the 1904 date system when asked for.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& shared = {},
                     const std::string& styles = {}, bool date1904 = false) {
  std::string list, relationships;
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // The same number ties three things together: the sheet's r:id in the workbook part, the Id of
    // its relationship and the name of the sheet's own part. Names and rows go into the XML
    // unescaped, so a test must pass text that is already valid there.
    const std::string n = std::to_string(i + 1);
    list += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    relationships += "<Relationship Id=\"rId" + n + "\" Type=\"" + RELS + "/worksheet\" Target=\"worksheets/sheet" + n +
                     ".xml\"/>";
    entries.emplace_back("xl/worksheets/sheet" + n + ".xml", std::string("<worksheet xmlns=\"") + MAIN +
                                                                 "\"><sheetData>" + sheets[i].second +
                                                                 "</sheetData></worksheet>");
  }
  if (!shared.empty()) {
    // The targets are written in three ways: relative for the sheets, absolute here and with a
    // leading dot for the styles. A reader has to resolve all of them to parts under xl/.
    relationships += std::string("<Relationship Id=\"rS\" Type=\"") + RELS + "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
    entries.emplace_back("xl/sharedStrings.xml", std::string("<sst xmlns=\"") + MAIN + "\">" + shared + "</sst>");
  }
  if (!styles.empty()) {
    relationships += std::string("<Relationship Id=\"rT\" Type=\"") + RELS + "/styles\" Target=\"./styles.xml\"/>";
    entries.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + MAIN + "\">" + styles + "</styleSheet>");
  }
  // The workbook part comes after the sheets in the archive, so a reader has to find parts by name
  // and not by their order.
  entries.emplace_back("xl/workbook.xml", std::string("<workbook xmlns=\"") + MAIN + "\" xmlns:r=\"" + RELS + "\">" +
                                              (date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets>" + list +
                                              "</sheets></workbook>");
  entries.emplace_back("xl/_rels/workbook.xml.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                           relationships + "</Relationships>");
  return storedZip(entries);
}

struct ReadBack {
  std::vector<std::string> header;
  std::vector<std::pair<long, std::vector<std::string>>> rows;
  std::string error;
};

// Reads a workbook; a sheet holds the items when its header has a column "q1".
ReadBack readBack(const std::string& bytes, const std::string& sheet = {}) {
  ReadBack back;
  // The first callback judges whether a row of names is the items' header, the second receives the
  // header that was chosen and the third each row with its number in the sheet. They write into
  // back by reference, so it has to exist until the reading ends.
  WorkbookRows rows{[](const std::vector<std::string>& names) {
                      return std::find(names.begin(), names.end(), "q1") != names.end();
                    },
                    [&](const std::vector<std::string>& names) {
                      back.header = names;
                      return true;
                    },
                    [&](long row, const RowFields& fields) {
                      back.rows.emplace_back(row, fieldTexts(fields));
                      return true;
                    }};
  back.error = readWorkbookBytes(bytes, sheet, rows);
  return back;
}

using Row = std::vector<std::string>;

TEST(WorkbookReader, CellsOfEveryKindAsTexts) {
  // Shared strings are counted from 0. Number 2 joins its two runs to "rich" and leaves out the
  // phonetic aid. Number 3 holds escaped characters: _x000D_ is a carriage return and _x005F_ an
  // underscore, so that its end reads b_x.
  const std::string shared = "<si><t>id</t></si><si><t>q1</t></si><si><r><t>ri</t></r><r><t>ch</t></r>"
                             "<rPh><t>reading aid</t></rPh></si><si><t>a_x000D_b_x005F_x</t></si>";
  // Row 3 is absent and row 6 has only a styled cell without a value. The last row and its cells
  // carry no references, so their places follow from what came before: row 7, from the first
  // column on.
  const std::string sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"inlineStr\">"
      "<is><t>note</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>3</v></c><c r=\"C2\" t=\"b\"><v>1</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>3</v></c><c r=\"B4\"><v>2.5E-1</v></c><c r=\"C4\" t=\"e\"><v>#N/A</v></c></row>"
      "<row r=\"5\"><c r=\"A5\" t=\"str\"><f>A1</f><v>S5</v></c><c r=\"C5\"><f>1/0</f></c><c r=\"D5\"><v>9</v></c></row>"
      "<row r=\"6\"><c r=\"B6\" s=\"0\"/></row>"
      "<row><c t=\"inlineStr\"><is><r><t>S7</t></r></is></c><c><v>-0</v></c><c><v>12345678901</v></c></row>";
  const ReadBack back = readBack(workbook({{"Data", sheet}}, shared));
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.header, (Row{"id", "q1", "note"}));
  ASSERT_EQ(back.rows.size(), 4u);  // the row without a value is passed over
  EXPECT_EQ(back.rows[0], (std::pair<long, Row>{2, {"rich", "3", "TRUE"}}));
  // Numbers come back in plain form: 2.5E-1 as 0.25 and, in the last row, -0 as 0. An error cell
  // keeps its text.
  EXPECT_EQ(back.rows[1], (std::pair<long, Row>{4, {"a\rb_x", "0.25", "#N/A"}}));
  // no column for D5; a formula without its value is its text, never an empty cell
  EXPECT_EQ(back.rows[2], (std::pair<long, Row>{5, {"S5", "", "=1/0"}}));
  EXPECT_EQ(back.rows[3], (std::pair<long, Row>{7, {"S7", "0", "12345678901"}}));
}

TEST(WorkbookReader, DatesByTheirCellsNumberFormat) {
  // A cell's s counts the entries of cellXfs from 0, so s="1" is format 14 and s="6" is format 20.
  // The entry in cellStyleXfs must not be counted: it would shift each style by one and turn the
  // plain 46027 of row 2 into a date.
  const std::string styles =
      "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/><numFmt numFmtId=\"166\" formatCode=\"0.0&quot;d&quot;\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/>"
      "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"20\"/></cellXfs>";
  // Serial 46027 is 2026-01-05, and the fraction is the part of the day gone by: 0.354166666664 *
  // 24 is 8.5 hours, or 08:30. Under the date-only format the .75 of row 3 is dropped.
  const std::string sheet =
      "<row r=\"1\"><c t=\"inlineStr\"><is><t>q1</t></is></c><c t=\"inlineStr\"><is><t>v</t></is></c></row>"
      "<row r=\"2\"><c s=\"0\"><v>46027</v></c><c s=\"1\"><v>46027</v></c></row>"
      "<row r=\"3\"><c s=\"5\"><v>2</v></c><c s=\"2\"><v>46027.75</v></c></row>"
      "<row r=\"4\"><c s=\"4\"><v>1.5</v></c><c s=\"3\"><v>46027.354166666664</v></c></row>"
      "<row r=\"5\"><c s=\"6\"><v>0.5</v></c><c s=\"1\"><v>-3</v></c></row>"
      "<row r=\"6\"><c s=\"1\"><v>60</v></c><c s=\"1\"><v>61</v></c></row>"
      "<row r=\"7\"><c t=\"d\"><v>2026-01-05</v></c><c s=\"9\"><v>1</v></c></row>";
  const ReadBack back = readBack(workbook({{"Data", sheet}}, {}, styles));
  EXPECT_EQ(back.error, "");
  ASSERT_EQ(back.rows.size(), 6u);
  EXPECT_EQ(back.rows[0].second, (Row{"46027", "2026-01-05"}));
  EXPECT_EQ(back.rows[1].second, (Row{"2", "2026-01-05"}));             // a number format with a quoted d is none
  EXPECT_EQ(back.rows[2].second, (Row{"1.5", "2026-01-05T08:30:00"}));  // an elapsed time is a number
  EXPECT_EQ(back.rows[3].second, (Row{"12:00:00", "-3"}));              // no date before 1900
  EXPECT_EQ(back.rows[4].second, (Row{"1900-02-29", "1900-03-01"}));     // the day Excel counts and no calendar has
  EXPECT_EQ(back.rows[5].second, (Row{"2026-01-05", "1"}));             // a style the workbook lacks: a number

  const std::string sheet1904 = "<row r=\"1\"><c t=\"inlineStr\"><is><t>q1</t></is></c></row>"
                                "<row r=\"2\"><c s=\"1\"><v>44565</v></c></row>";
  // The 1904 system counts from a day 1462 later, so the same date has the serial 46027 - 1462 =
  // 44565.
  EXPECT_EQ(readBack(workbook({{"Data", sheet1904}}, {}, styles, true)).rows.at(0).second, (Row{"2026-01-05"}));
}

TEST(WorkbookReader, TheSheetThatHoldsTheItemsOrTheOneNamed) {
  const std::string info = "<row r=\"1\"><c t=\"inlineStr\"><is><t>about</t></is></c></row>";
  const std::string data = "<row r=\"3\"><c t=\"inlineStr\"><is><t>q1</t></is></c></row>"
                           "<row r=\"4\"><c><v>2</v></c></row>";
  // The sheet with the items stands last, behind one with another header and one without rows, so
  // taking the first sheet would fail. Its header is in row 3, and the row read back keeps the
  // sheet's own number, 4.
  const std::string bytes = workbook({{"Info", info}, {"Empty", ""}, {"Data", data}});
  const ReadBack chosen = readBack(bytes);
  EXPECT_EQ(chosen.error, "");
  EXPECT_EQ(chosen.header, (Row{"q1"}));
  EXPECT_EQ(chosen.rows, (std::vector<std::pair<long, Row>>{{4, {"2"}}}));
  EXPECT_EQ(readBack(bytes, "info").header, (Row{"about"}));  // in any case
  EXPECT_EQ(readBack(bytes, "Empty").error, "the sheet \"Empty\" is empty: no header row");
  EXPECT_EQ(readBack(bytes, "Nope").error, "no sheet \"Nope\" in the workbook (its sheets: \"Info\", \"Empty\", \"Data\")");
  // With several sheets and none that names the items, the reader refuses to guess and lists the
  // names to choose from.
  EXPECT_EQ(readBack(workbook({{"Info", info}, {"More", info}})).error,
            "no sheet of the workbook names the item columns in its first rows (its sheets: \"Info\", \"More\"); "
            "choose one with --sheet=NAME");
  EXPECT_EQ(readBack(workbook({{"Only", info}})).header, (Row{"about"}));  // one sheet: read, its layout tells
}

TEST(WorkbookReader, TheHeaderBelowATitle) {
  const auto text = [](const std::string& t) { return "<c t=\"inlineStr\"><is><t>" + t + "</t></is></c>"; };
  std::string titled = "<row r=\"1\">" + text("Study of 2026 (made up)") + "</row><row r=\"3\">" + text("exported") +
                       "</row><row r=\"4\">" + text("id") + text("q1") + "</row><row r=\"5\">" + text("S1") +
                       "<c><v>3</v></c></row>";
  // The two title rows and the empty row 2 are passed over, and row 4 becomes the header because
  // it names q1. The other sheet has no such row, so Data is chosen without being named.
  const ReadBack back = readBack(workbook({{"Notes", "<row r=\"1\">" + text("x") + "</row>"}, {"Data", titled}}));
  EXPECT_EQ(back.header, (Row{"id", "q1"}));
  EXPECT_EQ(back.rows, (std::vector<std::pair<long, Row>>{{5, {"S1", "3"}}}));
  // Past the first ten rows with a value, no header is looked for: the first row is the header.
  std::string late;
  // Ten title rows use up the search, so the q1 in row 11 comes too late. A lone sheet then falls
  // back to its first row as the header, while with a second sheet neither counts as holding the
  // items and the reading is refused.
  for (int r = 1; r <= 10; ++r) late += "<row r=\"" + std::to_string(r) + "\">" + text("title " + std::to_string(r)) + "</row>";
  late += "<row r=\"11\">" + text("q1") + "</row><row r=\"12\"><c><v>1</v></c></row>";
  const ReadBack first = readBack(workbook({{"Data", late}}));
  EXPECT_EQ(first.header, (Row{"title 1"}));
  EXPECT_EQ(readBack(workbook({{"Notes", "<row r=\"1\">" + text("x") + "</row>"}, {"Data", late}})).error,
            "no sheet of the workbook names the item columns in its first rows (its sheets: \"Notes\", \"Data\"); "
            "choose one with --sheet=NAME");
}

TEST(WorkbookReader, DamagedWorkbooksRefusedWithTheirFault) {
  const std::string header = "<row r=\"1\"><c t=\"inlineStr\"><is><t>q1</t></is></c></row>";
  // The message names the part at fault, and the row where there is one. The workbook in the third
  // case has no shared strings at all, so number 4 names nothing. XFE is one column past XFD, the
  // last column that an .xlsx sheet has.
  const std::pair<std::string, std::string> cases[] = {
      {"not a zip at all", "not a readable workbook: not a zip archive as an .xlsx workbook is, or a damaged one"},
      {storedZip({{"word/document.xml", "<w/>"}}), "not a readable workbook: no xl/workbook.xml in the archive, as an Excel workbook has"},
      {workbook({{"Data", header + "<row r=\"2\"><c t=\"s\"><v>4</v></c></row>"}}),
       "not a readable workbook: xl/worksheets/sheet1.xml: a cell in row 2 names a shared string that the workbook lacks"},
      {workbook({{"Data", header + "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>"}}),
       "not a readable workbook: xl/worksheets/sheet1.xml: a cell reference that names no cell of a sheet in row 2"},
      {workbook({{"Data", header + "<row r=\"2\"><c><v>1</c></row>"}}),
       "not a readable workbook: xl/worksheets/sheet1.xml: not well-formed XML at line 1 (mismatched tag)"},
      {storedZip({{"xl/workbook.xml", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><workbook/>"}}),
       "not a readable workbook: xl/workbook.xml: holds a document type declaration, which no workbook has"},
      {storedZip({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}),
       "not a readable workbook: no xl/_rels/workbook.xml.rels in the archive"},
      {workbook({}), "the workbook has no worksheet"},
  };
  for (const auto& [bytes, expected] : cases) {
    const ReadBack back = readBack(bytes);
    // Only the start of the message is compared, so it may go on with further detail.
    EXPECT_EQ(back.error.substr(0, expected.size()), expected);
    // Each fault lies in or before the first data row, so no row may have been handed on by then.
    EXPECT_TRUE(back.rows.empty()) << expected;
  }
}

TEST(DateFormOfFormatCode, DatesTimesAndNumbers) {
  // Letters count only where they are codes: the d in the quoted " days" and after the backslash
  // is literal text, and [Red] is a colour. An m means months by itself, as in mmm, but minutes
  // beside hours or seconds, as in mm:ss. Elapsed hours in brackets are an amount, not a time of
  // day.
  const std::pair<const char*, DateForm> cases[] = {
      {"General", DateForm::None},        {"0.00", DateForm::None},           {"0.00E+00", DateForm::None},
      {"[h]:mm:ss", DateForm::None},      {"[Red]0.0", DateForm::None},       {"0\" days\"", DateForm::None},
      {"#,##0\\d", DateForm::None},       {"yyyy-mm-dd", DateForm::Date},     {"d/m/yy;@", DateForm::Date},
      {"[$-409]mmmm yyyy", DateForm::Date}, {"mmm", DateForm::Date},        {"h:mm AM/PM", DateForm::Time},
      {"mm:ss", DateForm::Time},          {"yyyy-mm-dd hh:mm", DateForm::DateTime},
      {"[Blue]dd.mm.yyyy", DateForm::Date},
  };
  for (const auto& [code, form] : cases) EXPECT_EQ(dateFormOfFormatCode(code), form) << code;
}

TEST(IsoDateText, TheCalendarOfBothDateSystems) {
  // Serials 59 and 61 are neighbouring days of the real calendar, since 60 is the 29 February 1900
  // that only Excel counts. Seconds are rounded: 0.99998 of a day is 86398.3 seconds and gives
  // 23:59:58, while 0.9999999 rounds up to midnight and must carry into the next day. 2958465 is
  // the last day of the year 9999; one more, like a negative serial, has no text.
  const std::tuple<double, DateForm, bool, const char*> cases[] = {
      {1, DateForm::Date, false, "1900-01-01"},        {59, DateForm::Date, false, "1900-02-28"},
      {61, DateForm::Date, false, "1900-03-01"},       {36526, DateForm::Date, false, "2000-01-01"},
      {2958465, DateForm::Date, false, "9999-12-31"},  {0, DateForm::Date, true, "1904-01-01"},
      {45292.99998, DateForm::DateTime, false, "2024-01-01T23:59:58"},
      {45292.9999999, DateForm::DateTime, false, "2024-01-02T00:00:00"},
      {0.25, DateForm::Time, false, "06:00:00"},       {-1, DateForm::Date, false, ""},
      {2958466, DateForm::Date, false, ""},
  };
  for (const auto& [serial, form, date1904, text] : cases) EXPECT_EQ(isoDateText(serial, form, date1904), text) << serial;
}

TEST(NamesItemColumns, TenItemsOfOnePrefix) {
  // Nine items of one prefix, and an id that does not count, fall one short of the ten needed.
  std::vector<std::string> names = {"id", "phq1", "phq2", "phq3", "phq4", "phq5", "phq6", "phq7", "phq8", "phq9"};
  EXPECT_FALSE(namesItemColumns(names));
  names.push_back("phq9");  // the same item twice
  EXPECT_FALSE(namesItemColumns(names));
  // The tenth different item. Its capitals and underscore must not set it apart from the prefix of
  // the others.
  names.push_back("PHQ_10");
  EXPECT_TRUE(namesItemColumns(names));
}

}  // namespace
}  // namespace batch
