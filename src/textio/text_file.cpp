#include "textio/text_file.h"

#include <algorithm>

#include "textio/file_failures.h"
#include "textio/number_text.h"
#include "textio/text_rules.h"

namespace textio {

namespace {

using platform::FileError;

// The host has none of these devices; a name for one behaves as an absent device.
constexpr std::string_view DEVICE_NAMES[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
constexpr std::string_view FORBIDDEN_CHARACTERS = "\"+,:;<=>[]|*?";
constexpr char CTRL_Z = 26;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool namesDevice(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  for (std::string_view device : DEVICE_NAMES) {
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i) same = same && upper(name[i]) == device[i];
    if (same) return true;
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
    typed += upper(c);
  }
  if (typed.find_first_not_of('.') == std::string::npos) {
    if (typed.size() == 1) return true;
    if (typed.size() > 2 || components.empty()) return false;
    components.pop_back();
    return true;
  }
  // Eight characters of base name, then the extension after a ".".
  std::string component;
  bool hasDot = false;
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

void checkChannelNumber(int channel, std::source_location where) {
  if (channel < 1 || channel > CHANNEL_LIMIT) failProgram(Failure::BadFileNameOrNumber, where);
}

}  // namespace

NormalizeResult normalizeFileName(std::string_view name) {
  NormalizeResult result;
  auto fail = [&](Failure failure) {
    result.failure = failure;
    return result;
  };
  if (name.empty()) return fail(Failure::BadFileNameOrNumber);
  if (namesDevice(name)) return fail(Failure::DeviceUnavailable);

  NormalizedName& normalized = result.name;
  std::string_view proper = name;
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = upper(name[0]);
    if (letter < 'A' || letter > 'Z') return fail(Failure::BadFileName);
    normalized.drive = letter;
    proper.remove_prefix(2);
  }
  normalized.absolute = !proper.empty() && isSeparator(proper.front());
  // This host has no drive letters: a relative name on one has no current directory there,
  // whatever else the name holds.
  if (normalized.drive && !normalized.absolute) return fail(Failure::DeviceUnavailable);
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
  if (normalized.path.size() > PATH_LIMIT) return fail(Failure::BadFileName);
  return result;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTypeMark(char c) { return c == '!' || c == '#' || c == '%' || c == '&'; }

/// The digits of a "&" number that no longer fit 32 bits, in its base.
constexpr std::string_view TOO_WIDE_HEX = "100000000";
constexpr std::string_view TOO_WIDE_OCTAL = "40000000000";
/// The significant digits and the exponent, as the rule holds them.
constexpr std::size_t MANTISSA_DIGITS = 18;
constexpr long EXPONENT_LIMIT = 32767;

}  // namespace

void NumberItemText::markOrDone(char c) {
  if (isTypeMark(c)) mark_ = c;
  stage_ = Stage::Done;
}

void NumberItemText::afterMantissa(char c) {
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    hasExponent_ = true;
    stage_ = Stage::ExponentSign;
  } else {
    markOrDone(c);
  }
}

void NumberItemText::add(char c) {
  switch (stage_) {
    case Stage::Done: return;
    case Stage::Lead:
      if (c == '\t') return;
      if (c == '&') {
        prefixed_ = true;
        stage_ = Stage::AfterAmpersand;
        return;
      }
      stage_ = Stage::Mantissa;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        return;
      }
      [[fallthrough]];
    case Stage::Mantissa:
      if (c == '\t') return;
      if (c == '.' && !hasPoint_) {
        hasPoint_ = true;
      } else if (isDigit(c)) {
        hasDigits_ = true;
        if (significant_.empty() && c == '0') {
          if (hasPoint_) --power_;  // a leading zero after the point
        } else if (significant_.size() < MANTISSA_DIGITS) {
          significant_.push_back(c);
          if (hasPoint_) --power_;
        } else if (!hasPoint_) {
          ++power_;  // an uncounted digit before the point still scales the value
        }
      } else {
        afterMantissa(c);
      }
      return;
    case Stage::ExponentSign:
      if (c == '\t') return;
      stage_ = Stage::ExponentDigits;
      if (c == '+' || c == '-') {
        exponentNegative_ = c == '-';
        return;
      }
      [[fallthrough]];
    case Stage::ExponentDigits:
      if (c == '\t') return;
      if (isDigit(c)) exponent_ = std::min(exponent_ * 10 + (c - '0'), EXPONENT_LIMIT);
      else markOrDone(c);
      return;
    case Stage::AfterAmpersand:
      stage_ = Stage::AfterBase;
      if (c == 'H' || c == 'h') {
        hex_ = true;
        return;
      }
      if (c == 'O' || c == 'o') return;
      [[fallthrough]];
    case Stage::AfterBase:
      stage_ = Stage::PrefixedDigits;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        return;
      }
      [[fallthrough]];
    case Stage::PrefixedDigits: {
      unsigned d = 16;
      if (isDigit(c)) d = static_cast<unsigned>(c - '0');
      else if (hex_ && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
      else if (hex_ && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
      if (d >= (hex_ ? 16u : 8u)) {
        markOrDone(c);
        return;
      }
      hasDigits_ = true;
      if (!tooWide_) digits_ = digits_ * (hex_ ? 16 : 8) + d;
      if (digits_ > 0xFFFFFFFFu) tooWide_ = true;
      return;
    }
  }
}

