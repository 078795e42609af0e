/*
 * Serves the form over HTTP: staff start and end administrations, and a patient fills one in
 * through a link that carries a ticket. start() loads the drafts, binds the port and works out the
 * accepted host names; serve() then handles requests on worker threads until stop(). A request
 * passes the pre-routing checks, is matched to a State method and is answered with a page.
 * State::lock guards the maps and entries, while an Entry's turn puts the requests of one
 * administration in line and is taken before the lock. A patient's page goes to the draft on disk
 * first and into memory after.
 */
#include "form/server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "form/administration.h"
#include "form/folder.h"
#include "form/pages.h"
#include "form/qr_code.h"
#include "form/secrets.h"
#include "platform/connections.h"

namespace form {

namespace {

constexpr const char* STAFF_COOKIE = "scl90_staff";
constexpr std::size_t MAX_HEADERS = 64;
constexpr std::size_t MAX_BODY = 16 * 1024;
// A request that waits for a turn or sits out the delay after a wrong guess keeps its worker, so
// this bounds how many can do so before others queue.
constexpr int WORKERS = 64;
constexpr std::size_t KEEP_ALIVE_REQUESTS = 5;
constexpr std::int64_t STAFF_SESSION_SECONDS = 12 * 3600;
// Lets pages load /form.css from this server and send forms to it, while inline styles, inline
// scripts and framing are refused. staffProfile replaces it, as a profile carries its styles
// within.
constexpr std::string_view PAGE_POLICY =
    "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'; object-src 'none'";
constexpr const char* HTML = "text/html; charset=utf-8";

// Wall-clock time, because starts and expiries are kept in drafts and have to mean the same after
// a restart. The guess delays use the steady clock.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

/// A log line with every control character of the request's texts written as \xNN, so that a
/// code or a header can neither break the line nor send a terminal its escapes.
std::string printable(const std::string& line) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text;
  for (const char c : line) {
    // Without the cast, a byte above 0x7f would be negative where char is signed and count as a
    // control character. With it, UTF-8 letters pass unchanged, and a line feed becomes \x0a.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      text += "\\x";
      text += DIGITS[byte >> 4];
      text += DIGITS[byte & 0xf];
    } else {
      text += c;
    }
  }
  return text;
}

bool isWildcard(const std::string& host) { return host == "0.0.0.0" || host == "::"; }

/// Whether a --host name gives its own port: "name:8443", "[::1]:8443".
bool hasOwnPort(const std::string& name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string::npos || colon + 1 == name.size()) return false;
  if (name.find_first_not_of("0123456789", colon + 1) != std::string::npos) return false;
  // An IPv6 address has colons of its own: "::1" ends in a colon and a digit, yet its first colon
  // is not its last, so it has no port. In the bracketed form the port's colon follows "]".
  return name.front() == '[' ? name[colon - 1] == ']' : name.find(':') == colon;
}

