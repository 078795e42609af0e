/*
 * Checks how bytes from a terminal or a pipe become key events. A table of byte strings goes
 * through decodeKeys in one call each, while the tests of waiting feed a KeyDecoder byte by byte
 * and pass the time in as a number, so they run without sleeping. Between calls the decoder holds
 * an unfinished sequence, which a later feed, timeout or flush turns into keys. The options passed
 * in decide whether escape sequences, the erase byte and UTF-8 are recognised at all.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace platform {
namespace {

using Keys = std::vector<KeyEvent>;

// The modifiers are a bit set, so Ctrl | Alt is one value. An xterm sequence carries one more than
// the sum of shift 1, alt 2 and ctrl 4: the 7 in "1;7S" is 1 + 2 + 4, hence F4 with Ctrl | Alt.
KeyEvent fn(int number, int modifiers = 0) {
  return namedKey(Key::Function, static_cast<uint8_t>(number), static_cast<uint8_t>(modifiers));
}
// The code is the character as sent, with its case kept: ESC a and ESC Z give 'a' and 'Z'.
KeyEvent alt(char c) { return namedKey(Key::AltCharacter, static_cast<uint8_t>(c)); }
KeyEvent named(Key key) { return namedKey(key); }
// Kept apart from characterKey because the numbers overlap: a typed section sign is glyph 21,
// while Ctrl-U is character 21, and the two must not compare equal.
KeyEvent glyph(uint8_t code) { return namedKey(Key::Glyph, code); }

struct Case {
  // Serves as the failure label and, once cleaned up, as the test's name, so it must stay unique
  // even after punctuation has become underscores.
  const char* name;
  // A std::string can hold a NUL, but building one from a literal stops at the first NUL; that is
  // why the ctrl-2 case uses the count-and-character constructor.
  std::string bytes;
  Keys keys;
};

// In order: the input is a terminal, its erase byte is 127, and it sends UTF-8.
const KeyDecoderOptions kXterm{true, 127, true};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing parameter would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TerminalSequences : public testing::TestWithParam<Case> {};

// Compares whole vectors, so a missing key, an extra one or a changed order fails as much as a
// wrong key does.
TEST_P(TerminalSequences, DecodeToTheirKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(decodeKeys(c.bytes, kXterm), c.keys) << c.name;
}

// Bad and unknown input first, then the keys by family.
INSTANTIATE_TEST_SUITE_P(
    KeyTable, TerminalSequences,
    testing::Values(
        Case{"unknown CSI final", "\x1b[5x", {named(Key::Unknown)}},
        Case{"unknown tilde number", "\x1b[99~", {named(Key::Unknown)}},
        Case{"private parameters", "\x1b[?1;2c", {named(Key::Unknown)}},
        Case{"focus report", "\x1b[I", {named(Key::Unknown)}},
        Case{"unknown SS3 final", "\x1bOz", {named(Key::Unknown)}},
        Case{"alt with punctuation", "\x1b;", {named(Key::Unknown)}},
        Case{"sequence broken by a control byte", "\x1b[1\x03", {named(Key::Unknown), characterKey(3)}},
        Case{"unknown key then typing", "\x1b[99~ab", {named(Key::Unknown), characterKey('a'), characterKey('b')}},

        Case{"printable characters", "a1 ~", {characterKey('a'), characterKey('1'), characterKey(' '), characterKey('~')}},
        Case{"enter is CR", "\r", {characterKey(13)}},
        Case{"ctrl-enter is LF", "\n", {characterKey(10)}},
        Case{"ctrl-c is a character", "\x03", {characterKey(3)}},
        Case{"ctrl-h stays a character", "\x08", {characterKey(8)}},
        Case{"erase byte is backspace", "\x7f", {named(Key::Backspace)}},
        Case{"tab", "\t", {characterKey(9)}},
        Case{"ctrl-2 is NUL", std::string(1, '\0'), {characterKey(0)}},

        Case{"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
             {named(Key::Up), named(Key::Down), named(Key::Right), named(Key::Left)}},
        Case{"application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD",
             {named(Key::Up), named(Key::Down), named(Key::Right), named(Key::Left)}},
        Case{"ctrl arrows", "\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D",
             {named(Key::CtrlUp), named(Key::CtrlDown), named(Key::CtrlRight), named(Key::CtrlLeft)}},
        Case{"shift arrows are arrows", "\x1b[1;2D\x1b[1;2C", {named(Key::Left), named(Key::Right)}},
        Case{"ctrl-shift arrow is the ctrl form", "\x1b[1;6D", {named(Key::CtrlLeft)}},
        Case{"alt arrows have no key", "\x1b[1;3D\x1b[1;9C", {named(Key::Unknown), named(Key::Unknown)}},
        Case{"rxvt shift and ctrl arrows", "\x1b[d\x1bOc", {named(Key::Left), named(Key::CtrlRight)}},

        Case{"home and end, xterm", "\x1b[H\x1b[F\x1bOH\x1bOF",
             {named(Key::Home), named(Key::End), named(Key::Home), named(Key::End)}},
        Case{"home and end, vt220 and Linux console", "\x1b[1~\x1b[4~", {named(Key::Home), named(Key::End)}},
        Case{"home and end, rxvt", "\x1b[7~\x1b[8~", {named(Key::Home), named(Key::End)}},
        Case{"ctrl home and end", "\x1b[1;5H\x1b[1;5F\x1b[7^\x1b[8^",
             {named(Key::CtrlHome), named(Key::CtrlEnd), named(Key::CtrlHome), named(Key::CtrlEnd)}},
        Case{"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
             {named(Key::Insert), named(Key::Delete), named(Key::PageUp), named(Key::PageDown)}},
        Case{"ctrl pgup pgdn", "\x1b[5;5~\x1b[6;5~", {named(Key::CtrlPageUp), named(Key::CtrlPageDown)}},
        Case{"shift ins and del", "\x1b[2;2~\x1b[3$", {named(Key::Insert), named(Key::Delete)}},
        Case{"ctrl del has no key", "\x1b[3;5~", {named(Key::Unknown)}},

        Case{"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {fn(1), fn(2), fn(3), fn(4)}},
        Case{"F1-F4 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {fn(1), fn(2), fn(3), fn(4)}},
        Case{"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {fn(1), fn(2), fn(3), fn(4), fn(5)}},
        Case{"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
             {fn(5), fn(6), fn(7), fn(8), fn(9), fn(10), fn(11), fn(12)}},
        Case{"modified F1 forms", "\x1b[1;2P\x1b[1;5Q\x1bO3R\x1b[1;7S",
             {fn(1, Shift), fn(2, Ctrl), fn(3, Alt), fn(4, Ctrl | Alt)}},
        Case{"modified F5-F12", "\x1b[15;2~\x1b[24;5~\x1b[21;3~", {fn(5, Shift), fn(12, Ctrl), fn(10, Alt)}},
        Case{"rxvt and Linux shift F3-F10", "\x1b[25~\x1b[29~\x1b[34~", {fn(3, Shift), fn(6, Shift), fn(10, Shift)}},
        Case{"rxvt ctrl F1", "\x1b[11^", {fn(1, Ctrl)}},

        Case{"shift-tab", "\x1b[Z", {named(Key::ShiftTab)}},
        Case{"alt letters digits - =", "\x1b" "a" "\x1b" "Z" "\x1b" "7" "\x1b-" "\x1b=",
             {alt('a'), alt('Z'), alt('7'), alt('-'), alt('=')}},
        Case{"alt-backspace has no key", "\x1b\x7f", {named(Key::Unknown)}},
        Case{"esc esc is two escapes", "\x1b\x1b", {characterKey(27), characterKey(27)}},
        Case{"esc then ctrl-c keeps both", "\x1b\x03", {characterKey(27), characterKey(3)}},

        Case{"keypad in application mode", "\x1bOM\x1bOo\x1bOp\x1bOy\x1bOk",
             {characterKey(13), characterKey('/'), characterKey('0'), characterKey('9'), characterKey('+')}},
        Case{"modifyOtherKeys ctrl-enter", "\x1b[27;5;13~", {characterKey(10)}},
        Case{"CSI u ctrl-a and alt-x", "\x1b[97;5u\x1b[120;3u", {characterKey(1), alt('x')}},

        Case{"utf-8 latin letter", "\xc3\xa9", {characterKey(0x82)}},
        Case{"utf-8 box drawing", "\xe2\x95\x94", {characterKey(0xC9)}},
        // The glyphs of the control codes are characters, not the control keys.
        Case{"utf-8 symbol of a control code", "\xe2\x98\xba", {glyph(1)}},
        Case{"section, pilcrow, note, heart", "\xc2\xa7\xc2\xb6\xe2\x99\xaa\xe2\x99\xa5",
             {glyph(21), glyph(20), glyph(13), glyph(3)}},
        Case{"CSI u section sign", "\x1b[167u", {glyph(21)}},
        Case{"ctrl-u itself stays the control key", "\x15\x1b[117;5u", {characterKey(21), characterKey(21)}},
        Case{"utf-8 not in the code page", "\xe2\x82\xac", {named(Key::Unmappable)}},
        Case{"utf-8 four bytes", "\xf0\x9f\x98\x80", {named(Key::Unmappable)}},
        Case{"stray continuation byte", "\x80" "a", {named(Key::Unmappable), characterKey('a')}},
        Case{"overlong form", "\xe0\x80\xaf", {named(Key::Unmappable)}},
        Case{"truncated by a new character", "\xc3" "a", {named(Key::Unmappable), characterKey('a')}}),
    [](const testing::TestParamInfo<Case>& param) {
      // GoogleTest accepts only letters, digits and underscores here, and rejects duplicates:
      // "ctrl-2 is NUL" becomes "ctrl_2_is_NUL".
      std::string name;
      // isalnum is undefined for negative values other than EOF, which a plain char above 127 may
      // be, hence the cast.
      for (char ch : std::string(param.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// The same two bytes swap roles with the option: whichever one is the erase byte becomes
// Backspace, and the other stays a plain character.
TEST(KeyDecoder, EraseByteFollowsTheTerminal) {
  KeyDecoderOptions ctrlH{true, 8, true};
  EXPECT_EQ(decodeKeys("\x08\x7f", ctrlH), (Keys{named(Key::Backspace), characterKey(127)}));
  EXPECT_EQ(decodeKeys("\x08\x7f", kXterm), (Keys{characterKey(8), named(Key::Backspace)}));
}

// In UTF-8, 0xE9 would open a three-byte character. With UTF-8 off it is a key at once, and
// neither byte is translated.
TEST(KeyDecoder, EightBitTerminalGivesBytesAsCodes) {
  KeyDecoderOptions latin{true, 127, false};
  EXPECT_EQ(decodeKeys("\xe9\x82", latin), (Keys{characterKey(0xE9), characterKey(0x82)}));
}

// A line end becomes 13 whether it arrives as LF or as CR LF. In "\r\r\n" the first CR stands
// alone and the second pairs with the LF, giving two keys, not three.
TEST(KeyDecoder, PipedBytesAreCharactersWithLineEnds) {
  KeyDecoderOptions pipe{false, 127, true};
  EXPECT_EQ(decodeKeys("a\nb", pipe), (Keys{characterKey('a'), characterKey(13), characterKey('b')}));
  EXPECT_EQ(decodeKeys("a\r\nb", pipe), (Keys{characterKey('a'), characterKey(13), characterKey('b')}));
  EXPECT_EQ(decodeKeys("\n\n", pipe), (Keys{characterKey(13), characterKey(13)}));
  EXPECT_EQ(decodeKeys("\r\r\n", pipe), (Keys{characterKey(13), characterKey(13)}));
  // No escape decoding, no erase key, no UTF-8.
  EXPECT_EQ(decodeKeys("\x1b[A\x7f\xc3\xa9", pipe),
            (Keys{characterKey(27), characterKey('['), characterKey('A'), characterKey(127), characterKey(0xC3),
                  characterKey(0xA9)}));
}

// The memory of the CR outlives the call and does not expire, since the LF comes 5000 ms later. It
// covers one LF only: the next finds no CR before it and gives 13.
TEST(KeyDecoder, PipedLineFeedAfterCarriageReturnIsDroppedAcrossFeeds) {
  KeyDecoder decoder({false, 127, false});
  EXPECT_EQ(decoder.feed('\r', 0), Keys{characterKey(13)});
  EXPECT_EQ(decoder.feed('\n', 5000), Keys{});
  EXPECT_EQ(decoder.feed('\n', 5001), Keys{characterKey(13)});
}

// The wait ends at exactly ESCAPE_WAIT_MS after the byte. One millisecond earlier, timeout gives
// nothing and keeps the ESC pending; with nothing pending, msUntilTimeout returns -1.
TEST(KeyDecoder, LoneEscWaitsJustUnderTheThreshold) {
  KeyDecoder decoder(kXterm);
  EXPECT_EQ(decoder.feed(27, 1000), Keys{});
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.msUntilTimeout(1000), ESCAPE_WAIT_MS);
  EXPECT_EQ(decoder.msUntilTimeout(1000 + ESCAPE_WAIT_MS - 1), 1);
  EXPECT_EQ(decoder.timeout(1000 + ESCAPE_WAIT_MS - 1), Keys{});
  EXPECT_EQ(decoder.timeout(1000 + ESCAPE_WAIT_MS), Keys{characterKey(27)});
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(decoder.msUntilTimeout(2000), -1);
}

// Each byte restarts the wait. 'A' arrives 2 * ESCAPE_WAIT_MS - 2 after the ESC but only
// ESCAPE_WAIT_MS - 1 after the '[', so the sequence still holds together.
TEST(KeyDecoder, ByteJustUnderTheThresholdContinuesTheSequence) {
  KeyDecoder decoder(kXterm);
  decoder.feed(27, 0);
  EXPECT_EQ(decoder.feed('[', ESCAPE_WAIT_MS - 1), Keys{});
  EXPECT_EQ(decoder.feed('A', 2 * ESCAPE_WAIT_MS - 2), Keys{named(Key::Up)});
}

// feed checks the elapsed time itself, so a late call to timeout cannot glue a typed character to
// an old ESC. The second round starts at 100 to show that the wait counts from the ESC's own time.
TEST(KeyDecoder, ByteAtTheThresholdFollowsALoneEsc) {
  KeyDecoder decoder(kXterm);
  decoder.feed(27, 0);
  EXPECT_EQ(decoder.feed('a', ESCAPE_WAIT_MS), (Keys{characterKey(27), characterKey('a')}));
  decoder.feed(27, 100);
  EXPECT_EQ(decoder.feed('[', 100 + ESCAPE_WAIT_MS), (Keys{characterKey(27), characterKey('[')}));
}

TEST(KeyDecoder, SequencesCutShortByTheWait) {
  struct Cut {
    std::string bytes;
    KeyEvent key;
  };
  // ESC O is both Alt-O and the start of an SS3 sequence, so only the wait can settle it as Alt-O.
  // ESC [ has no such second meaning and gives Unknown, as does a cut parameter list; a cut UTF-8
  // character gives Unmappable.
  for (const Cut& cut : {Cut{"\x1bO", alt('O')}, Cut{"\x1b[", named(Key::Unknown)},
                         Cut{"\x1b[1;5", named(Key::Unknown)}, Cut{"\xe2\x95", named(Key::Unmappable)}}) {
    KeyDecoder decoder(kXterm);
    for (char c : cut.bytes) EXPECT_EQ(decoder.feed(static_cast<uint8_t>(c), 0), Keys{});
    EXPECT_EQ(decoder.timeout(ESCAPE_WAIT_MS), Keys{cut.key}) << cut.bytes;
    // An ordinary key afterwards proves that nothing of the cut sequence is left in the decoder.
    EXPECT_EQ(decoder.feed('x', ESCAPE_WAIT_MS), Keys{characterKey('x')});
  }
}

// flush takes no time because it does not wait for the threshold. It also empties the decoder, so
// a second call returns nothing.
TEST(KeyDecoder, FlushGivesThePendingEscAtOnce) {
  KeyDecoder decoder(kXterm);
  decoder.feed(27, 0);
  EXPECT_EQ(decoder.flush(), Keys{characterKey(27)});
  EXPECT_EQ(decoder.flush(), Keys{});
}

TEST(KeyDecoder, OverlongSequenceIsOneUnknownKey) {
  // Forty digits between the introducer and the final byte make a sequence of 43 bytes.
  std::string bytes = "\x1b[" + std::string(40, '1') + "~";
  Keys keys = decodeKeys(bytes, kXterm);
  // Must be an ASSERT: front() on an empty vector is undefined, so the test has to stop here.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), named(Key::Unknown));
}

// A sequence ends at its final byte, so the digits after D and P are keys of their own and are not
// taken in as parameters.
TEST(KeyDecoder, TypedAheadKeysStayInOrder) {
  EXPECT_EQ(decodeKeys("1\x1b[D2\x1bOP3", kXterm),
            (Keys{characterKey('1'), named(Key::Left), characterKey('2'), fn(1), characterKey('3')}));
}

}  // namespace
}  // namespace platform
