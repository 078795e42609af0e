#pragma once
// The administrations of one folder and what may be done with them: started
// by the staff, opened and answered page by page on a device, ended, written
// again. Plain values in and out, no HTTP. Safe for use from several threads:
// the requests of one administration take their turn, a short lock guards the
// lists, and the folder's own lock its names and response files, so that a
// page's durable save or an end's write never holds up the others.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/administration.h"
#include "form/folder.h"
#include "form/page_table.h"
#include "platform/small_files.h"

namespace form {

/// Where the log's lines go: events and codes, never answers.
using LogLine = std::function<void(const std::string&)>;

struct ServiceSettings {
  double ticketHours = 12;
  /// An unfinished administration left alone longer is no longer opened by its link.
  double idleMinutes = 30;
  /// Seconds since the epoch; the system's clock when empty.
  std::function<std::int64_t()> clock;
};

/// What the drafts gave at start.
struct LoadReport {
  int open = 0;
  int finished = 0;
  std::vector<std::string> unreadable;
};

/// A start: the new administration's id and patient ticket, or why it was refused.
struct StartResult {
  std::string refusal;  ///< the staff's message; empty when started
  bool failed = false;  ///< the refusal is a failure of the folder (its draft), not of the code
  bool badName = false; ///< the code names no file that can be saved
  std::string id;
  std::string ticket;
};

/// What a patient's request comes to.
struct PatientAnswer {
  enum Kind {
    Show,         ///< show `page` of `administration`, with `notice` when there is one
    ThankYou,     ///< this request ended the administration
    Unknown,      ///< no administration has this ticket
    Closed,       ///< it has ended before
    EndedByStaff, ///< a page sent after the staff ended it (not saved)
    Expired,      ///< its ticket has expired
    Idle,         ///< left alone longer than the idle time: its link no longer opens it
    OtherDevice,  ///< another device opened the link since this page was shown
    StalePage,    ///< the page's token is missing or not this page's
    BadAnswer,    ///< an answer that is not one of the choices
    Unavailable,  ///< the opening could not be saved
  } kind = Unknown;
  Administration administration;
  Page page;
  std::string notice;
  bool notSaved = false;  ///< Show: the page sent could not be saved (shown again)
};

/// An administration as the staff's page lists it.
struct AdministrationSummary {
  std::string id, code;
  int answered = 0;
  std::int64_t started = 0, finished = 0;
  bool expired = false;
  bool idle = false;       ///< open, but left alone longer than the idle time
  bool linkKnown = false;  ///< this run made its link, so it can be shown again
  std::string failure;     ///< why its response file was not written
  std::string fileName;    ///< its response file's name in the folder, as the code names it
};

/// An end or a write again: the code and the failure's text (empty when the file is written).
struct EndResult {
  bool found = false;  ///< there was an administration to end (open) or to write again (not saved)
  std::string code;
  std::string failure;
};

class AdministrationService {
 public:
  /// The folder is the service's for its life; nothing is read until load().
  AdministrationService(Folder& folder, ServiceSettings settings, LogLine log);
  ~AdministrationService();

  /// Reads the drafts of the folder.
  LoadReport load();

  /// Starts an administration of the code (refused as the interactive program's save would be,
  /// and when its file exists without replace, or an open one writes the same file).
  StartResult start(std::string_view code, bool replace);

  /// A device opens the patient link: it is given a device of its own, which takes the
  /// administration over with the first page it sends (a look at the link, such as a link
  /// preview's, takes nothing over and saves nothing).
  PatientAnswer open(std::string_view ticket, std::string_view from);

  /// A device that holds the administration looks at one of its pages again (after a page was
  /// sent, Back, a reload): nothing is saved. Empty page: the one at which it goes on;
  /// OtherDevice when the device is not the one that holds it.
  PatientAnswer show(std::string_view ticket, std::string_view device, std::string_view deviceKey,
                     std::optional<Page> page, std::string_view from);

  /// A device sends a page: the form's fields as sent (token, device, page, go, item<N>).
  PatientAnswer submit(std::string_view ticket, const std::map<std::string, std::string>& form, std::string_view from);

  /// The staff end an open administration: its response file is written with the answers given.
  EndResult end(std::string_view id);

  /// Drops an open administration without an answer (a code typed by mistake): no file is
  /// written, its draft is removed. Its code; empty when there was no such administration.
  std::string discard(std::string_view id);

  /// Gives an open administration a new patient ticket (the old link opens nothing from now on),
  /// for one whose link expired or was left alone too long; its answers stay.
  StartResult handOutAgain(std::string_view id);

  /// Writes the response file of a finished administration that could not be written.
  EndResult writeAgain(std::string_view id);

  /// Every administration, the open ones and the finished, newest first; finished ones whose
  /// ticket has expired are dropped (their drafts removed) first.
  std::vector<AdministrationSummary> list();

  /// The response files of the folder (every regular file but the hidden ones), newest first,
  /// those whose names hold the filter (without regard to case), at most `limit`.
  std::vector<platform::DirectoryFile> folderFiles(std::string_view filter, std::size_t limit);

  /// The profile of a file of the folder (one that folderFiles lists), or why there is none.
  Folder::Profile profileOfFile(std::string_view name);

  /// The patient ticket of an open administration that this run started.
  std::optional<std::string> ticketOf(std::string_view id);

  /// The code of an administration; empty when there is none.
  std::string codeOf(std::string_view id);

  /// The profile of a finished administration whose file was written; failure "" and html ""
  /// when there is no such administration.
  Folder::Profile profile(std::string_view id);

  /// The token of a page shown on the administration's device.
  static std::string pageToken(const Administration& administration, Page page);

 private:
  /// The record of one administration.
  struct Entry {
    std::mutex turn;     ///< one request of the administration at a time
    Administration a;    ///< read under the service's lock; written under it and the turn
    std::string place;   ///< where its response file lands, for telling two codes of one file apart
  };
  std::int64_t now() const;
  /// The key of a device that opened the link since the one that holds it; empty when it is none.
  static std::string newerDeviceKey(const Administration& a, std::string_view device);
  bool idle(const Administration& a, std::int64_t time) const;
  std::shared_ptr<Entry> entryOfTicket(std::string_view ticket);
  std::shared_ptr<Entry> entryOfId(std::string_view id);
  Administration current(const Entry& entry);
  void publish(Entry& entry, const Administration& next);
  /// The answer to a link that is closed or expired; page: the request sends a page.
  std::optional<PatientAnswer> refusedLink(const Administration& a, std::string_view from, bool page);
  std::optional<PatientAnswer> readAnswers(const std::map<std::string, std::string>& form, Page page,
                                           Administration& next);
  PatientAnswer finishAndAnswer(Entry& entry, Administration next);
  std::string finish(Entry& entry, Administration& a);
  std::string refusalOfStart(std::string_view code, bool replace, std::string& place, bool& badName);

  Folder& folder_;
  ServiceSettings settings_;
  LogLine log_;
  std::mutex folderLock_;  ///< the folder's names and response files (not the drafts)
  std::mutex lock_;        ///< the maps below, and every Entry::a
  std::map<std::string, std::shared_ptr<Entry>, std::less<>> byId_;
  std::map<std::string, std::string, std::less<>> byTicket_;  ///< ticket digest -> id
  std::map<std::string, std::string, std::less<>> tickets_;   ///< id -> ticket, for those this run made
};

}  // namespace form
