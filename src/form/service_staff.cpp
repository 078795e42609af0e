// The administration service's side of the staff: ending, handing out again, writing again,
// the list, the links and the profiles.

#include <algorithm>

#include "form/secrets.h"
#include "form/service.h"

namespace form {

// Returns with found false for an unknown id or an administration that is already finished. The
// state is copied only after the turn is taken, so it holds what the request before it left. A
// failed write is reported in result.failure, with found still true.
EndResult AdministrationService::end(std::string_view id) {
  EndResult result;
  const std::shared_ptr<Entry> entry = entryOfId(id);
  if (!entry) return result;
  // A page of the patient's that is being saved goes first.
  std::lock_guard<std::mutex> turn(entry->turn);
  Administration a = current(*entry);
  if (a.finished != 0) return result;
  result.found = true;
  result.code = a.code;
  a.endedByStaff = true;
  log_("code " + a.code + " ended by the staff");
  result.failure = finish(*entry, a);
  return result;
}

// Gives the code of the administration it dropped, or an empty string when the id is unknown, the
// administration is finished or even one item is answered.
std::string AdministrationService::discard(std::string_view id) {
  const std::shared_ptr<Entry> entry = entryOfId(id);
  if (!entry) return "";
  std::lock_guard<std::mutex> turn(entry->turn);
  const Administration a = current(*entry);
  if (a.finished != 0 || answeredCount(a) != 0) return "";
  {
    // The three maps change under one hold of the lock, so no reader that takes it finds a ticket
    // whose administration is gone. The local entry pointer keeps the Entry, and the turn locked
    // in it, alive after byId_ lets go.
    std::lock_guard<std::mutex> guard(lock_);
    byTicket_.erase(a.ticketHash);
    tickets_.erase(a.id);
    byId_.erase(a.id);
  }
  folder_.removeDraft(a.id);
  log_("code " + a.code + " discarded by the staff, no response file written");
  return a.code;
}

// Works on a copy and publishes it only once the draft is saved. An unknown or finished
// administration gives an empty result with failed unset; failed marks only a draft that could not
// be saved.
StartResult AdministrationService::handOutAgain(std::string_view id) {
  StartResult result;
  const std::shared_ptr<Entry> entry = entryOfId(id);
  if (!entry) return result;
  std::lock_guard<std::mutex> turn(entry->turn);
  Administration next = current(*entry);
  const std::string oldTicket = next.ticketHash;
  if (next.finished != 0) return result;
  const std::string ticket = randomHex(16);
  // The administration and its draft carry the hash; the ticket itself goes only into tickets_ and
  // the result.
  next.ticketHash = sha256Hex(ticket);
  next.deviceId.clear();
  next.deviceKey.clear();
  next.deviceSince = 0;
  next.deviceSeed = randomHex(16);  // no device of the old link takes it over
  next.active = now();
  // Times count in seconds: ticketHours of 2 sets the expiry 7200 after now.
  next.expires = next.active + static_cast<std::int64_t>(settings_.ticketHours * 3600);
  // Saving comes before the change in memory: on failure the entry and the maps are untouched, and
  // the old ticket still leads to the administration.
  if (const std::string error = folder_.saveDraft(next); !error.empty()) {
    result.refusal = next.code + ": the draft could not be saved: " + error;
    result.failed = true;
    return result;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    entry->a = next;
    // Without this erase the old link would go on finding the administration beside the new one.
    byTicket_.erase(oldTicket);
    byTicket_[next.ticketHash] = next.id;
    tickets_[next.id] = ticket;
  }
  log_("code " + next.code + " handed out again with a new link");
  result.id = next.id;
  result.ticket = ticket;
  return result;
}

// Acts only on an administration that is finished and has a failure recorded; otherwise found
// stays false. A second call made meanwhile waits for the turn and then judges the state the first
// one left.
EndResult AdministrationService::writeAgain(std::string_view id) {
  EndResult result;
  const std::shared_ptr<Entry> entry = entryOfId(id);
  if (!entry) return result;
  std::lock_guard<std::mutex> turn(entry->turn);
  Administration a = current(*entry);
  if (a.finished == 0 || a.failure.empty()) return result;
  result.found = true;
  result.code = a.code;
  log_("code " + a.code + ": writing its response file again");
  result.failure = finish(*entry, a);
  return result;
}

// Besides building the rows, it forgets finished administrations whose time has run out.
std::vector<AdministrationSummary> AdministrationService::list() {
  std::vector<std::string> expired;
  std::vector<AdministrationSummary> rows;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const std::int64_t time = now();
    for (auto it = byId_.begin(); it != byId_.end();) {
      const Administration& a = it->second->a;
      const std::string& place = it->second->place;
      // An unfinished administration, or one whose response file failed, stays listed past its
      // expiry, so that the staff can still act on it.
      if (a.finished != 0 && a.failure.empty() && a.expires < time) {
        // The id is copied and the other maps are cleared first, because a and place refer into
        // the entry that byId_.erase may destroy.
        expired.push_back(a.id);
        byTicket_.erase(a.ticketHash);
        tickets_.erase(a.id);
        it = byId_.erase(it);
        continue;
      }
      rows.push_back(AdministrationSummary{a.id, a.code, answeredCount(a), a.started, a.finished, a.expires < time,
                                           idle(a, time), tickets_.count(a.id) != 0, a.failure, place});
      ++it;
    }
  }
  // The drafts are removed after the lock is released, so that disk work does not hold up other
  // requests.
  for (const std::string& id : expired) folder_.removeDraft(id);
  // Finished ones come first, the latest on top; unfinished ones have finished 0 and so sink to
  // the end, newest start first. Finish times 0, 500 and 300 are listed as 500, 300, 0.
  std::sort(rows.begin(), rows.end(), [](const AdministrationSummary& x, const AdministrationSummary& y) {
    return x.finished != y.finished ? x.finished > y.finished : x.started > y.started;
  });
  return rows;
}

