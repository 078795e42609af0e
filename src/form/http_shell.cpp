/*
 * Routes requests and answers the patient's side of the form. Input given up on while it was read
 * goes to refusal, a head to refuseHead, and a whole request to handle, which picks a route by
 * method and decoded path. For a patient's request the service decides, and its result becomes a
 * redirect or, through patientAnswer, a page or message. Each patient answer then passes through
 * endStaffSession, so that a staff session does not live on in a patient's browser. The sessions,
 * sign-in codes and guess counts are shared between threads under lock_.
 */
#include "form/http_shell.h"

#include <algorithm>

#include "core/hex.h"
#include "form/http_answers.h"
#include "form/pages.h"
#include "form/secrets.h"

namespace form {

using namespace answers;

namespace {

/// The rest of a path after a prefix, when it is 1 to max characters of the allowed ones.
std::optional<std::string> tail(const std::string& path, std::string_view prefix, std::string_view allowed,
                                std::size_t exact, std::size_t max) {
  // A path equal to the prefix is refused here, so the rest has at least one character. An exact
  // of 16 lets only that length pass; an exact of 0 lifts the test and leaves max alone to bound
  // the length.
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rest = path.substr(prefix.size());
  if (rest.size() > max || (exact != 0 && rest.size() != exact)) return std::nullopt;
  if (rest.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  return rest;
}

constexpr std::string_view HEX = core::HEX_DIGITS;
constexpr std::string_view TICKET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

std::string printable(const std::string& line) {
  std::string text;
  auto escape = [&text](unsigned char byte) { core::appendByteEscape(text, "\\x", byte); };
  for (std::size_t i = 0; i < line.size();) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x80) {
      // C0, DEL, and the backslash itself, so that an escape in the log is always ours.
      if (byte < 0x20 || byte == 0x7f || byte == '\\') escape(byte);
      else text += static_cast<char>(byte);
      ++i;
      continue;
    }
    // The lead byte tells how long the sequence should be: 0xE2 means 3. A continuation byte such
    // as 0x85 in this place gets 1, and is escaped alone below.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    const std::string_view sequence = std::string_view(line).substr(i, length);
    // substr stops at the end of the line, so a sequence cut short is smaller than length and not
    // whole; then one byte is escaped and reading goes on with the next. The range tests below
    // compare bytes, which in UTF-8 gives the order of the code points.
    const bool whole = sequence.size() == length && length > 1 && isUtf8(sequence);
    // C1 controls, the line and paragraph separators, and the bidirectional controls.
    const bool control = whole && ((length == 2 && byte == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0) ||
                                   sequence == "\u2028" || sequence == "\u2029" || sequence == "\u061c" ||
                                   sequence == "\u200e" || sequence == "\u200f" ||
                                   (sequence >= "\u202a" && sequence <= "\u202e") ||
                                   (sequence >= "\u2066" && sequence <= "\u2069"));
    if (whole && !control) {
      text += sequence;
      i += length;
    } else if (whole) {
      // All bytes of a control are escaped: U+0085 is C2 85, its second byte is below 0xA0, and it
      // comes out as two escapes.
      for (const char c : sequence) escape(static_cast<unsigned char>(c));
      i += length;
    } else {
      escape(byte);  // a byte that is no UTF-8
      ++i;
    }
  }
  return text;
}

// The service and the wording are kept as references, so both must outlive the shell.
HttpShell::HttpShell(AdministrationService& service, const ItemWording& wording, ShellSettings settings, LogLine log)
    : service_(service), wording_(wording), settings_(std::move(settings)), log_(std::move(log)) {}

Response HttpShell::refusal(HeadProblem problem, const std::string& remote) const {
  Response response;
  switch (problem) {
    case HeadProblem::TooManyLines:
      log_("request refused: too many header lines, from " + remote);
      response = message(431, "Refused", "The request has too many header lines.");
      break;
    case HeadProblem::LineTooLong:
    case HeadProblem::HeadTooLarge:
      log_("request refused: a header too large, from " + remote);
      response = message(431, "Refused", "The request's header is too large.");
      break;
    case HeadProblem::BodyTooLarge: response = message(413, "Refused", "The request is too large."); break;
    case HeadProblem::Malformed: response = message(400, "Refused", "The request cannot be served."); break;
  }
  // The request was not read to its end, so its remainder could not be told from a next request on
  // the same connection.
  response.close = true;
  return response;
}

std::optional<Response> HttpShell::refuseHead(const Request& head) const {
  // A browser gives the length of what it sends: a body without one could grow past any bound.
  if (head.headerCount("Transfer-Encoding") > 0) {
    log_("request refused: a body without a length, from " + head.remote);
    Response response = message(411, "Refused", "The request must give its length.");
    // Without a length the end of the body is unknown, so the connection cannot carry another
    // request. The same holds below, where two lengths may disagree.
    response.close = true;
    return response;
  }
  if (head.headerCount("Content-Length") > 1) {
    log_("request refused: more than one Content-Length line, from " + head.remote);
    Response response = message(400, "Refused", "The request gives its length more than once.");
    response.close = true;
    return response;
  }
  // Counted before the value is compared, because header() gives only the first line and would
  // pass over a second one.
  if (head.headerCount("Host") > 1) {
    log_("request refused: more than one Host line, from " + head.remote);
    return message(400, "Refused", "The request names more than one host.");
  }
  const std::string host = head.header("Host");
  // The whole value is compared, port included: "LocalHost:8080" is lowered and matches an entry
  // "localhost:8080", but not "localhost". Only the request's side is lowered, so an entry with
  // capitals would match nothing.
  if (std::find(settings_.allowedHosts.begin(), settings_.allowedHosts.end(), lowerCase(host)) ==
      settings_.allowedHosts.end()) {
    log_("request refused: Host '" + host + "' is not this server's, from " + head.remote);
    return message(421, "Refused", "This server is not reached by that name.");
  }
  return std::nullopt;
}

// The first route whose method and path both fit gives the answer. A known path with another
// method, such as a HEAD of "/staff", falls through to the 404.
Response HttpShell::handle(const Request& request) {
  const std::string path = request.path();
  const bool get = request.method == "GET", post = request.method == "POST";
  if (get && path == "/form.css") {
    // Fetched by every page once it is shown, after the page it replaced was put by for Back:
    // a cookie changed then makes Chromium drop that page, so that Back asks the server again.
    Response response = answer(200, std::string(styleSheet()), "text/css; charset=utf-8");
    response.headers.emplace_back("Set-Cookie", handOverCookie());
    return response;
  }
  if (get && path == "/staff") return staffHome(request);
  if (post && path == "/staff/sign-in") return staffSignIn(request);
  if (get && path == "/staff/file") return staffFileProfile(request);
  if (get && path == "/staff/open") return staffOpenList(request);
  if (post && path == "/staff/start") return staffStart(request);
  if (auto id = tail(path, "/staff/link/", HEX, 16, 16); get && id) return staffLink(request, *id);
  if (auto id = tail(path, "/staff/end/", HEX, 16, 16); post && id) return staffEnd(request, *id);
  if (auto id = tail(path, "/staff/end/", HEX, 16, 16); get && id) return staffEndQuestion(request, *id);
  if (auto id = tail(path, "/staff/write/", HEX, 16, 16); post && id) return staffWriteAgain(request, *id);
  if (auto id = tail(path, "/staff/again/", HEX, 16, 16); post && id) return staffHandOutAgain(request, *id);
  if (auto id = tail(path, "/staff/discard/", HEX, 16, 16); post && id) return staffDiscard(request, *id);
  if (auto id = tail(path, "/staff/profile/", HEX, 16, 16); get && id) return staffProfile(request, *id);
  // A ticket that passes holds only letters and digits, so later code can put it as it stands into
  // a Location, a cookie's Path and a form's action.
  if (auto ticket = tail(path, "/p/", TICKET, 0, 128); ticket && (get || post)) {
    Response response = get ? patientOpen(request, *ticket) : patientSend(request, *ticket);
    // Runs after the route, because it appends to the finished answer. It runs for a ticket that
    // the service does not know, too.
    endStaffSession(request, response);
    return response;
  }
  return message(404, "Refused", "There is no such page.");
}

// Wrong staff keys, sign-in links and patient links share one count per client address. Entries
// without a guess for over ten minutes are removed first, so an address that comes back later
// starts at 1. This takes lock_, which is not recursive: a caller must not hold it.
int HttpShell::guessDelay(const Request& request, const std::string& what) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto time = std::chrono::steady_clock::now();
  std::erase_if(guesses_, [time](const auto& entry) { return time - entry.second.last > std::chrono::minutes(10); });
  Guesses& g = guesses_[request.remote];
  g.last = time;
  ++g.count;
  log_(what + " from " + request.remote + " (" + std::to_string(g.count) + " in a row)");
  // The first wrong guess waits 250 ms, the fourth 1000 ms, and from the twelfth on the wait stays
  // at 3000 ms.
  return std::min(250 * g.count, 3000);
}

