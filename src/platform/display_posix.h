#pragma once
// The two ways the screen reaches standard output: drawn on a terminal, or
// written as a plain-text transcript when the output is a file or a pipe.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_sink.h"
#include "platform/display.h"

namespace platform {

/// What the renderer knows of the terminal.
struct TtyOptions {
  int terminalRows = 25;       ///< rows of the terminal
  int terminalColumns = 80;    ///< columns of the terminal
  int scrollRegionBottom = 0;  ///< last row of the scroll region set for the text window; 0 for none
  bool utf8 = true;            ///< glyphs in UTF-8; else "?" for codes outside 32 to 126
  bool insertDelete = true;    ///< the terminal inserts and deletes characters (ICH, DCH)
};

/// Whether a terminal of this type (the TERM variable) inserts and deletes
/// characters in a row: every type that moves the cursor but the VT100's.
bool terminalTypeInsertsCharacters(const char* type);

/// The bytes a code is shown as: ASCII, its code page 437 glyph, or "?".
std::string_view cellBytes(uint8_t code, bool utf8);

/// Draws a Display on a terminal. Keeps the frame last shown (the front
/// buffer of cells, the cursor, the counts of scrolls, clears and bells) and
/// where the terminal's cursor stands, and sends only the difference to the
/// next: the cells that changed, each reached with the shortest motion, text
/// moved along a row by inserting or deleting characters, in one write per present.
class TtyRenderer : public DisplaySink {
 public:
  TtyRenderer(ByteSink& out, TtyOptions options);

  using DisplaySink::present;
  void present(const Display& display, std::string_view transcript) override;
  /// The bytes that put the cursor at column 1 of the row below the last
  /// output, for a terminal whose scroll region has been reset; none before
  /// the first present.
  std::string leaveBelowLastOutput(const Display& display) const;
  /// The same for what the terminal was last shown.
  std::string leaveBelowShownOutput() const;
  /// For a stop: the bytes that blank the bottom row (the function-key line)
  /// where it shows anything, then those of leaveBelowShownOutput(), so that
  /// nothing of the line stays and the terminal does not scroll for it. The
  /// next whole draw shows the row again.
  std::string leaveForStop();
  /// The terminal now has this size; the display keeps its own. Draws the
  /// display last presented again, whole and cut to the new size, since the
  /// terminal may have moved or rewrapped what it showed.
  void resize(int rows, int columns);
  /// Forgets what the terminal shows (cells, cursor position, visibility and
  /// shape, scroll region) and draws the display last presented again, whole.
  void redrawWhole();

 private:
  std::string leaveBelow(int lastOutputRow, int cursorRow) const;
  int scrollBottom() const;
  uint8_t& frontCell(int terminalRow, int column);
  int cellCost(int terminalRow, int from, int to);
  std::string forward(int terminalRow, int from, int to);
  std::optional<std::string> vertical(int to) const;
  void moveCursor(int row, int column, std::string& out);
  void moveToRow(int row, std::string& out);
  void writeCell(int terminalRow, int column, uint8_t code, std::string& out);
  void shiftRow(int terminalRow, const Display& display, int columns, std::string& out);
  void followCursor(const Display& display);

  ByteSink& out_;
  TtyOptions options_;
  std::vector<uint8_t> front_;  ///< the codes the terminal shows, display-sized
  int frontColumns_ = 0;        ///< the width of a row of the front buffer
  int shownCursorRow_ = 1;      ///< the display row of the cursor at the last present
  bool frontKnown_ = false;     ///< false until a whole draw has cleared the terminal
  int rowOffset_ = 0;           ///< display rows above the terminal's top row (short terminals)
  /// Where the terminal's cursor stands, in terminal rows and columns; 0 when
  /// unknown. After a cell in the terminal's last column the column is
  /// unknown: the terminal holds the cursor there until the next character
  /// wraps it, and terminals differ in how they move it from that state.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  /// The last row of the terminal's scroll region: 0 for the whole screen,
  /// -1 when unknown (after a resize or a stop, until the next whole draw).
  int regionBottom_ = 0;
  int jumps_ = 0;               ///< escape-sequence motions in the present being built
  std::optional<bool> shownVisible_;
  std::optional<CursorShape> shownShape_;
  uint64_t shownScrolls_ = 0;   ///< the display's counts at the last present
  uint64_t shownClears_ = 0;
  uint64_t shownBells_ = 0;
  const Display* lastPresented_ = nullptr;  ///< the display drawn again after a change of size
};

/// Writes the transcript of each present as plain text: the characters with
/// their code page 437 glyphs in UTF-8, '\n' and '\f' as they stand.
class TranscriptSink : public DisplaySink {
 public:
  explicit TranscriptSink(ByteSink& out) : out_(out) {}
  using DisplaySink::present;
  void present(const Display& display, std::string_view transcript) override;

 private:
  ByteSink& out_;
};

/// The transcript's text as it is written out.
std::string transcriptBytes(std::string_view transcript);

}  // namespace platform
