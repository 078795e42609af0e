// Helper for bench/run_tty_bench.sh, built by the script with g++ -O2 into a temporary folder.
//   tty_bytes [-v] PROGRAM [BASELINE]
// Runs PROGRAM in a pseudo-terminal of 80 by 25 with TERM=xterm-256color and a UTF-8 locale,
// types a fixed session key by key, and counts the bytes the program writes to the terminal
// after each measured key (everything written until the output has been quiet for a while).
// With BASELINE, runs it the same way first and prints its counts beside PROGRAM's.
// -v also prints the bytes of each measured key, escaped. Not a timed test: only the byte
// counts are reported.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// Output quiet for this long ends the bytes of one key.
constexpr int kQuietMs = 250;

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

struct Child {
  int master = -1;
  pid_t pid = -1;
  std::string seen;  ///< everything read so far

  explicit Child(const char* program) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) die("forkpty");
    if (pid == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::execl(program, program, static_cast<char*>(nullptr));
      std::perror(program);
      ::_exit(127);
    }
  }
  ~Child() {
    ::kill(pid, SIGTERM);
    std::string rest;
    readFor(200, rest);
    ::close(master);
    ::waitpid(pid, nullptr, 0);
  }

  // Reads until nothing has come for quietMs; appends to out.
  void readFor(int quietMs, std::string& out) {
    pollfd fd{master, POLLIN, 0};
    while (::poll(&fd, 1, quietMs) > 0) {
      char buffer[4096];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      seen.append(buffer, static_cast<std::size_t>(n));
    }
  }

  /// Reads until the output holds text (up to 10 s), then until it is quiet.
  bool waitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string ignored;
    while (seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      readFor(50, ignored);
    }
    readFor(kQuietMs, ignored);
    seen.clear();
    return true;
  }

  /// Types keys and returns what the program wrote in answer.
  std::string type(const std::string& keys) {
    if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) die("write");
    std::string out;
    readFor(kQuietMs, out);
    return out;
  }
};

struct Case {
  std::string name;
  std::string target;  ///< as printed
  long limit;          ///< the most bytes that meet the target; -1 for none
};

const std::vector<Case> kCases = {
    {"ASCII character at the end of the line", "1", 1},
    {"Backspace at the end of the line", "<= 3", 3},
    {"Enter + \"ITEM # 2 ? \" (11 bytes), mid-screen", "<= 19", 19},
    {"Insert key (the cursor's shape)", "-", -1},
    {"ASCII character at the end, insert mode", "1", 1},
    {"character inserted in the middle (3 cells)", "<= 3 + motion", 3 + 4},
    {"CP437 glyph (2 bytes in UTF-8) at the end", "2", 2},
    {"Enter + \"ITEM # 16 ? \" (12 bytes), scrolling", "<= 20", 20},
    {"character inserted 15 cells before the end", "<= 8", 8},
    {"character inserted 60 cells before the end", "<= 8", 8},
    {"Backspace 60 cells before the end", "<= 8", 8},
    {"Del 60 cells before the end", "<= 8", 8},
};

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The session: one measured key per case, in the order of kCases.
std::vector<std::string> measure(const char* program) {
  Child child(program);
  std::vector<std::string> bytes;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s: %s\n", program, what);
    std::exit(2);
  };
  if (!child.waitFor("Hit ENTER to continue")) fail("no first instruction screen");
  for (int i = 0; i < 3; ++i) child.type("\r");
  child.type("\r");
  if (child.seen.find("ITEM # 1 ?") == std::string::npos && !child.waitFor("ITEM # 1 ?")) fail("no item 1");

  bytes.push_back(child.type("3"));        // at the end of "ITEM # 1 ? "
  bytes.push_back(child.type("\x7f"));     // Backspace: the line is empty again
  child.type("3");
  bytes.push_back(child.type("\r"));       // item 1 answered; "ITEM # 2 ? "
  bytes.push_back(child.type("\x1b[2~"));  // Insert
  bytes.push_back(child.type("1"));
  child.type("2");
  child.type("4");
  child.type("5");
  child.type("\x1b[D");                    // Left twice (leaves insert mode), before the 4
  child.type("\x1b[D");
  child.type("\x1b[2~");                   // Insert again
  bytes.push_back(child.type("3"));        // "12" "3" "45": three cells change, "345"
  child.type("\x15");                      // Ctrl-U clears the line
  bytes.push_back(child.type("\xc3\xa9"));  // e acute, code 130 of the PC character set
  child.type("\x7f");
  for (int item = 2; item <= 15; ++item) {
    child.type("3");
    if (item < 15) child.type("\r");
  }
  bytes.push_back(child.type("\r"));       // item 15 answered at the bottom row
  if (bytes.back().find("ITEM # 16 ?") == std::string::npos) fail("no item 16 after item 15");
  // A line of 64 letters; the moves are typed at once, and only the key after them is measured.
  auto lefts = [](int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "\x1b[D";
    return keys;
  };
  std::string line;
  for (int i = 0; i < 64; ++i) line += static_cast<char>('a' + i % 26);
  child.type(line);
  child.type(lefts(15));
  child.type("\x1b[2~");
  bytes.push_back(child.type("x"));          // 15 cells after it
  child.type(lefts(45));                     // leaves insert mode; 60 cells after the cursor
  child.type("\x1b[2~");
  bytes.push_back(child.type("x"));
  bytes.push_back(child.type("\x7f"));      // the x again, 60 cells after it
  child.type("\x1b[D");
  bytes.push_back(child.type("\x1b[3~"));   // Del: the cell under the cursor, 60 after it
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
  int first = verbose ? 2 : 1;
  if (argc - first < 1 || argc - first > 2) {
    std::fprintf(stderr, "usage: tty_bytes [-v] PROGRAM [BASELINE]\n");
    return 2;
  }
  const char* program = argv[first];
  const char* baseline = argc - first == 2 ? argv[first + 1] : nullptr;
  std::vector<std::string> before;
  if (baseline) before = measure(baseline);
  std::vector<std::string> after = measure(program);

  std::printf("%-48s %7s %7s  %-14s %s\n", "bytes written to the terminal for", baseline ? "before" : "", "bytes",
              "target", "met");
  bool all = true;
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    const Case& c = kCases[i];
    long n = static_cast<long>(after[i].size());
    bool met = c.limit < 0 || n <= c.limit;
    all = all && met;
    std::string old = baseline ? std::to_string(before[i].size()) : "";
    std::printf("%-48s %7s %7ld  %-14s %s\n", c.name.c_str(), old.c_str(), n, c.target.c_str(),
                c.limit < 0 ? "" : (met ? "yes" : "NO"));
    if (verbose) {
      if (baseline) std::printf("    before: %s\n", escaped(before[i]).c_str());
      std::printf("    bytes:  %s\n", escaped(after[i]).c_str());
    }
  }
  std::printf("every target met: %s\n", all ? "yes" : "NO");
  return 0;
}
