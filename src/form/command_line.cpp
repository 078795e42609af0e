/*
 * Turns argv into FormOptions, or into one message for a usage error. parseFormCommandLine lets
 * getopt_long take the options one by one and returns at the first fault; what remains afterwards
 * is the folder. Rules that join several arguments are tested last, and skipped when help or
 * version is asked for. getopt keeps its place in global variables, so two parses must not run at
 * the same time.
 */
#include "form/command_line.h"

#include <getopt.h>

#include <charconv>
#include <cmath>

#include "version.h"

namespace form {

namespace {

// Starting at 256 keeps the values apart from the characters that getopt_long may return, such as
// '?' for a fault.
enum Option { LISTEN = 256, ITEMS, TLS_CERT, TLS_KEY, STAFF_KEY_FILE, TICKET_HOURS, HOST, CONNECTION_SECONDS, HELP, VERSION };

// The entry of nulls must stay last: getopt_long and the search for a name below both stop at it.
const option OPTIONS[] = {
    {"listen", required_argument, nullptr, LISTEN},
    {"items", required_argument, nullptr, ITEMS},
    {"tls-cert", required_argument, nullptr, TLS_CERT},
    {"tls-key", required_argument, nullptr, TLS_KEY},
    {"staff-key-file", required_argument, nullptr, STAFF_KEY_FILE},
    {"ticket-hours", required_argument, nullptr, TICKET_HOURS},
    {"host", required_argument, nullptr, HOST},
    {"connection-seconds", required_argument, nullptr, CONNECTION_SECONDS},
    {"help", no_argument, nullptr, HELP},
    {"version", no_argument, nullptr, VERSION},
    {nullptr, 0, nullptr, 0},
};

/// HOST:PORT, [IPV6]:PORT; false when it is neither.
bool splitListen(const std::string& text, std::string& host, int& port) {
  // The last colon parts the port, since an IPv6 host holds colons itself: "[a:b]:80" gives host
  // a:b and port 80, while "a:b:80" is refused for want of brackets.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string::npos) return false;
  if (host.empty()) return false;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, port);
  return error == std::errc() && end == last && port >= 0 && port <= 65535;
}

}  // namespace

FormCommandLine parseFormCommandLine(int argc, char** argv) {
  FormCommandLine line;
  FormOptions& o = line.options;
  // Silences getopt's own messages, as the faults are worded here; optind goes back to 1 so that a
  // second call starts at the first argument.
  opterr = 0;
  optind = 1;
  auto fail = [&](std::string message) {
    line.usageError = std::move(message);
    return line;
  };
  for (;;) {
    // getopt_long moves optind on, so the index of the word it is about to read is kept for the
    // messages.
    const int previous = optind;
    // The "+" ends the options at the first other word: in "dir --help" the second word counts as
    // a further folder and is refused.
    const int c = getopt_long(argc, argv, "+", OPTIONS, nullptr);
    if (c == -1) break;
    // optarg is null for an option without an argument, and a string cannot be built from null.
    const std::string value = optarg ? optarg : "";
    switch (c) {
      case LISTEN:
        if (!splitListen(value, o.listenHost, o.port)) return fail("--listen: '" + value + "' is not HOST:PORT");
        break;
      case ITEMS: o.itemsFile = value; break;
      case TLS_CERT: o.tlsCert = value; break;
      case TLS_KEY: o.tlsKey = value; break;
      case STAFF_KEY_FILE: o.staffKeyFile = value; break;
      case HOST:
        if (value.empty() || value.find_first_of(" /\\@") != std::string::npos) return fail("--host: '" + value + "' is not a host name");
        o.hosts.push_back(value);
        break;
      case TICKET_HOURS: {
        char* end = nullptr;
        const double hours = std::strtod(value.c_str(), &end);
        // strtod leaves end at the first unread character, so "12h" fails. It also reads "nan",
        // which would pass both range tests, hence isfinite. The longest time is 8760 hours.
        if (value.empty() || *end != '\0' || !std::isfinite(hours) || hours <= 0 || hours > 24 * 365) {
          return fail("--ticket-hours: '" + value + "' is not a number of hours above 0");
        }
        o.ticketHours = hours;
        break;
      }
      case CONNECTION_SECONDS: {
        int seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc() || end != value.data() + value.size() || seconds < 1 || seconds > 3600) {
          return fail("--connection-seconds: '" + value + "' is not a whole number from 1 to 3600");
        }
        o.connectionSeconds = seconds;
        break;
      }
      case HELP: o.help = true; break;
      case VERSION: o.version = true; break;
      default: {
        const std::string given = previous < argc ? argv[previous] : "";
        // For "-x" optopt holds the letter. A long option that lacks its argument sets it too, to
        // its enum value such as 257 for --items, so the leading "--" is tested as well.
        if (optopt != 0 && given.rfind("--", 0) != 0) return fail("invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'");
        const std::string name = given.substr(0, given.find('='));
        for (const option* known = OPTIONS; known->name != nullptr; ++known) {
          if (name == std::string("--") + known->name) return fail("option '" + name + "' requires an argument");
        }
        return fail("unrecognized option '" + given + "'");
      }
    }
  }
  // Leaves before the checks below, so --help works with only one of the TLS options; a fault
  // found in the loop still wins.
  if (o.help || o.version) return line;
  if (optind < argc) o.folder = argv[optind++];
  if (optind < argc) return fail("only one folder may be given, not also '" + std::string(argv[optind]) + "'");
  if (o.tlsCert.empty() != o.tlsKey.empty()) return fail("--tls-cert and --tls-key go together");
  return line;
}

// The defaults named here repeat those of FormOptions, and the two must be changed together.
std::string formHelpText() {
  return "Usage: scl90-form [OPTION]... [DIR]\n"
         "Lets patients answer the SCL-90 in a browser: serves the folder DIR (default\n"
         "the current one) and writes each administration there as the 90-line response\n"
         "file that scl90 loads and scl90-score scores.\n"
         "\n"
         "At start it prints the staff link (\"staff: URL\"), which carries the staff key.\n"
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
         "  --connection-seconds=S  drop a connection open longer than S seconds\n"
         "                          (default 60; a connection serves 5 requests)\n"
         "      --help              show this help and exit\n"
         "      --version           show the version and exit\n"
         "\n"
         "It ends on SIGINT, SIGTERM or SIGHUP; unfinished administrations are kept in\n"
         "hidden drafts in DIR and go on at the next start.\n"
         "Exit status: 0 after a signal, 1 when it cannot start, 2 for a usage error.\n";
}

std::string formVersionText() { return std::string("scl90-form ") + PROGRAM_VERSION + "\n"; }

}  // namespace form
