/*
 * Writes the result of comparing two entries, or two whole tables of entries, as CSV, JSON Lines
 * or text for a terminal. Each writer walks the differences in the order given, appends to one
 * string and returns it, keeping no state between calls. In a table comparison one list carries
 * two kinds of record: item 0 marks a subject found in one table only, described by where its row
 * stands, and other item numbers mark a differing answer, described by its two values. The item
 * number is therefore tested before the other fields are read.
 */
#include "batch/formats/difference_formats.h"

#include <algorithm>

#include "batch/common/text.h"

namespace batch {

namespace {

// An answer of 0 is a value and prints as a number; only an empty optional becomes the word.
std::string shown(std::optional<float> value) { return value ? shortestNumber(*value) : "unanswered"; }

// Used for records with item 0, where an empty firstWhere means that the row stands in the second
// table.
std::string onlyIn(const EntryDifference& d) {
  return d.firstWhere.empty() ? "only in the second table (" + terminalText(d.secondWhere) + ")"
                              : "only in the first table (" + terminalText(d.firstWhere) + ")";
}

}  // namespace

std::string csvDifferences(const std::vector<ItemDifference>& differences) {
  std::string out = "item,first,second\r\n";
  for (const ItemDifference& d : differences)
    out += std::to_string(d.item) + "," + csvNumberField(d.first) + "," + csvNumberField(d.second) + "\r\n";
  return out;
}

std::string jsonDifferences(const std::vector<ItemDifference>& differences) {
  std::string out;
  for (const ItemDifference& d : differences)
    out += "{\"item\":" + std::to_string(d.item) + ",\"first\":" + jsonNumber(d.first) +
           ",\"second\":" + jsonNumber(d.second) + "}\n";
  return out;
}

std::string tableDifferences(const std::vector<ItemDifference>& differences, const std::string& firstSource,
                             const std::string& secondSource) {
  std::string out = "first:  " + terminalText(firstSource) + "\nsecond: " + terminalText(secondSource) + "\n";
  // One-digit items get an extra space, so item 5 and item 42 have their colons in the same
  // column.
  for (const ItemDifference& d : differences)
    out += "  item " + std::string(d.item < 10 ? " " : "") + std::to_string(d.item) + ": " + shown(d.first) +
           "  |  " + shown(d.second) + "\n";
  if (differences.empty()) return out + "The entries agree on all 90 items.\n";
  return out + "The entries differ at " + std::to_string(differences.size()) + " of 90 items.\n";
}


std::string csvTableComparison(const TableComparison& comparison) {
  std::string out = "subject,item,first,second\r\n";
  for (const EntryDifference& d : comparison.differences) {
    out += csvTextField(d.subject) + ",";
    // The comma added here closes an empty item field, so that the row keeps the four columns of
    // the header.
    if (d.item == 0) out += "," + csvTextField(d.firstWhere) + "," + csvTextField(d.secondWhere) + "\r\n";
    else out += std::to_string(d.item) + "," + csvNumberField(d.first) + "," + csvNumberField(d.second) + "\r\n";
  }
  return out;
}

std::string jsonTableComparison(const TableComparison& comparison) {
  std::string out;
  for (const EntryDifference& d : comparison.differences) {
    out += "{\"subject\":" + jsonString(d.subject);
    // A null item tells the reader that first and second hold places rather than answers; the
    // table without the subject gets null.
    if (d.item == 0)
      out += ",\"item\":null,\"first\":" + (d.firstWhere.empty() ? "null" : jsonString(d.firstWhere)) +
             ",\"second\":" + (d.secondWhere.empty() ? "null" : jsonString(d.secondWhere)) + "}\n";
    else
      out += ",\"item\":" + std::to_string(d.item) + ",\"first\":" + jsonNumber(d.first) +
             ",\"second\":" + jsonNumber(d.second) + "}\n";
  }
  return out;
}

std::string tableTableComparison(const TableComparison& comparison, const std::string& firstSource,
                                 const std::string& secondSource) {
  std::string out = "first:  " + terminalText(firstSource) + "\nsecond: " + terminalText(secondSource) + "\n";
  long answers = 0, alone = 0;
  // The subjects in a column as wide as the longest of them, up to a limit.
  std::size_t width = 0;
  // Measured on the terminalText result, because that is the text padded and printed below.
  for (const EntryDifference& d : comparison.differences) width = std::max(width, terminalText(d.subject).size());
  // Without the limit one very long subject would widen the column of every row.
  width = std::min<std::size_t>(width, 24);
  for (const EntryDifference& d : comparison.differences) {
    const std::string subject = padRight(terminalText(d.subject), width);
    if (d.item == 0) {
      ++alone;
      out += "  " + subject + "  " + onlyIn(d) + "\n";
      continue;
    }
    ++answers;
    out += "  " + subject + "  item " + (d.item < 10 ? " " : "") + std::to_string(d.item) + ": " + shown(d.first) +
           "  |  " + shown(d.second) + "\n";
  }
  // Only 1 takes the singular: 0 gives "0 answers", 1 gives "1 answer".
  const auto plural = [](long n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); };
  if (comparison.differences.empty())
    return out + "The tables agree: " + plural(comparison.matched, "subject") + ", every answer the same.\n";
  return out + "The tables differ: " + plural(comparison.matched, "subject") + " in both, " +
         plural(answers, "answer") + " different; " + plural(alone, "subject") + " in one table only.\n";
}

}  // namespace batch
