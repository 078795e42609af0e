/*
 * Drives HttpShell without a network: a test builds a Request, passes it to the shell and examines
 * the Response, including the delay it asks for. The staff tests first exchange a sign-in link for
 * a session cookie and read the token from the staff page, since the staff actions need both.
 * Starting an administration redirects to a page with the patient's link; opening that link yields
 * a device cookie, and the hidden fields of each page shown go into the next post. Sessions,
 * notices and open administrations live in the fixture's shell and service, so the order of
 * requests within a test matters.
 */
#include "form/http_shell.h"

#include <gtest/gtest.h>

#include "platform/files_posix.h"
#include "support/temp_dir.h"

namespace form {
namespace {

using testing_support::TempDir;

// The shell is configured with this key, and the sign-in test posts the same one.
constexpr const char* KEY = "0123456789abcdef0123456789abcdef";

class ShellTest : public ::testing::Test {
 protected:
  TempDir dir;
  platform::PosixFileSystem files;
  Folder folder{files};
  AdministrationService service{folder, ServiceSettings{}, [](const std::string&) {}};
  ItemWording wording = numbersOnlyWording();
  // Declared before shell, whose callback appends to it, so that it exists before the shell does
  // and outlives it.
  std::vector<std::string> log;
  // Requests must name one of the two listed hosts; the address after them is the one that patient
  // links begin with.
  HttpShell shell{service, wording, ShellSettings{false, {"127.0.0.1:8090", "localhost:8090"}, "http://127.0.0.1:8090", KEY},
                  [this](const std::string& line) { log.push_back(line); }};

