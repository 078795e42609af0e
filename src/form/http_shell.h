#pragma once
// The form's HTTP shell over the administration service: the routes, the
// checks every request passes (Host, the bounds of its head), the security
// headers of every answer, the staff's sessions and their page tokens, and the
// delay of wrong guesses. Requests and answers are plain values; the network
// layer reads and writes them.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "form/http_message.h"
#include "form/item_wording.h"
#include "form/service.h"

namespace form {

/// The bounds of a request, checked while it is read.
struct RequestBounds {
  std::size_t headerLines = 64;    ///< header lines of a head
  std::size_t lineBytes = 8192;    ///< bytes of one header line
  std::size_t headBytes = 32768;   ///< bytes of the whole head
  std::size_t bodyBytes = 16384;   ///< bytes of a body
};

/// Why the network layer refused a request before it was read whole.
enum class HeadProblem { TooManyLines, LineTooLong, HeadTooLarge, BodyTooLarge, Malformed };

struct ShellSettings {
  bool tls = false;
  std::vector<std::string> allowedHosts;  ///< the Host values accepted, lower case
  std::string baseUrl;                    ///< "http://host:port", for the patient links
  std::string staffKey;
};

class HttpShell {
 public:
  HttpShell(AdministrationService& service, const ItemWording& wording, ShellSettings settings, LogLine log);

  /// The answer to a request that the network layer refused while reading it.
  Response refusal(HeadProblem problem, const std::string& remote) const;

  /// The refusal of a request whose head has been read, before its body is; empty when it goes on.
  std::optional<Response> refuseHead(const Request& head) const;

  /// The answer to a whole request (its head passed refuseHead). Safe from several threads.
  Response handle(const Request& request);

  /// The path of a new sign-in link ("/staff?signin=CODE"): it signs in once, within 12 hours.
  std::string newSignInPath();

 private:
  struct StaffSession {
    std::string csrfKey;
    std::int64_t started = 0;
    // What the last action said, shown once by the staff page it redirects to.
    std::string notice;
    int noticeStatus = 200;
    std::string code;  ///< a refused code, kept for the form
    bool nameRules = false;  ///< the code was refused for its name
  };
  struct Guesses {
    int count = 0;
    std::chrono::steady_clock::time_point last;
  };

  Response staffHome(const Request& request);
  Response staffSignIn(const Request& request);
  /// A new session: its cookie on a redirect to the staff page.
  Response signedIn(const Request& request, const std::string& how);
  /// The page that asks for the staff key, with a refusal's status and delay.
  Response signInRefused(const Request& request, const std::string& what, std::string_view text);
  /// A staff cookie sent with a patient's request ends its session: a shared tablet.
  void endStaffSession(const Request& request, Response& response);
  Response staffStart(const Request& request);
  Response staffLink(const Request& request, const std::string& id);
  Response staffEnd(const Request& request, const std::string& id);
  /// GET /staff/open: the open administrations alone, refreshed by the browser.
  Response staffOpenList(const Request& request);
  /// GET /staff/end/ID: the question before an end.
  Response staffEndQuestion(const Request& request, const std::string& id);
  Response staffWriteAgain(const Request& request, const std::string& id);
  Response staffHandOutAgain(const Request& request, const std::string& id);
  Response staffDiscard(const Request& request, const std::string& id);
  Response staffProfile(const Request& request, const std::string& id);
  Response patientOpen(const Request& request, const std::string& ticket);
  /// The browser passes to another person (a patient link opened on it, a form finished): the
  /// pages that it keeps for Back, another patient's answers or the staff's, are dropped.
  void handOver(Response& response) const;
  /// A new value of a cookie of every page, which no request needs.
  std::string handOverCookie() const;
  Response patientSend(const Request& request, const std::string& ticket);
  Response patientAnswer(const Request& request, const std::string& ticket, const PatientAnswer& answer);
  /// A page of one message that a patient may see: the texts of KEY-title and KEY.
  Response patientMessage(int status, std::string_view key) const;

  std::optional<StaffSession> sessionOf(const Request& request);
  /// The session of a request that changes something, with its page token checked; the refusal otherwise.
  std::optional<Response> refuseChange(const Request& request, const std::string& action, StaffSession& session);
  Response refuseStaff(const Request& request) const;
  /// An action's outcome: kept in the session, and a redirect to the staff page that shows it once.
  Response notify(const Request& request, int status, const std::string& notice, const std::string& code = "",
                  bool nameRules = false);
  Response dashboard(const StaffSession& session, int status, const std::string& notice, const std::string& code = "",
                     const std::string& filter = "", bool nameRules = false);
  Response staffFileProfile(const Request& request);
  /// A wrong guess of a secret: logged, and answered later the more often the client guessed.
  int guessDelay(const Request& request, const std::string& what);

  AdministrationService& service_;
  const ItemWording& wording_;
  ShellSettings settings_;
  LogLine log_;
  std::mutex lock_;  ///< the sessions and the guesses
  std::map<std::string, StaffSession> sessions_;  ///< by the cookie's digest
  std::map<std::string, Guesses> guesses_;        ///< by client address
  std::map<std::string, std::int64_t> signIns_;   ///< sign-in codes not yet used, by digest: their ends
};

/// The log's form of a line: C0 and C1 controls, DEL, the line and paragraph separators, the
/// bidirectional controls, the backslash and bytes that are no UTF-8 written as \xNN (each byte).
std::string printable(const std::string& line);

}  // namespace form