// ---- patient ----

namespace {

constexpr const char* DEVICE_COOKIE = "scl90_device";
constexpr const char* HANDOVER_COOKIE = "scl90_handover";

std::string pageLocation(const std::string& ticket, Page page) { return "/p/" + ticket + "?page=" + pageField(page); }

}  // namespace

Response HttpShell::patientOpen(const Request& request, const std::string& ticket) {
  // The device that holds the administration sees its pages again without a save: a page after
  // the one sent, Back, a reload. Any other browser takes it over, and goes on where it stands.
  const std::string cookie = request.cookie(DEVICE_COOKIE);
  // The cookie is written below as device id, dot, device key. Without a dot it is passed over and
  // the link is opened as by a new browser.
  const std::size_t dot = cookie.find('.');
  const auto fields = request.fields();
  const auto asked = fields.find("page");
  const std::optional<Page> page = asked == fields.end() ? std::nullopt : pageOfField(asked->second);
  if (dot != std::string::npos) {
    const PatientAnswer shown =
        service_.show(ticket, cookie.substr(0, dot), cookie.substr(dot + 1), page, request.remote);
    // A request that names a page gets the page itself. One without is first redirected to an
    // address that names the page, so that a reload or Back finds it again. Of the other outcomes
    // only OtherDevice goes on to open; the rest are answered here.
    if (shown.kind == PatientAnswer::Show && asked != fields.end()) return patientAnswer(request, ticket, shown);
    if (shown.kind == PatientAnswer::Show) return redirect(pageLocation(ticket, shown.page));
    if (shown.kind != PatientAnswer::OtherDevice) return patientAnswer(request, ticket, shown);
  }
  const PatientAnswer opened = service_.open(ticket, request.remote);
  if (opened.kind != PatientAnswer::Show) return patientAnswer(request, ticket, opened);
  Response response = redirect(pageLocation(ticket, opened.page));
  // The Path ties the cookie to this ticket, so two patient links opened in one browser keep
  // separate device cookies. This must come before handOver: setHeader replaces the first
  // Set-Cookie that it finds, while handOver appends its own.
  response.setHeader("Set-Cookie", std::string(DEVICE_COOKIE) + "=" + opened.administration.deviceId + "." +
                                       opened.administration.deviceKey + "; Path=/p/" + ticket +
                                       "; HttpOnly; SameSite=Strict" + (settings_.tls ? "; Secure" : ""));
  handOver(response);
  return response;
}

