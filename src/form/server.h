#pragma once
// The form server as a whole: the folder's administrations (the service), the
// HTTP shell over them and the network layer under it, on one listening socket.

#include <memory>
#include <string>

#include "form/command_line.h"
#include "form/item_wording.h"
#include "form/service.h"
#include "platform/files.h"

namespace form {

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
  /// A new sign-in link for the staff: it signs in once. Safe from any thread after start().
  std::string newSignInLink();
  /// The address as it was bound, for the start's message.
  std::string listeningText() const;
  /// Serves until stop(); returns false when serving failed.
  bool serve();
  /// Stops serving; the call of serve() returns. Safe from any thread, also before serve().
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The Host values by which a server on the address is reached, and the base of its links.
struct HostNames {
  std::vector<std::string> allowed;  ///< lower case, with the port unless a default one
  std::string baseUrl;
};
HostNames hostNamesOf(const FormOptions& options, int port, const std::vector<std::string>& ownAddresses);

}  // namespace form
