#include "platform/key_decoder.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr uint8_t ESC = 27;
// A sequence longer than this is no key that any terminal sends.
constexpr std::size_t kMaxSequence = 32;

// The keys that take Shift, Ctrl and Alt the way the PC keyboard does: Shift
// changes nothing, Ctrl gives the Ctrl form where there is one, Alt gives a
// key without a character, which the editor ignores.
enum class Base { Left, Right, Up, Down, Home, End, PageUp, PageDown, Insert, Delete };

KeyEvent withModifiers(Base base, int modifiers) {
  if (modifiers & Alt) return namedKey(Key::Unknown);
  bool ctrl = (modifiers & Ctrl) != 0;
  switch (base) {
    case Base::Left: return namedKey(ctrl ? Key::CtrlLeft : Key::Left);
    case Base::Right: return namedKey(ctrl ? Key::CtrlRight : Key::Right);
    case Base::Up: return namedKey(ctrl ? Key::CtrlUp : Key::Up);
    case Base::Down: return namedKey(ctrl ? Key::CtrlDown : Key::Down);
    case Base::Home: return namedKey(ctrl ? Key::CtrlHome : Key::Home);
    case Base::End: return namedKey(ctrl ? Key::CtrlEnd : Key::End);
    case Base::PageUp: return namedKey(ctrl ? Key::CtrlPageUp : Key::PageUp);
    case Base::PageDown: return namedKey(ctrl ? Key::CtrlPageDown : Key::PageDown);
    case Base::Insert: return namedKey(ctrl ? Key::Unknown : Key::Insert);
    case Base::Delete: return namedKey(ctrl ? Key::Unknown : Key::Delete);
  }
  return namedKey(Key::Unknown);
}

KeyEvent functionKey(int number, int modifiers) {
  return namedKey(Key::Function, static_cast<uint8_t>(number), static_cast<uint8_t>(modifiers));
}

// The xterm modifier parameter is 1 plus the bits Shift 1, Alt 2, Ctrl 4 and
// Meta 8; Meta counts as Alt.
int modifierBits(int parameter) {
  if (parameter <= 1) return NoModifier;
  int bits = parameter - 1;
  int result = bits & (Shift | Alt | Ctrl);
  if (bits & 8) result |= Alt;
  return result;
}

bool isAltKeyCharacter(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '=';
}

std::optional<Base> cursorKey(char final) {
  switch (final) {
    case 'A': return Base::Up;
    case 'B': return Base::Down;
    case 'C': return Base::Right;
    case 'D': return Base::Left;
    case 'H': return Base::Home;
    case 'F': return Base::End;
    default: return std::nullopt;
  }
}

// The number of "CSI n ~" (vt220, xterm, the Linux console, rxvt): a key, or
// for 25 to 34 the Shift forms of F3 to F10 (rxvt and the Linux console).
KeyEvent tildeKey(int number, int modifiers) {
  switch (number) {
    case 1: case 7: return withModifiers(Base::Home, modifiers);
    case 2: return withModifiers(Base::Insert, modifiers);
    case 3: return withModifiers(Base::Delete, modifiers);
    case 4: case 8: return withModifiers(Base::End, modifiers);
    case 5: return withModifiers(Base::PageUp, modifiers);
    case 6: return withModifiers(Base::PageDown, modifiers);
    case 11: case 12: case 13: case 14: case 15: return functionKey(number - 10, modifiers);
    case 17: case 18: case 19: case 20: case 21: return functionKey(number - 11, modifiers);
    case 23: case 24: return functionKey(number - 12, modifiers);
    case 25: case 26: return functionKey(number - 22, modifiers | Shift);
    case 28: case 29: return functionKey(number - 23, modifiers | Shift);
    case 31: case 32: case 33: case 34: return functionKey(number - 24, modifiers | Shift);
    default: return namedKey(Key::Unknown);
  }
}

// A typed character of the code page: the glyphs of the control codes (a
// section sign is 21, Ctrl-U's code) are told apart from the control keys.
KeyEvent typedCharacter(uint8_t code) { return code < 32 ? namedKey(Key::Glyph, code) : characterKey(code); }

// A character key reported with its modifiers (xterm's modifyOtherKeys and
// the "CSI code ; modifiers u" form).
KeyEvent modifiedCharacter(int code, int modifiers, const KeyDecoderOptions& options) {
  bool ctrl = (modifiers & Ctrl) != 0;
  if (code == 13) {
    if (modifiers & Alt) return namedKey(Key::Unknown);
    return characterKey(ctrl ? 10 : 13);
  }
  if (code == 9 && (modifiers & Shift)) return namedKey(Key::ShiftTab);
  if (modifiers & Alt) {
    if (!ctrl && isAltKeyCharacter(code)) return namedKey(Key::AltCharacter, static_cast<uint8_t>(code));
    return namedKey(Key::Unknown);
  }
  if (ctrl && ((code >= '@' && code <= '_') || (code >= 'a' && code <= 'z')))
    return characterKey(static_cast<uint8_t>(code & 0x1F));
  if (ctrl && code == '2') return characterKey(0);
  if (code == options.eraseByte) return namedKey(Key::Backspace);
  if (code >= 0 && code < 128) return characterKey(static_cast<uint8_t>(code));
  if (auto mapped = cp437FromCodePoint(static_cast<char32_t>(code))) return typedCharacter(*mapped);
  return namedKey(Key::Unmappable);
}

