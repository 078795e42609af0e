#include "platform/terminal_posix.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/signals_posix.h"

namespace platform {
namespace {

// The bytes that give a terminal its own cursor back, visible, and the whole
// screen as the scroll region.
constexpr std::string_view kWholeScreenRegion = "\x1b[r";
constexpr std::string_view kTerminalCursor = "\x1b[0 q\x1b[?25h";
// The keypad in application mode (DECKPAM), and back in numeric mode (DECKPNM).
constexpr std::string_view kKeypadApplication = "\x1b=";
constexpr std::string_view kKeypadNumeric = "\x1b>";

// The sink the program draws on: the session keeps the renderer (for the
// cursor's last move) and the output (for its flush).
class SessionSink : public DisplaySink {
 public:
  SessionSink(DisplaySink& sink, ByteSink& output) : sink_(sink), output_(output) {}
  using DisplaySink::present;
  void present(const Display& display, std::string_view transcript) override { sink_.present(display, transcript); }
  void flush() override { output_.flush(); }

 private:
  DisplaySink& sink_;
  ByteSink& output_;
};

}  // namespace

namespace {

// Sets the terminal's settings once the output sent so far is out. A signal
// that cuts the wait short does not leave them unchanged: they are set again,
// at once when the signal ends the program.
void setTerminalSettings(int fd, const termios& settings) {
  while (::tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
    if (endingSignalRecorded()) {
      ::tcsetattr(fd, TCSANOW, &settings);
      return;
    }
  }
}

}  // namespace

TerminalSize terminalSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    return TerminalSize{size.ws_row, size.ws_col};
  return TerminalSize{};
}

