/*
 * Turns typed file names into host files and moves numbers between them and numbered channels. An
 * open checks and normalizes the name, resolves it on the host and, once nothing can fail any
 * more, enters the file in open_, keyed by channel. Output collects in the file's buffer and
 * becomes a replacement of the old file when closeAll() commits it; destroying the object first
 * discards it. Input runs through a NumberItemReader, which reads blocks and cuts them into items.
 * Failures leave through failProgram or a throw, so the entry of a file that can no longer be used
 * is removed beforehand.
 */
#include "textio/text_file.h"

#include "core/ascii.h"
#include "core/number_text.h"
#include "textio/file_failures.h"
#include "textio/text_rules.h"

namespace textio {

namespace {

using platform::FileError;

// The host has none of these devices; a name for one behaves as an absent device.
constexpr std::string_view DEVICE_NAMES[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
constexpr std::string_view FORBIDDEN_CHARACTERS = "\"+,:;<=>[]|*?";
constexpr char CTRL_Z = 26;

using core::upperAscii;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// A device is four letters and a colon at the start, whatever follows: "lpt1:x" is one, while
// "LPT1" without the colon is an ordinary file name.
bool namesDevice(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  for (std::string_view device : DEVICE_NAMES) {
    if (core::equalsIgnoringCase(name.substr(0, 4), device)) return true;
  }
  return false;
}

bool forbidden(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code >= 127 || FORBIDDEN_CHARACTERS.find(c) != std::string_view::npos;
}

/// Adds one typed component to the path; false when it cannot be a name.
bool addComponent(std::string_view raw, std::vector<std::string>& components) {
  std::string typed;
  for (char c : raw) {
    if (forbidden(c)) return false;
    typed += upperAscii(c);
  }
  // Components made of dots alone: "." adds nothing, ".." takes back the component before it and
  // is refused when there is none, and three or more dots are refused.
  if (typed.find_first_not_of('.') == std::string::npos) {
    if (typed.size() == 1) return true;
    if (typed.size() > 2 || components.empty()) return false;
    components.pop_back();
    return true;
  }
  // Eight characters of base name, then the extension after a ".".
  std::string component;
  bool hasDot = false;
  // A base name that runs past eight characters flows over into the extension: LONGFILENAME
  // becomes LONGFILE.NAME. That inserted dot counts as the one allowed, so LONGFILENAME.TXT is
  // refused.
  for (char c : typed) {
    if (c == '.') {
      if (hasDot) return false;
      hasDot = true;
    } else if (!hasDot && component.size() == 8) {
      component += '.';
      hasDot = true;
    }
    component += c;
  }
  components.push_back(component);
  return true;
}

Failure outputOpenFailure(FileError error) { return fileFailure(error, FileOperation::OpenForOutput); }
Failure inputOpenFailure(FileError error) { return fileFailure(error, FileOperation::OpenForInput); }
Failure transferFailure(FileError error) { return fileFailure(error, FileOperation::Transfer); }

/// The bytes that end a run of an item's bytes: the ones that end the item, the NUL
/// that the number does not see and the Ctrl-Z that ends the data.
bool endsItemRun(char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\0' || c == CTRL_Z; }

void checkChannelNumber(int channel, std::source_location where) {
  if (channel < 1 || channel > CHANNEL_LIMIT) failProgram(Failure::BadFileNameOrNumber, where);
}

}  // namespace

// Reports a failure in the result instead of ending the program, so each caller can fail with its
// own location. "sub/data.txt" gives the components SUB and DATA.TXT and the path
// "C:\SUB\DATA.TXT".
NormalizeResult normalizeFileName(std::string_view name) {
  NormalizeResult result;
  auto fail = [&](Failure failure) {
    result.failure = failure;
    return result;
  };
  if (name.empty()) return fail(Failure::BadFileNameOrNumber);
  // Must come before the component check, which would refuse the colon and report a bad name
  // instead of an absent device.
  if (namesDevice(name)) return fail(Failure::DeviceUnavailable);

  NormalizedName& normalized = result.name;
  std::string_view proper = name;
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = upperAscii(name[0]);
    if (letter < 'A' || letter > 'Z') return fail(Failure::BadFileName);
    normalized.drive = letter;
    proper.remove_prefix(2);
  }
  normalized.absolute = !proper.empty() && isSeparator(proper.front());
  // This host has no drive letters: a relative name on one has no current directory there,
  // whatever else the name holds.
  if (normalized.drive && !normalized.absolute) return fail(Failure::DeviceUnavailable);
  // A lone "\" leaves nothing here and passes as the root, with no components; "\\a" leaves "\a",
  // whose first component is empty, and is refused.
  if (normalized.absolute) proper.remove_prefix(1);

  // An empty component (a doubled or a final separator) names no file.
  if (!proper.empty()) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = start;
      while (end < proper.size() && !isSeparator(proper[end])) ++end;
      if (end == start) return fail(Failure::BadFileName);
      if (!addComponent(proper.substr(start, end - start), normalized.components)) return fail(Failure::BadFileName);
      if (end == proper.size()) break;
      start = end + 1;
    }
  }

