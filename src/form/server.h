#pragma once
// The form's HTTP server: routes, the security checks that every request
// passes, and the administrations' state, held under one lock and saved to the
// folder before each answer is acknowledged.

#include <functional>
#include <memory>
#include <string>

#include "form/command_line.h"
#include "form/item_wording.h"
#include "platform/files.h"

namespace form {

/// Where the log's lines go (standard error in the program): events and codes, never answers.
using LogLine = std::function<void(const std::string&)>;

class FormServer {
 public:
  /// A server for the folder, the file system's working directory; nothing is bound yet.
  FormServer(const FormOptions& options, ItemWording wording, std::string staffKey, platform::FileSystem& files,
             LogLine log);
  ~FormServer();
  FormServer(const FormServer&) = delete;
  FormServer& operator=(const FormServer&) = delete;

  /// Reads the drafts and binds the address; the error's text, empty on success.
  std::string start();
  /// The port bound.
  int port() const;
  /// The staff link, key included.
  std::string staffUrl() const;
  /// The address as it was bound, for the start's message.
  std::string listeningText() const;
  /// Serves until stop(); returns false when serving failed.
  bool serve();
  /// Stops serving; the call of serve() returns.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace form