std::string NumberItemText::text() const {
  const std::string mark = mark_ == '\0' ? "" : std::string(1, mark_);
  const std::string sign = negative_ ? "-" : "";
  if (prefixed_) {
    std::string digits;
    if (tooWide_) {
      digits = hex_ ? TOO_WIDE_HEX : TOO_WIDE_OCTAL;
    } else if (hasDigits_) {
      static const char DIGITS[] = "0123456789ABCDEF";
      unsigned long long rest = digits_;
      do {
        digits.insert(digits.begin(), DIGITS[rest % (hex_ ? 16 : 8)]);
        rest /= hex_ ? 16 : 8;
      } while (rest != 0);
    }
    return "&" + std::string(hex_ ? "H" : "") + sign + digits + mark;
  }
  // No digits: the value 0, and a whole-number mark refused; a point keeps the text from
  // beginning with a "&".
  if (!hasDigits_) return mark.empty() ? "" : "." + mark;
  if (significant_.empty()) return sign + "0" + ((hasPoint_ || hasExponent_) ? "." : "") + mark;
  if (!hasPoint_ && !hasExponent_ && power_ == 0) return sign + significant_ + mark;
  // The scale as one exponent. Beyond 32767 either way the rule's own limits give the same value.
  const long long exponent = exponentNegative_ ? -exponent_ : exponent_;
  const long long total = std::clamp(power_ + exponent, -static_cast<long long>(EXPONENT_LIMIT),
                                     static_cast<long long>(EXPONENT_LIMIT));
  return sign + significant_ + "E" + std::to_string(total) + mark;
}

TextFiles::TextFiles(platform::FileSystem& files) : files_(files) {}

TextFiles::~TextFiles() { abandonAll(); }

void TextFiles::openForOutput(std::string_view name, int channel) {
  const auto where = std::source_location::current();
  NormalizeResult normalized = normalizeFileName(name);
  if (normalized.failure) failProgram(*normalized.failure, where);
  checkChannelNumber(channel, where);
  if (open_.count(channel) != 0) failProgram(Failure::FileAlreadyOpen, where);
  // An absolute path on a drive that does not exist.
  if (normalized.name.drive) failProgram(Failure::TooManyFiles, where);
  platform::Resolution found = files_.resolve(normalized.name.absolute, normalized.name.components);
  if (found.error != FileError::None) failProgram(outputOpenFailure(found.error), where);
  for (const auto& [other, file] : open_) {
    if (file.hostPath == found.hostPath) failProgram(Failure::FileAlreadyOpen, where);
  }
  platform::Opened opened = files_.beginReplacement(found.hostPath);
  if (opened.error != FileError::None) failProgram(outputOpenFailure(opened.error), where);

  TextFile& file = open_[channel];
  file.channel = channel;
  file.mode = FileMode::Output;
  file.path = normalized.name.path;
  file.hostPath = found.hostPath;
  file.handle = opened.handle;
  file.truncatePending = true;
  file.column = 1;
}

void TextFiles::openForInput(std::string_view name, int channel) {
  const auto where = std::source_location::current();
  NormalizeResult normalized = normalizeFileName(name);
  if (normalized.failure) failProgram(*normalized.failure, where);
  checkChannelNumber(channel, where);
  if (open_.count(channel) != 0) failProgram(Failure::FileAlreadyOpen, where);
  if (normalized.name.drive) failProgram(Failure::FileNotFound, where);
  platform::Resolution found = files_.resolve(normalized.name.absolute, normalized.name.components);
  if (found.error != FileError::None) failProgram(inputOpenFailure(found.error), where);
  if (!found.exists) failProgram(Failure::FileNotFound, where);
  startInput(normalized.name.path, found.hostPath, files_.openFoundForReading(found.hostPath), channel, where);
}

void TextFiles::openHostPathForInput(std::string_view hostPath, int channel) {
  const auto where = std::source_location::current();
  if (hostPath.empty()) failProgram(Failure::BadFileNameOrNumber, where);
  checkChannelNumber(channel, where);
  if (open_.count(channel) != 0) failProgram(Failure::FileAlreadyOpen, where);
  const std::string path(hostPath);
  startInput(path, path, files_.openForReading(path), channel, where);
}