struct Parameters {
  std::array<int, 4> values{};
  std::size_t count = 0;
  bool valid = true;  ///< only digits and ';'
  int at(std::size_t i, int fallback) const { return i < count && values[i] > 0 ? values[i] : fallback; }
};

Parameters parseParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count == p.values.size()) { p.valid = false; break; }
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& v = p.values[p.count - 1];
      if (v < 100000) v = v * 10 + (c - '0');
    } else {
      p.valid = false;
    }
  }
  return p;
}

// A complete "ESC [ ..." sequence: params, intermediates and the final byte.
KeyEvent csiKey(std::string_view body, const KeyDecoderOptions& options) {
  char final = body.back();
  std::string_view middle = body.substr(0, body.size() - 1);
  if (!middle.empty() && middle.front() == '[') {  // the Linux console's F1 to F5
    if (middle.size() == 1 && final >= 'A' && final <= 'E') return functionKey(final - 'A' + 1, 0);
    return namedKey(Key::Unknown);
  }
  Parameters p = parseParameters(middle);
  if (!p.valid) return namedKey(Key::Unknown);
  int modifiers = modifierBits(p.at(1, 1));
  if (auto base = cursorKey(final)) return withModifiers(*base, modifiers);
  switch (final) {
    case 'P': case 'Q': case 'R': case 'S': return functionKey(final - 'P' + 1, modifiers);
    case 'Z': return namedKey(Key::ShiftTab);
    case 'a': return withModifiers(Base::Up, Shift);  // rxvt's Shift arrows
    case 'b': return withModifiers(Base::Down, Shift);
    case 'c': return withModifiers(Base::Right, Shift);
    case 'd': return withModifiers(Base::Left, Shift);
    case '~':
      if (p.at(0, 0) == 27 && p.count == 3) return modifiedCharacter(p.values[2], modifierBits(p.values[1]), options);
      return tildeKey(p.at(0, 0), modifiers);
    case '$': return tildeKey(p.at(0, 0), Shift);  // rxvt: $ Shift, ^ Ctrl, @ both
    case '^': return tildeKey(p.at(0, 0), Ctrl);
    case '@': return tildeKey(p.at(0, 0), Ctrl | Shift);
    case 'u': return modifiedCharacter(p.at(0, 0), modifiers, options);
    default: return namedKey(Key::Unknown);
  }
}

// A complete "ESC O ..." sequence: an optional modifier digit and a final byte.
KeyEvent ss3Key(std::string_view body) {
  char final = body.back();
  Parameters p = parseParameters(body.substr(0, body.size() - 1));
  if (!p.valid) return namedKey(Key::Unknown);
  int modifiers = modifierBits(p.at(p.count == 0 ? 0 : p.count - 1, 1));
  if (auto base = cursorKey(final)) return withModifiers(*base, modifiers);
  if (final >= 'P' && final <= 'S') return functionKey(final - 'P' + 1, modifiers);
  if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl arrows
    constexpr std::array<Base, 4> arrows = {Base::Up, Base::Down, Base::Right, Base::Left};
    return withModifiers(arrows[static_cast<std::size_t>(final - 'a')], Ctrl);
  }
  // The numeric keypad in application mode gives its characters.
  if (final == 'M') return characterKey(13);
  if (final == 'X') return characterKey('=');
  if (final >= 'j' && final <= 'y') {
    constexpr std::string_view keypad = "*+,-./0123456789";
    return characterKey(static_cast<uint8_t>(keypad[static_cast<std::size_t>(final - 'j')]));
  }
  return namedKey(Key::Unknown);
}

int utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

KeyEvent utf8Key(std::string_view bytes) {
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(bytes[i])); };
  char32_t cp = 0;
  char32_t minimum = 0;
  switch (bytes.size()) {
    case 2: cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); minimum = 0x80; break;
    case 3: cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); minimum = 0x800; break;
    default:
      cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
      minimum = 0x10000;
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return namedKey(Key::Unmappable);
  if (auto code = cp437FromCodePoint(cp)) return typedCharacter(*code);
  return namedKey(Key::Unmappable);
}

}  // namespace

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {}

std::vector<KeyEvent> KeyDecoder::feed(uint8_t byte, int64_t nowMs) {
  std::vector<KeyEvent> out;
  feedInto(byte, nowMs, out);
  return out;
}

void KeyDecoder::feedInto(uint8_t byte, int64_t nowMs, std::vector<KeyEvent>& out) {
  if (pending() && nowMs - lastByteMs_ >= ESCAPE_WAIT_MS) giveHeld(out);
  lastByteMs_ = nowMs;
  take(byte, out);
}

