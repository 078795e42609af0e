/*
 * Renders the patient's and the staff's pages as complete HTML strings, keeping nothing between
 * calls. patientPage picks a renderer by the kind of page, and staffPage and openListPage share
 * one table of open administrations. The small helpers build notices, hidden fields and buttons,
 * and document wraps the finished body in the common frame. What the next request must know
 * travels in the form itself: the token, the device, the page's position and the value of the
 * pressed button.
 */
#include "form/pages.h"

#include <ctime>

#include "batch/common/text.h"

namespace form {

namespace {

// Narrow screens are the base case, with one choice to a row; from 40rem on, five stand side by
// side. That column count is written out here and does not follow ANSWER_CHOICES.
constexpr std::string_view STYLE = R"(*{box-sizing:border-box}
html{font-family:system-ui,sans-serif;font-size:112.5%;line-height:1.45;color:#1a1a1a;background:#fff}
body{margin:0;padding:1rem}
main{max-width:46rem;margin:0 auto}
h1{font-size:1.4rem;margin:.2rem 0 1rem}
p{margin:.5rem 0 1rem}
.notice{border:2px solid #8a4b00;background:#fff4e5;padding:.75rem;border-radius:.4rem}
.progress{color:#404040}
fieldset.item{border:1px solid #767676;border-radius:.5rem;margin:0 0 1.25rem;padding:.75rem}
fieldset.item legend{font-weight:600;padding:0 .3rem;max-width:100%}
.choices{display:grid;grid-template-columns:1fr;gap:.5rem}
.choices label{display:flex;align-items:center;gap:.6rem;min-height:3rem;padding:.5rem .75rem;border:2px solid #767676;border-radius:.5rem;cursor:pointer;overflow-wrap:break-word;hyphens:auto}
.choices input{width:1.5rem;height:1.5rem;margin:0;flex:none}
.choices label:has(input:checked){border-color:#0b4f9c;background:#e8f0fb}
@media (max-width:25rem){body{padding:.5rem}fieldset.item{padding:.5rem}}
@media (min-width:40rem){.choices{grid-template-columns:repeat(5,1fr)}.choices label{flex-direction:column;justify-content:center;text-align:center;gap:.35rem}}
input:focus-visible,button:focus-visible,a:focus-visible{outline:3px solid #0b4f9c;outline-offset:2px}
.buttons{display:flex;flex-wrap:wrap;gap:.75rem;margin:1.5rem 0}
button{font:inherit;min-height:3rem;min-width:8rem;padding:.5rem 1.25rem;border-radius:.5rem;border:2px solid #0b4f9c;background:#0b4f9c;color:#fff;cursor:pointer}
button.secondary{background:#fff;color:#0b4f9c}
label.field{display:block;font-weight:600;margin:.5rem 0 .25rem}
input[type=text],input[type=password]{font:inherit;width:100%;max-width:24rem;min-height:2.75rem;padding:.4rem;border:2px solid #767676;border-radius:.4rem}
.tick{display:flex;align-items:center;gap:.5rem;margin:.75rem 0;min-height:2.75rem}
.tick input{width:1.5rem;height:1.5rem}
table{border-collapse:collapse;width:100%;margin:0 0 1.5rem}
th,td{text-align:left;padding:.4rem;border-bottom:1px solid #c8c8c8;vertical-align:top}
h1,th,td{overflow-wrap:anywhere}
td form{margin:0}
td button{min-width:0;min-height:2.75rem}
a{color:#0b4f9c}
.link{overflow-wrap:anywhere;font-family:monospace}
svg.qr{width:16rem;max-width:100%;height:auto;display:block;margin:1rem 0}
)";

// Only the title is escaped here. The body and the head go in as markup, so callers must escape
// the texts they put into them. The head's lines come right after the charset.
std::string document(std::string_view title, std::string_view body, std::string_view head = "") {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" + std::string(head) +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         batch::htmlText(title) + "</title>\n<link rel=\"stylesheet\" href=\"/form.css\">\n</head>\n<body>\n<main>\n" +
         std::string(body) + "</main>\n</body>\n</html>\n";
}

/// A text as a query's value: every byte but letters, digits and -._~ as %XX.
std::string urlEncoded(std::string_view text) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // char may be signed, and a negative value would give a negative index into DIGITS below; as
    // an unsigned byte the index stays within 0 to 15.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      // The high half of the byte comes first: "/" is 0x2F, so 2 and 15 give "%2F". A character of
      // several UTF-8 bytes becomes several such triples.
      encoded += '%';
      encoded += DIGITS[byte >> 4];
      encoded += DIGITS[byte & 15];
    }
  }
  return encoded;
}

// An empty text gives no paragraph at all, so the pages can add their notice without testing for
// one.
std::string notice(std::string_view text) {
  return text.empty() ? "" : "<p class=\"notice\" role=\"alert\">" + batch::htmlText(text) + "</p>\n";
}

// The value is escaped but the name is not, so names must be plain literals.
std::string hidden(std::string_view name, std::string_view value) {
  return "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" + batch::htmlText(value) + "\">\n";
}

// Opens the form and leaves it open: the caller adds its inputs and buttons and writes the closing
// tag. view.administration must be set, as its device id is read here. The page goes out as its
// position, the form that pageOfField reads back.
std::string formStart(const PatientView& view) {
  return "<form method=\"post\" action=\"" + batch::htmlText(view.action) + "\">\n" + hidden("token", view.token) +
         hidden("device", view.administration->deviceId) + hidden("page", pageField(view.page));
}

// The buttons share the name "go", and a browser sends only the one pressed. The value goes in
// unescaped and must be one that moveOfField knows, such as "next" or "page3".
std::string button(std::string_view value, std::string_view text, bool secondary = false) {
  return "<button type=\"submit\" name=\"go\" value=\"" + std::string(value) + "\"" +
         (secondary ? " class=\"secondary\"" : "") + ">" + batch::htmlText(text) + "</button>";
}

/// A text of the site's wording, marked with its language when the file names one.
std::string siteText(const ItemWording& wording, const std::string& text) {
  // The document declares itself English, so a text in another language needs its own lang
  // attribute for screen readers and hyphenation to treat it rightly.
  return wording.language.empty() ? batch::htmlText(text)
                                  : "<span lang=\"" + batch::htmlText(wording.language) + "\">" + batch::htmlText(text) + "</span>";
}

// Needs view.wording and view.administration to be set; neither is tested for null.
std::string instructionsPage(const PatientView& view) {
  const ItemWording& wording = *view.wording;
  std::string body = "<h1>Before you start</h1>\n" + notice(view.notice);
  for (const std::string& paragraph : wording.instructions) body += "<p>" + siteText(wording, paragraph) + "</p>\n";
  // With numbersOnly the list of the answers' meanings is left out, and only the instructions'
  // paragraphs remain above the button.
  if (!wording.numbersOnly) {
    body += "<p>The answers:</p>\n<ul>\n";
    for (int i = 0; i < ANSWER_CHOICES; ++i) {
      body += "<li>" + std::to_string(i) + ": " + siteText(wording, wording.answers[i]) + "</li>\n";
    }
    body += "</ul>\n";
  }
  // Only the label depends on earlier answers; the button sends "next" either way.
  const bool begun = answeredCount(*view.administration) > 0;
  body += formStart(view) + "<div class=\"buttons\">" + button("next", begun ? "Continue" : "Begin") +
          "</div>\n</form>\n";
  return document("Before you start", body);
}

// Shows the items of one page, each as a group of radio buttons with the stored answer ticked.
// view.page must be an item page, since its index gives both the title and the range: page 3 shows
// items 21 to 30.
std::string itemsPage(const PatientView& view) {
  const ItemWording& wording = *view.wording;
  const std::string title = "Page " + std::to_string(view.page.index) + " of " + std::to_string(ITEM_PAGES);
  std::string body = "<h1>" + title + "</h1>\n" + notice(view.notice) +
                     "<p class=\"progress\">Items " + std::to_string(firstItemOf(view.page)) + " to " +
                     std::to_string(lastItemOf(view.page)) + ". Choose one answer for each item.</p>\n" +
                     formStart(view);
  for (int item = firstItemOf(view.page); item <= lastItemOf(view.page); ++item) {
    // The sheet is indexed by the item's own number, while wording.items counts from 0 and so is
    // read at item - 1 below.
    const float value = view.administration->sheet[item];
    // The shared name makes the ten groups independent of each other and lets one choice replace
    // another within an item. A group left without a tick sends no field for its item.
    const std::string name = "item" + std::to_string(item);
    body += "<fieldset class=\"item\">\n<legend>";
    body += wording.numbersOnly ? "Item " + std::to_string(item)
                                : std::to_string(item) + ". " + siteText(wording, wording.items[item - 1]);
    body += "</legend>\n<div class=\"choices\">\n";
    for (int choice = 0; choice < ANSWER_CHOICES; ++choice) {
      // Comparing floats exactly works because small whole numbers are exact in a float. A value
      // equal to no choice leaves the whole group unticked.
      const bool checked = value == static_cast<float>(choice);
      body += "<label><input type=\"radio\" name=\"" + name + "\" value=\"" + std::to_string(choice) + "\"" +
              (checked ? " checked" : "") + "><span>" + siteText(wording, wording.answers[choice]) + "</span></label>\n";
    }
    body += "</div>\n</fieldset>\n";
  }
  // The first button is the one that Enter presses.
  body += "<div class=\"buttons\">" + button("next", "Next") + button("back", "Back", true);
  // Sent back from the last page to answer an item: the way straight back to it.
  if (resumePage(*view.administration) == REVIEW && view.page.index < ITEM_PAGES) {
    // Page 9 does without this button, as the page after it is the review anyway and "Next" leads
    // there.
    body += button("review", "Back to the last page", true);
  }
  body += "</div>\n</form>\n";
  return document(title, body);
}

// Lists the items still open and offers a button for each page that holds one. Missing answers do
// not block the end: "Finish" is there in either case.
std::string reviewPage(const PatientView& view) {
  const std::vector<int> missing = unansweredItems(*view.administration);
  std::string body = "<h1>Nearly done</h1>\n" + notice(view.notice);
  if (missing.empty()) {
    body += "<p>You have answered every item.</p>\n";
  } else {
    // The wording, the verb's object and the heading all follow this one test, so one open item
    // reads "1 item ... answer it".
    const bool one = missing.size() == 1;
    body += "<p>You have not answered " + std::to_string(missing.size()) + (one ? " item" : " items") +
            ". You may go back and answer " + (one ? "it, or leave it" : "them, or leave them") +
            " unanswered.</p>\n<h2>" + (one ? "The item" : "Items") + " without an answer</h2>\n<ul>\n";
    for (int item : missing) {
      body += "<li>Item " + std::to_string(item) + " (page " + std::to_string(pageOfItem(item).index) + ")";
      // The items' texts are shown only when the wording has them in use; otherwise the number and
      // the page must do.
      if (!view.wording->numbersOnly) body += ": " + siteText(*view.wording, view.wording->items[item - 1]);
      body += "</li>\n";
    }
    body += "</ul>\n";
  }
  body += formStart(view) + "<div class=\"buttons\">" + button("finish", "Finish");
  // 0 is no item page's number, so the first open item gets its button in any case.
  int lastPage = 0;
  for (int item : missing) {
    const int page = pageOfItem(item).index;
    // Skips a page just offered. This compares neighbours only and so relies on the list being in
    // item order: items 3, 7 and 25 lie on pages 1, 1 and 3 and give two buttons.
    if (page == lastPage) continue;
    lastPage = page;
    body += button("page" + std::to_string(page), "Go to page " + std::to_string(page), true);
  }
  // With open items, the page buttons are the ways back; a plain "Back" is needed only when there
  // are none.
  if (missing.empty()) body += button("back", "Back", true);
  body += "</div>\n</form>\n";
  return document("Nearly done", body);
}

}  // namespace

std::string_view styleSheet() { return STYLE; }

std::string patientPage(const PatientView& view) {
  switch (view.page.kind) {
    case PageKind::Instructions: return instructionsPage(view);
    case PageKind::Review: return reviewPage(view);
    // Item pages leave the switch and are rendered after it, so the function returns a page on
    // every path.
    case PageKind::Items: break;
  }
  return itemsPage(view);
}

std::string thankYouPage() {
  return document("Thank you", "<h1>Thank you</h1>\n<p>Your answers have been saved.</p>\n"
                               "<p>Please hand the tablet back to the staff.</p>\n");
}

// The key is sent in the body of a POST and so stays out of the address and the browser's history.
// The message is escaped here, so callers pass plain text.
std::string signInPage(std::string_view message) {
  return document("Staff only", "<h1>Staff only</h1>\n<p role=\"alert\">" + batch::htmlText(message) + "</p>\n"
                                "<form method=\"post\" action=\"/staff/sign-in\">\n"
                                "<label class=\"field\" for=\"key\">Staff key</label>\n"
                                "<input type=\"password\" id=\"key\" name=\"key\" autocomplete=\"current-password\" required>\n"
                                "<div class=\"buttons\"><button type=\"submit\">Sign in</button></div>\n</form>\n");
}

// Both arguments are plain text and are escaped here; the title also goes unescaped to document,
// which escapes it for its own use.
std::string messagePage(std::string_view title, std::string_view message) {
  return document(title, "<h1>" + batch::htmlText(title) + "</h1>\n<p role=\"alert\">" + batch::htmlText(message) + "</p>\n");
}

// Takes seconds since the epoch and shows them in the time zone of the server's process, not that
// of the browser.
std::string clockText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime_r fills the caller's own struct, whereas localtime shares one buffer between
  // threads.
  localtime_r(&time, &local);
  // "2026-12-25 10:40" takes 16 characters and the closing null, so 32 leaves room to spare.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

namespace {

/// The open administrations' table, with their actions.
std::string openTable(const StaffView& view) {
  // Returns early so that an empty list shows a word instead of a table with headings only.
  if (view.open.empty()) return "<p>None.</p>\n";
  std::string body;
  body += "<table>\n<thead><tr><th scope=\"col\">Code</th><th scope=\"col\">File</th><th scope=\"col\">Answered</th>"
          "<th scope=\"col\">Started</th><th scope=\"col\">Link</th><th scope=\"col\">End</th></tr></thead>\n<tbody>\n";
  for (const StaffRow& row : view.open) {
    // An expired link takes precedence over an idle one, so a row that is both shows only the
    // first remark.
    body += "<tr><td>" + batch::htmlText(row.code) + "</td><td>" + batch::htmlText(row.fileName) + "</td><td>" +
            std::to_string(row.answered) + " of 90" +
            (row.expired ? " (link expired)" : row.idle ? " (left alone: its link no longer opens it)" : "") +
            "</td><td>" + clockText(row.started) + "</td><td>";
    // Either state calls for handing out again, which changes something and is therefore a POST
    // with the session's token; showing a link is a plain GET. The aria-label adds the code
    // because the visible button text is the same in each row.
    if (row.expired || row.idle) {
      body += "<form method=\"post\" action=\"/staff/again/" + row.id + "\">" + hidden("token", view.token) +
              "<button type=\"submit\" aria-label=\"Hand out the administration of " + batch::htmlText(row.code) +
              " again\">Hand out again</button></form>";
    } else {
      // Without a known link there is nothing to open, so the cell holds a remark in place of the
      // anchor.
      body += row.linkKnown ? "<a href=\"/staff/link/" + row.id + "\">Show link</a>" : "shown at its start";
    }
    // This form sends no "confirm" field, which sets it apart from the one that endConfirmPage
    // sends to the same address.
    body += "</td><td><form method=\"post\" action=\"/staff/end/" + row.id + "\">" + hidden("token", view.token) +
            "<button type=\"submit\" aria-label=\"End the administration of " + batch::htmlText(row.code) +
            "\">End</button></form></td></tr>\n";
  }
  body += "</tbody>\n</table>\n";
  return body;
}

}  // namespace

// Holds quotes and "<", so it is plain text that must go through htmlText before it enters a page,
// as staffPage does. The extern declaration in the header gives this constant external linkage;
// without it a const at namespace scope would be private to its source file.
const std::string_view NAME_RULES =
    "A code is the response file's name in this folder, as scl90 saves it: letters and digits, at most one \".\" "
    "(one is put before the ninth character when there is none), none of \" + , : ; < = > [ ] | * ? and no "
    "drive letter or device name; a \"/\" names a folder below this one, which must exist.";

// Builds the page from top to bottom: notice, start form, open and finished administrations, then
// the folder's files. The view's lists are shown in the order they come in, so any sorting must be
// done before.
std::string staffPage(const StaffView& view) {
  std::string body = "<h1>SCL-90 form</h1>\n" + notice(view.notice);
  if (view.nameRules) body += "<p class=\"name-rules\">" + batch::htmlText(NAME_RULES) + "</p>\n";
  // A refused code is put back into the field so that it can be corrected. The tick for replacing
  // a file is not kept: it starts empty each time and must be set anew.
  body += "<h2>Start an administration</h2>\n<form method=\"post\" action=\"/staff/start\">\n" +
          hidden("token", view.token) +
          "<label class=\"field\" for=\"code\">Patient code</label>\n"
          "<input type=\"text\" id=\"code\" name=\"code\" autocomplete=\"off\" spellcheck=\"false\" required value=\"" +
          batch::htmlText(view.code) + "\">\n" +
          "<div class=\"tick\"><input type=\"checkbox\" id=\"replace\" name=\"replace\" value=\"1\">"
          "<label for=\"replace\">replace the existing file</label></div>\n"
          "<div class=\"buttons\"><button type=\"submit\">Start</button></div>\n</form>\n";

  body += "<h2>Open administrations</h2>\n<p><a href=\"/staff/open\">The open administrations alone, "
          "refreshed every 30 seconds</a></p>\n" + openTable(view);


  body += "<h2>Finished administrations</h2>\n";
  if (view.finished.empty()) {
    body += "<p>None.</p>\n";
  } else {
    body += "<table>\n<thead><tr><th scope=\"col\">Code</th><th scope=\"col\">File</th><th scope=\"col\">Answered</th>"
            "<th scope=\"col\">Finished</th><th scope=\"col\">Profile</th></tr></thead>\n<tbody>\n";
    for (const StaffRow& row : view.finished) {
      body += "<tr><td>" + batch::htmlText(row.code) + "</td><td>" + batch::htmlText(row.fileName) + "</td><td>" +
              std::to_string(row.answered) + " of 90</td><td>" +
              clockText(row.finished) + "</td><td>";
      // An empty failure means that the response file was written, so the row links to its
      // profile. Otherwise the reason is shown with a form that posts the write again, and no
      // profile is offered.
      body += row.failure.empty() ? "<a href=\"/staff/profile/" + row.id + "\">Profile of " + batch::htmlText(row.code) + "</a>"
                                  : "not saved: " + batch::htmlText(row.failure) +
                                        " (the answers are kept in the draft)<form method=\"post\" action=\"/staff/write/" +
                                        row.id + "\">" + hidden("token", view.token) +
                                        "<button type=\"submit\" aria-label=\"Write the response file of " +
                                        batch::htmlText(row.code) + " again\">Write again</button></form>";
      body += "</td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  // The filter only selects what is shown, so it goes by GET without a token, and reloading the
  // page repeats it harmlessly.
  body += "<h2>Response files in the folder</h2>\n<form method=\"get\" action=\"/staff\">\n"
          "<label class=\"field\" for=\"filter\">Show the files whose names hold</label>\n"
          "<input type=\"text\" id=\"filter\" name=\"filter\" autocomplete=\"off\" spellcheck=\"false\" value=\"" +
          batch::htmlText(view.filter) + "\">\n<div class=\"buttons\"><button type=\"submit\" class=\"secondary\">Show</button></div>\n</form>\n";
  if (view.files.empty()) {
    body += "<p>None.</p>\n";
  } else {
    body += "<table>\n<thead><tr><th scope=\"col\">File</th><th scope=\"col\">Changed</th><th scope=\"col\">Profile</th>"
            "</tr></thead>\n<tbody>\n";
    for (const StaffView::File& file : view.files) {
      // In the link the name is encoded twice over, first for the query and then for the
      // attribute. A "+" in a name would otherwise be read as a blank, and a "&" would end the
      // value. The link's visible text needs only the HTML escaping.
      body += "<tr><td>" + batch::htmlText(file.name) + "</td><td>" + clockText(file.modified) +
              "</td><td><a href=\"/staff/file?name=" + batch::htmlText(urlEncoded(file.name)) + "\">Profile of " +
              batch::htmlText(file.name) + "</a></td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
  }
  return document("SCL-90 form: staff", body);
}

// Passes the refresh line as the document's head, which the other pages leave empty. Reloading is
// a GET that carries no form data.
std::string openListPage(const StaffView& view) {
  return document("SCL-90 form: open administrations",
                  "<h1>Open administrations</h1>\n<p>This list is refreshed every 30 seconds.</p>\n" + openTable(view) +
                      "<p><a href=\"/staff\">Back to the staff page</a></p>\n",
                  "<meta http-equiv=\"refresh\" content=\"30\">\n");
}

// The id goes into the form's address as it is, while the code is text and is escaped once for the
// heading.
std::string endConfirmPage(std::string_view id, std::string_view code, int answered, std::string_view token) {
  const std::string what = batch::htmlText(code);
  std::string body = "<h1>End the administration of " + what + "?</h1>\n<p>" + std::to_string(answered) +
                     " of 90 items are answered. Its response file is written with " +
                     (answered == 1 ? "this answer" : "these answers") + ", the other items unanswered.</p>\n";
  // The "confirm" field tells this answer from the first press of "End" in the table, which posts
  // to the same address.
  body += "<form method=\"post\" action=\"/staff/end/" + std::string(id) + "\">" + hidden("token", token) +
          hidden("confirm", "1") + "<div class=\"buttons\"><button type=\"submit\">End and write the file</button></div></form>\n";
  // Discarding is offered only while there is no answer to lose. It has a form of its own because
  // it posts to a different address, and it carries the token again, since a browser sends only
  // the fields of the form submitted.
  if (answered == 0) {
    body += "<p>Nothing is answered: if the code was typed by mistake, discard the administration; no file is "
            "written.</p>\n<form method=\"post\" action=\"/staff/discard/" + std::string(id) + "\">" +
            hidden("token", token) +
            "<div class=\"buttons\"><button type=\"submit\" class=\"secondary\">Discard it</button></div></form>\n";
  }
  body += "<p><a href=\"/staff\">Back to the staff page</a> (it stays open)</p>\n";
  return document("End the administration", body);
}

// The link appears both as the anchor's target and as its text, so it can be opened or read off.
// qrSvg goes in unescaped because it is markup to be drawn; it must be a finished SVG element and
// not plain text.
std::string linkPage(std::string_view code, std::string_view link, std::string_view qrSvg) {
  std::string body = "<h1>Patient link for " + batch::htmlText(code) + "</h1>\n"
                     "<p>Open this link on the tablet, or scan the code with its camera.</p>\n"
                     "<p class=\"link\"><a id=\"patient-link\" href=\"" + batch::htmlText(link) + "\">" + batch::htmlText(link) +
                     "</a></p>\n" + std::string(qrSvg) + "\n<p><a href=\"/staff\">Back to the staff page</a></p>\n";
  return document("Patient link", body);
}

}  // namespace form