void TextFiles::startInput(const std::string& path, const std::string& hostPath, platform::Opened opened,
                           int channel, std::source_location where) {
  if (opened.error != FileError::None) failProgram(inputOpenFailure(opened.error), where);

  TextFile& file = open_[channel];
  file.channel = channel;
  file.mode = FileMode::Input;
  file.path = path;
  file.hostPath = hostPath;
  file.handle = opened.handle;
  file.atEnd = false;
}

void TextFiles::writeNumberLine(int channel, float value) {
  const auto where = std::source_location::current();
  auto it = open_.find(channel);
  if (it == open_.end()) failProgram(Failure::BadFileNameOrNumber, where);
  TextFile& file = it->second;
  if (file.mode == FileMode::Input) failProgram(Failure::BadFileMode, where);
  const std::string text = formatNumberText(value);
  for (char byte : text + "\r\n") {
    file.buffer[file.fill++] = byte;
    if (file.fill == FILE_BUFFER_SIZE) writeOut(file, where);
  }
  file.column = 1;
}

float TextFiles::readNumberItem(int channel) {
  const auto where = std::source_location::current();
  auto it = open_.find(channel);
  if (it == open_.end()) failProgram(Failure::BadFileNameOrNumber, where);
  TextFile& file = it->second;
  if (file.mode == FileMode::Output) failProgram(Failure::InputPastEndOfFile, where);

  char byte = 0;
  for (;;) {
    if (!peekByte(file, byte, where)) failProgram(Failure::InputPastEndOfFile, where);
    if (byte != ' ') break;
    ++file.position;
  }

  enum class Stop { End, Comma, Blank, LineEnd, Return };
  Stop stop = Stop::End;
  NumberItemText text;  // a few bytes, however long the item
  while (peekByte(file, byte, where)) {
    ++file.position;
    if (byte == ',') { stop = Stop::Comma; break; }
    if (byte == ' ') { stop = Stop::Blank; break; }
    if (byte == '\r') { stop = Stop::Return; break; }
    if (byte == '\n') { stop = Stop::LineEnd; break; }
    if (byte != '\0') text.add(byte);
  }

  if (stop == Stop::Blank) {
    while (peekByte(file, byte, where) && byte == ' ') ++file.position;
    if (peekByte(file, byte, where)) {
      if (byte == ',' || byte == '\n') {
        ++file.position;
      } else if (byte == '\r') {
        ++file.position;
        stop = Stop::Return;
      }
    }
  }
  // CR LF is one line end; a CR alone is one too.
  if (stop == Stop::Return && peekByte(file, byte, where) && byte == '\n') ++file.position;

  NumberReading reading = textToNumber(text.text());
  if (reading.failure) failProgram(*reading.failure, where);
  std::optional<float> single = toSingle(reading.value);
  if (!single) failProgram(Failure::Overflow, where);
  return *single;
}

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
    writeOut(file, where);
    // The commit leaves nothing behind when it fails.
    FileError error = files_.commit(file.handle);
    open_.erase(it);
    if (error != FileError::None) failProgram(transferFailure(error), where);
  }
}

void TextFiles::abandonAll() {
  for (auto& [channel, file] : open_) {
    if (file.mode == FileMode::Output) files_.discard(file.handle); else files_.close(file.handle);
  }
  open_.clear();
}

const TextFile* TextFiles::file(int channel) const {
  auto it = open_.find(channel);
  return it == open_.end() ? nullptr : &it->second;
}

void TextFiles::writeOut(TextFile& file, std::source_location where) {
  // The new file starts empty, so the old contents are cut off by being replaced.
  file.truncatePending = false;
  if (file.fill == 0) return;
  FileError error = files_.write(file.handle, std::string_view(file.buffer.data(), file.fill));
  file.fill = 0;
  if (error != FileError::None) failClosing(file, transferFailure(error), where);
}

bool TextFiles::peekByte(TextFile& file, char& byte, std::source_location where) {
  if (file.atEnd) return false;
  if (file.position == file.fill) {
    platform::BlockRead block = files_.read(file.handle, file.buffer.data(), FILE_BUFFER_SIZE);
    if (block.error == FileError::Interrupted) {
      // A signal asked the program to stop: a file of any size is left at once.
      files_.close(file.handle);
      open_.erase(file.channel);
      throw TerminationRequest{block.signal};
    }
    if (block.error != FileError::None) failClosing(file, transferFailure(block.error), where);
    file.position = 0;
    file.fill = block.count;
    if (block.count == 0) {
      file.atEnd = true;
      return false;
    }
  }
  byte = file.buffer[file.position];
  if (byte == CTRL_Z) {
    // Nothing after a Ctrl-Z is ever read.
    file.atEnd = true;
    return false;
  }
  return true;
}

void TextFiles::failClosing(TextFile& file, Failure failure, std::source_location where) {
  if (file.mode == FileMode::Output) files_.discard(file.handle); else files_.close(file.handle);
  open_.erase(file.channel);
  failProgram(failure, where);
}

}  // namespace textio
