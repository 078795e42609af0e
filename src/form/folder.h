#pragma once
// The folder that the form serves: the patient codes checked and the response
// files written as the interactive program saves them, the profiles read back
// through its reader, and the hidden drafts of the administrations.
// Not safe for concurrent use, but for saveDraft, removeDraft and loadDrafts
// of different administrations: the service holds the folder's lock around the rest.

#include <string>
#include <string_view>
#include <vector>

#include "form/administration.h"
#include "platform/files.h"

namespace form {

/// What a patient code names.
struct CodeCheck {
  std::string refusal;   ///< why a response file cannot be saved under it; empty when it can
  bool exists = false;   ///< a response file of that name is there
  std::string place;     ///< where it lands below the folder, to tell two codes of one file apart
};

/// The drafts found at start.
struct DraftScan {
  std::vector<Administration> administrations;
  std::vector<std::string> unreadable;  ///< names of drafts that could not be read, kept as they are
};

/// The hidden name of an administration's draft. It holds a "+", which no
/// patient code may hold, so no code can name a draft.
std::string draftName(std::string_view id);

/// The folder, the working directory of the file system given.
class Folder {
 public:
  explicit Folder(platform::FileSystem& files) : files_(files) {}

  /// Whether a response file can be saved under the code, as the interactive program would.
  CodeCheck checkCode(std::string_view code);

  /// Where the code's response file lands below the folder (CodeCheck::place), without the
  /// trial open of checkCode; empty for a code that names no place.
  std::string placeOf(std::string_view code);

  /// Writes the 90 answers under the administration's code, whole or not at
  /// all; an existing file only when the staff asked for it to be replaced.
  /// The failure's text; empty on success.
  std::string writeResponse(const Administration& administration);

  /// The HTML report of the code's response file, or (failed) the reason it cannot be read.
  struct Profile {
    std::string html;
    std::string failure;
  };
  Profile profile(std::string_view code);

  /// Saves a draft durably in place of the last one; the failure's text, empty on success.
  /// Drafts of different administrations may be saved at once from several threads.
  std::string saveDraft(const Administration& administration);

  /// Removes a draft.
  void removeDraft(std::string_view id);

  /// Reads every draft of the folder, and removes the unfinished temporaries of drafts.
  DraftScan loadDrafts();

 private:
  /// Whether the response file of the code holds these answers.
  bool holdsAnswers(std::string_view code, const core::ScoreSheet& sheet);

  platform::FileSystem& files_;
};

}  // namespace form