  // The working directory is the root of drive C:, for relative and absolute names alike.
  normalized.path = std::string(1, normalized.drive.value_or('C')) + ":\\";
  for (std::size_t i = 0; i < normalized.components.size(); ++i) {
    if (i > 0) normalized.path += '\\';
    normalized.path += normalized.components[i];
  }
  // The limit counts the finished path, with the drive, the separators and the names as cut, not
  // the name as typed.
  if (normalized.path.size() > PATH_LIMIT) return fail(Failure::BadFileName);
  return result;
}

TextFiles::TextFiles(platform::FileSystem& files) : files_(files) {}

// Output files still open are discarded here, so closeAll() has to run first if they are to be
// kept.
TextFiles::~TextFiles() { abandonAll(); }

// The order of the checks decides which failure is reported when several apply: the name, the
// channel's range, a channel in use, the drive, and then what the host says.
void TextFiles::openForOutput(std::string_view name, int channel) {
  const auto where = std::source_location::current();
  NormalizeResult normalized = normalizeFileName(name);
  if (normalized.failure) failProgram(*normalized.failure, where);
  checkChannelNumber(channel, where);
  if (open_.count(channel) != 0) failProgram(Failure::FileAlreadyOpen, where);
  // An absolute path on a drive that does not exist.
  if (normalized.name.drive) failProgram(Failure::TooManyFiles, where);
  platform::Resolution found = files_.resolve(normalized.name.absolute, normalized.name.components);
  if (found.error == FileError::WorkingDirectoryGone)
    throw FatalFailure{outputOpenFailure(found.error), locationOf(where), true};
  if (found.error != FileError::None) failProgram(outputOpenFailure(found.error), where);
  // Host paths are compared, not typed names, so two spellings that resolve to one file are
  // caught, also when the other channel has it open for input.
  for (const auto& [other, file] : open_) {
    if (file.hostPath == found.hostPath) failProgram(Failure::FileAlreadyOpen, where);
  }
  platform::Opened opened = files_.beginReplacement(found);
  if (opened.error != FileError::None) failProgram(outputOpenFailure(opened.error), where);

  // The entry is created only after the last step that can be refused, so a failed open leaves the
  // channel free.
  TextFile& file = open_[channel];
  file.channel = channel;
  file.mode = FileMode::Output;
  file.path = normalized.name.path;
  file.hostPath = found.hostPath;
  file.handle = opened.handle;
}

void TextFiles::openForInput(std::string_view name, int channel) {
  const auto where = std::source_location::current();
  NormalizeResult normalized = normalizeFileName(name);
  if (normalized.failure) failProgram(*normalized.failure, where);
  checkChannelNumber(channel, where);
  if (open_.count(channel) != 0) failProgram(Failure::FileAlreadyOpen, where);
  // The same absent drive is reported as a missing file here, but as too many files when opening
  // for output.
  if (normalized.name.drive) failProgram(Failure::FileNotFound, where);
  platform::Resolution found = files_.resolve(normalized.name.absolute, normalized.name.components);
  if (found.error != FileError::None) failProgram(inputOpenFailure(found.error), where);
  // An absent file is no error to resolve(), since output may create one; input has to ask
  // separately.
  if (!found.exists) failProgram(Failure::FileNotFound, where);
  const platform::Opened opened = files_.openFoundForReading(found);
  if (opened.error != FileError::None) failProgram(inputOpenFailure(opened.error), where);

  TextFile& file = open_[channel];
  file.channel = channel;
  file.mode = FileMode::Input;
  file.path = normalized.name.path;
  file.hostPath = found.hostPath;
  file.handle = opened.handle;
  // The reader keeps its block and position between calls, so each item starts where the one
  // before it stopped.
  file.input = std::make_unique<NumberItemReader>(files_, opened.handle);
  file.atEnd = false;
}