namespace {

// Changes only the ASCII letters A to Z; other bytes, such as those of UTF-8 letters, stay as they
// are.
std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

}  // namespace

std::vector<platform::DirectoryFile> AdministrationService::folderFiles(std::string_view filter, std::size_t limit) {
  std::vector<platform::DirectoryFile> files;
  platform::regularFiles(".", files);
  const std::string wanted = lowered(filter);
  // Keeps names that contain the filter, whatever the case of its ASCII letters; an empty filter
  // is found in any name and keeps them all.
  std::erase_if(files, [&wanted](const platform::DirectoryFile& f) { return lowered(f.name).find(wanted) == std::string::npos; });
  std::sort(files.begin(), files.end(), [](const platform::DirectoryFile& x, const platform::DirectoryFile& y) {
    return x.modified != y.modified ? x.modified > y.modified : x.name < y.name;
  });
  // Cutting after the sort drops the oldest files. The test matters, since resize would otherwise
  // pad a short list with empty entries.
  if (files.size() > limit) files.resize(limit);
  return files;
}

// The name must equal one found in the working directory; otherwise the profile is empty and
// folder_ is never asked for it.
Folder::Profile AdministrationService::profileOfFile(std::string_view name) {
  std::vector<platform::DirectoryFile> files;
  platform::regularFiles(".", files);
  const bool listed = std::any_of(files.begin(), files.end(), [name](const platform::DirectoryFile& f) { return f.name == name; });
  if (!listed) return {};
  std::lock_guard<std::mutex> folderGuard(folderLock_);
  return folder_.profile(name);
}

// nullopt means that no plain ticket is held for the id, which may still belong to a listed
// administration.
std::optional<std::string> AdministrationService::ticketOf(std::string_view id) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto ticket = tickets_.find(id);
  if (ticket == tickets_.end()) return std::nullopt;
  return ticket->second;
}

std::string AdministrationService::codeOf(std::string_view id) {
  const std::shared_ptr<Entry> entry = entryOfId(id);
  return entry ? current(*entry).code : "";
}

Folder::Profile AdministrationService::profile(std::string_view id) {
  const std::shared_ptr<Entry> entry = entryOfId(id);
  if (!entry) return {};
  const Administration a = current(*entry);
  // Only a finished administration without a failure has a response file to read, and it is looked
  // up by code, not by id.
  if (a.finished == 0 || !a.failure.empty()) return {};
  std::lock_guard<std::mutex> folderGuard(folderLock_);
  return folder_.profile(a.code);
}

}  // namespace form