// May run twice on one answer: patientOpen adds the headers, then endStaffSession asks again for
// the same response. The test on the first line turns the second call into nothing.
void HttpShell::handOver(Response& response) const {
  if (!response.header("Clear-Site-Data").empty()) return;
  // Pages kept for Back are dropped by a browser when it is told to clear its cache (over HTTPS
  // and on loopback) and by Chromium when a cookie of theirs changes (over plain HTTP too).
  response.headers.emplace_back("Clear-Site-Data", "\"cache\"");
  response.headers.emplace_back("Set-Cookie", handOverCookie());
}

// The value only has to differ from the one before, so that the browser sees its cookie change; no
// code here reads it back.
std::string HttpShell::handOverCookie() const {
  return std::string(HANDOVER_COOKIE) + "=" + randomHex(8) + "; Path=/; HttpOnly; SameSite=Strict" +
         (settings_.tls ? "; Secure" : "");
}

Response HttpShell::patientSend(const Request& request, const std::string& ticket) {
  const PatientAnswer sent = service_.submit(ticket, request.fields(), request.remote);
  // Every page sent is answered by a redirect to a page that a GET shows: Back and a reload
  // show pages, never "resubmit the form".
  if (sent.kind == PatientAnswer::Show && !sent.notSaved) return redirect(pageLocation(ticket, sent.page));
  if (sent.kind == PatientAnswer::ThankYou) {
    Response response = redirect("/p/" + ticket);
    handOver(response);
    return response;
  }
  return patientAnswer(request, ticket, sent);
}

Response HttpShell::patientMessage(int status, std::string_view key) const {
  return answer(status, patientMessagePage(wording_, std::string(key) + "-title", key));
}

// Only Show leaves the switch and reaches the patient's page at the end; the other kinds return
// from their case.
Response HttpShell::patientAnswer(const Request& request, const std::string& ticket, const PatientAnswer& result) {
  const bool get = request.method == "GET";
  switch (result.kind) {
    case PatientAnswer::Unknown: {
      Response response = patientMessage(404, "link-not-valid");
      // The delay is a field of the answer, so no thread waits here.
      response.delayMilliseconds = guessDelay(request, "unknown patient link");
      return response;
    }
    // Looking at a finished form again is a normal GET with 200; a page sent to it came too late
    // and gets 409.
    case PatientAnswer::Closed: return answer(get ? 200 : 409, thankYouPage(wording_));
    case PatientAnswer::EndedByStaff:
      return patientMessage(409, "ended");
    case PatientAnswer::ThankYou: return answer(200, thankYouPage(wording_));
    case PatientAnswer::Expired: return patientMessage(410, "expired");
    case PatientAnswer::Idle:
      return patientMessage(410, "closed");
    case PatientAnswer::OtherDevice:
      return patientMessage(409, "other-device");
    case PatientAnswer::StalePage:
      return patientMessage(403, "page-expired");
    case PatientAnswer::BadAnswer:
      return patientMessage(400, "bad-answer");
    case PatientAnswer::Unavailable:
      return patientMessage(503, "unavailable");
    case PatientAnswer::Show: break;
  }
  PatientView view;
  // The view holds pointers to result and to the shell's wording, so the page has to be rendered
  // before this method returns.
  view.administration = &result.administration;
  view.wording = &wording_;
  view.action = "/p/" + ticket;
  view.page = result.page;
  // The token is made from this administration and this page, so it has to be made anew for each
  // page shown.
  view.token = AdministrationService::pageToken(result.administration, result.page);
  view.notice = result.notSaved ? pageText(wording_.pages, "not-saved-notice") : result.notice;
  return answer(result.notSaved ? 503 : 200, patientPage(view));
}

}  // namespace form
