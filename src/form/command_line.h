#pragma once
// The command line of scl90-form.

#include <string>
#include <vector>

namespace form {

/// What the command line asks for.
struct FormOptions {
  std::string listenHost = "127.0.0.1";
  int port = 8090;
  std::vector<std::string> hosts;  ///< --host: further names that the Host header may give
  std::string itemsFile;
  std::string tlsCert, tlsKey;
  std::string staffKeyFile;
  double ticketHours = 12;
  double idleMinutes = 30;         ///< an unfinished administration left alone longer is not opened by its link
  int connectionSeconds = 60;      ///< a connection open longer is dropped
  std::string folder = ".";
  bool help = false, version = false;
};

/// The options, or the usage error's message.
struct FormCommandLine {
  FormOptions options;
  std::string usageError;
};

FormCommandLine parseFormCommandLine(int argc, char** argv);

/// The text of --help.
std::string formHelpText();

/// The text of --version.
std::string formVersionText();

}  // namespace form
