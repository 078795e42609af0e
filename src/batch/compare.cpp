/*
 * Compares several scored administrations of the scales and writes the result as CSV, JSON lines
 * or a text table. compareAdministrations builds a Progress with one row per scale or index, and
 * the three writers only format it. In each row the means and T scores have one entry per
 * administration, in the order of the sources, and a missing value keeps its place as an empty
 * entry. Change and reliable change index look at the first and last administration alone. The T,
 * RCI and reliability columns appear only when the settings ask for T.
 */
#include "batch/compare.h"

#include <cmath>

#include "batch/html_report.h"
#include "batch/text.h"

namespace batch {

namespace {

// The sign follows the unrounded value, so 0.001 gives "+0.00" while an exact zero gets no sign.
std::string signedNumber(float value) { return (value > 0 ? "+" : "") + fixedNumber(value, 2); }

std::string jsonList(const std::vector<std::optional<float>>& values);

}  // namespace

// The header counts its columns from the sources and the rows from their own lists, so both must
// have the same length. Two administrations with T give
// scale,mean_1,mean_2,change,direction,T_1,T_2,RCI,reliable.
std::string csvProgress(const Progress& p, const FormatSettings& settings) {
  const std::size_t k = p.sources.size();
  std::string out = "scale";
  for (std::size_t i = 1; i <= k; ++i) out += ",mean_" + std::to_string(i);
  out += ",change,direction";
  if (settings.withT) {
    for (std::size_t i = 1; i <= k; ++i) out += ",T_" + std::to_string(i);
    out += ",RCI,reliable";
  }
  out += "\r\n";
  for (const ScaleProgress& s : p.scales) {
    out += s.name;
    for (const auto& mean : s.means) out += "," + csvNumberField(mean);
    out += "," + csvNumberField(s.change) + "," + directionOf(s);
    if (settings.withT) {
      for (const auto& t : s.t) out += "," + csvNumberField(t);
      // Without an index both fields stay empty, so that "no" always means an index that was
      // worked out and found too small.
      out += "," + csvNumberField(s.rci) + "," + (s.rci ? (isReliable(s) ? "yes" : "no") : "");
    }
    out += "\r\n";
  }
  return out;
}

namespace {
std::string jsonList(const std::vector<std::optional<float>>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + jsonNumber(values[i]);
  return out + "]";
}

}  // namespace

std::string jsonProgress(const Progress& p, const FormatSettings& settings) {
  // The list is built once and repeated in every row's object, so that each line can be read
  // without the others.
  std::string sources = "[";
  for (std::size_t i = 0; i < p.sources.size(); ++i) sources += (i ? "," : "") + jsonString(p.sources[i]);
  sources += "]";
  std::string out;
  for (const ScaleProgress& s : p.scales) {
    out += "{\"scale\":\"" + s.name + "\",\"sources\":" + sources + ",\"means\":" + jsonList(s.means) +
           ",\"change\":" + jsonNumber(s.change) + ",\"direction\":" +
           (s.change ? "\"" + directionOf(s) + "\"" : std::string("null"));
    if (settings.withT) {
      out += ",\"T\":" + jsonList(s.t) + ",\"RCI\":" + jsonNumber(s.rci) + ",\"reliable\":" +
             (s.rci ? (isReliable(s) ? "true" : "false") : "null");
    }
    out += "}\n";
  }
  return out;
}

// Reads the rows by their fixed positions, so it needs a Progress with all COMPARE_ROWS rows in
// the order in which compareAdministrations adds them.
std::string tableProgress(const Progress& p, const FormatSettings& settings) {
  std::string out;
  for (std::size_t i = 0; i < p.sources.size(); ++i)
    out += "  " + std::to_string(i + 1) + (i == 0 ? " (baseline)" : "") + ": " + terminalText(p.sources[i]) + "\n";
  out += "\n  scale";
  // A column is 13 cells wide: six for the number, one blank, and six for the bar with its
  // padding.
  for (std::size_t i = 1; i <= p.sources.size(); ++i) out += padLeft(std::to_string(i), 6) + std::string(7, ' ');
  out += "  change  direction";
  if (settings.withT) out += "    RCI";
  out += "\n";
  for (int row = 0; row < COMPARE_ROWS; ++row) {
    const ScaleProgress& s = p.scales[row];
    // PST is a count of items, not a mean on the answer scale: no bar.
    const bool count = row == PROGRESS_PST;
    // The name may have at most five bytes, since the unsigned subtraction would wrap round for a
    // longer one.
    std::string line = "  " + s.name + std::string(5 - s.name.size(), ' ');
    for (const auto& mean : s.means) {
      line += padLeft(mean ? fixedNumber(*mean, count ? 0 : 2) : "n/a", 6) + " ";
      const std::string bar = mean && !count ? blockBar(*mean, 4, 5) : "";
      line += bar;
      // Each bar takes five cells; a block character is three bytes.
      const std::size_t cells = bar.size() / 3;
      line += std::string(6 - cells, ' ');
    }
    line += padLeft(s.change ? (count ? (*s.change > 0 ? "+" : "") + fixedNumber(*s.change, 0) : signedNumber(*s.change)) : "n/a", 8) +
            "  " + directionOf(s);
    if (settings.withT) {
      line += std::string(s.change ? 11 - directionOf(s).size() : 11, ' ');
      line += s.rci ? padLeft(fixedNumber(*s.rci, 2), 6) + (isReliable(s) ? "  reliable" : "") : "    n/a";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}


// Needs at least one administration, because front and back are taken from the list of means. With
// just one, both are the same value and the change is 0.
Progress compareAdministrations(const std::vector<SubjectScores>& administrations, const ScoringKey& key,
                                const ChangeNorms& norms, const std::vector<std::string>& labels) {
  Progress progress;
  for (const SubjectScores& a : administrations) {
    progress.sources.push_back(a.source);
    progress.subjects.push_back(a.subject);
  }
  progress.labelsGiven = !labels.empty();
  progress.labels = progress.labelsGiven ? labels : progress.subjects;
  // The clinical and normal tables count only as a pair. Together they supply the RCI norm and the
  // cutoff; otherwise the RCI uses the general norms and there is no cutoff.
  const bool clinical = norms.clinical && norms.normal;
  for (int row = 0; row < COMPARE_ROWS; ++row) {
    ScaleProgress scale;
    // The norms' row of the scale: the ten scales, then the GSI; PST and PSDI have none.
    int normRow = -1;
    if (row < SCALE_COUNT) {
      scale.name = SCALE_SHORT_NAMES[row];
      scale.fullName = key.names[row];
      normRow = row;
    } else if (row == PROGRESS_GSI) {
      scale.name = "GSI";
      scale.fullName = "GLOBAL SEVERITY INDEX";
      normRow = GSI_NORM;
    } else if (row == PROGRESS_PST) {
      scale.name = "PST";
      scale.fullName = "POSITIVE SYMPTOM TOTAL";
    } else {
      scale.name = "PSDI";
      scale.fullName = "POSITIVE SYMPTOM DISTRESS INDEX";
    }
    auto normOf = [&](const std::optional<NormTable>& table) -> std::optional<Norm> {
      return table && normRow >= 0 ? table->scales[normRow] : std::nullopt;
    };
    // General norms take precedence for the T scores, and the normal table steps in only when
    // there are none.
    const std::optional<Norm> tNorm = normOf(norms.norms ? norms.norms : norms.normal);
    const std::optional<Norm> rciNorm = clinical ? normOf(norms.clinical) : normOf(norms.norms);
    if (clinical && normOf(norms.clinical) && normOf(norms.normal))
      scale.cutoff = clinicalCutoff(*normOf(norms.normal), *normOf(norms.clinical));
    for (const SubjectScores& a : administrations) {
      std::optional<float> mean;
      if (row < SCALE_COUNT) mean = a.scales[row].mean;
      else if (row == PROGRESS_GSI) mean = a.gsi;
      else if (row == PROGRESS_PST) mean = static_cast<float>(a.pst);
      else mean = a.psdi;
      // An empty mean is stored too; leaving it out would shift later values under the wrong
      // source.
      scale.means.push_back(mean);
      scale.t.push_back(mean && tNorm ? finiteTScore(*mean, *tNorm) : std::nullopt);
    }
    const std::optional<float>& first = scale.means.front();
    const std::optional<float>& last = scale.means.back();
    // If the first or last mean is missing there is no change and no index, even when
    // administrations between them have values.
    if (first && last) {
      scale.change = *last - *first;
      if (rciNorm) scale.rci = reliableChangeIndex(*first, *last, *rciNorm);
    }
    scale.category = changeCategory(scale.rci, scale.cutoff, last);
    progress.scales.push_back(scale);
  }
  return progress;
}

// Compares the exact difference, so a change that prints as 0.00 can still be "up" or "down".
std::string directionOf(const ScaleProgress& scale) {
  if (!scale.change) return "";
  return *scale.change > 0 ? "up" : *scale.change < 0 ? "down" : "same";
}

// A missing index also gives false, so callers test rci first where they must tell the two apart.
// An index equal to the limit is not reliable.
bool isReliable(const ScaleProgress& scale) { return scale.rci && std::fabs(*scale.rci) > RELIABLE_CHANGE; }


}  // namespace batch