std::string bracketed(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

/// The value of one cookie of the request; empty when it has none.
std::string cookieOf(const httplib::Request& request, std::string_view name) {
  const std::string header = request.get_header_value("Cookie");
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string_view pair(header.data() + at, end - at);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return "";
}

void sendPage(httplib::Response& response, int status, std::string html) {
  response.status = status;
  response.set_content(std::move(html), HTML);
}

/// Every <style> element's contents, as the policy's hashes allow them.
std::string stylePolicy(const std::string& html) {
  std::string sources;
  std::size_t at = 0;
  while ((at = html.find("<style", at)) != std::string::npos) {
    const std::size_t open = html.find('>', at);
    const std::size_t close = html.find("</style>", open);
    if (open == std::string::npos || close == std::string::npos) break;
    // The hash has to cover the very bytes between the tags, spaces and line breaks included, or
    // the browser drops the style.
    sources += " 'sha256-" + sha256Base64(std::string_view(html).substr(open + 1, close - open - 1)) + "'";
    at = close;
  }
  // With default-src 'none', a profile page can load nothing and run no script; the hashed styles
  // are the one exception. A page without styles gets 'none' there too.
  return "default-src 'none'; style-src" + (sources.empty() ? std::string(" 'none'") : sources) +
         "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace

// What the handlers share. files is a reference, so the file system passed in has to outlive the
// server. The wording, the staff key and the host names are set before serving starts and are read
// without the lock.
struct FormServer::State {
  FormOptions options;
  ItemWording wording;
  std::string staffKey;
  platform::FileSystem& files;
  Folder folder;
  LogLine log;
  std::unique_ptr<httplib::Server> http;
  int port = 0;
  std::vector<std::string> allowedHosts;
  std::string baseUrl;

  /// One administration and its turn: the requests of one administration are served one at a
  /// time, so that its draft is saved without the server's lock and others go on meanwhile.
  struct Entry {
    std::mutex turn;
    Administration a;  ///< read under the lock; written under the lock and the turn
  };

  std::mutex lock;  // everything below, and the folder but for the drafts' saves
  std::map<std::string, std::shared_ptr<Entry>> administrations;  // by id
  // Holds a ticket's id exactly as long as administrations holds that id; entryOf relies on it.
  std::map<std::string, std::string> byTicket;            // ticket digest -> id
  std::map<std::string, std::string> links;               // id -> patient link, for those this run made
  struct StaffSession {
    std::string csrfKey;
    std::int64_t started = 0;
  };
  std::map<std::string, StaffSession> sessions;  // cookie digest -> session

  std::mutex guessLock;
  struct Guesses {
    int count = 0;
    std::chrono::steady_clock::time_point last;
  };
  std::map<std::string, Guesses> guesses;  // by client address

  std::atomic<bool> stopping{false};
  std::thread watcher;

  State(const FormOptions& o, ItemWording w, std::string key, platform::FileSystem& f, LogLine l)
      : options(o), wording(std::move(w)), staffKey(std::move(key)), files(f), folder(f),
        log([to = std::move(l)](const std::string& line) { to(printable(line)); }) {}

  // ---- checks every request passes ----

  bool hostAllowed(const httplib::Request& request) const {
    // The list is in lower case and the match is exact, port included: "LOCALHOST:8443" finds
    // "localhost:8443".
    const std::string host = lower(request.get_header_value("Host"));
    return std::find(allowedHosts.begin(), allowedHosts.end(), host) != allowedHosts.end();
  }

  /// A wrong guess of a secret: logged, and answered later the more often the client guessed.
  void slowGuess(const httplib::Request& request, const std::string& what) {
    std::chrono::milliseconds delay{};
    {
      std::lock_guard<std::mutex> guard(guessLock);
      const auto time = std::chrono::steady_clock::now();
      // Clients quiet for more than ten minutes are forgotten, which starts their count anew and
      // keeps the map from growing without end.
      std::erase_if(guesses, [time](const auto& entry) { return time - entry.second.last > std::chrono::minutes(10); });
      Guesses& g = guesses[request.remote_addr];
      if (time - g.last > std::chrono::minutes(10)) g.count = 0;
      g.last = time;
      ++g.count;
      // 250 ms for the first guess, 1000 ms for the fourth, 3000 ms from the twelfth on.
      delay = std::chrono::milliseconds(std::min(250 * g.count, 3000));
      log(what + " from " + request.remote_addr + " (" + std::to_string(g.count) + " in a row)");
    }
    // This stands outside the block because sleeping with guessLock held would make other clients
    // wait as well.
    std::this_thread::sleep_for(delay);
  }

  // ---- staff ----

  /// The staff session of the request, under the lock; nullptr without one.
  StaffSession* sessionOf(const httplib::Request& request) {
    const std::string cookie = cookieOf(request, STAFF_COOKIE);
    if (cookie.empty()) return nullptr;
    // Sessions are filed under the cookie's digest, so the map does not hold the cookie itself.
    auto it = sessions.find(sha256Hex(cookie));
    // Age counts from the sign-in, not from the last use: after 12 hours the staff sign in again.
    // The pointer returned is good while the lock is held, as a later sign-in may erase old
    // sessions.
    if (it == sessions.end() || now() - it->second.started > STAFF_SESSION_SECONDS) return nullptr;
    return &it->second;
  }

  // Made anew from the session's key each time, so no token is stored and the same one holds for
  // the whole session.
  static std::string staffToken(const StaffSession& session) { return hmacHex(session.csrfKey, "staff-page"); }

  bool staffTokenGood(const httplib::Request& request, const StaffSession& session) {
    return sameSecret(request.get_param_value("token"), staffToken(session));
  }

  // The staff session of a request that changes something, with its page token
  // checked; null when the request was refused (the answer is sent). The lock
  // is held.
  StaffSession* staffSessionForChange(const httplib::Request& request, httplib::Response& response,
                                      const std::string& action) {
    StaffSession* session = sessionOf(request);
    if (session == nullptr) {
      refuseStaff(request, response);
      return nullptr;
    }
    // The cookie alone is not enough, since the browser adds it by itself; the token shows that
    // the form came from a page of this session.
    if (!staffTokenGood(request, *session)) {
      log(action + " refused: no valid page token, from " + request.remote_addr);
      sendPage(response, 403, messagePage("Page expired", "This page has expired. Open the staff page again."));
      return nullptr;
    }
    return session;
  }

  void refuseStaff(const httplib::Request& request, httplib::Response& response) {
    log("staff page refused without a staff session, from " + request.remote_addr);
    sendPage(response, 403,
             messagePage("Staff only", "Open the staff link that scl90-form printed when it started."));
  }

  // Needs the lock. Drops administrations that are finished, written and past their expiry,
  // together with their drafts. Open ones and those whose response file failed stay, because their
  // answers are in the draft.
  void sweepExpired() {
    const std::int64_t time = now();
    for (auto it = administrations.begin(); it != administrations.end();) {
      const Administration& a = it->second->a;
      if (a.finished != 0 && a.failure.empty() && a.expires < time) {
        // a belongs to the entry, so its id and digest are used before the erase, which may
        // destroy it.
        folder.removeDraft(a.id);
        byTicket.erase(a.ticketHash);
        links.erase(a.id);
        it = administrations.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::string dashboard(const StaffSession& session, std::string notice, std::string code = "") {
    sweepExpired();
    StaffView view;
    view.token = staffToken(session);
    view.notice = std::move(notice);
    view.code = std::move(code);
    const std::int64_t time = now();
    for (const auto& [id, entry] : administrations) {
      const Administration& a = entry->a;
      StaffRow row{a.id, a.code, answeredCount(a), a.started, a.finished, a.expires < time, links.count(id) != 0,
                   a.failure};
      (a.finished == 0 ? view.open : view.finished).push_back(row);
    }
    auto byStart = [](const StaffRow& x, const StaffRow& y) { return x.started > y.started; };
    std::sort(view.open.begin(), view.open.end(), byStart);
    std::sort(view.finished.begin(), view.finished.end(),
              [](const StaffRow& x, const StaffRow& y) { return x.finished > y.finished; });
    return staffPage(view);
  }

  void staffHome(const httplib::Request& request, httplib::Response& response) {
    // A key in the address signs the staff in: it is exchanged for a cookie, and the redirect
    // leads to an address without it.
    if (request.has_param("key")) {
      if (!sameSecret(request.get_param_value("key"), staffKey)) {
        slowGuess(request, "wrong staff key");
        sendPage(response, 403, messagePage("Staff only", "This staff link is not valid."));
        return;
      }
      const std::string cookie = randomHex(16);
      {
        std::lock_guard<std::mutex> guard(lock);
        const std::int64_t time = now();
        std::erase_if(sessions, [time](const auto& entry) { return time - entry.second.started > STAFF_SESSION_SECONDS; });
        sessions[sha256Hex(cookie)] = StaffSession{randomHex(16), time};
      }
      log("staff signed in from " + request.remote_addr);
      // Path keeps the cookie off the patient pages. Secure is left out without TLS, because a
      // browser would then not send the cookie back over http.
      response.set_header("Set-Cookie", std::string(STAFF_COOKIE) + "=" + cookie +
                                            "; Path=/staff; HttpOnly; SameSite=Strict" +
                                            (options.tlsCert.empty() ? "" : "; Secure"));
      response.set_redirect("/staff", 303);
      return;
    }
    std::lock_guard<std::mutex> guard(lock);
    StaffSession* session = sessionOf(request);
    if (session == nullptr) return refuseStaff(request, response);
    sendPage(response, 200, dashboard(*session, ""));
  }

  void staffStart(const httplib::Request& request, httplib::Response& response) {
    // Held throughout, so that two starts at once cannot both find the code free and both open it.
    std::lock_guard<std::mutex> guard(lock);
    StaffSession* session = staffSessionForChange(request, response, "start");
    if (session == nullptr) return;
    const std::string code = request.get_param_value("code");
    const bool replace = request.get_param_value("replace") == "1";
    if (code.empty()) {
      sendPage(response, 422, dashboard(*session, "Type a patient code."));
      return;
    }
    const CodeCheck check = folder.checkCode(code);
    std::string refusal;
    if (!check.refusal.empty()) {
      refusal = code + ": " + check.refusal;
    } else if (check.exists && !replace) {
      refusal = code + ": a response file of this code exists. Tick \"replace the existing file\" to replace it.";
    } else {
      for (const auto& [id, other] : administrations) {
        // Compares the places the codes lead to, not their spelling, so two codes that share a
        // place cannot be open together.
        if (other->a.finished == 0 && folder.checkCode(other->a.code).place == check.place) {
          refusal = code + ": an administration of this code is open already.";
        }
      }
    }
    if (!refusal.empty()) {
      // Each refusal begins with the code and ": ", which the log line gives already; for code
      // "A1" the first 4 characters are cut.
      log("start refused for code " + code + ": " + refusal.substr(code.size() + 2));
      sendPage(response, 422, dashboard(*session, refusal, code));
      return;
    }
    Administration a;
    a.id = randomHex(8);
    a.code = code;
    a.replace = replace;
    // The ticket goes into the link, while the administration gets its digest, so the link cannot
    // be rebuilt from a draft after a restart.
    const std::string ticket = randomHex(16);
    a.ticketHash = sha256Hex(ticket);
    a.started = now();
    a.expires = a.started + static_cast<std::int64_t>(options.ticketHours * 3600);
    // Saved before it enters the maps, so a failed save leaves no administration behind in memory.
    if (const std::string error = folder.saveDraft(a); !error.empty()) {
      log("start of code " + code + " failed: draft not saved: " + error);
      sendPage(response, 500, dashboard(*session, code + ": the draft could not be saved: " + error, code));
      return;
    }
    administrations[a.id] = std::make_shared<Entry>();
    administrations[a.id]->a = a;
    byTicket[a.ticketHash] = a.id;
    links[a.id] = baseUrl + "/p/" + ticket;
    log("started code " + code + (replace ? " (replacing its file)" : ""));
    // 303 makes the browser fetch the link page with GET, so reloading it does not start another
    // administration.
    response.set_redirect("/staff/link/" + a.id, 303);
  }

  void staffLink(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> guard(lock);
    if (sessionOf(request) == nullptr) return refuseStaff(request, response);
    const std::string id = request.matches[1];
    auto a = administrations.find(id);
    auto link = links.find(id);
    if (a == administrations.end() || link == links.end() || a->second->a.finished != 0) {
      sendPage(response, 404, messagePage("No link", "There is no open administration with a link to show."));
      return;
    }
    sendPage(response, 200,
             linkPage(a->second->a.code, link->second, qrCodeSvg(link->second, "QR code of the patient link")));
  }

  /// Ends an administration: the response file is written; the failure's text, empty when it was.
  std::string finish(Administration& a) {
    // Callers hold the turn and the lock. finished is set even when the response file fails, which
    // closes the patient's link; failure then tells the two outcomes apart on the staff page and
    // in sweepExpired.
    a.failure = folder.writeResponse(a);
    a.finished = now();
    links.erase(a.id);
    if (a.failure.empty()) {
      log("finished code " + a.code + ": response file written, " + std::to_string(answeredCount(a)) +
          " items answered");
    } else {
      log("finished code " + a.code + ": response file NOT written: " + a.failure + " (answers kept in the draft)");
    }
    // Saved again so that the draft carries the end and the failure too. An error here is logged
    // and does not change the result.
    if (const std::string error = folder.saveDraft(a); !error.empty()) {
      log("draft of code " + a.code + " not saved: " + error);
    }
    return a.failure;
  }

  void staffEnd(const httplib::Request& request, httplib::Response& response) {
    std::shared_ptr<Entry> entry;
    {
      // The lock is let go after this block because the turn has to come first: patientSend holds
      // the turn while it asks for the lock, so waiting for a turn with the lock held could block
      // both for good.
      std::lock_guard<std::mutex> guard(lock);
      if (staffSessionForChange(request, response, "end") == nullptr) return;
      auto it = administrations.find(request.matches[1]);
      if (it != administrations.end()) entry = it->second;
    }
    // A page of the patient's that is being saved goes first.
    std::unique_lock<std::mutex> turn;
    if (entry) turn = std::unique_lock<std::mutex>(entry->turn);
    std::lock_guard<std::mutex> guard(lock);
    // Looked up again, as the session may have been erased while the lock was free.
    StaffSession* session = sessionOf(request);
    if (session == nullptr) return refuseStaff(request, response);
    // The patient may have finished while this request waited for the turn.
    if (!entry || entry->a.finished != 0) {
      sendPage(response, 404, dashboard(*session, "That administration is not open."));
      return;
    }
    Administration& a = entry->a;
    log("code " + a.code + " ended by the staff");
    const std::string failure = finish(a);
    sendPage(response, 200,
             dashboard(*session, failure.empty() ? a.code + ": ended, the response file is written."
                                                 : a.code + ": ended, but not saved: " + failure));
  }

  void staffProfile(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> guard(lock);
    if (sessionOf(request) == nullptr) return refuseStaff(request, response);
    auto it = administrations.find(request.matches[1]);
    if (it == administrations.end() || it->second->a.finished == 0 || !it->second->a.failure.empty()) {
      sendPage(response, 404, messagePage("No profile", "That administration has no response file."));
      return;
    }
    Folder::Profile profile = folder.profile(it->second->a.code);
    if (!profile.failure.empty()) {
      sendPage(response, 500, messagePage("No profile", it->second->a.code + ": " + profile.failure));
      return;
    }
    // set_header adds a line and does not replace one. With two policies sent, a browser applies
    // both, and the default one would refuse the profile's inline styles.
    response.headers.erase("Content-Security-Policy");
    response.set_header("Content-Security-Policy", stylePolicy(profile.html));
    sendPage(response, 200, std::move(profile.html));
  }

  // ---- patient ----

  static std::string pageToken(const Administration& a, int page) {
    // Bound to the page and to the opening: a token of page 3 does not fit page 4, and the new
    // deviceKey of each opening ends the tokens before it.
    return hmacHex(a.deviceKey, a.deviceId + ":" + std::to_string(page));
  }

  std::string renderPatient(const Administration& a, const std::string& ticket, int page, std::string notice = "") {
    PatientView view;
    view.administration = &a;
    view.wording = &wording;
    view.action = "/p/" + ticket;
    view.page = page;
    view.token = pageToken(a, page);
    view.notice = std::move(notice);
    return patientPage(view);
  }

  /// The entry of a ticket; empty for a ticket that is not one.
  std::shared_ptr<Entry> entryOf(const std::string& ticket) {
    // The lock covers the lookup alone. The shared pointer keeps the entry alive afterwards, while
    // the caller waits for its turn, even if sweepExpired drops it from the map.
    std::lock_guard<std::mutex> guard(lock);
    auto id = byTicket.find(sha256Hex(ticket));
    return id == byTicket.end() ? nullptr : administrations.at(id->second);
  }

  /// The refusal of a link that is finished or expired, sent; false when the link is open.
  bool closedLink(const httplib::Request& request, httplib::Response& response, const Administration& a) {
    if (a.finished != 0) {
      // Opening a finished link again is no error, but a page sent to it is not saved, so that
      // answer is 409.
      sendPage(response, request.method == "GET" ? 200 : 409, thankYouPage());
      return true;
    }
    if (a.expires < now()) {
      log("expired link of code " + a.code + " used, from " + request.remote_addr);
      sendPage(response, 410, messagePage("Link expired", "This link has expired. Please ask the staff."));
      return true;
    }
    return false;
  }

  void refuseTicket(const httplib::Request& request, httplib::Response& response) {
    slowGuess(request, "unknown patient link");
    sendPage(response, 404, messagePage("Link not valid", "This link is not valid. Please ask the staff."));
  }

  /// The administration as it stands, read under the lock.
  Administration current(Entry& entry) {
    // A copy lets the caller work and write to disk without the lock. It stays true because
    // changes need the turn, which the caller holds.
    std::lock_guard<std::mutex> guard(lock);
    return entry.a;
  }

  void patientOpen(const httplib::Request& request, httplib::Response& response) {
    const std::string ticket = request.matches[1];
    const std::shared_ptr<Entry> entry = entryOf(ticket);
    if (!entry) return refuseTicket(request, response);
    // Taken before the copy, so that a page still being saved is in it.
    std::lock_guard<std::mutex> turn(entry->turn);
    const Administration a = current(*entry);
    if (closedLink(request, response, a)) return;
    // Changes are made on a second copy and shared after the save, so a failed save leaves the
    // form in memory as it was, with the earlier device still valid.
    Administration next = a;
    // Each opening gets a new device id and key, so pages shown by an earlier opening are refused
    // from then on, even on the same tablet.
    next.deviceId = randomHex(8);
    next.deviceKey = randomHex(16);
    if (const std::string error = folder.saveDraft(next); !error.empty()) {
      log("opening of code " + a.code + " failed: draft not saved: " + error);
      sendPage(response, 503, messagePage("Not available", "The form cannot be opened just now. Please tell the staff."));
      return;
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      entry->a = next;
    }
    log(std::string(a.deviceId.empty() ? "opened" : "taken over on another device") + ": code " + a.code + ", from " +
        request.remote_addr);
    sendPage(response, 200, renderPatient(next, ticket, resumePage(next)));
  }

  void patientSend(const httplib::Request& request, httplib::Response& response) {
    const std::string ticket = request.matches[1];
    const std::shared_ptr<Entry> entry = entryOf(ticket);
    if (!entry) return refuseTicket(request, response);
    std::lock_guard<std::mutex> turn(entry->turn);
    const Administration a = current(*entry);
    if (closedLink(request, response, a)) return;

    const std::string pageText = request.get_param_value("page");
    int page = -1;
    // Compares with the text of each valid number, so "03", "3x" or a missing field leaves -1,
    // which is refused below.
    for (int p = 0; p <= REVIEW_PAGE; ++p) page = pageText == std::to_string(p) ? p : page;
    // Tested before the token, as another opening changes the key too and the patient would read
    // that the page expired. The empty id matters: before the first opening, a missing field would
    // equal it.
    if (request.get_param_value("device") != a.deviceId || a.deviceId.empty()) {
      log("page of code " + a.code + " refused: the form was opened on another device, from " + request.remote_addr);
      sendPage(response, 409,
               messagePage("Opened on another device",
                           "This page was not saved: this form was opened on another device."));
      return;
    }
    if (page < 0 || !sameSecret(request.get_param_value("token"), pageToken(a, page))) {
      log("page of code " + a.code + " refused: no valid page token, from " + request.remote_addr);
      sendPage(response, 403, messagePage("Page expired", "This page was not saved. Open the link again to go on."));
      return;
    }
    Administration next = a;
    if (page >= 1 && page <= PAGE_COUNT) {
      for (int item = firstItemOf(page); item <= lastItemOf(page); ++item) {
        const std::string name = "item" + std::to_string(item);
        const std::string value = request.get_param_value(name);
        // A browser leaves out a group without a choice, so a missing field clears the item. A
        // field that is there but empty is not a choice and falls through to the refusal.
        if (value.empty() && !request.has_param(name)) {
          next.answers[item - 1] = UNANSWERED;
        } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '4') {
          next.answers[item - 1] = static_cast<float>(value[0] - '0');
        } else {
          sendPage(response, 400, messagePage("Not saved", "This page holds an answer that is not one of the choices."));
          return;
        }
      }
    }
    // Pages 0 to PAGE_COUNT are marked as sent, with or without answers; the last page gets no
    // mark.
    if (page <= PAGE_COUNT) next.pagesSent[page] = true;
    const std::string go = request.get_param_value("go");
    // From page 3, "back" gives 2, "page7" gives 7, and anything else, "finish" included, gives 4.
    // On the last page "finish" gives -1, which ends the form below. Going back from page 0 stays
    // at 0.
    int target = page;
    if (go == "back") target = std::max(page - 1, 0);
    else if (go.rfind("page", 0) == 0 && go.size() == 5 && go[4] >= '1' && go[4] <= '9') target = go[4] - '0';
    else if (go == "finish" && page == REVIEW_PAGE) target = -1;
    else target = std::min(page + 1, REVIEW_PAGE);

    // Durable before acknowledged: the next page is shown only once this one is on disk.
    if (const std::string error = folder.saveDraft(next); !error.empty()) {
      log("page " + std::to_string(page) + " of code " + a.code + " not saved: " + error);
      sendPage(response, 503, renderPatient(a, ticket, page, "Your answers on this page could not be saved. Please try again, or tell the staff."));
      return;
    }
    if (page >= 1 && page <= PAGE_COUNT) log("page " + std::to_string(page) + " saved: code " + a.code);
    // Taken after the save, so that others are not held up by the disk; the turn has kept other
    // requests of this form from changing the entry meanwhile.
    std::lock_guard<std::mutex> guard(lock);
    entry->a = next;
    if (target < 0) {
      // Works on the shared entry, not on next, so that the end and a failure are seen by other
      // requests. The patient is thanked either way, and the staff page shows a failed write.
      finish(entry->a);
      sendPage(response, 200, thankYouPage());
      return;
    }
    sendPage(response, 200, renderPatient(next, ticket, target));
  }

  // ---- set-up ----

  void routes() {
    httplib::Server& s = *http;
    s.new_task_queue = [] { return new httplib::ThreadPool(WORKERS); };
    s.set_payload_max_length(MAX_BODY);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    s.set_keep_alive_timeout(5);
    // A connection serves a few requests and is closed: a client that holds one much longer
    // than those take is a slow one, which the connection watch drops.
    s.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
    s.set_default_headers({
        {"Cache-Control", "no-store"},
        {"Content-Security-Policy", std::string(PAGE_POLICY)},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Content-Type-Options", "nosniff"},
    });
    // Runs before the body is read and before a route is chosen. Handled ends the request with the
    // page set here.
    s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      if (request.headers.size() > MAX_HEADERS) {
        log("request refused: " + std::to_string(request.headers.size()) + " header lines, from " + request.remote_addr);
        sendPage(response, 431, messagePage("Refused", "The request has too many header lines."));
        return httplib::Server::HandlerResponse::Handled;
      }
      // A browser gives the length of what it sends: a body without one could grow past any bound.
      if (request.has_header("Transfer-Encoding")) {
        log("request refused: a body without a length, from " + request.remote_addr);
        // The unread body could otherwise be taken for the next request on this connection.
        response.set_header("Connection", "close");
        sendPage(response, 411, messagePage("Refused", "The request must give its length."));
        return httplib::Server::HandlerResponse::Handled;
      }
      if (request.get_header_value<std::uint64_t>("Content-Length") > MAX_BODY) {
        response.set_header("Connection", "close");
        sendPage(response, 413, messagePage("Refused", "The request is too large."));
        return httplib::Server::HandlerResponse::Handled;
      }
      // hostAllowed looks at one Host line, so a second one would go unseen.
      if (request.get_header_value_count("Host") > 1) {
        log("request refused: more than one Host line, from " + request.remote_addr);
        sendPage(response, 400, messagePage("Refused", "The request names more than one host."));
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!hostAllowed(request)) {
        log("request refused: Host '" + request.get_header_value("Host") + "' is not this server's, from " +
            request.remote_addr);
        sendPage(response, 421, messagePage("Refused", "This server is not reached by that name."));
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
      // Error pages from the handlers already have a body and stay as they are; this fills in for
      // the library's own errors, such as an unknown path.
      if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
      const std::string text = response.status == 413 ? "The request is too large."
                               : response.status == 404 ? "There is no such page."
                                                        : "The request cannot be served.";
      response.set_content(messagePage("Refused", text), HTML);
      return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([this](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
      log("internal error while serving a request");
      sendPage(response, 500, messagePage("Error", "The server met an error. Please tell the staff."));
    });
    s.Get("/form.css", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(styleSheet()), "text/css; charset=utf-8");
    });
    s.Get("/staff", [this](const httplib::Request& q, httplib::Response& r) { staffHome(q, r); });
    s.Post("/staff/start", [this](const httplib::Request& q, httplib::Response& r) { staffStart(q, r); });
    // 16 hex digits are what randomHex(8) makes. The whole path has to match, so another shape
    // ends as an unknown page.
    s.Get("/staff/link/([0-9a-f]{16})", [this](const httplib::Request& q, httplib::Response& r) { staffLink(q, r); });
    s.Post("/staff/end/([0-9a-f]{16})", [this](const httplib::Request& q, httplib::Response& r) { staffEnd(q, r); });
    s.Get("/staff/profile/([0-9a-f]{16})",
          [this](const httplib::Request& q, httplib::Response& r) { staffProfile(q, r); });
    s.Get("/p/([0-9A-Za-z]{1,128})", [this](const httplib::Request& q, httplib::Response& r) { patientOpen(q, r); });
    s.Post("/p/([0-9A-Za-z]{1,128})", [this](const httplib::Request& q, httplib::Response& r) { patientSend(q, r); });
  }

  // Needs the bound port. Builds the names that a Host header may carry and the address that links
  // begin with.
  void hosts() {
    const std::string portText = std::to_string(port);
    auto allow = [&](const std::string& host) { allowedHosts.push_back(lower(bracketed(host) + ":" + portText)); };
    std::vector<std::string> own;
    if (isWildcard(options.listenHost)) own = platform::interfaceAddresses();
    else own.push_back(options.listenHost);
    for (const std::string& address : own) {
      allow(address);
      if (platform::isLoopbackAddress(address)) allow("localhost");
    }
    for (const std::string& name : options.hosts) {
      if (hasOwnPort(name)) allowedHosts.push_back(lower(name));
      else allow(name);
    }
    // Browsers leave the default port out of the Host header: with http on port 80, "localhost:80"
    // has to be accepted as "localhost" too.
    const bool defaultPort = (options.tlsCert.empty() && port == 80) || (!options.tlsCert.empty() && port == 443);
    if (defaultPort) {
      const std::size_t count = allowedHosts.size();
      for (std::size_t i = 0; i < count; ++i) {
        allowedHosts.push_back(allowedHosts[i].substr(0, allowedHosts[i].size() - portText.size() - 1));
      }
    }
    // Links need one address that the tablet can reach: the first --host name, else the address
    // listened on. A wildcard gives way to the first IPv4 address that is not loopback, with
    // loopback as the last resort.
    std::string urlHost = options.listenHost;
    if (!options.hosts.empty()) {
      urlHost = options.hosts.front();
    } else if (isWildcard(urlHost)) {
      urlHost = "127.0.0.1";
      for (const std::string& address : own) {
        if (!platform::isLoopbackAddress(address) && address.find(':') == std::string::npos) {
          urlHost = address;
          break;
        }
      }
    }
    const bool hasPort = !options.hosts.empty() && hasOwnPort(urlHost);
    baseUrl = std::string(options.tlsCert.empty() ? "http" : "https") + "://" +
              (hasPort ? urlHost : bracketed(urlHost) + (defaultPort ? "" : ":" + portText));
  }
};

FormServer::FormServer(const FormOptions& options, ItemWording wording, std::string staffKey,
                       platform::FileSystem& files, LogLine log)
    : state_(std::make_unique<State>(options, std::move(wording), std::move(staffKey), files, std::move(log))) {}

// The watcher thread uses State, and destroying a thread that is still joinable ends the program,
// so it is told to stop and awaited first.
FormServer::~FormServer() {
  stop();
  if (state_->watcher.joinable()) state_->watcher.join();
}

// Returns why it failed, or an empty text. The server's own threads do not run yet, so the maps
// are filled without the lock.
std::string FormServer::start() {
  State& s = *state_;
  const DraftScan scan = s.folder.loadDrafts();
  for (const Administration& a : scan.administrations) {
    s.administrations[a.id] = std::make_shared<State::Entry>();
    s.administrations[a.id]->a = a;
    s.byTicket[a.ticketHash] = a.id;
  }
  for (const std::string& name : scan.unreadable) s.log("draft " + name + " cannot be read; it is left as it is");
  if (!scan.administrations.empty()) {
    s.log("resumed " + std::to_string(scan.administrations.size()) + " administration(s) from their drafts");
  }
  if (s.options.tlsCert.empty()) {
    s.http = std::make_unique<httplib::Server>();
  } else {
    s.http = std::make_unique<httplib::SSLServer>(s.options.tlsCert.c_str(), s.options.tlsKey.c_str());
    if (!s.http->is_valid()) return "cannot use the TLS certificate and key given";
  }
  s.routes();
  if (s.options.port == 0) {
    s.port = s.http->bind_to_any_port(s.options.listenHost);
    if (s.port <= 0) return "cannot listen on " + bracketed(s.options.listenHost) + ":0";
  } else {
    if (!s.http->bind_to_port(s.options.listenHost, s.options.port)) {
      return "cannot listen on " + bracketed(s.options.listenHost) + ":" + std::to_string(s.options.port);
    }
    s.port = s.options.port;
  }
  // After the bind, because with port 0 the system picks the port, and the names and links contain
  // the real one.
  s.hosts();
  return "";
}

int FormServer::port() const { return state_->port; }

// Complete once start() has succeeded. It carries the key, so whoever has this text can sign in.
std::string FormServer::staffUrl() const { return state_->baseUrl + "/staff?key=" + state_->staffKey; }

std::string FormServer::listeningText() const {
  return bracketed(state_->options.listenHost) + ":" + std::to_string(state_->port);
}

bool FormServer::serve() {
  State& s = *state_;
  // Runs beside the blocking listen below. It looks at stopping between sweeps, so it ends about
  // 250 ms after stop() at the latest, plus the time of a sweep.
  s.watcher = std::thread([&s] {
    platform::ConnectionWatch watch(s.port, std::chrono::seconds(s.options.connectionSeconds));
    while (!s.stopping) {
      if (const int dropped = watch.sweep(); dropped > 0) {
        s.log(std::to_string(dropped) + " connection(s) open longer than " +
              std::to_string(s.options.connectionSeconds) + " s dropped");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  const bool served = s.http->listen_after_bind();
  // A listen that ended because of stop() counts as success.
  return served || s.stopping;
}

void FormServer::stop() {
  // Set before the listener is stopped, so that serve() finds it true when the listen returns.
  // Without a start() there is no http yet.
  state_->stopping = true;
  if (state_->http) state_->http->stop();
}

}  // namespace form
