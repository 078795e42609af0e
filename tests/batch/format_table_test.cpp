// The format table: each row is reached by its name and its extensions, named
// in --help, and a format without a command's text is refused by that command.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "batch/cli/command_line.h"
#include "batch/formats/writer.h"

namespace batch {
namespace {

CommandLine parse(std::vector<std::string> words) {
  words.insert(words.begin(), "scl90-score");
  // The pointers are taken only after the program name is inserted, since the insertion may move
  // the strings. They point into this function's own copy of the words, and the closing null is
  // not counted in the argument count.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

std::string upper(std::string text) {
  // std::toupper is undefined for a negative value other than EOF, so a char above 0x7F goes
  // through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The lines of --help from the one that starts with start to the next option's.
std::string helpEntry(const std::string& start) {
  const std::string help = helpText();
  const std::size_t from = help.find(start);
  if (from == std::string::npos) return {};
  const std::size_t to = help.find("\n  -", from + 1);
  // When no further option follows, to is npos, and npos - from exceeds what is left of the text,
  // so substr returns everything to the end.
  return help.substr(from, to - from);
}

TEST(FormatTable, EachRowByItsNameAndItsExtensionsAndNamedInTheHelp) {
  const std::string formatHelp = helpEntry("      --format=FORMAT");
  const std::string outputHelp = helpEntry("  -o, --output=FILE");
  ASSERT_FALSE(formatHelp.empty());
  ASSERT_FALSE(outputHelp.empty());
  for (const FormatRow& row : formatTable()) {
    SCOPED_TRACE(row.name);
    const CommandLine line = parse({std::string("--format=") + row.name, "a"});
    ASSERT_EQ(line.usageError, "");
    EXPECT_EQ(line.options.format, row.format);
    // Compares addresses: the lookup must return the table's own row, so two rows sharing one
    // format would fail here.
    EXPECT_EQ(&formatRow(row.format), &row);
    EXPECT_NE(formatHelp.find(row.name), std::string::npos);
    ASSERT_NE(row.writer, nullptr);
    for (const char* extension : row.extensions) {
      // A row with fewer extensions than slots leaves the others null.
      if (extension == nullptr) continue;
      EXPECT_EQ(formatOfPath(std::string("out.") + extension), row.format) << extension;
      EXPECT_EQ(formatOfPath("dir/out." + upper(extension)), row.format) << extension;
      EXPECT_NE(outputHelp.find(std::string(".") + extension), std::string::npos) << extension;
    }
  }
}

// The names of the rows without a text, as the refusal lists them.
std::string namesLacking(bool (*has)(const FormatRow& row)) {
  std::vector<std::string> names;
  for (const FormatRow& row : formatTable())
    if (!has(row)) names.push_back(row.name);
  std::string list;
  // The test for the first name comes before the one for the last, so a single name gets no " or
  // ". Three names give "sav, dta or xlsx".
  for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return list;
}

// Crosses each command with each row of the table. The predicate decides both whether a refusal is
// due and which names it lists, so a new row is covered without an edit here.
TEST(FormatTable, ACommandRefusesAFormatWithoutItsText) {
  struct Case {
    std::vector<std::string> words;
    bool (*has)(const FormatRow& row);
  };
  // verify stands here twice because with --csv inputs it depends on another text of the row,
  // tableComparison instead of differences.
  const Case cases[] = {
      {{"compare", "a", "b"}, [](const FormatRow& row) { return row.progress != nullptr; }},
      {{"verify", "a", "b"}, [](const FormatRow& row) { return row.differences != nullptr; }},
      {{"verify", "--csv=a", "--csv=b"}, [](const FormatRow& row) { return row.tableComparison != nullptr; }},
      {{"summary", "a"}, [](const FormatRow& row) { return row.summary != nullptr; }},
  };
  for (const Case& c : cases) {
    for (const FormatRow& row : formatTable()) {
      std::vector<std::string> words = c.words;
      words.push_back(std::string("--format=") + row.name);
      SCOPED_TRACE(words.front() + " --format=" + row.name);
      const std::string error = parse(words).usageError;
      if (c.has(row)) EXPECT_EQ(error, "");
      else EXPECT_EQ(error, "'" + words.front() + "' writes no " + namesLacking(c.has) + " file");
    }
  }
}

// These lists are written out, so adding, renaming or reordering rows means changing them. A
// predicate that no row meets gives an empty string.
TEST(FormatTable, TheNamesAsAList) {
  EXPECT_EQ(formatNames([](const FormatRow&) { return true; }), "table, csv, json, html, sav, dta or xlsx");
  EXPECT_EQ(formatNames([](const FormatRow& row) { return row.binary; }), "sav, dta or xlsx");
  EXPECT_EQ(formatNames([](const FormatRow& row) { return row.format == Format::Json; }), "json");
  EXPECT_EQ(formatNames([](const FormatRow&) { return false; }), "");
}

}  // namespace
}  // namespace batch
