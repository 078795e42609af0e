/*
 * Serves the staff: signing in, the list of administrations and the actions on them. A sign-in by
 * key or by one-time link stores a session under the digest of a random cookie. Routes that only
 * read ask sessionOf; routes that change something go through refuseChange, which also checks a
 * page token made from the session's key. An accepted action ends in a redirect, often through
 * notify, which leaves a notice in the session for staffHome to show once. The sessions and
 * sign-in codes are guarded by lock_, taken in short blocks that end before another locking method
 * is called.
 */
#include <algorithm>

#include "form/http_answers.h"
#include "form/http_shell.h"
#include "form/pages.h"
#include "form/qr_code.h"
#include "form/secrets.h"

// The staff's routes of the shell: signing in, the sessions and their tokens, the staff page
// and its actions.

namespace form {

using namespace answers;

// ---- staff ----

std::optional<HttpShell::StaffSession> HttpShell::sessionOf(const Request& request) {
  const std::string cookie = request.cookie(STAFF_COOKIE);
  if (cookie.empty()) return std::nullopt;
  std::lock_guard<std::mutex> guard(lock_);
  // The sessions are keyed by digest, so the map does not hold the cookie's own value.
  auto it = sessions_.find(sha256Hex(cookie));
  // The age counts from the sign-in, and no request renews it. An expired session is only passed
  // over here; signedIn removes it from the map.
  if (it == sessions_.end() || now() - it->second.started > STAFF_SESSION_SECONDS) return std::nullopt;
  // A copy, so the caller can read it after the lock is released. A change to the copy is not
  // stored, which is why notify looks the session up again.
  return it->second;
}

Response HttpShell::refuseStaff(const Request& request) const {
  log_("staff page refused without a staff session, from " + request.remote);
  return answer(403, signInPage("Sign in with the staff key, or open a sign-in link that scl90-form printed "
                                "(kill -USR1 its process prints a new one)."));
}

// An empty result means that the change may go on, and only then has session been filled.
std::optional<Response> HttpShell::refuseChange(const Request& request, const std::string& action,
                                                StaffSession& session) {
  const std::optional<StaffSession> found = sessionOf(request);
  if (!found) return refuseStaff(request);
  const auto fields = request.fields();
  const auto token = fields.find("token");
  // The token is not stored but computed again from the session's key and the label "staff-page".
  // The places that put a token into a page must use the same label, or their forms are refused
  // here.
  if (token == fields.end() || !sameSecret(token->second, hmacHex(found->csrfKey, "staff-page"))) {
    log_(action + " refused: no valid page token, from " + request.remote);
    return message(403, "Page expired", "This page has expired. Open the staff page again.");
  }
  session = *found;
  return std::nullopt;
}

Response HttpShell::notify(const Request& request, int status, const std::string& notice, const std::string& code,
                           bool nameRules) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = sessions_.find(sha256Hex(request.cookie(STAFF_COOKIE)));
    // The session may have ended since it was checked. The notice is then dropped, and the
    // redirect leads to the sign-in page.
    if (it != sessions_.end()) {
      it->second.notice = notice;
      // The status waits together with the notice: a refused start is answered by a redirect, and
      // the staff page that follows it carries the 422.
      it->second.noticeStatus = status;
      it->second.code = code;
      it->second.nameRules = nameRules;
    }
  }
  return redirect("/staff");
}

Response HttpShell::dashboard(const StaffSession& session, int status, const std::string& notice,
                              const std::string& code, const std::string& filter, bool nameRules) {
  StaffView view;
  view.token = hmacHex(session.csrfKey, "staff-page");
  view.notice = notice;
  view.code = code;
  view.nameRules = nameRules;
  for (const platform::DirectoryFile& file : service_.folderFiles(filter, 500)) {
    view.files.push_back(StaffView::File{file.name, file.modified});
  }
  view.filter = filter;
  // A finished time of 0 marks an open administration, here and in the routes below, so each one
  // lands in exactly one of the two lists.
  for (const AdministrationSummary& a : service_.list()) {
    const StaffRow row{a.id, a.code, a.answered, a.started, a.finished, a.expired, a.idle, a.linkKnown, a.failure,
                       a.fileName};
    (a.finished == 0 ? view.open : view.finished).push_back(row);
  }
  return answer(status, staffPage(view));
}

