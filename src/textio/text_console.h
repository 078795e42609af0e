#pragma once
// The text screen: the text window, the cursor, wrapping at the right edge,
// scrolling, clearing and the blank bottom row, over the platform's Display.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "textio/output.h"

namespace textio {

/// The screen as an output channel. Rows 1 to textWindowRows() take all
/// output and scroll; the last row stays blank unless the function-key line
/// is switched on.
class TextConsole final : public OutputChannel {
 public:
  TextConsole(platform::Display& display, platform::DisplaySink& sink);

  int lineWidth() const override { return display_.columns; }
  /// 1 to lineWidth() + 1; one past the edge after a character in the last column.
  int column() const override { return column_; }
  void writeText(std::string_view text) override;
  void writeLineEnd() override;

  /// Blanks every row; the cursor goes to row 1, column 1.
  void clearScreen();
  /// Switches the function-key line of the bottom row on or off.
  void setFunctionKeyLine(bool on);
  /// The bottom row shows no function-key legend and stays blank.
  void functionKeyLineOff() { setFunctionKeyLine(false); }
  bool functionKeyLine() const { return functionKeyLine_; }

  /// The rows that take output: every row but the last.
  int textWindowRows() const { return display_.rows - 1; }
  int row() const { return row_; }
  /// Moves the cursor to a row of the text window and a column 1 to lineWidth() + 1.
  void moveCursor(int row, int column);
  /// Moves to column 1 of the next row, scrolling the text window at its bottom row.
  void nextRow();
  /// Puts a character into a cell without moving the cursor.
  void putCell(int row, int column, uint8_t code);

  /// Shows or hides the cursor and chooses its shape.
  void setCursor(bool visible, platform::CursorShape shape = platform::CursorShape::Underline);
  /// Sounds the bell at the next present.
  void bell();
  /// While off, what is written does not reach the transcript (the line
  /// editor's echo); transcribe() adds text to it directly.
  void setTranscribing(bool on) { transcribing_ = on; }
  void transcribe(std::string_view text) { transcript_.append(text); }

  /// Shows everything written so far: one write to the terminal.
  void present();
  /// Shows everything written so far and sends what the output still holds
  /// (the transcript is written in large blocks): before an operation that
  /// can fail or wait, so that what was shown before it is out.
  void flush();
  const platform::Display& display() const { return display_; }

 private:
  void syncCursor();
  void drawFunctionKeyLine();

  platform::Display& display_;
  platform::DisplaySink& sink_;
  int row_ = 1;
  int column_ = 1;
  bool functionKeyLine_ = false;
  bool transcribing_ = true;
  /// What was written since the last present, as a plain transcript: characters
  /// as written, '\n' for a move to the next row, '\f' for a clear.
  std::string transcript_;
};

}  // namespace textio
