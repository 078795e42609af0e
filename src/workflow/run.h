#pragma once
// The values of one run: the answer sheet, the scale key, the scoring results
// and the few values beside them, and the layers the steps work through.

#include <array>
#include <string>

#include "core/scoring.h"
#include "core/sheet.h"

namespace textio {
class TextConsole;
class LineInput;
class OutputChannel;
class TextFiles;
class DataList;
class Endings;
}  // namespace textio

namespace workflow {

using core::ANSWER_MAX;
using core::ANSWER_MIN;
using core::ItemValue;
using core::ITEM_COUNT;
using core::NULL_SCORE;
using core::ScoreSheet;
using core::SHEET_SLOT_LIMIT;
using core::SUBSCALE_COUNT;
using core::SUBSCALE_ITEM_LIMIT;
using core::SUBSCALE_SLOT_LIMIT;

/// The file the answers are saved to when no patient code is given.
inline constexpr const char* DEFAULT_RESPONSE_FILE = "VOV90.DAT";

/// One subscale of the key.
struct Subscale {
  std::string name;   ///< as the report prints it
  int itemCount = 0;  ///< how many items belong to it
  std::array<int, SUBSCALE_ITEM_LIMIT + 1> itemNumbers{};  ///< positions 1 to itemCount, in key order
};

/// The nine subscales, in slots 1 to 9.
using ScaleKey = std::array<Subscale, SUBSCALE_SLOT_LIMIT + 1>;

/// The scoring of one subscale.
using SubscaleResult = core::ScaleResult;

/// The text shown at the end of the instructions.
inline constexpr const char* CONTINUATION_BEGIN = "BEGIN";
inline constexpr const char* CONTINUATION_ENTRY = "CONTINUE WITH DATA ENTRY";

/// The values beside the sheet.
struct RunState {
  std::string continuationWord;  ///< shown after "HIT ENTER TO "
  int currentItem = 0;           ///< the item asked next; 91 ends the entry pass
  std::string patientCode;       ///< the name the answers were saved under
  std::string loadedFileName;    ///< the file last loaded in this set
  bool fullPrintout = false;     ///< the report lists each answered item
  bool printerOutput = false;    ///< the report is also printed
};

/// Everything one set works on; Start puts it back to this state.
struct Run {
  ScoreSheet sheet{};
  RunState state;
  ScaleKey key{};
  std::array<SubscaleResult, SUBSCALE_SLOT_LIMIT + 1> results{};
  ItemValue answerMin = 0;  ///< the answer range, set by KeyLoad
  ItemValue answerMax = 0;
};

/// The layers the steps print, ask, read and write through.
struct Layers {
  textio::TextConsole& screen;
  textio::LineInput& input;
  textio::OutputChannel& printer;
  textio::TextFiles& files;
  textio::DataList& data;
  textio::Endings& endings;
};

/// The steps of the flow. The instructions are no step of their own: they are
/// a call that returns to the step that made it (showInstructions).
enum class FlowStep { Start, KeyLoad, ItemEntry, Correction, ResponseLoad, ResponseSave, Scoring, Report, End };

}  // namespace workflow
