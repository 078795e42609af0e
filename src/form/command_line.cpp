/*
 * Turns the arguments into FormOptions or the message of a usage error, and holds the help and
 * version texts. The scanner gets the option table through GRAMMAR and calls back for what it
 * finds: options go to takeOption, which checks and stores one at a time, and operands are
 * gathered as folders. Rules that join several arguments are checked once the scan is over. File
 * and folder names are stored without being opened.
 */
#include "form/command_line.h"

#include <optional>

#include "program/option_number.h"
#include "program/option_scan.h"
#include "version.h"

namespace form {

namespace {

// The codes start at 256, above the code of any one-byte character, and must stay distinct from
// program::OPERAND, which the callback tests for.
enum Option { LISTEN = 256, ITEMS, TLS_CERT, TLS_KEY, STAFF_KEY_FILE, TICKET_HOURS, IDLE_MINUTES, HOST, CONNECTION_SECONDS, HELP, VERSION };

// The flag is true for the options that the help shows with a value. Each entry needs its case in
// takeOption, which otherwise accepts the option and does nothing.
constexpr program::LongOption OPTIONS[] = {
    {"listen", true, LISTEN},
    {"items", true, ITEMS},
    {"tls-cert", true, TLS_CERT},
    {"tls-key", true, TLS_KEY},
    {"staff-key-file", true, STAFF_KEY_FILE},
    {"ticket-hours", true, TICKET_HOURS},
    {"idle-minutes", true, IDLE_MINUTES},
    {"host", true, HOST},
    {"connection-seconds", true, CONNECTION_SECONDS},
    {"help", false, HELP},
    {"version", false, VERSION},
};
// The folder ends the options.
constexpr program::OptionGrammar GRAMMAR{OPTIONS, "", false};

/// HOST:PORT, [IPV6]:PORT; false when it is neither.
bool splitListen(std::string_view text, std::string& host, int& port) {
  // The last colon parts the port, as an IPv6 address holds colons itself: "[::1]:8090" gives
  // "::1" and 8090, while "::1:8090" is refused for its missing brackets. The host is stored
  // before the port is checked, so it may have changed even when the result is false.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string::npos) return false;
  // Catches both ":8090" and "[]:8090", whose host is empty once the brackets are gone.
  if (host.empty()) return false;
  // The number comes as a double and is compared with the highest port before the cast, so that it
  // fits an int. Port 0 passes and asks for a free port.
  const std::optional<double> number = program::optionWholeNumber(text.substr(colon + 1));
  if (!number || *number > 65535) return false;
  port = static_cast<int>(*number);
  return true;
}

/// Takes one option into the options; the usage error of its argument, empty when it is good.
std::string takeOption(FormOptions& o, int code, std::string_view argument) {
  const std::string value(argument);
  switch (code) {
    case LISTEN:
      if (!splitListen(value, o.listenHost, o.port)) return "--listen: '" + value + "' is not HOST:PORT";
      break;
    case ITEMS: o.itemsFile = value; break;
    case TLS_CERT: o.tlsCert = value; break;
    case TLS_KEY: o.tlsKey = value; break;
    case STAFF_KEY_FILE: o.staffKeyFile = value; break;
    case HOST:
      // An empty name, or one with a space, slash, backslash or @, is refused. Good names add up
      // over repeated options, whereas the other options keep the last value given.
      if (value.empty() || value.find_first_of(" /\\@") != std::string::npos) return "--host: '" + value + "' is not a host name";
      o.hosts.push_back(value);
      break;
    case TICKET_HOURS: {
      const std::optional<double> hours = program::optionNumber(value);
      // Fractions are allowed, so 0.5 is half an hour; the upper limit is 8760 hours, a year of
      // 365 days.
      if (!hours || *hours <= 0 || *hours > 24 * 365) return "--ticket-hours: '" + value + "' is not a number of hours above 0";
      o.ticketHours = *hours;
      break;
    }
    case IDLE_MINUTES: {
      const std::optional<double> minutes = program::optionNumber(value);
      // The limit is the same year in minutes, 525600.
      if (!minutes || *minutes <= 0 || *minutes > 24 * 60 * 365) return "--idle-minutes: '" + value + "' is not a number of minutes above 0";
      o.idleMinutes = *minutes;
      break;
    }
    case CONNECTION_SECONDS: {
      const std::optional<double> seconds = program::optionWholeNumber(value);
      // The range is checked on the double, which makes the cast to int below exact.
      if (!seconds || *seconds < 1 || *seconds > 3600)
        return "--connection-seconds: '" + value + "' is not a whole number from 1 to 3600";
      o.connectionSeconds = static_cast<int>(*seconds);
      break;
    }
    case HELP: o.help = true; break;
    case VERSION: o.version = true; break;
  }
  return "";
}

}  // namespace

FormCommandLine parseFormCommandLine(int argc, char** argv) {
  FormCommandLine line;
  // A reference into the result, so what takeOption stores is already in the line that is
  // returned.
  FormOptions& o = line.options;
  std::vector<std::string> folders;
  line.usageError = program::scanOptions(argc, argv, GRAMMAR, [&](int code, std::string_view argument) {
    if (code != program::OPERAND) return takeOption(o, code, argument);
    folders.emplace_back(argument);
    // Written as a std::string because both returns of the lambda must have the same type for it
    // to be deduced.
    return std::string();
  });
  // A scan error comes before everything else, and help or version before the checks below:
  // "--help a b" gives no usage error although two folders are named.
  if (!line.usageError.empty() || o.help || o.version) return line;
  // The TLS test compares emptiness, so both files or neither pass and one alone fails; an empty
  // value counts as not given. Without a folder the default "." stays.
  if (folders.size() > 1) line.usageError = "only one folder may be given, not also '" + folders[1] + "'";
  else if (o.tlsCert.empty() != o.tlsKey.empty()) line.usageError = "--tls-cert and --tls-key go together";
  else if (!folders.empty()) o.folder = folders.front();
  return line;
}

std::string formHelpText() {
  return "Usage: scl90-form [OPTION]... [DIR]\n"
         "Lets patients answer the SCL-90 in a browser: serves the folder DIR (default\n"
         "the current one) and writes each administration there as the 90-line response\n"
         "file that scl90 loads and scl90-score scores.\n"
         "\n"
         "At start it prints a staff sign-in link (\"staff: URL\"), which signs in once;\n"
         "SIGUSR1 makes it print a new one. The staff key signs in on the staff page.\n"
         "\n"
         "  --listen=HOST:PORT      the address to listen on (default 127.0.0.1:8090;\n"
         "                          port 0 picks a free port)\n"
         "  --host=NAME             a further name by which clients reach the server (the\n"
         "                          Host header must name it or the listening address);\n"
         "                          may be given more than once\n"
         "  --items=FILE            the site's own wording of the checklist (UTF-8 text:\n"
         "                          [instructions], [answers] and [items] sections);\n"
         "                          without it the pages show item numbers only\n"
         "  --tls-cert=FILE         serve HTTPS with this certificate (PEM) ...\n"
         "  --tls-key=FILE          ... and this private key (PEM)\n"
         "  --staff-key-file=FILE   keep the staff key in FILE (made when missing) instead\n"
         "                          of a new key at each start\n"
         "  --ticket-hours=H        how long a patient link stays valid (default 12)\n"
         "  --idle-minutes=M        an unfinished form left alone longer is no longer\n"
         "                          opened by its link (default 30); the staff hand it\n"
         "                          out again\n"
         "  --connection-seconds=S  drop a connection open longer than S seconds\n"
         "                          (default 60; a connection serves 5 requests)\n"
         "      --help              show this help and exit\n"
         "      --version           show the version and exit\n"
         "\n"
         "It ends on SIGINT, SIGTERM or SIGHUP; unfinished administrations are kept in\n"
         "hidden drafts in DIR and go on at the next start.\n"
         "Exit status: 0 after a signal, 1 when it cannot start, 2 for a usage error.\n";
}

// The leading std::string makes each + join text rather than add pointers.
std::string formVersionText() { return std::string("scl90-form ") + PROGRAM_VERSION + "\n"; }

}  // namespace form
