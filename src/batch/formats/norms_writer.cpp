/*
 * Turns reference samples, one per group, into the CSV text of a norms file. GroupSamples sorts
 * scored subjects into their groups; normsFile summarizes each sample, has groupNorms make its
 * rows and joins them below one header. A group's rows are written together or not at all: one
 * unusable scale ends the group with an error, save ADD, whose row is left out with a note.
 */
#include "batch/formats/norms_writer.h"

#include "batch/results/norms.h"
#include "batch/common/text.h"

namespace batch {

std::string normsHeader() { return "group,scale,mean,sd,reliability\r\n"; }

GroupNorms groupNorms(std::string_view group, const std::vector<SummaryLine>& summary) {
  GroupNorms norms;
  const std::string groupField = csvTextField(group);
  std::string rows;
  for (int row = 0; row <= SUMMARY_GSI; ++row) {
    const SummaryLine& line = summary[row];
    const bool optional = row == ADDITIONAL_SCALE;  // the reader needs every scale but ADD
    std::string why;
    // The negated comparison refuses a NaN SD as well as zero.
    if (!line.mean || !line.sd || !(*line.sd > 0)) {
      why = line.n < 2 ? std::to_string(line.n) + " subject" + (line.n == 1 ? "" : "s") + " with a mean, at least 2 needed"
                       : "the means do not vary (SD 0)";
    } else if (const Norm norm{*line.mean, *line.sd, std::nullopt}; !finiteTScore(0, norm) || !finiteTScore(4, norm)) {
      // The reader refuses a norm whose T-scores could lie beyond its limit.
      why = "the SD " + shortestNumber(*line.sd) + " is too small for T-scores of means 0 to 4";
    }
    if (!why.empty()) {
      if (!optional) {
        // The rows made so far are still in the local string, so this return leaves norms.rows
        // empty; notes already taken stay.
        norms.error = line.scale + ": " + why;
        return norms;
      }
      norms.notes.push_back(line.scale + " left out: " + why);
      continue;
    }
    // The trailing comma opens the reliability field, which stays empty when a branch below only
    // adds a note.
    rows += groupField + "," + line.scale + "," + shortestNumber(*line.mean) + "," + shortestNumber(*line.sd) + ",";
    // The reader takes a reliability from 0 up to, not including, 1, and one
    // whose reliable change index stays within its limit.
    if (!line.alpha) {
      norms.notes.push_back(line.scale + ": no reliability, fewer than 2 subjects answered all its items or their totals do not vary");
    } else if (*line.alpha < 0 || *line.alpha >= 1) {
      norms.notes.push_back(line.scale + ": no reliability, its alpha " + shortestNumber(*line.alpha) +
                            " is outside 0 to below 1");
    } else if (!reliableChangeIndex(0, 4, Norm{*line.mean, *line.sd, *line.alpha})) {
      norms.notes.push_back(line.scale + ": no reliability, its alpha " + shortestNumber(*line.alpha) + " and SD " +
                            shortestNumber(*line.sd) + " give reliable change indices beyond the limit");
    } else {
      rows += shortestNumber(*line.alpha);
    }
    rows += "\r\n";
  }
  norms.rows = std::move(rows);
  return norms;
}

void GroupSamples::add(const std::string& group, const SubjectScores& scores, const core::ScoreSheet& sheet) {
  // A known group keeps its index; a new one gets the present size, the place push_back fills
  // next: with two groups held, the third gets 2.
  auto [at, added] = index_.emplace(group, groups_.size());
  if (added) groups_.push_back({group, startSample(key_)});
  addSubject(groups_[at->second].sample, scores, sheet);
}

NormsFile normsFile(const GroupSamples& samples) {
  NormsFile file;
  file.text = normsHeader();
  for (const GroupSamples::Group& group : samples.groups()) {
    const GroupNorms norms = groupNorms(group.name, summarize(group.sample));
    for (const std::string& note : norms.notes) file.notes.push_back({group.name, note});
    if (!norms.error.empty()) file.errors.push_back({group.name, norms.error + "; no norms written for it"});
    // Empty for a group with an error, so nothing of it reaches the text.
    file.text += norms.rows;
  }
  return file;
}

}  // namespace batch
