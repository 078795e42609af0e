#include "platform/terminal_posix.h"

#include <clocale>
#include <cstring>
#include <string>

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/signals_posix.h"

namespace platform {
namespace {

// A sink that lets the session keep the renderer for the cursor's last move.
class BorrowedSink : public DisplaySink {
 public:
  explicit BorrowedSink(DisplaySink& sink) : sink_(sink) {}
  void present(Display& display) override { sink_.present(display); }

 private:
  DisplaySink& sink_;
};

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

TerminalSession::TerminalSession(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputIsTerminal_(::isatty(inputFd) == 1),
      outputIsTerminal_(::isatty(outputFd) == 1),
      size_(outputIsTerminal_ ? terminalSizeOf(outputFd) : TerminalSize{}),
      output_(outputFd) {}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::start(int textWindowRows) {
  record(installSignalRecorders());
  bool utf8 = localeUsesUtf8();
  if (inputIsTerminal_) enterRawMode();
  auto keys = std::make_unique<PosixKeySource>(inputFd_, keyDecoderOptionsFor(inputFd_, utf8));
  PosixKeySource& posixKeys = *keys;
  keys_ = std::move(keys);

  if (!outputIsTerminal_) {
    sink_ = std::make_unique<TranscriptSink>(output_);
    return;
  }
  // The renderer changes the cursor's shape and visibility: put back the
  // terminal's default shape and a visible cursor.
  record([this] { writeAll(outputFd_, "\x1b[0 q\x1b[?25h"); });
  TtyOptions options;
  options.terminalRows = size_.rows;
  options.terminalColumns = size_.columns;
  options.utf8 = utf8;
  // A terminal takes no scroll region of one row: the renderer then scrolls by drawing.
  if (textWindowRows >= 2 && size_.rows >= textWindowRows) {
    writeAll(outputFd_, "\x1b[1;" + std::to_string(textWindowRows) + "r");
    record([this] { writeAll(outputFd_, "\x1b[r"); });
    options.scrollRegionBottom = textWindowRows;
  }
  renderer_ = std::make_unique<TtyRenderer>(output_, options);
  sink_ = std::make_unique<BorrowedSink>(*renderer_);
  // The text keeps the size found here; a terminal resized under it is drawn again.
  posixKeys.setResizeAction([this] {
    TerminalSize now = terminalSizeOf(outputFd_);
    renderer_->resize(now.rows, now.columns);
  });
}

void TerminalSession::enterRawMode() {
  termios original{};
  if (::tcgetattr(inputFd_, &original) != 0) return;
  termios raw = original;
  // Input: no CR to LF mapping (Enter is 13, Ctrl-J 10), no XON/XOFF (Ctrl-S
  // and Ctrl-Q are keys), no break signal, no parity marks, all 8 bits.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output: bytes as sent; the renderer writes every cursor move itself.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Local: no echo, no line editing, no signals from Ctrl-C, Ctrl-Z or
  // Ctrl-\ (they are keys), no Ctrl-V literal-next.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read returns as soon as one byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Drain, not flush: keys typed before the start stay typed ahead.
  if (::tcsetattr(inputFd_, TCSADRAIN, &raw) != 0) return;
  record([this, original] { ::tcsetattr(inputFd_, TCSADRAIN, &original); });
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
  runUndo();
  restored_ = true;
  // The scroll region's reset has homed the cursor: place it last.
  if (renderer_) writeAll(outputFd_, renderer_->leaveBelowLastOutput(display));
}

void TerminalSession::restore() {
  if (restored_) return;
  runUndo();
  restored_ = true;
  if (renderer_) writeAll(outputFd_, renderer_->leaveBelowShownOutput());
}

}  // namespace platform
