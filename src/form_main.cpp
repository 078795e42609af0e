// scl90-form: patients answer the checklist in a browser; each administration
// lands in the folder as the response file that scl90 loads. Reads the command
// line, the wording and the staff key, then serves until a stop signal.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "form/command_line.h"
#include "form/item_wording.h"
#include "form/secrets.h"
#include "form/server.h"
#include "platform/byte_sink.h"
#include "platform/connections.h"
#include "platform/files_posix.h"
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

/// The whole contents of a regular file; false when it is none or cannot be read.
bool readWhole(const std::string& path, std::string& text) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;
  }
  return !in.bad();
}

/// The staff key kept in a file, made there when the file is missing; empty on failure (reported).
std::string keptStaffKey(const std::string& path) {
  std::string text;
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    if (!readWhole(path, text)) {
      writeError(path + ": cannot read the staff key file");
      return "";
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const bool hex = text.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex || text.size() < 2 * STAFF_KEY_BYTES) {
      writeError(path + ": the staff key file does not hold a key of at least 32 hex digits");
      return "";
    }
    return text;
  }
  const std::string key = form::randomHex(STAFF_KEY_BYTES);
  {
    std::ofstream out(path, std::ios::binary);
    if (out) std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                          error);
    out << key << "\n";
    if (!out.flush()) {
      writeError(path + ": cannot write the staff key file");
      return "";
    }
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
    if (!readWhole(options.itemsFile, text)) {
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
  std::error_code error;
  std::filesystem::current_path(options.folder, error);
  if (error) {
    writeError(options.folder + ": cannot serve this folder (it is not a directory that may be entered)");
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
  platform::writeAll(1, "listening on " + server.listeningText() + "\nstaff: " + server.staffUrl() + "\n");

  bool served = true;
  std::atomic<bool> done{false};
  std::thread serving([&] {
    served = server.serve();
    done = true;
  });
  std::thread waiting([&] {
    const int signal = platform::waitForStopSignal();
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
