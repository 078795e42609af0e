/*
 * Finds the columns from the header, then checks the rows one after another and keeps the norms of
 * the one group asked for. The first fault ends the reading through fail, which returns the error
 * without a table. Rows of other groups go through the same checks, so a fault in them fails the
 * reading too. Whether the group exists and has the scales it needs is known only after the last
 * record.
 */
#include "batch/read/norms_file.h"

#include "batch/common/text.h"
#include "batch/read/table_source.h"
#include "core/ascii.h"

namespace batch {

namespace {using core::equalsIgnoringCase;std::optional<int> scaleNamed(std::string_view name) {
  // The place in SCALE_SHORT_NAMES is the scale's number, also its index in table.scales. GSI is
  // matched apart from that list, and scaleName makes the same exception on the way back.
  for (int i = 0; i < SCALE_COUNT; ++i)
    if (equalsIgnoringCase(name, SCALE_SHORT_NAMES[i])) return i;
  if (equalsIgnoringCase(name, "GSI")) return GSI_NORM;
  return std::nullopt;
}constexpr float ANSWER_TOP = 4;std::string scaleName(int scale) { return scale == GSI_NORM ? "GSI" : SCALE_SHORT_NAMES[scale]; }}  // namespace

NormsReading readNorms(CsvReader& reader, std::string_view group) {
  NormsReading reading;
  auto fail = [&](long line, std::string message) {
    reading.line = line;
    reading.error = std::move(message);
    return reading;
  };
  RowFields fields;
  CsvReader::Status status = reader.next(fields);
  if (status == CsvReader::Status::End) return fail(0, "the norms file is empty");
  if (status == CsvReader::Status::ReadError) return fail(0, "cannot be read");
  if (status == CsvReader::Status::Malformed || status == CsvReader::Status::Broken)
    return fail(reader.line(), "not valid CSV: " + reader.problem());

  // The columns by name, in any order.
  constexpr const char* COLUMNS[] = {"GROUP", "SCALE", "MEAN", "SD", "RELIABILITY"};
  // For each entry of COLUMNS, its position in the file; the first of two equal names wins. The
  // header "Scale,Group,SD,Mean" gives 1, 0, 3, 2 and no reliability.
  std::array<std::optional<std::size_t>, 5> column;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    for (std::size_t k = 0; k < 5; ++k)
      if (equalsIgnoringCase(trimmedField(fields[i]), COLUMNS[k]) && !column[k]) column[k] = i;
  }
  if (!column[0] || !column[1] || !column[2] || !column[3])
    return fail(reader.line(), "the header must name the columns group,scale,mean,sd (and optionally reliability)");
  const std::size_t width = fields.size();

  NormTable table;
  table.group = std::string(group);
  bool groupSeen = false;
  std::string groups;
  std::vector<std::pair<std::string, int>> seen;  // every group and scale, for doubles
  for (;;) {
    status = reader.next(fields);
    const long line = reader.line();
    if (status == CsvReader::Status::End) break;
    if (status == CsvReader::Status::ReadError) return fail(0, "cannot be read");
    if (status == CsvReader::Status::Malformed || status == CsvReader::Status::Broken)
      return fail(line, "not valid CSV: " + reader.problem());
    // A blank line comes as one empty field. It must be skipped before the width check, which
    // would refuse it.
    if (fields.size() == 1 && fields[0].empty()) continue;
    // Equal width also keeps the column positions found in the header within every row read below.
    if (fields.size() != width)
      return fail(line, std::to_string(fields.size()) + " fields where the header has " + std::to_string(width));
    // A group written with the guard against spreadsheet formulas is its name without it.
    const std::string rowGroup(unguardedField(trimmedField(fields[*column[0]])));
    const std::string_view scaleText = trimmedField(fields[*column[1]]);
    const std::optional<int> scale = scaleNamed(scaleText);
    if (!scale)
      return fail(line, "unknown scale \"" + excerpt(scaleText) +
                            "\" (SOM OC IS DEP ANX HOS PHOB PAR PSY ADD or GSI)");
    for (const auto& [g, s] : seen)
      if (g == rowGroup && s == *scale)
        return fail(line, "a second norm for " + scaleName(*scale) + " in group \"" + excerpt(rowGroup) + "\"");
    seen.emplace_back(rowGroup, *scale);

    Norm norm;
    const std::optional<float> mean = plainNumberValue(fields[*column[2]]);
    const std::optional<float> sd = plainNumberValue(fields[*column[3]]);
    if (!mean) return fail(line, "the mean \"" + excerpt(fields[*column[2]]) + "\" is not a number");
    if (!sd) return fail(line, "the sd \"" + excerpt(fields[*column[3]]) + "\" is not a number");
    // Written as a negation so that a NaN would be refused as well, which "*sd <= 0" would let
    // through.
    if (!(*sd > 0)) return fail(line, "the sd " + shortestNumber(*sd) + " is not above 0");
    norm.mean = *mean;
    norm.sd = *sd;
    // A T-score is linear in the mean: its extremes are those of means 0 and 4.
    if (!withinScoreLimit(tScoreWide(ANSWER_TOP, norm)) || !withinScoreLimit(tScoreWide(0, norm)))
      return fail(line, "the mean " + shortestNumber(*mean) + " and sd " + shortestNumber(*sd) +
                            " give T-scores beyond the limit of +-10000000");
    // A missing column and a blank field are treated alike: norm.reliability keeps its initial
    // value and the checks on it are skipped.
    if (column[4] && !trimmedField(fields[*column[4]]).empty()) {
      const std::optional<float> r = plainNumberValue(fields[*column[4]]);
      if (!r) return fail(line, "the reliability \"" + excerpt(fields[*column[4]]) + "\" is not a number");
      if (!(*r >= 0 && *r <= 1)) return fail(line, "the reliability " + shortestNumber(*r) + " is outside 0 to 1");
      if (*r == 1) return fail(line, "a reliability of 1 leaves no room for error: no reliable change index");
      norm.reliability = *r;
      // The largest change is from 0 to 4.
      if (!withinScoreLimit(rciWide(0, ANSWER_TOP, norm)))
        return fail(line, "the sd " + shortestNumber(*sd) + " and reliability " + shortestNumber(*r) +
                              " give reliable change indices beyond the limit of +-10000000");
    }
    // The quotes are part of the search, so that a name inside a longer one is still listed:
    // "Adult" in quotes is not found in the quoted "Adults".
    if (groups.find("\"" + excerpt(rowGroup) + "\"") == std::string::npos)
      groups += (groups.empty() ? "" : ", ") + ("\"" + excerpt(rowGroup) + "\"");
    // The match is exact, letter case included, unlike that of columns and scales. Norms of other
    // groups are dropped here, after their checks.
    if (rowGroup == group) {
      groupSeen = true;
      table.scales[*scale] = norm;
    }
  }
  if (!groupSeen)
    return fail(0, "no group \"" + terminalText(group) + "\" (the file has " + (groups.empty() ? "none" : groups) + ")");
  std::string missing;
  // All gaps are gathered so that one message names them together. Only ADDITIONAL_SCALE may be
  // without a norm.
  for (int scale = 0; scale <= GSI_NORM; ++scale) {
    if (scale == ADDITIONAL_SCALE || table.scales[scale]) continue;
    missing += (missing.empty() ? "" : " ") + scaleName(scale);
  }
  if (!missing.empty()) return fail(0, "group \"" + terminalText(group) + "\" has no norm for " + missing);
  // The table is set only here, so a reading that has one has passed every check.
  reading.table = table;
  return reading;
}

}  // namespace batch