Response HttpShell::staffOpenList(const Request& request) {
  const std::optional<StaffSession> session = sessionOf(request);
  if (!session) return refuseStaff(request);
  // The session's notice is left alone here, so that fetching this list does not use up what the
  // staff page still has to show.
  StaffView view;
  view.token = hmacHex(session->csrfKey, "staff-page");
  for (const AdministrationSummary& a : service_.list()) {
    if (a.finished != 0) continue;
    view.open.push_back(StaffRow{a.id, a.code, a.answered, a.started, a.finished, a.expired, a.idle, a.linkKnown,
                                 a.failure, a.fileName});
  }
  return answer(200, openListPage(view));
}

namespace {

/// A profile's page with a way back to the staff page, at the top of its body.
std::string withWayBack(std::string html) {
  const std::size_t body = html.find("<body>\n");
  // The marker is 7 characters long with its line break, so the insertion lands right behind it. A
  // page without the marker goes out unchanged.
  if (body != std::string::npos) {
    html.insert(body + 7, "<p class=\"way-back\"><a href=\"/staff\">Back to the staff page</a></p>\n");
  }
  return html;
}

}  // namespace

std::string HttpShell::newSignInPath() {
  const std::string code = randomHex(16);
  std::lock_guard<std::mutex> guard(lock_);
  const std::int64_t time = now();
  // Links that nobody opens would pile up otherwise, as staffHome erases only the code it is
  // given. A code at exactly its end time is kept here and still accepted there.
  std::erase_if(signIns_, [time](const auto& entry) { return entry.second < time; });
  // Only the digest stays on the server; the code itself leaves in the returned path and cannot be
  // shown again.
  signIns_[sha256Hex(code)] = time + STAFF_SESSION_SECONDS;
  return "/staff?signin=" + code;
}

Response HttpShell::signedIn(const Request& request, const std::string& how) {
  const std::string cookie = randomHex(16);
  {
    std::lock_guard<std::mutex> guard(lock_);
    const std::int64_t time = now();
    // Old sessions are cleared here because this is the one place that adds any, so the map does
    // not grow with sessions long expired.
    std::erase_if(sessions_, [time](const auto& entry) { return time - entry.second.started > STAFF_SESSION_SECONDS; });
    // The key for page tokens is a random value of its own, so a token in a page is not derived
    // from the cookie.
    sessions_[sha256Hex(cookie)] = StaffSession{randomHex(16), time, "", 200, "", false};
  }
  log_("staff signed in " + how + " from " + request.remote);
  Response response = redirect("/staff");
  // Path=/: a patient link opened in the same browser sends it, and so ends the session.
  response.setHeader("Set-Cookie", std::string(STAFF_COOKIE) + "=" + cookie + "; Path=/; HttpOnly; SameSite=Strict" +
                                       (settings_.tls ? "; Secure" : ""));
  return response;
}

Response HttpShell::signInRefused(const Request& request, const std::string& what, std::string_view text) {
  Response response = answer(403, signInPage(text));
  response.delayMilliseconds = guessDelay(request, what);
  return response;
}

Response HttpShell::staffHome(const Request& request) {
  const std::optional<StaffSession> session = sessionOf(request);
  // A browser with a running session is sent on before the code is looked up, so a link not yet
  // used stays usable elsewhere.
  if (request.hasQueryField("signin")) {
    // A link used before, opened again in the browser that it signed in: the staff page.
    if (session) return redirect("/staff");
    // The block below releases lock_ before signInRefused and signedIn, which both take it again;
    // holding it across those calls would deadlock.
    bool valid = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Lookup and removal happen under one lock, so two requests with the same code cannot both
      // sign in. A code past its end is removed as well.
      const auto code = signIns_.find(sha256Hex(request.fields()["signin"]));
      valid = code != signIns_.end() && code->second >= now();
      if (code != signIns_.end()) signIns_.erase(code);  // once only
    }
    if (!valid) {
      return signInRefused(request, "unknown or used sign-in link",
                           "This sign-in link is not valid: each one signs in once. Sign in with the staff key, or "
                           "ask for a new link (kill -USR1 the server's process).");
    }
    return signedIn(request, "by a sign-in link");
  }
  if (!session) return refuseStaff(request);
  // This copy keeps the notice for the page being built, while the stored one is cleared below.
  StaffSession shown = *session;
  {
    // The notice of the action that led here, once: a reload shows the page without it.
    std::lock_guard<std::mutex> guard(lock_);
    auto it = sessions_.find(sha256Hex(request.cookie(STAFF_COOKIE)));
    if (it != sessions_.end()) {
      it->second.notice.clear();
      it->second.noticeStatus = 200;
      it->second.code.clear();
      it->second.nameRules = false;
    }
  }
  return dashboard(shown, shown.noticeStatus, shown.notice, shown.code, request.fields()["filter"],
                   shown.nameRules);
}