bool localeUsesUtf8() {
  // Ask the environment's locale without keeping it: the rest of the program
  // runs in the "C" locale.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

bool terminalTypeAddressesCursor(const char* type) {
  if (type == nullptr) return false;
  const std::string_view name = type;
  return !name.empty() && name != "dumb" && name != "unknown";
}

bool terminalTypeNeedsKeypadMode(const char* type) {
  if (type == nullptr) return false;
  const std::string_view name = type;
  return name.starts_with("screen") || name.starts_with("tmux");
}

const char* environmentTerminalType() { return std::getenv("TERM"); }

void waitUntilForeground(int inputFd, int outputFd) {
  const bool input = ::isatty(inputFd) == 1;
  if (!input && ::isatty(outputFd) != 1) return;
  const int fd = input ? inputFd : outputFd;
  const int signal = input ? SIGTTIN : SIGTTOU;
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  for (;;) {
    const pid_t foreground = ::tcgetpgrp(fd);
    if (foreground < 0 || foreground == ::getpgrp()) return;
    ::kill(0, signal);
    // A job continued by bg stays in the background, and a group without a
    // shell (orphaned) is not stopped: look again a little later, not in a spin.
    if (::tcgetpgrp(fd) != ::getpgrp()) {
      timespec pause{0, 100'000'000L};
      ::nanosleep(&pause, nullptr);
    }
  }
}

TerminalSession::TerminalSession(int inputFd, int outputFd, const char* terminalType)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputIsTerminal_(::isatty(inputFd) == 1),
      outputIsTerminal_(::isatty(outputFd) == 1 && terminalTypeAddressesCursor(terminalType)),
      insertsCharacters_(terminalTypeInsertsCharacters(terminalType)),
      keypadMode_(inputIsTerminal_ && outputIsTerminal_ && terminalTypeNeedsKeypadMode(terminalType)),
      size_(outputIsTerminal_ ? terminalSizeOf(outputFd) : TerminalSize{}),
      output_(outputFd) {}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::start(int textWindowRows) {
  record(installSignalRecorders());
  bool utf8 = localeUsesUtf8();
  if (inputIsTerminal_) prepareRawMode();
  auto keys = std::make_unique<PosixKeySource>(inputFd_, keyDecoderOptionsFor(inputFd_, utf8));
  PosixKeySource& posixKeys = *keys;
  keys_ = std::move(keys);
  posixKeys.setSuspendAction([this] { suspend(); });
  posixKeys.setContinueAction([this] { resume(); });

  if (!outputIsTerminal_) {
    output_.setBuffered(true);
    posixKeys.setBeforeWaitAction([this] { output_.flush(); });
    transcript_ = std::make_unique<TranscriptSink>(output_);
    sink_ = std::make_unique<SessionSink>(*transcript_, output_);
    takeTerminal();
    return;
  }
  TtyOptions options;
  options.terminalRows = size_.rows;
  options.terminalColumns = size_.columns;
  options.utf8 = utf8;
  options.insertDelete = insertsCharacters_;
  // A terminal takes no scroll region of one row: the renderer then scrolls by drawing.
  if (textWindowRows >= 2 && size_.rows >= textWindowRows) {
    scrollRegionRows_ = textWindowRows;
    options.scrollRegionBottom = textWindowRows;
  }
  renderer_ = std::make_unique<TtyRenderer>(output_, options);
  sink_ = std::make_unique<SessionSink>(*renderer_, output_);
  // The text keeps the size found here; a terminal resized under it is drawn again.
  posixKeys.setResizeAction([this] {
    TerminalSize now = terminalSizeOf(outputFd_);
    renderer_->resize(now.rows, now.columns);
  });
  takeTerminal();
}

void TerminalSession::prepareRawMode() {
  if (::tcgetattr(inputFd_, &original_) != 0) return;
  raw_ = original_;
  // Input: no CR to LF mapping (Enter is 13, Ctrl-J 10), no XON/XOFF (Ctrl-S
  // and Ctrl-Q are keys), no break signal, no parity marks, all 8 bits.
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output: bytes as sent; the renderer writes every cursor move itself. A
  // transcript on a terminal that cannot move its cursor keeps the terminal's
  // own line ends (a newline returns to column 1).
  if (outputIsTerminal_) raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Local: no echo, no line editing, no signals from Ctrl-C, Ctrl-Z or
  // Ctrl-\ (they are keys), no Ctrl-V literal-next.
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  // A read returns as soon as one byte is there.
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  rawMode_ = true;
}

void TerminalSession::takeTerminal() {
  // Drain, not flush: keys typed before the start stay typed ahead.
  if (rawMode_) setTerminalSettings(inputFd_, raw_);
  std::string giveBack;
  if (renderer_) {
    if (scrollRegionRows_ > 0) {
      output_.write("\x1b[1;" + std::to_string(scrollRegionRows_) + "r");
      giveBack += kWholeScreenRegion;
    }
    if (keypadMode_) {
      output_.write(kKeypadApplication);
      giveBack += kKeypadNumeric;
    }
    // A crash cannot ask where the output ends: the shell's line goes on the last row.
    giveBack += kTerminalCursor;
    giveBack += "\x1b[" + std::to_string(size_.rows) + ";1H\r\n";
  }
  armCrashRestore(inputFd_, rawMode_ ? &original_ : nullptr, outputFd_, giveBack);
  held_ = true;
}

void TerminalSession::giveTerminalBack(std::string_view cursorBelow) {
  disarmCrashRestore();
  held_ = false;
  output_.flush();
  if (renderer_) {
    std::string bytes;
    if (scrollRegionRows_ > 0) bytes += kWholeScreenRegion;
    if (keypadMode_) bytes += kKeypadNumeric;
    bytes += kTerminalCursor;
    output_.write(bytes);
  }
  if (rawMode_) setTerminalSettings(inputFd_, original_);
  // The scroll region's reset has homed the cursor: place it last.
  output_.write(cursorBelow);
}

bool TerminalSession::inForeground() const {
  const int fd = inputIsTerminal_ ? inputFd_ : outputFd_;
  return ::tcgetpgrp(fd) == ::getpgrp();
}

void TerminalSession::suspend() {
  if (held_) giveTerminalBack(renderer_ ? renderer_->leaveForStop() : std::string());
  ::raise(SIGSTOP);
}

void TerminalSession::resume() {
  // In the background the terminal is the shell's: it is taken when the program is brought back.
  if ((inputIsTerminal_ || outputIsTerminal_) && !inForeground()) return;
  takeTerminal();
  if (renderer_) renderer_->redrawWhole();
}

void TerminalSession::runUndo() {
  while (!undo_.empty()) {
    auto undo = std::move(undo_.back());
    undo_.pop_back();
    undo();
  }
}

void TerminalSession::restore(const Display& display) {
  if (restored_) return;
  restored_ = true;
  if (held_) giveTerminalBack(renderer_ ? renderer_->leaveBelowLastOutput(display) : std::string());
  output_.flush();
  runUndo();
}

void TerminalSession::restore() {
  if (restored_) return;
  restored_ = true;
  if (held_) giveTerminalBack(renderer_ ? renderer_->leaveBelowShownOutput() : std::string());
  output_.flush();
  runUndo();
}

}  // namespace platform