void TextFiles::writeNumberLine(int channel, float value) {
  const auto where = std::source_location::current();
  auto it = open_.find(channel);
  if (it == open_.end()) failProgram(Failure::BadFileNameOrNumber, where);
  TextFile& file = it->second;
  if (file.mode == FileMode::Input) failProgram(Failure::BadFileMode, where);
  const std::string text = core::formatNumberText(value);
  for (char byte : text + "\r\n") {
    file.buffer[file.fill++] = byte;
    // The buffer may fill in the middle of a line, which is then split over two writes. A write
    // failure thus shows up at a later number than the one that first went into the buffer. It
    // also removes the file, so the loop must not go on after it.
    if (file.fill == FILE_BUFFER_SIZE) writeOut(file, where);
  }
}

TextFile& TextFiles::inputFile(int channel, std::source_location where) {
  auto it = open_.find(channel);
  if (it == open_.end()) failProgram(Failure::BadFileNameOrNumber, where);
  TextFile& file = it->second;
  if (file.mode == FileMode::Output) failProgram(Failure::InputPastEndOfFile, where);
  return file;
}

// Runs one read and copies the reader's end state into the file on success and failure alike. A
// malformed or overflowing number leaves the file open for the next read; a failed host read
// closes it.
template <typename Read>
auto TextFiles::readFrom(TextFile& file, Read read) {
  try {
    auto result = read(*file.input);
    file.atEnd = file.input->atEnd();
    return result;
  } catch (...) {
    // Both questions to the reader come before the erase, which destroys the file and the reader
    // with it.
    file.atEnd = file.input->atEnd();
    if (file.input->readFailed()) {
      files_.close(file.handle);
      open_.erase(file.channel);
    }
    throw;
  }
}

float TextFiles::readNumberItem(int channel) {
  return readFrom(inputFile(channel, std::source_location::current()),
                  [](NumberItemReader& reader) { return reader.next(); });
}

NumberItem TextFiles::readNumberItem(int channel, std::size_t textLimit) {
  return readFrom(inputFile(channel, std::source_location::current()),
                  [textLimit](NumberItemReader& reader) { return reader.next(textLimit); });
}

float NumberItemReader::next() {
  core::NumberScanner scanner;
  return readItem(scanner, std::source_location::current()).value;
}

// The limit goes to the scanner for the text it keeps. consumed counts bytes taken from the file,
// including leading blanks and the separator, so it can exceed the number's own length.
NumberItem NumberItemReader::next(std::size_t textLimit) {
  core::NumberScanner scanner(textLimit);
  const ItemRead read = readItem(scanner, std::source_location::current());
  NumberItem item;
  item.value = read.value;
  item.text = scanner.text();
  item.length = scanner.length();
  item.consumed = read.consumed;
  item.plain = scanner.finish().plain;
  return item;
}

// Skips blanks, feeds the item to the scanner, then takes the separator along. From " 12 ,5" and
// CR LF the first call takes five bytes, up to and including the comma, and yields 12; the second
// takes "5", CR and LF.
NumberItemReader::ItemRead NumberItemReader::readItem(core::NumberScanner& scanner, std::source_location where) {
  std::size_t consumed = 0;
  auto take = [&](std::size_t count) {
    position_ += count;
    consumed += count;
  };
  char byte = 0;
  for (;;) {
    // Nothing but blanks before the end is a read past the end. Once an item has begun, the end of
    // the data simply ends it, so a last number needs no line end.
    if (!peekByte(byte, where)) failProgram(Failure::InputPastEndOfFile, where);
    if (byte != ' ') break;
    take(1);
  }

  enum class Stop { End, Comma, Blank, LineEnd, Return };
  Stop stop = Stop::End;
  // A run stops at the edge of the block; peekByte() then loads the next one and the same item
  // continues, so a number may straddle two blocks.
  while (peekByte(byte, where)) {
    // The item's bytes up to the next one that ends it or that the number does not see,
    // fed to the scanner as one piece.
    std::size_t run = position_;
    while (run < fill_ && !endsItemRun(buffer_[run])) ++run;
    if (run > position_) {
      scanner.add(std::string_view(buffer_.data() + position_, run - position_));
      take(run - position_);
      continue;
    }
    take(1);
    if (byte == ',') { stop = Stop::Comma; break; }
    if (byte == ' ') { stop = Stop::Blank; break; }
    if (byte == '\r') { stop = Stop::Return; break; }
    if (byte == '\n') { stop = Stop::LineEnd; break; }
    scanner.pass(byte);  // a NUL byte
  }

  // Blanks after an item, and one comma or line end behind them, belong to it: "1 , 2" is two
  // items with no empty one between. In "1 2" the 2 stays unread for the next call.
  if (stop == Stop::Blank) {
    while (peekByte(byte, where) && byte == ' ') take(1);
    if (peekByte(byte, where)) {
      if (byte == ',' || byte == '\n') {
        take(1);
      } else if (byte == '\r') {
        take(1);
        stop = Stop::Return;
      }
    }
  }
  // CR LF is one line end; a CR alone is one too.
  if (stop == Stop::Return && peekByte(byte, where) && byte == '\n') take(1);

  // The number is judged after its separator is taken, so the read that follows a refused item
  // starts at the next one.
  const core::NumberScan scan = scanner.finish();
  if (scan.fault) failProgram(numberFailure(*scan.fault), where);
  std::optional<float> single = core::toSingle(scan.value);
  if (!single) failProgram(Failure::Overflow, where);
  return ItemRead{*single, consumed};
}