Response HttpShell::staffSignIn(const Request& request) {
  if (!sameSecret(request.fields()["key"], settings_.staffKey)) {
    return signInRefused(request, "wrong staff key", "This staff key is not valid.");
  }
  return signedIn(request, "with the staff key");
}

// To remove the cookie, its name and Path must be the ones that signedIn set; with another Path
// the browser would keep the old one.
void HttpShell::endStaffSession(const Request& request, Response& response) {
  const std::string cookie = request.cookie(STAFF_COOKIE);
  if (cookie.empty()) return;
  bool ended = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // erase returns 0 when the session is already gone. Nothing is logged then, but the browser is
    // still told to drop the cookie.
    ended = sessions_.erase(sha256Hex(cookie)) != 0;
  }
  if (ended) log_("staff session ended: a patient link was opened in its browser, from " + request.remote);
  // Beside the device's own cookie, when the same answer sets it.
  response.headers.emplace_back("Set-Cookie", std::string(STAFF_COOKIE) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                                                  (settings_.tls ? "; Secure" : ""));
  // The staff pages that the browser keeps for Back go too (a cookie removed is not enough).
  handOver(response);
}

Response HttpShell::staffStart(const Request& request) {
  StaffSession session;
  if (auto refused = refuseChange(request, "start", session)) return *refused;
  // Not const, because [] adds an empty value for a field that was not sent.
  auto fields = request.fields();
  const std::string code = fields["code"];
  const StartResult started = service_.start(code, fields["replace"] == "1");
  // The code goes along with the refusal, so that the form can show it again for correction. A
  // failure on the server's side gives 500, a refused code 422.
  if (!started.refusal.empty()) return notify(request, started.failed ? 500 : 422, started.refusal, code, started.badName);
  return redirect("/staff/link/" + started.id);
}

Response HttpShell::staffLink(const Request& request, const std::string& id) {
  if (!sessionOf(request)) return refuseStaff(request);
  const std::optional<std::string> ticket = service_.ticketOf(id);
  if (!ticket) return message(404, "No link", "There is no open administration with a link to show.");
  // baseUrl must end without a slash: one more would give "//p/", which handle does not route. The
  // text link and the QR code are made from the same string.
  const std::string link = settings_.baseUrl + "/p/" + *ticket;
  return answer(200, linkPage(service_.codeOf(id), link, qrCodeSvg(link, "QR code of the patient link")));
}

Response HttpShell::staffEnd(const Request& request, const std::string& id) {
  StaffSession session;
  // The token is checked before the confirm field is looked at, so even the way to the question
  // needs a valid staff page.
  if (auto refused = refuseChange(request, "end", session)) return *refused;
  // The question first (a page of its own, so Back sends nothing again): an end writes a file,
  // and a code typed by mistake may be discarded.
  if (request.fields()["confirm"] != "1") return redirect("/staff/end/" + id);
  // Reached only with confirm set to 1. An end whose file could not be written still counts as an
  // end: the notice carries the failure, and staffWriteAgain is the route for another try.
  const EndResult ended = service_.end(id);
  if (!ended.found) return notify(request, 404, "That administration is not open.");
  return notify(request, 200, ended.failure.empty() ? ended.code + ": ended, the response file is written."
                                                       : ended.code + ": ended, but not saved: " + ended.failure);
}