  static Request get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) {
    Request request{"GET", target, std::move(headers), "", "127.0.0.7"};
    // Host is added after the caller's headers. A test can therefore change it through
    // headers.back(), and a caller that passes a Host of its own gets two.
    request.headers.emplace_back("Host", "127.0.0.1:8090");
    return request;
  }
  static Request post(const std::string& target, const std::string& body, const std::string& cookie = "") {
    Request request = get(target, {{"Content-Type", "application/x-www-form-urlencoded"}});
    request.method = "POST";
    request.body = body;
    // With a cookie given, the cookie and not Host is the last header.
    if (!cookie.empty()) request.headers.emplace_back("Cookie", cookie);
    return request;
  }
  /// A staff session: its cookie, and the token of its pages.
  std::pair<std::string, std::string> signIn() {
    const Response signedIn = shell.handle(get(shell.newSignInPath()));
    const std::string setCookie = signedIn.header("Set-Cookie");
    // Cut before the first semicolon, because a browser sends back the name and value without the
    // attributes.
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    const Response page = shell.handle(get("/staff", {{"Cookie", cookie}}));
    // 20 is the length of the searched text, so the position is that of the token's first
    // character.
    const std::size_t at = page.body.find("name=\"token\" value=\"") + 20;
    return {cookie, page.body.substr(at, page.body.find('"', at) - at)};
  }
};

void expectSecurityHeaders(const Response& response, const std::string& name) {
  EXPECT_EQ(response.header("Cache-Control"), "no-store") << name;
  EXPECT_EQ(response.header("X-Frame-Options"), "DENY") << name;
  EXPECT_EQ(response.header("Referrer-Policy"), "no-referrer") << name;
  EXPECT_EQ(response.header("X-Content-Type-Options"), "nosniff") << name;
  // The policy holds further directives, so this one is searched for rather than compared with the
  // whole header.
  EXPECT_NE(response.header("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos) << name;
}

TEST_F(ShellTest, HeadsAreRefusedBeforeTheirBodiesAreRead) {
  Request chunked = post("/staff/start", "");
  chunked.headers.emplace_back("Transfer-Encoding", "chunked");
  Request twoHosts = get("/form.css", {{"Host", "evil.example"}});
  Request twoLengths = post("/staff/start", "abc");
  // Two equal lengths are still refused, and the names are recognised as the same header in spite
  // of their case.
  twoLengths.headers.emplace_back("Content-Length", "3");
  twoLengths.headers.emplace_back("content-length", "3");
  Request foreign = get("/form.css");
  foreign.headers.back().second = "evil.example:8090";
  Request noHost{"GET", "/form.css", {}, "", "127.0.0.7"};
  // Host names do not depend on case, so this head is let through although the settings list it in
  // small letters.
  Request otherCase = get("/form.css");
  otherCase.headers.back().second = "LOCALHOST:8090";
  const std::tuple<const char*, Request, int> cases[] = {
      {"a body without a length", chunked, 411},
      {"two Host lines", twoHosts, 400},
      {"two Content-Length lines", twoLengths, 400},
      {"a foreign Host", foreign, 421},
      {"no Host", noHost, 421},
  };
  for (const auto& [name, request, status] : cases) {
    const std::optional<Response> refused = shell.refuseHead(request);
    // The loop must stop here when nothing was refused, since the response is dereferenced next.
    ASSERT_TRUE(refused) << name;
    EXPECT_EQ(refused->status, status) << name;
    expectSecurityHeaders(*refused, name);
  }
  EXPECT_FALSE(shell.refuseHead(get("/form.css")));
  EXPECT_FALSE(shell.refuseHead(otherCase));
}

TEST_F(ShellTest, TheNetworksRefusalsCarryTheHeadersAndEndTheConnection) {
  // 431 stands for a head that is too large in some way, 413 for the body and 400 for what cannot
  // be parsed.
  const std::pair<HeadProblem, int> cases[] = {{HeadProblem::TooManyLines, 431},
                                               {HeadProblem::LineTooLong, 431},
                                               {HeadProblem::HeadTooLarge, 431},
                                               {HeadProblem::BodyTooLarge, 413},
                                               {HeadProblem::Malformed, 400}};
  for (const auto& [problem, status] : cases) {
    const Response response = shell.refusal(problem, "127.0.0.7");
    EXPECT_EQ(response.status, status);
    // What remains of the refused message may still be arriving, so the start of a next request on
    // this connection could not be told.
    EXPECT_TRUE(response.close);
    expectSecurityHeaders(response, std::to_string(status));
  }
  EXPECT_NE(shell.refusal(HeadProblem::TooManyLines, "x").body.find("too many header lines"), std::string::npos);
}

TEST_F(ShellTest, EveryAnswerCarriesTheSecurityHeaders) {
  // No administration exists in this fixture. The profile is still answered with 403 and not 404,
  // so the session is checked before the id.
  const std::tuple<const char*, Request, int> cases[] = {
      {"the style sheet", get("/form.css"), 200},
      {"no such page", get("/nothing"), 404},
      {"a GET of a POST route", get("/staff/start"), 404},
      {"the staff page without a session", get("/staff"), 403},
      {"a start without a session", post("/staff/start", "code=X"), 403},
      {"an unknown ticket", get("/p/" + std::string(32, 'a')), 404},
      {"a ticket with other characters", get("/p/a-b"), 404},
      {"a profile without a session", get("/staff/profile/0123456789abcdef"), 403},
  };
  for (const auto& [name, request, status] : cases) {
    const Response response = shell.handle(request);
    EXPECT_EQ(response.status, status) << name;
    expectSecurityHeaders(response, name);
  }
}

TEST_F(ShellTest, WrongGuessesAreAnsweredLaterAndLaterPerAddress) {
  std::vector<int> delays;
  // The delay is a figure in the response, so the test does not have to wait for it.
  for (int i = 0; i < 14; ++i) delays.push_back(shell.handle(get("/p/" + std::string(32, 'b'))).delayMilliseconds);
  EXPECT_EQ(delays[0], 250);
  EXPECT_EQ(delays[1], 500);
  // The fourteenth delay is held at a ceiling: steps of 250 would have reached 3500 by then, and
  // doubling far more.
  EXPECT_EQ(delays[13], 3000);
  Request elsewhere = post("/staff/sign-in", "key=" + std::string(32, '0'));
  // Another address starts again at 250, although the first one has reached the ceiling.
  elsewhere.remote = "127.0.0.8";
  const Response wrongKey = shell.handle(elsewhere);
  EXPECT_EQ(wrongKey.status, 403);
  EXPECT_EQ(wrongKey.delayMilliseconds, 250);
  // This request comes from the address with the many wrong guesses; a page that involves no guess
  // is not delayed.
  EXPECT_EQ(shell.handle(get("/form.css")).delayMilliseconds, 0);
}

TEST_F(ShellTest, ASignInLinkSignsInOnceAndTheKeyOnlyThroughTheForm) {
  const std::string link = shell.newSignInPath();
  const Response signedIn = shell.handle(get(link));
  EXPECT_EQ(signedIn.status, 303);
  EXPECT_EQ(signedIn.header("Location"), "/staff");
  const std::string cookie = signedIn.header("Set-Cookie");
  EXPECT_NE(cookie.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos);
  // The configured address is plain http, where browsers generally do not send back a cookie
  // marked Secure.
  EXPECT_EQ(cookie.find("Secure"), std::string::npos);
  const std::string session = cookie.substr(0, cookie.find(';'));
  // Used once: from another browser (or the history, once the session ended) it signs in no more.
  const Response again = shell.handle(get(link));
  EXPECT_EQ(again.status, 403);
  // A used link counts as a wrong guess and is slowed down like one.
  EXPECT_GT(again.delayMilliseconds, 0);
  EXPECT_NE(again.body.find("action=\"/staff/sign-in\""), std::string::npos);
  EXPECT_EQ(shell.handle(get(link, {{"Cookie", session}})).status, 303);  // the browser it signed in
  // The right key is refused in the query, where it would remain in the browser's history; it is
  // accepted in the body of the form.
  EXPECT_EQ(shell.handle(get(std::string("/staff?key=") + KEY)).status, 403);
  const Response byKey = shell.handle(post("/staff/sign-in", std::string("key=") + KEY));
  EXPECT_EQ(byKey.status, 303);
  EXPECT_NE(byKey.header("Set-Cookie").find("scl90_staff="), std::string::npos);
  EXPECT_EQ(shell.handle(post("/staff/sign-in", "key=" + std::string(32, '1'))).status, 403);
}

TEST_F(ShellTest, APatientLinkOpenedInTheStaffsBrowserEndsTheStaffSession) {
  const auto [session, token] = signIn();
  const Response started = shell.handle(post("/staff/start", "code=TABLET&token=" + token, session));
  const Response link = shell.handle(get(started.header("Location"), {{"Cookie", session}}));
  // The search begins at the patient-link mark, so that an earlier address on the page is not
  // taken for the patient's link.
  const std::size_t at = link.body.find("/p/", link.body.find("patient-link"));
  const std::string path = link.body.substr(at, link.body.find('"', at) - at);
  const Response opened = shell.handle(get(path, {{"Cookie", session}}));
  EXPECT_EQ(opened.status, 303);
  int cookies = 0;
  bool ended = false;
  // Several headers share the name Set-Cookie, so the list is walked instead of asking header()
  // for one value.
  for (const auto& [name, value] : opened.headers) {
    cookies += name == "Set-Cookie" ? 1 : 0;
    // An empty value with Max-Age=0 makes the browser delete the cookie; the path must equal the
    // one it was set with, or the cookie would stay.
    ended = ended || value.find("scl90_staff=; Path=/; Max-Age=0") != std::string::npos;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(cookies, 3);  // and the device's own, and the hand-over's
  // The old cookie is sent again on purpose: the session has ended in the shell too, not just in
  // the browser.
  EXPECT_EQ(shell.handle(get("/staff", {{"Cookie", session}})).status, 403);
  EXPECT_EQ(shell.handle(get(started.header("Location"), {{"Cookie", session}})).status, 403);
}

TEST_F(ShellTest, TheStaffStartAndLinkNeedTheSessionAndItsToken) {

  const auto [session, token] = signIn();
  // The session cookie alone does not start anything, since a browser could attach it to a form
  // from elsewhere; the token from the staff page must come with it.
  EXPECT_EQ(shell.handle(post("/staff/start", "code=CASE1", session)).status, 403);
  EXPECT_EQ(shell.handle(post("/staff/start", "code=CASE1&token=" + std::string(64, '0'), session)).status, 403);
  const Response started = shell.handle(post("/staff/start", "code=CASE1&token=" + token, session));
  ASSERT_EQ(started.status, 303);
  const std::string location = started.header("Location");
  EXPECT_EQ(location.rfind("/staff/link/", 0), 0u);
  // Knowing the address of the link page is not enough, it needs the staff session as well.
  EXPECT_EQ(shell.handle(get(location)).status, 403);
  const Response link = shell.handle(get(location, {{"Cookie", session}}));
  EXPECT_EQ(link.status, 200);
  // The page shows the full address, while handle takes a path, so the configured beginning is cut
  // off.
  const std::string prefix = "href=\"http://127.0.0.1:8090";
  const std::size_t at = link.body.find(prefix + "/p/");
  ASSERT_NE(at, std::string::npos);
  const std::size_t from = at + prefix.size();
  const std::string path = link.body.substr(from, link.body.find('"', from) - from);
  // The link opened: taken over by this browser, whose cookie shows it the page.
  const Response opened = shell.handle(get(path));
  EXPECT_EQ(opened.status, 303);
  EXPECT_EQ(opened.header("Location"), path + "?page=0");
  const std::string device = opened.header("Set-Cookie");
  // The cookie's path is that of this one link, so the browser does not send it with staff pages
  // or other patients' links.
  EXPECT_NE(device.find("; Path=" + path + "; HttpOnly; SameSite=Strict"), std::string::npos);
  const std::string cookie = device.substr(0, device.find(';'));
  const Response shown = shell.handle(get(path + "?page=0", {{"Cookie", cookie}}));
  EXPECT_EQ(shown.status, 200);
  EXPECT_NE(shown.body.find("Before you start"), std::string::npos);
  // A page sent is answered by a redirect to the next one, which a GET shows.
  const std::size_t tokenAt = shown.body.find("name=\"token\" value=\"") + 20;
  const std::size_t deviceAt = shown.body.find("name=\"device\" value=\"") + 21;
  // No cookie is passed here, so the post is matched by its hidden device and token fields.
  Request sent = post(path, "page=0&go=next&token=" + shown.body.substr(tokenAt, 64) + "&device=" +
                                shown.body.substr(deviceAt, 16));
  const Response next = shell.handle(sent);
  EXPECT_EQ(next.status, 303);
  EXPECT_EQ(next.header("Location"), path + "?page=1");
  // Position 1 is shown as page 1 of 9: the instructions at position 0 and the review are not
  // counted.
  EXPECT_NE(shell.handle(get(path + "?page=1", {{"Cookie", cookie}})).body.find("Page 1 of 9"), std::string::npos);
  // The same link in the same browser goes on without taking anything over; without the cookie it takes over.
  EXPECT_EQ(shell.handle(get(path, {{"Cookie", cookie}})).header("Set-Cookie"), "");
  EXPECT_NE(shell.handle(get(path + "?page=1")).header("Set-Cookie"), "");
}

// Every staff action answers with a redirect to a page a GET shows, which carries the action's
// notice once: Back and reload send nothing again.
TEST_F(ShellTest, StaffActionsRedirectToAPageThatShowsTheirNoticeOnce) {
  const auto [session, token] = signIn();
  // Finds the 16-character id behind the end action in the row of this code, or gives an empty
  // string without such a row. It fetches the staff page and so uses up a waiting notice; do not
  // call it between an action and the check of its notice.
  const auto idOf = [&](const std::string& code) {
    const std::string page = shell.handle(get("/staff", {{"Cookie", session}})).body;
    const std::size_t row = page.find("<tr><td>" + code + "</td>");
    const std::size_t at = page.find("/staff/end/", row) + 11;
    return row == std::string::npos ? std::string() : page.substr(at, 16);
  };
  // Performs an action, requires a bare redirect to the given place, and follows it as a browser
  // would. The page it returns is thus the first showing after the action, the one that carries
  // the notice.
  const auto staffPageAfter = [&](const Request& action, const std::string& location) {
    const Response redirected = shell.handle(action);
    EXPECT_EQ(redirected.status, 303) << action.target;
    EXPECT_EQ(redirected.header("Location"), location) << action.target;
    EXPECT_EQ(redirected.body.find("<form"), std::string::npos) << action.target;
    return shell.handle(get(location, {{"Cookie", session}}));
  };
  // A refused code: the refusal (its status) and the code typed, once; a reload shows neither.
  const Response refused = staffPageAfter(post("/staff/start", "code=+&token=" + token, session), "/staff");
  // The action itself was answered with 303; the refusal's status 422 comes with the page that the
  // redirect leads to. The plus sign in the form body stands for a blank, so the code was a single
  // blank.
  EXPECT_EQ(refused.status, 422);
  EXPECT_NE(refused.body.find("role=\"alert\""), std::string::npos);
  const Response reloaded = shell.handle(get("/staff", {{"Cookie", session}}));
  EXPECT_EQ(reloaded.status, 200);
  EXPECT_EQ(reloaded.body.find("role=\"alert\""), std::string::npos);
  // End: the question is a page of its own, then the end's notice.
  ASSERT_EQ(shell.handle(post("/staff/start", "code=ENDME&token=" + token, session)).status, 303);
  const std::string endId = idOf("ENDME");
  ASSERT_EQ(endId.size(), 16u);
  // Without confirm=1 nothing is ended: the post leads to the question, and the same post with
  // confirm=1 carries it out.
  const Response question = staffPageAfter(post("/staff/end/" + endId, "token=" + token, session), "/staff/end/" + endId);
  EXPECT_EQ(question.status, 200);
  EXPECT_NE(question.body.find("End the administration of ENDME?"), std::string::npos);
  const Response ended =
      staffPageAfter(post("/staff/end/" + endId, "confirm=1&token=" + token, session), "/staff");
  EXPECT_NE(ended.body.find("ENDME: ended, the response file is written."), std::string::npos);
  EXPECT_EQ(shell.handle(get("/staff", {{"Cookie", session}})).body.find("ENDME: ended"), std::string::npos);
  // Ending it a second time, as from an old page, changes nothing and reports 404 on the staff
  // page.
  const Response again = staffPageAfter(post("/staff/end/" + endId, "confirm=1&token=" + token, session), "/staff");
  EXPECT_EQ(again.status, 404);
  EXPECT_NE(again.body.find("That administration is not open."), std::string::npos);
  EXPECT_EQ(shell.handle(get("/staff/end/" + endId, {{"Cookie", session}})).status, 404);
  // Discard and write again, refused or done, the same way.
  ASSERT_EQ(shell.handle(post("/staff/start", "code=MISTYPED&token=" + token, session)).status, 303);
  const std::string discardId = idOf("MISTYPED");
  const Response discarded = staffPageAfter(post("/staff/discard/" + discardId, "token=" + token, session), "/staff");
  EXPECT_NE(discarded.body.find("MISTYPED: discarded"), std::string::npos);
  // The id is gone after the discard, so discard, write and again each lead to a 404.
  EXPECT_EQ(staffPageAfter(post("/staff/discard/" + discardId, "token=" + token, session), "/staff").status, 404);
  EXPECT_EQ(staffPageAfter(post("/staff/write/" + discardId, "token=" + token, session), "/staff").status, 404);
  EXPECT_EQ(staffPageAfter(post("/staff/again/" + discardId, "token=" + token, session), "/staff").status, 404);
  // Without a session, the question is not shown.
  EXPECT_EQ(shell.handle(get("/staff/end/" + endId)).status, 403);
}

// The staff see the file a code names beside the code, and a code refused for its name gets a
// line on what a code may hold, under the refusal's own text.
TEST_F(ShellTest, TheStaffSeeTheFileNameOfACodeAndTheNameRulesOfARefusal) {
  const auto [session, token] = signIn();
  ASSERT_EQ(shell.handle(post("/staff/start", "code=smithjohnson1950&token=" + token, session)).status, 303);
  const std::string page = shell.handle(get("/staff", {{"Cookie", session}})).body;
  // The file name is the code in capitals with a dot after the eighth character, and a new
  // administration has 0 of 90 answers.
  EXPECT_NE(page.find("<tr><td>smithjohnson1950</td><td>SMITHJOH.NSON1950</td><td>0 of 90"), std::string::npos);
  EXPECT_EQ(page.find("class=\"name-rules\""), std::string::npos);
  const std::string rules = "<p class=\"name-rules\">A code is the response file&#39;s name";
  // code is written as sent, percent-encoded; refusal is the text as shown, decoded.
  struct Case {
    const char* code;
    const char* refusal;
    bool rules;
  };
  // The plus in a+b is sent as %2B because a bare plus would arrive as a blank. The last case
  // differs from the open code only in case: it is refused as a duplicate, not for its name, so
  // the rules are left out.
  for (const Case& c : {Case{"..%2Fx", "../x: Bad file name", true}, Case{"a%2Bb", "a+b: Bad file name", true},
                        Case{"%2Fnone%2Fx", "/none/x: Path not found", true},
                        Case{"SmithJohnson1950", "an administration of this code is open already", false}}) {
    // Each round reads the staff page before the next post, so a notice belongs to the code just
    // sent.
    ASSERT_EQ(shell.handle(post("/staff/start", std::string("code=") + c.code + "&token=" + token, session)).status, 303);
    const Response refused = shell.handle(get("/staff", {{"Cookie", session}}));
    EXPECT_EQ(refused.status, 422) << c.code;
    EXPECT_NE(refused.body.find(c.refusal), std::string::npos) << c.code;
    EXPECT_EQ(refused.body.find(rules) != std::string::npos, c.rules) << c.code << refused.body;
  }
}

// The open list refreshes itself without script, on a page of its own (a reload loses no code
// being typed on the staff page); a profile leads back to the staff page.
TEST_F(ShellTest, TheOpenListRefreshesItselfAndAProfileLeadsBack) {
  const auto [session, token] = signIn();
  ASSERT_EQ(shell.handle(post("/staff/start", "code=STILLOPEN&token=" + token, session)).status, 303);
  ASSERT_EQ(shell.handle(post("/staff/start", "code=DONE&token=" + token, session)).status, 303);
  const std::string staff = shell.handle(get("/staff", {{"Cookie", session}})).body;
  const std::size_t row = staff.find("<tr><td>DONE</td>");
  ASSERT_NE(row, std::string::npos);
  const std::string doneId = staff.substr(staff.find("/staff/end/", row) + 11, 16);
  // confirm=1 ends it at once, without the question, and writes the response file that the
  // profiles below are made from.
  ASSERT_EQ(shell.handle(post("/staff/end/" + doneId, "confirm=1&token=" + token, session)).status, 303);

  const std::string refresh = "<meta http-equiv=\"refresh\" content=\"30\">";
  const Response list = shell.handle(get("/staff/open", {{"Cookie", session}}));
  EXPECT_EQ(list.status, 200);
  EXPECT_NE(list.body.find(refresh), std::string::npos);
  EXPECT_NE(list.body.find("<tr><td>STILLOPEN</td>"), std::string::npos);
  // An ended administration leaves the open list, while the other one stays.
  EXPECT_EQ(list.body.find("<tr><td>DONE</td>"), std::string::npos);
  EXPECT_EQ(list.body.find("name=\"code\""), std::string::npos);
  EXPECT_NE(list.body.find("<a href=\"/staff\">"), std::string::npos);
  EXPECT_EQ(list.body.find("<script"), std::string::npos);
  const Response home = shell.handle(get("/staff", {{"Cookie", session}}));
  EXPECT_EQ(home.body.find(refresh), std::string::npos);
  EXPECT_NE(home.body.find("<a href=\"/staff/open\">"), std::string::npos);
  // The reload comes from a meta element and needs no script, so the open list gets by with the
  // same policy as the staff page.
  EXPECT_EQ(list.header("Content-Security-Policy"), home.header("Content-Security-Policy"));
  EXPECT_EQ(list.header("Content-Security-Policy").find("script-src"), std::string::npos);
  expectSecurityHeaders(list, "the open list");
  EXPECT_EQ(shell.handle(get("/staff/open")).status, 403);

  // The same report is reached by the administration's id and by the name of its response file.
  for (const std::string& target : {"/staff/profile/" + doneId, std::string("/staff/file?name=DONE")}) {
    const Response profile = shell.handle(get(target, {{"Cookie", session}}));
    EXPECT_EQ(profile.status, 200) << target;
    EXPECT_NE(profile.body.find("<body>\n<p class=\"way-back\"><a href=\"/staff\">Back to the staff page</a></p>"),
              std::string::npos)
        << target;
  }
}

namespace {

// Collects the values in the order they were sent, since a response may carry several cookies. The
// name is compared exactly, case included.
std::vector<std::string> headersNamed(const Response& response, const std::string& name) {
  std::vector<std::string> values;
  for (const auto& [key, value] : response.headers) {
    if (key == name) values.push_back(value);
  }
  return values;
}

/// The hand-over cookie that an answer sets, or "" when it sets none.
std::string handOverCookie(const Response& response) {
  // rfind with position 0 tests just the beginning of the value, so the name elsewhere in a cookie
  // does not match.
  for (const std::string& cookie : headersNamed(response, "Set-Cookie")) {
    if (cookie.rfind("scl90_handover=", 0) == 0) return cookie;
  }
  return "";
}

std::string hiddenField(const std::string& page, const std::string& name) {
  // Expects the value attribute directly after the name. A missing field gives an empty string,
  // which a test can compare.
  const std::string mark = "name=\"" + name + "\" value=\"";
  const std::size_t at = page.find(mark);
  if (at == std::string::npos) return "";
  return page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
}

}  // namespace

// A tablet passes from patient to patient: the pages that its browser keeps for Back (an earlier
// patient's answers) are dropped when a link is opened on it, when a form is finished, and each
// time a page is shown; the pages sent and shown in between clear nothing.
TEST_F(ShellTest, ABrowserThatPassesToAnotherPersonKeepsNoPagesForBack) {
  const auto [session, token] = signIn();
  const Response started = shell.handle(post("/staff/start", "code=HANDOVER&token=" + token, session));
  const Response link = shell.handle(get(started.header("Location"), {{"Cookie", session}}));
  const std::size_t at = link.body.find("/p/", link.body.find("patient-link"));
  const std::string path = link.body.substr(at, link.body.find('"', at) - at);

  const Response opened = shell.handle(get(path));
  ASSERT_EQ(opened.status, 303);
  // The double quotes belong to the header's syntax: the directive is written as a quoted word.
  EXPECT_EQ(headersNamed(opened, "Clear-Site-Data"), std::vector<std::string>{"\"cache\""});
  const std::string first = handOverCookie(opened);
  EXPECT_NE(first.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos) << first;
  std::string device;
  // The opening sets the device cookie and the hand-over cookie, so the device's is picked out by
  // name.
  for (const std::string& cookie : headersNamed(opened, "Set-Cookie")) {
    if (cookie.rfind("scl90_device=", 0) == 0) device = cookie.substr(0, cookie.find(';'));
  }
  ASSERT_FALSE(device.empty());
  const Response reopened = shell.handle(get(path));  // another browser, a link opened again
  EXPECT_NE(handOverCookie(reopened), "");
  // A hand-over cookie that kept its value would not signal a change, so each opening must give a
  // new one.
  EXPECT_NE(handOverCookie(reopened), first);

  // The patient's own pages, shown and sent, drop nothing.
  std::string target = opened.header("Location");
  // From the instructions at position 0 the moves lead to page 1, then straight to page 9, then to
  // the review at position 10.
  for (const std::string go : {"next", "page9", "next"}) {
    const Response page = shell.handle(get(target, {{"Cookie", device}}));
    ASSERT_EQ(page.status, 200) << target;
    EXPECT_TRUE(headersNamed(page, "Clear-Site-Data").empty()) << target;
    // The fields are read from the page just shown, as a browser would send them, so each post
    // carries the device, page and token of that page.
    const Response sent = shell.handle(post(path,
                                            "device=" + hiddenField(page.body, "device") + "&page=" +
                                                hiddenField(page.body, "page") + "&token=" +
                                                hiddenField(page.body, "token") + "&go=" + go,
                                            device));
    ASSERT_EQ(sent.status, 303) << target;
    EXPECT_EQ(handOverCookie(sent), "") << target;
    target = sent.header("Location");
  }
  const Response review = shell.handle(get(target, {{"Cookie", device}}));
  // Confirms that the three moves ended at the review, from which the form is finished with most
  // items unanswered.
  ASSERT_EQ(hiddenField(review.body, "page"), "10");
  const Response finished = shell.handle(post(path,
                                              "device=" + hiddenField(review.body, "device") +
                                                  "&page=10&token=" + hiddenField(review.body, "token") +
                                                  "&go=finish",
                                              device));
  ASSERT_EQ(finished.status, 303);
  EXPECT_EQ(headersNamed(finished, "Clear-Site-Data"), std::vector<std::string>{"\"cache\""});
  EXPECT_NE(handOverCookie(finished), "");
  // Every page's style sheet changes the cookie once the page is shown: the page it replaced,
  // kept for Back, is dropped then.
  const std::string style = handOverCookie(shell.handle(get("/form.css")));
  EXPECT_NE(style, "");
  // The style sheet is fetched twice without any cookie, and each answer still brings a different
  // value.
  EXPECT_NE(handOverCookie(shell.handle(get("/form.css"))), style);
}

TEST(HttpMessage, FieldsPathsAndCookiesAreDecoded) {
  Request request{"POST", "/p/%41b?key=1%2B1&key=2", {{"content-type", "application/x-www-form-urlencoded; charset=utf-8"},
                                                     {"Cookie", "a=1; scl90_staff=xyz; b=2"}},
                  "code=A+B%20C&bad=%zz&key=3&empty=", "x"};
  // Percent codes in the path are decoded, %41 to A, and the query is cut off.
  EXPECT_EQ(request.path(), "/p/Ab");
  const std::map<std::string, std::string> fields = request.fields();
  // The query is read before the body: key stands twice in the query and once in the body, and the
  // first value wins, decoded from 1%2B1.
  EXPECT_EQ(fields.at("key"), "1+1");  // the first of a name counts
  EXPECT_EQ(fields.at("code"), "A B C");
  // A percent sign without two hex digits is kept as it stands instead of spoiling the whole body.
  EXPECT_EQ(fields.at("bad"), "%zz");
  EXPECT_EQ(fields.at("empty"), "");
  EXPECT_TRUE(request.hasQueryField("key"));
  // code comes from the body, so it is a field but not a query field.
  EXPECT_FALSE(request.hasQueryField("code"));
  EXPECT_EQ(request.cookie("scl90_staff"), "xyz");
  // A cookie's name must match as a whole; the beginning of scl90_staff is not enough.
  EXPECT_EQ(request.cookie("scl90"), "");
  EXPECT_EQ(request.headerCount("CONTENT-TYPE"), 1);
}

}  // namespace
}  // namespace form

namespace form {
namespace {

TEST(LogLine, ControlsSeparatorsBidiControlsAndBackslashesAreEscaped) {
  // Each pair is a line and its logged form, where an escaped byte becomes a backslash, x and two
  // small hex digits. A backslash itself becomes \x5c, so typed text cannot pass for an escape.
  // Bytes that form no valid UTF-8 are escaped singly, while ordinary characters beyond ASCII stay
  // readable. Some literals are split because a hex escape in C++ would otherwise take in the hex
  // digits that follow it.
  const std::pair<std::string, std::string> cases[] = {
      {"plain CASE7 from 127.0.0.1", "plain CASE7 from 127.0.0.1"},
      {"a\r\nb", "a\\x0d\\x0ab"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {"C1 \xC2\x9B" "31m NEL \xC2\x85", "C1 \\xc2\\x9b31m NEL \\xc2\\x85"},
      {"line\xE2\x80\xA8" "para\xE2\x80\xA9", "line\\xe2\\x80\\xa8para\\xe2\\x80\\xa9"},
      {"\xE2\x80\xAE" "evil \xE2\x81\xA6 \xE2\x80\x8F \xD8\x9C", "\\xe2\\x80\\xae" "evil \\xe2\\x81\\xa6 \\xe2\\x80\\x8f \\xd8\\x9c"},
      {"a\\x0ab", "a\\x5cx0ab"},
      {"no UTF-8 \xff\xC3", "no UTF-8 \\xff\\xc3"},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x99\x82", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x99\x82"},
  };
  for (const auto& [line, logged] : cases) EXPECT_EQ(printable(line), logged) << line;
}

}  // namespace
}  // namespace form