// Each pass removes the entry it handles, even when it fails. A failure ends the loop with the
// remaining files still open, for another call or for abandonAll().
void TextFiles::closeAll() {
  const auto where = std::source_location::current();
  while (!open_.empty()) {
    auto it = open_.begin();
    TextFile& file = it->second;
    if (file.mode == FileMode::Input) {
      files_.close(file.handle);
      open_.erase(it);
      continue;
    }
    // The last, partly filled buffer has to be written before the commit.
    writeOut(file, where);
    // The commit leaves nothing behind when it fails.
    FileError error = files_.commit(file.handle);
    open_.erase(it);
    if (error != FileError::None) failProgram(transferFailure(error), where);
  }
}

// Reports no failures, which lets the destructor use it. Output still in the buffers is dropped
// along with the replacement files.
void TextFiles::abandonAll() {
  for (auto& [channel, file] : open_) {
    if (file.mode == FileMode::Output) files_.discard(file.handle); else files_.close(file.handle);
  }
  open_.clear();
}

// Null for a channel that is not open; otherwise the pointer holds only until that file is closed.
const TextFile* TextFiles::file(int channel) const {
  auto it = open_.find(channel);
  return it == open_.end() ? nullptr : &it->second;
}

void TextFiles::writeOut(TextFile& file, std::source_location where) {
  // The new file starts empty, so the old contents are cut off by being replaced.
  if (file.fill == 0) return;
  FileError error = files_.write(file.handle, std::string_view(file.buffer.data(), file.fill));
  file.fill = 0;
  if (error != FileError::None) failClosing(file, transferFailure(error), where);
}

// Shows the next byte without taking it; the caller advances position_. A new block is read only
// when the old one is used up, and after true the byte lies at position_ within the block. Once
// the end is met, further calls return false without reading.
bool NumberItemReader::peekByte(char& byte, std::source_location where) {
  if (atEnd_) return false;
  if (position_ == fill_) {
    platform::BlockRead block = files_.read(handle_, buffer_.data(), FILE_BUFFER_SIZE);
    if (block.error != FileError::None) {
      // Set before the throw: it is how readFrom() tells a failed read from a bad number and knows
      // to close the file.
      readFailed_ = true;
      // A signal asked the program to stop: a file of any size is left at once.
      if (block.error == FileError::Interrupted) throw TerminationRequest{block.signal};
      failProgram(transferFailure(block.error), where);
    }
    position_ = 0;
    fill_ = block.count;
    if (block.count == 0) {
      atEnd_ = true;
      return false;
    }
  }
  byte = buffer_[position_];
  if (byte == CTRL_Z) {
    // Nothing after a Ctrl-Z is ever read.
    atEnd_ = true;
    return false;
  }
  return true;
}

// Gives up the file before failing, so that closeAll() does not meet it again; the reference is
// dead once the entry is erased.
void TextFiles::failClosing(TextFile& file, Failure failure, std::source_location where) {
  if (file.mode == FileMode::Output) files_.discard(file.handle); else files_.close(file.handle);
  open_.erase(file.channel);
  failProgram(failure, where);
}

}  // namespace textio
