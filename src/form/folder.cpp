#include "form/folder.h"


#include "batch/formats/html_report.h"
#include "batch/common/run_error.h"
#include "batch/results/scores.h"
#include "textio/failure.h"
#include "textio/response_file.h"
#include "textio/text_file.h"
#include "core/sheet.h"
#include "platform/directory.h"
#include "platform/small_files.h"

namespace form {

namespace {

constexpr std::string_view DRAFT_PREFIX = ".scl90-form+";
/// A draft is a few hundred bytes; anything much larger is none.
constexpr std::size_t MAX_DRAFT_BYTES = 64 * 1024;

std::string failureOf(const textio::FatalFailure& failure) {
  return std::string(textio::failureText(failure.failure));
}

}  // namespace

std::string draftName(std::string_view id) { return std::string(DRAFT_PREFIX) + std::string(id); }

CodeCheck Folder::checkCode(std::string_view code) {
  CodeCheck check;
  textio::TextFiles files(files_);
  try {
    const textio::NormalizeResult normalized = textio::normalizeFileName(code);
    if (!normalized.failure && !normalized.name.drive) {
      const platform::Resolution found = files_.resolve(normalized.name.absolute, normalized.name.components);
      check.exists = found.error == platform::FileError::None && found.exists;
      check.place = found.hostPath;
    }
    // The open that a save makes: it meets every refusal of the name, the path and the file,
    // and leaves nothing behind when it is abandoned.
    files.openForOutput(code, textio::RESPONSE_CHANNEL);
    files.abandonAll();
  } catch (const textio::FatalFailure& failure) {
    check.refusal = failureOf(failure);
  }
  return check;
}

std::string Folder::placeOf(std::string_view code) {
  const textio::NormalizeResult normalized = textio::normalizeFileName(code);
  if (normalized.failure || normalized.name.drive) return "";
  return files_.resolve(normalized.name.absolute, normalized.name.components).hostPath;
}

bool Folder::holdsAnswers(std::string_view code, const core::ScoreSheet& sheet) {
  textio::TextFiles files(files_);
  core::ScoreSheet saved{};
  try {
    textio::readResponseFile(files, code, saved);
  } catch (const textio::FatalFailure&) {
    return false;
  }
  for (int item = 1; item <= core::ITEM_COUNT; ++item)
    if (saved[item] != sheet[item]) return false;
  return true;
}

std::string Folder::writeResponse(const Administration& administration) {
  const CodeCheck check = checkCode(administration.code);
  if (!check.refusal.empty()) return check.refusal;
  if (check.exists && !administration.replace) {
    // Written by this administration already when the server stopped before its draft said so.
    return holdsAnswers(administration.code, administration.sheet) ? "" : "a response file of this code exists now";
  }
  textio::TextFiles files(files_);
  try {
    textio::writeResponseFile(files, administration.code, administration.sheet);
  } catch (const textio::FatalFailure& failure) {
    return failureOf(failure);
  }
  return "";
}

Folder::Profile Folder::profile(std::string_view code) {
  Profile profile;
  core::ScoreSheet sheet{};
  textio::TextFiles files(files_);
  try {
    textio::readResponseFile(files, code, sheet);
  } catch (const textio::FatalFailure& failure) {
    profile.failure = failureOf(failure);
    return profile;
  }
  const batch::ScoringKey key = batch::loadScoringKey();
  batch::SubjectScores scores = batch::scoreSubject(sheet, key, batch::ScoringRules{});
  scores.subject = std::string(code);
  scores.source = std::string(code);
  scores.date = platform::modifiedDate(placeOf(code));  // the day the patient finished
  const batch::FormatSettings settings;
  profile.html = batch::htmlBegin(key, settings) + batch::htmlSubject(scores, key, settings) + batch::htmlEnd(settings);
  return profile;
}

std::string Folder::saveDraft(const Administration& administration) {
  // The atomic replace of every save of the system, straight into the folder: drafts are our
  // own names, and a link in a draft's place is never followed.
  const platform::FileError failure = platform::writeSmallFile(draftName(administration.id), draftText(administration), 0666);
  return failure == platform::FileError::None ? "" : batch::fileErrorText(failure);
}

void Folder::removeDraft(std::string_view id) { platform::removeFile(draftName(id)); }

DraftScan Folder::loadDrafts() {
  DraftScan scan;
  std::vector<std::string> names;
  if (platform::directoryNames(".", names) != platform::FileError::None) return scan;
  for (const std::string& name : names) {
    // A draft's temporary that a kill left behind: "." + the draft's name + a suffix.
    if (name.rfind("." + std::string(DRAFT_PREFIX), 0) == 0) {
      if (platform::entryKind(name) == platform::EntryKind::RegularFile) platform::removeFile(name);
      continue;
    }
    // Other names of ours (a staff key file kept beside the drafts) are no drafts.
    if (name.rfind(DRAFT_PREFIX, 0) != 0 || name.size() != DRAFT_PREFIX.size() + 16) continue;
    std::string text;
    if (platform::readSmallFile(name, MAX_DRAFT_BYTES, false, text) != platform::FileError::None) text.clear();
    std::optional<Administration> administration = parseDraft(text);
    if (administration && draftName(administration->id) == name) {
      scan.administrations.push_back(*administration);
    } else {
      scan.unreadable.push_back(name);
    }
  }
  return scan;
}

}  // namespace form
