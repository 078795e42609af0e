#pragma once
// The pages of the form, rendered as plain HTML that works without script:
// the patient's instructions, item pages, last page and thank-you page, and
// the staff's pages. Pure functions of what they show.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "form/administration.h"
#include "form/item_wording.h"

namespace form {

/// The style sheet that every page links, served as /form.css.
std::string_view styleSheet();

/// A page of the patient's form.
struct PatientView {
  const Administration* administration = nullptr;
  const ItemWording* wording = nullptr;
  std::string action;  ///< where the form is sent: the patient link
  std::string token;   ///< the page's token
  Page page;           ///< which page of the table
  std::string notice;  ///< a line shown above the form, e.g. that a page was refused
};

/// The instructions, an item page or the last page, as view.page says.
std::string patientPage(const PatientView& view);

/// The page after the end: thanks, no scores.
std::string thankYouPage();

/// The staff's sign-in page: a message, and a form that asks for the staff key.
std::string signInPage(std::string_view message);

/// A page of one message, for refusals and errors.
std::string messagePage(std::string_view title, std::string_view message);

/// One administration as the staff see it.
struct StaffRow {
  std::string id;
  std::string code;
  int answered = 0;
  std::int64_t started = 0;
  std::int64_t finished = 0;
  bool expired = false;
  bool idle = false;        ///< left alone too long: its link no longer opens it
  bool linkKnown = false;   ///< the link can be shown again (this run made it)
  std::string failure;      ///< why its response file could not be written
  std::string fileName;     ///< the response file's name in the folder (SMITHJOH.NSON for smithjohnson)
};

/// What a patient code may hold, shown under a code refused for its name.
extern const std::string_view NAME_RULES;

/// The staff's page: the form that starts an administration, the open and the finished ones.
struct StaffView {
  std::string token;         ///< the session's token for the page's forms
  std::string notice;        ///< a refusal or a confirmation, shown at the top
  std::string code;          ///< the code typed, kept when it was refused
  bool nameRules = false;    ///< the notice refused a code's name: a line on the names a code may hold
  std::vector<StaffRow> open;
  std::vector<StaffRow> finished;
  std::string filter;        ///< the filter of the folder's files, as typed
  struct File {
    std::string name;
    std::int64_t modified = 0;
  };
  std::vector<File> files;   ///< the folder's response files, newest first
};
std::string staffPage(const StaffView& view);

/// The open administrations alone, on a page that the browser reloads every 30 seconds (without
/// script), so that a list left open on a desk stays current; the staff page's start form is not
/// on it, so nothing typed is lost to a reload.
std::string openListPage(const StaffView& view);

/// The question before an end: the code, the answers given, the forms that end it (and, when no
/// answer was given, discard it).
std::string endConfirmPage(std::string_view id, std::string_view code, int answered, std::string_view token);

/// The page of a started administration: the patient link and its QR code.
std::string linkPage(std::string_view code, std::string_view link, std::string_view qrSvg);

/// A time as the staff read it: "2026-12-25 10:40" in local time.
std::string clockText(std::int64_t seconds);

}  // namespace form
