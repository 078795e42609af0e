// scl90-form: patients answer the checklist in a browser; each administration
// lands in the folder as the response file that scl90 loads. Reads the command
// line, the wording and the staff key, then serves until a stop signal.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/hex.h"
#include "form/command_line.h"
#include "form/item_wording.h"
#include "form/secrets.h"
#include "form/server.h"
#include "platform/byte_sink.h"
#include "platform/connections.h"
#include "platform/files_posix.h"
#include "platform/small_files.h"
#include "program/exit_status.h"
#include "program/messages.h"

namespace {

constexpr const char* PROGRAM = "scl90-form";
constexpr std::size_t STAFF_KEY_BYTES = 16;

std::mutex logLock;

void writeError(const std::string& message) {
  std::lock_guard<std::mutex> guard(logLock);
  program::reportError(PROGRAM, message);
}

/// The wording file is a few hundred lines; the key file one.
constexpr std::size_t WORDING_LIMIT = 1 << 20;
constexpr std::size_t KEY_FILE_LIMIT = 4096;

/// The staff key kept in a file, made there when the file is missing; empty on failure (reported).
/// A file that others may write is refused (anyone who could write it could choose the key).
std::string keptStaffKey(const std::string& path) {
  std::string text;
  if (platform::entryKind(path) != platform::EntryKind::Missing) {
    if (platform::readSmallFile(path, KEY_FILE_LIMIT, false, text) != platform::FileError::None) {
      writeError(path + ": cannot read the staff key file");
      return "";
    }
    if (platform::writableByOthers(path)) {
      writeError(path + ": the staff key file may be written by others (chmod 600 it)");
      return "";
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const bool hex = text.find_first_not_of(core::HEX_DIGITS) == std::string::npos;
    if (!hex || text.size() < 2 * STAFF_KEY_BYTES) {
      writeError(path + ": the staff key file does not hold a key of at least 32 hex digits");
      return "";
    }
    return text;
  }
  // Made whole by the system's atomic replace, readable by its owner alone from the start.
  const std::string key = form::randomHex(STAFF_KEY_BYTES);
  if (platform::writeSmallFile(path, key + "\n", 0600) != platform::FileError::None) {
    writeError(path + ": cannot write the staff key file");
    return "";
  }
  return key;
}

int run(int argc, char** argv) {
  const form::FormCommandLine line = form::parseFormCommandLine(argc, argv);
  const form::FormOptions& options = line.options;
  if (!line.usageError.empty()) return program::usageError(PROGRAM, line.usageError);
  if (options.help) return platform::writeAll(1, form::formHelpText()) ? program::EXIT_OK : program::EXIT_FAILED;
  if (options.version) return platform::writeAll(1, form::formVersionText()) ? program::EXIT_OK : program::EXIT_FAILED;

  form::ItemWording wording = form::numbersOnlyWording();
  if (!options.itemsFile.empty()) {
    std::string text;
    if (platform::readSmallFile(options.itemsFile, WORDING_LIMIT, true, text) != platform::FileError::None) {
      writeError(options.itemsFile + ": cannot read the wording file");
      return program::EXIT_FAILED;
    }
    form::WordingRead read = form::parseItemWording(text);
    if (!read.error.empty()) {
      writeError(options.itemsFile + ": " + read.error);
      return program::EXIT_FAILED;
    }
    wording = std::move(read.wording);
  }
  const std::string staffKey =
      options.staffKeyFile.empty() ? form::randomHex(STAFF_KEY_BYTES) : keptStaffKey(options.staffKeyFile);
  if (staffKey.empty()) return program::EXIT_FAILED;

  // The folder is the working directory from here on: the file system confines every name to it.
  if (!platform::enterDirectory(options.folder)) {
    writeError(options.folder + ": cannot serve this folder (it is not a directory that may be entered)");
    return program::EXIT_FAILED;
  }
  // One server per folder: a second one would take up the first one's drafts.
  if (!platform::lockWorkingDirectory()) {
    writeError(options.folder + ": another scl90-form serves this folder already");
    return program::EXIT_FAILED;
  }

  // The stop signals are waited for here; no other thread takes them.
  platform::blockStopSignals();
  platform::PosixFileSystem files;
  form::FormServer server(options, std::move(wording), staffKey, files, writeError);
  if (const std::string failure = server.start(); !failure.empty()) {
    writeError(failure);
    return program::EXIT_FAILED;
  }
  const bool loopback = platform::isLoopbackAddress(options.listenHost) || options.listenHost == "localhost";
  if (!loopback && options.tlsCert.empty()) {
    writeError("warning: listening on " + server.listeningText() +
               " without TLS: the answers cross the network in the clear (give --tls-cert and --tls-key)");
  }
  platform::writeAll(1, "listening on " + server.listeningText() + "\nstaff: " + server.newSignInLink() + "\n");

  bool served = true;
  std::atomic<bool> done{false};
  std::thread serving([&] {
    served = server.serve();
    done = true;
  });
  std::thread waiting([&] {
    int signal = platform::waitForStopSignal();
    // SIGUSR1 asks for a new sign-in link: each link signs in once.
    for (; signal == SIGUSR1; signal = platform::waitForStopSignal()) {
      platform::writeAll(1, "staff: " + server.newSignInLink() + "\n");
    }
    writeError(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP") +
               "; unfinished administrations are kept in their drafts");
    // A stop asked for before the server has begun to listen would be lost: ask until it ends.
    while (!done) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  serving.join();
  if (!served) {
    writeError("serving failed");
    std::exit(program::EXIT_FAILED);
  }
  waiting.join();
  return program::EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