std::vector<KeyEvent> KeyDecoder::timeout(int64_t nowMs) {
  std::vector<KeyEvent> out;
  if (pending() && nowMs - lastByteMs_ >= ESCAPE_WAIT_MS) giveHeld(out);
  return out;
}

std::vector<KeyEvent> KeyDecoder::flush() {
  std::vector<KeyEvent> out;
  if (pending()) giveHeld(out);
  return out;
}

int64_t KeyDecoder::msUntilTimeout(int64_t nowMs) const {
  if (!pending()) return -1;
  int64_t left = lastByteMs_ + ESCAPE_WAIT_MS - nowMs;
  return left > 0 ? left : 0;
}

void KeyDecoder::reset() {
  held_.clear();
  afterCarriageReturn_ = false;
}

void KeyDecoder::take(uint8_t byte, std::vector<KeyEvent>& out) {
  if (held_.empty()) {
    start(byte, out);
  } else if (static_cast<uint8_t>(held_[0]) == ESC) {
    continueEscape(byte, out);
  } else {
    continueUtf8(byte, out);
  }
}

void KeyDecoder::start(uint8_t byte, std::vector<KeyEvent>& out) {
  if (!options_.terminal) {
    // Piped bytes: a line feed ends a line like a carriage return, and the
    // line feed of a CR LF pair is dropped.
    bool lineFeed = byte == 10;
    bool dropped = lineFeed && afterCarriageReturn_;
    afterCarriageReturn_ = byte == 13;
    if (!dropped) out.push_back(characterKey(lineFeed ? 13 : byte));
    return;
  }
  if (byte == ESC) {
    held_.assign(1, static_cast<char>(byte));
  } else if (static_cast<int>(byte) == options_.eraseByte) {
    out.push_back(namedKey(Key::Backspace));
  } else if (byte >= 0x80 && options_.utf8) {
    if (utf8Length(byte) == 0) {
      out.push_back(namedKey(Key::Unmappable));
    } else {
      held_.assign(1, static_cast<char>(byte));
    }
  } else {
    out.push_back(characterKey(byte));
  }
}

void KeyDecoder::continueEscape(uint8_t byte, std::vector<KeyEvent>& out) {
  if (held_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      held_.push_back(static_cast<char>(byte));
    } else if (byte < 32 || byte >= 0x80) {
      // Esc and then a control key or a character typed at once: keep both.
      held_.clear();
      out.push_back(characterKey(ESC));
      start(byte, out);
    } else {
      held_.clear();
      out.push_back(isAltKeyCharacter(byte) ? namedKey(Key::AltCharacter, byte) : namedKey(Key::Unknown));
    }
    return;
  }
  if (byte < 0x20 || byte > 0x7E) {
    // Not part of any sequence: the sequence so far is broken off.
    held_.clear();
    out.push_back(namedKey(Key::Unknown));
    start(byte, out);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  std::string_view body = std::string_view(held_).substr(2);
  bool csi = held_[1] == '[';
  bool complete = false;
  if (csi) {
    // The Linux console's "ESC [ [ X" ends one byte after the second '['.
    // rxvt ends its Shift forms with '$', elsewhere an intermediate byte.
    if (body.front() == '[') complete = body.size() == 2;
    else complete = byte >= 0x40 || byte == '$';
  } else {
    complete = !((byte >= '0' && byte <= '9') || byte == ';');
  }
  if (complete) {
    out.push_back(csi ? csiKey(body, options_) : ss3Key(body));
    held_.clear();
  } else if (held_.size() >= kMaxSequence) {
    out.push_back(namedKey(Key::Unknown));
    held_.clear();
  }
}

void KeyDecoder::continueUtf8(uint8_t byte, std::vector<KeyEvent>& out) {
  if ((byte & 0xC0) != 0x80) {
    held_.clear();
    out.push_back(namedKey(Key::Unmappable));
    start(byte, out);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (static_cast<int>(held_.size()) == utf8Length(static_cast<uint8_t>(held_[0]))) {
    out.push_back(utf8Key(held_));
    held_.clear();
  }
}

// A sequence cut short by the wait or the end of the input.
void KeyDecoder::giveHeld(std::vector<KeyEvent>& out) {
  if (static_cast<uint8_t>(held_[0]) != ESC) {
    out.push_back(namedKey(Key::Unmappable));
  } else if (held_.size() == 1) {
    out.push_back(characterKey(ESC));
  } else if (held_ == "\x1bO") {
    out.push_back(namedKey(Key::AltCharacter, 'O'));
  } else {
    out.push_back(namedKey(Key::Unknown));
  }
  held_.clear();
}

std::vector<KeyEvent> decodeKeys(std::string_view bytes, KeyDecoderOptions options) {
  KeyDecoder decoder(options);
  std::vector<KeyEvent> keys;
  for (char c : bytes) {
    auto more = decoder.feed(static_cast<uint8_t>(c), 0);
    keys.insert(keys.end(), more.begin(), more.end());
  }
  auto rest = decoder.flush();
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

}  // namespace platform