Response HttpShell::staffEndQuestion(const Request& request, const std::string& id) {
  const std::optional<StaffSession> session = sessionOf(request);
  if (!session) return refuseStaff(request);
  // The list is searched because the question shows the code and the number of answers. An
  // administration finished in the meantime, say from another tab, is no longer asked about.
  for (const AdministrationSummary& a : service_.list()) {
    if (a.id == id && a.finished == 0) {
      return answer(200, endConfirmPage(id, a.code, a.answered, hmacHex(session->csrfKey, "staff-page")));
    }
  }
  // Rendered directly and not through notify: this is a GET with the session at hand, so no notice
  // has to survive a redirect.
  return dashboard(*session, 404, "That administration is not open.");
}

Response HttpShell::staffDiscard(const Request& request, const std::string& id) {
  StaffSession session;
  if (auto refused = refuseChange(request, "discard", session)) return *refused;
  const std::string code = service_.discard(id);
  // An empty code is the service's sign that nothing was discarded, so the code doubles as the
  // result and as the text of the notice.
  if (code.empty()) return notify(request, 404, "That administration cannot be discarded: it is not open, or has answers.");
  return notify(request, 200, code + ": discarded; no response file was written.");
}

Response HttpShell::staffHandOutAgain(const Request& request, const std::string& id) {
  StaffSession session;
  if (auto refused = refuseChange(request, "hand out again", session)) return *refused;
  const StartResult again = service_.handOutAgain(id);
  // Without an id there is no link to show. The failed flag then tells a server failure, 500 with
  // the service's reason, from an administration that is not open, 404.
  if (again.id.empty()) {
    return notify(request, again.failed ? 500 : 404, again.failed ? again.refusal : "That administration is not open.");
  }
  // Uses the id that the service returned, not the one in the path, so the page shown belongs to
  // the new hand-out.
  return redirect("/staff/link/" + again.id);
}

Response HttpShell::staffWriteAgain(const Request& request, const std::string& id) {
  StaffSession session;
  if (auto refused = refuseChange(request, "write again", session)) return *refused;
  const EndResult written = service_.writeAgain(id);
  if (!written.found) return notify(request, 404, "That administration has no answers waiting to be written.");
  return notify(request, 200, written.failure.empty() ? written.code + ": the response file is written."
                                                         : written.code + ": not saved again: " + written.failure);
}

Response HttpShell::staffFileProfile(const Request& request) {
  if (!sessionOf(request)) return refuseStaff(request);
  const std::string name = request.fields()["name"];
  Folder::Profile profile = service_.profileOfFile(name);
  // Neither a page nor a failure means that there is no such file. When a failure is given it
  // wins, even if there is html too.
  if (profile.html.empty() && profile.failure.empty()) return message(404, "No profile", "There is no such file in the folder.");
  if (!profile.failure.empty()) return message(422, "No profile", name + ": " + profile.failure);
  // Worked out before the move below, after which profile.html can no longer be relied on.
  // withWayBack adds a class but no style of its own, so the policy made from the original page
  // still fits.
  const std::string policy = stylePolicy(profile.html);
  Response response = answer(200, withWayBack(std::move(profile.html)));
  // setHeader replaces a policy that the answer may already carry. Appended beside it, both would
  // apply, because a browser enforces each policy it receives.
  response.setHeader("Content-Security-Policy", policy);
  return response;
}

Response HttpShell::staffProfile(const Request& request, const std::string& id) {
  if (!sessionOf(request)) return refuseStaff(request);
  Folder::Profile profile = service_.profile(id);
  if (profile.html.empty() && profile.failure.empty()) {
    return message(404, "No profile", "That administration has no response file.");
  }
  // A failure is 500 here and 422 in staffFileProfile: this file is found by an administration's
  // id, that one by a name taken from the request.
  if (!profile.failure.empty()) return message(500, "No profile", service_.codeOf(id) + ": " + profile.failure);
  // The order matters as in staffFileProfile: first the policy, then the move of the html.
  const std::string policy = stylePolicy(profile.html);
  Response response = answer(200, withWayBack(std::move(profile.html)));
  response.setHeader("Content-Security-Policy", policy);
  return response;
}

}  // namespace form
