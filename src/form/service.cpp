#include "form/service.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "form/secrets.h"

namespace form {
namespace {

bool blank(std::string_view code) { return code.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

AdministrationService::AdministrationService(Folder& folder, ServiceSettings settings, LogLine log)
    : folder_(folder), settings_(std::move(settings)), log_(std::move(log)) {}

AdministrationService::~AdministrationService() = default;

std::int64_t AdministrationService::now() const {
  if (settings_.clock) return settings_.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool AdministrationService::idle(const Administration& a, std::int64_t time) const {
  const std::int64_t since = a.active != 0 ? a.active : a.started;
  return a.finished == 0 && static_cast<double>(time - since) > settings_.idleMinutes * 60;
}

std::string AdministrationService::pageToken(const Administration& a, Page page) {
  return hmacHex(a.deviceKey, a.deviceId + ":" + pageField(page));
}

LoadReport AdministrationService::load() {
  LoadReport report;
  const DraftScan scan = folder_.loadDrafts();
  std::lock_guard<std::mutex> folderGuard(folderLock_);
  std::lock_guard<std::mutex> guard(lock_);
  for (const Administration& a : scan.administrations) {
    auto entry = std::make_shared<Entry>();
    entry->a = a;
    entry->place = folder_.placeOf(a.code);  // the file's name on the staff page; open ones: their file
    byId_[a.id] = entry;
    byTicket_[a.ticketHash] = a.id;
    (a.finished == 0 ? report.open : report.finished) += 1;
  }
  report.unreadable = scan.unreadable;
  return report;
}

std::string AdministrationService::refusalOfStart(std::string_view code, bool replace, std::string& place,
                                                 bool& badName) {
  const std::string given(code);
  const CodeCheck check = folder_.checkCode(code);
  badName = !check.refusal.empty();
  if (badName) return given + ": " + check.refusal;
  if (check.exists && !replace) {
    return given + ": a response file of this code exists. Tick \"replace the existing file\" to replace it.";
  }
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& [id, other] : byId_) {
    if (other->a.finished == 0 && other->place == check.place) return given + ": an administration of this code is open already.";
  }
  place = check.place;
  return "";
}

StartResult AdministrationService::start(std::string_view code, bool replace) {
  StartResult result;
  // Blanks around a typed code are a tablet keyboard's, not the patient's: "SMITH " would be a
  // second file beside "SMITH" that the existing file's check does not meet.
  code.remove_prefix(std::min(code.find_first_not_of(" \t"), code.size()));
  code.remove_suffix(code.size() - (code.find_last_not_of(" \t") + 1));
  if (blank(code)) {
    result.refusal = "Type a patient code.";
    return result;
  }
  const std::string given(code);
  // One start at a time: the check that no open administration writes the same file holds
  // until this one is among them.
  std::lock_guard<std::mutex> folderGuard(folderLock_);
  std::string place;
  result.refusal = refusalOfStart(code, replace, place, result.badName);
  if (!result.refusal.empty()) {
    log_("start refused for code " + given + ": " + result.refusal.substr(given.size() + 2));
    return result;
  }
  auto entry = std::make_shared<Entry>();
  Administration& a = entry->a;
  a.id = randomHex(8);
  a.code = given;
  a.replace = replace;
  const std::string ticket = randomHex(16);
  a.ticketHash = sha256Hex(ticket);
  a.deviceSeed = randomHex(16);
  a.started = now();
  a.expires = a.started + static_cast<std::int64_t>(settings_.ticketHours * 3600);
  entry->place = place;
  if (const std::string error = folder_.saveDraft(a); !error.empty()) {
    log_("start of code " + given + " failed: draft not saved: " + error);
    result.refusal = given + ": the draft could not be saved: " + error;
    result.failed = true;
    return result;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    byId_[a.id] = entry;
    byTicket_[a.ticketHash] = a.id;
    tickets_[a.id] = ticket;
  }
  log_("started code " + given + (replace ? " (replacing its file)" : ""));
  result.id = a.id;
  result.ticket = ticket;
  return result;
}

std::shared_ptr<AdministrationService::Entry> AdministrationService::entryOfTicket(std::string_view ticket) {
  std::lock_guard<std::mutex> guard(lock_);
  auto id = byTicket_.find(sha256Hex(ticket));
  if (id == byTicket_.end()) return nullptr;
  auto entry = byId_.find(id->second);
  return entry == byId_.end() ? nullptr : entry->second;
}

std::shared_ptr<AdministrationService::Entry> AdministrationService::entryOfId(std::string_view id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto entry = byId_.find(id);
  return entry == byId_.end() ? nullptr : entry->second;
}

Administration AdministrationService::current(const Entry& entry) {
  std::lock_guard<std::mutex> guard(lock_);
  return entry.a;
}

void AdministrationService::publish(Entry& entry, const Administration& next) {
  std::lock_guard<std::mutex> guard(lock_);
  entry.a = next;
  if (next.finished != 0) tickets_.erase(next.id);
}

std::optional<PatientAnswer> AdministrationService::refusedLink(const Administration& a, std::string_view from,
                                                                bool page) {
  PatientAnswer answer;
  answer.administration = a;
  if (a.finished != 0) {
    answer.kind = page && a.endedByStaff ? PatientAnswer::EndedByStaff : PatientAnswer::Closed;
    if (answer.kind == PatientAnswer::EndedByStaff) {
      log_("page of code " + a.code + " not saved: the staff ended it, from " + std::string(from));
    }
    return answer;
  }
  if (a.expires < now()) {
    log_("expired link of code " + a.code + " used, from " + std::string(from));
    answer.kind = PatientAnswer::Expired;
    return answer;
  }
  // A link left alone too long is not opened again: the next patient on a shared tablet cannot
  // take up an earlier one's form from the history. The page on its device may still be sent.
  if (!page && idle(a, now())) {
    log_("idle link of code " + a.code + " opened, refused, from " + std::string(from));
    answer.kind = PatientAnswer::Idle;
    return answer;
  }
  return std::nullopt;
}

namespace {

std::int64_t nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr std::size_t TIME_DIGITS = 12;

/// A device's id: when it was made (milliseconds, 12 hex digits; later than any made before by
/// this process, so that of two devices the later one is known) and 4 random hex digits.
std::string newDeviceId() {
  static constexpr char DIGITS[] = "0123456789abcdef";
  static std::atomic<std::int64_t> last{0};
  std::int64_t made = nowMilliseconds();
  for (std::int64_t previous = last.load(); !last.compare_exchange_weak(previous, std::max(made, previous + 1));) {
  }
  made = last.load();
  std::string id(TIME_DIGITS, '0');
  auto time = static_cast<std::uint64_t>(made);
  for (std::size_t i = TIME_DIGITS; i-- > 0; time >>= 4) id[i] = DIGITS[time & 15];
  return id + randomHex(2);
}

/// When a device id was made; -1 for one that is no such id.
std::int64_t madeAt(std::string_view device) {
  if (device.size() != TIME_DIGITS + 4 || device.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return -1;
  }
  std::int64_t time = 0;
  for (std::size_t i = 0; i < TIME_DIGITS; ++i) time = time * 16 + (device[i] <= '9' ? device[i] - '0' : device[i] - 'a' + 10);
  return time;
}

}  // namespace

std::string AdministrationService::newerDeviceKey(const Administration& a, std::string_view device) {
  const std::int64_t made = madeAt(device);
  if (a.deviceSeed.empty() || device == a.deviceId || made < 0 || made <= a.deviceSince) return "";
  return hmacHex(a.deviceSeed, device);
}

PatientAnswer AdministrationService::open(std::string_view ticket, std::string_view from) {
  const std::shared_ptr<Entry> entry = entryOfTicket(ticket);
  if (!entry) return PatientAnswer{};
  std::lock_guard<std::mutex> turn(entry->turn);
  Administration a = current(*entry);
  if (auto refused = refusedLink(a, from, false)) return *refused;
  if (a.deviceSeed.empty()) {
    // A draft of an earlier version: its seed is made once, and kept.
    a.deviceSeed = randomHex(16);
    if (const std::string error = folder_.saveDraft(a); !error.empty()) {
      log_("opening of code " + a.code + " failed: draft not saved: " + error);
      PatientAnswer answer;
      answer.kind = PatientAnswer::Unavailable;
      return answer;
    }
    publish(*entry, a);
  }
  log_("link of code " + a.code + " opened, from " + std::string(from));
  PatientAnswer answer;
  answer.kind = PatientAnswer::Show;
  answer.administration = a;
  answer.administration.deviceId = newDeviceId();
  answer.administration.deviceKey = hmacHex(a.deviceSeed, answer.administration.deviceId);
  answer.page = resumePage(a);
  return answer;
}

PatientAnswer AdministrationService::show(std::string_view ticket, std::string_view device,
                                          std::string_view deviceKey, std::optional<Page> page, std::string_view from) {
  const std::shared_ptr<Entry> entry = entryOfTicket(ticket);
  if (!entry) return PatientAnswer{};
  const Administration a = current(*entry);
  // A page shown again is opened again: after the idle time not even the browser that holds it
  // shows it, since the next patient on a shared tablet has its history and its cookie.
  if (auto refused = refusedLink(a, from, false)) return *refused;
  PatientAnswer answer;
  answer.administration = a;
  const bool holder = !a.deviceId.empty() && device == a.deviceId && sameSecret(deviceKey, a.deviceKey);
  const std::string newer = holder ? "" : newerDeviceKey(a, device);
  if (!holder && (newer.empty() || !sameSecret(deviceKey, newer))) {
    answer.kind = PatientAnswer::OtherDevice;
    return answer;
  }
  answer.administration.deviceId = std::string(device);
  answer.administration.deviceKey = std::string(deviceKey);
  // Any page of its own (the pages after the one at which it goes on are reached by "Go to
  // page" and by sending them).
  answer.kind = PatientAnswer::Show;
  answer.page = page.value_or(resumePage(a));
  return answer;
}

std::optional<PatientAnswer> AdministrationService::readAnswers(const std::map<std::string, std::string>& form,
                                                                Page page, Administration& next) {
  if (page.kind != PageKind::Items) return std::nullopt;
  for (int item = firstItemOf(page); item <= lastItemOf(page); ++item) {
    const auto value = form.find("item" + std::to_string(item));
    if (value == form.end()) {
      next.sheet[item] = UNANSWERED;
    } else if (value->second.size() == 1 && value->second[0] >= '0' && value->second[0] <= '4') {
      next.sheet[item] = static_cast<float>(value->second[0] - '0');
    } else {
      PatientAnswer answer;
      answer.kind = PatientAnswer::BadAnswer;
      return answer;
    }
  }
  return std::nullopt;
}

PatientAnswer AdministrationService::submit(std::string_view ticket, const std::map<std::string, std::string>& form,
                                            std::string_view from) {
  const std::shared_ptr<Entry> entry = entryOfTicket(ticket);
  if (!entry) return PatientAnswer{};
  std::lock_guard<std::mutex> turn(entry->turn);
  const Administration a = current(*entry);
  if (auto refused = refusedLink(a, from, true)) return *refused;
  auto field = [&form](const char* name) {
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  };
  PatientAnswer answer;
  answer.administration = a;
  // The device that holds it, or one that opened the link since: its first page takes it over.
  Administration next = a;
  const std::string device = field("device");
  const bool holder = !a.deviceId.empty() && device == a.deviceId;
  if (!holder) {
    next.deviceKey = newerDeviceKey(a, device);
    next.deviceId = device;
    next.deviceSince = std::max<std::int64_t>(madeAt(device), 0);
  }
  if (!holder && next.deviceKey.empty()) {
    log_("page of code " + a.code + " refused: the form was opened on another device, from " + std::string(from));
    answer.kind = PatientAnswer::OtherDevice;
    return answer;
  }
  const std::optional<Page> page = pageOfField(field("page"));
  if (!page || !sameSecret(field("token"), pageToken(next, *page))) {
    log_("page of code " + a.code + " refused: no valid page token, from " + std::string(from));
    answer.kind = PatientAnswer::StalePage;
    return answer;
  }
  if (!holder) {
    log_(std::string(a.deviceId.empty() ? "opened" : "taken over on another device") + ": code " + a.code + ", from " +
         std::string(from));
  }
  next.active = now();
  if (auto bad = readAnswers(form, *page, next)) return *bad;
  markSent(next, *page);
  // A value that no page sends goes on, as Next does.
  const Move move = moveOfField(field("go")).value_or(Move{Move::Next, {}});
  Page target = nextPage(*page);
  if (move.kind == Move::Back) target = previousPage(*page);
  if (move.kind == Move::GoTo) target = move.target;
  const bool finishing = move.kind == Move::Finish && *page == REVIEW;
  if (move.kind == Move::Finish && !finishing) target = *page;

  // Durable before acknowledged: the next page is shown only once this one is on disk.
  if (const std::string error = folder_.saveDraft(next); !error.empty()) {
    log_("page " + pageField(*page) + " of code " + a.code + " not saved: " + error);
    answer.kind = PatientAnswer::Show;
    answer.administration.deviceId = next.deviceId;  // shown again to the device that sent it
    answer.administration.deviceKey = next.deviceKey;
    answer.page = *page;
    answer.notSaved = true;
    answer.notice = "Your answers on this page could not be saved. Please try again, or tell the staff.";
    return answer;
  }
  if (page->kind == PageKind::Items) log_("page " + pageField(*page) + " saved: code " + a.code);
  if (finishing) return finishAndAnswer(*entry, next);
  publish(*entry, next);
  answer.kind = PatientAnswer::Show;
  answer.administration = next;
  answer.page = target;
  return answer;
}

PatientAnswer AdministrationService::finishAndAnswer(Entry& entry, Administration next) {
  finish(entry, next);
  PatientAnswer answer;
  answer.kind = PatientAnswer::ThankYou;
  answer.administration = next;
  return answer;
}

std::string AdministrationService::finish(Entry& entry, Administration& a) {
  // The response file is written under the folder's lock alone (and this administration's turn,
  // which the caller holds): the other administrations' pages go on meanwhile.
  {
    std::lock_guard<std::mutex> folderGuard(folderLock_);
    a.failure = folder_.writeResponse(a);
  }
  if (a.finished == 0) a.finished = now();
  if (a.failure.empty()) {
    log_("finished code " + a.code + ": response file written, " + std::to_string(answeredCount(a)) + " items answered");
  } else {
    log_("finished code " + a.code + ": response file NOT written: " + a.failure + " (answers kept in the draft)");
  }
  if (const std::string error = folder_.saveDraft(a); !error.empty()) log_("draft of code " + a.code + " not saved: " + error);
  publish(entry, a);
  return a.failure;
}

}  // namespace form
