#include "textio/line_input.h"
#include "textio/text_console.h"
#include "textio/text_rules.h"
#include "workflow/printing.h"
#include "workflow/steps.h"

namespace workflow {
namespace {

using textio::OutputChannel;
using textio::PrintSeparator;

/// Shown in place of the mean of a subscale without an answered item; it has
/// the sign position and trailing blank of a number.
constexpr std::string_view NO_MEAN_TEXT = " n/a ";

// Screen and printer get the same lines, with these differences.
struct ReportStyle {
  std::string_view afterNumber;
  std::string_view afterName;
  std::string_view countTemplate;
  bool barColumn;             ///< item rows and heading carry a middle column
  std::string_view meanLineEnd;
  std::string_view spacingLine;
};

constexpr ReportStyle SCREEN_STYLE{" - ", " -", " (##)", false, "", ""};
constexpr ReportStyle PRINTER_STYLE{" -  ", "   -", "   (##)", true, " ", "  "};

void printMean(OutputChannel& out, const std::optional<float>& mean) {
  if (mean) {
    textio::printNumber(out, *mean, PrintSeparator::Zone);
  } else {
    textio::printText(out, NO_MEAN_TEXT, PrintSeparator::Zone);
  }
}

}  // namespace

FlowStep report(Layers& layers, Run& run) {
  auto& screen = layers.screen;
  auto& printer = layers.printer;
  RunState& state = run.state;
  state.fullPrintout = textio::answersYes(layers.input.promptText("Full Printout (Y/N) "));
  state.printerOutput = textio::answersYes(layers.input.promptText("Output to Printer (Y/N) "));
  const bool printed = state.printerOutput;

  // Each printer line follows its screen line, so the two advance together.
  auto both = [&](auto&& line) {
    line(screen, SCREEN_STYLE);
    if (printed) line(printer, PRINTER_STYLE);
  };
  auto spacing = [&] { both([](OutputChannel& out, const ReportStyle& style) { printLine(out, style.spacingLine); }); };

  std::string subject = state.loadedFileName;
  if (!state.patientCode.empty()) {
    subject = state.patientCode;
    printEmptyLine(screen);
    printEmptyLine(screen);
  }
  spacing();
  // Two items, so that a subject too long for the rest of the line starts a line of its own.
  both([&](OutputChannel& out, const ReportStyle&) {
    printPart(out, "SUBJECT = ");
    printLine(out, subject);
  });
  spacing();

  for (int i = 1; i <= SUBSCALE_COUNT; ++i) {
    const Subscale& subscale = run.key[i];
    const SubscaleResult& result = run.results[i];
    both([&](OutputChannel& out, const ReportStyle& style) {
      printPart(out, "SUBGROUP");
      textio::printNumber(out, static_cast<float>(i), PrintSeparator::None);
      printPart(out, style.afterNumber);
      printPart(out, subscale.name);
      printPart(out, style.afterName);
      textio::printWithTemplate(out, style.countTemplate, static_cast<float>(result.answeredCount));
    });
    if (state.fullPrintout) {
      both([](OutputChannel& out, const ReportStyle& style) {
        textio::printText(out, "ITEM", PrintSeparator::Zone);
        if (style.barColumn) textio::printText(out, "", PrintSeparator::Zone);
        printLine(out, "SCORE");
      });
      for (int j = 1; j <= result.answeredCount; ++j) {
        both([&](OutputChannel& out, const ReportStyle& style) {
          textio::printNumber(out, static_cast<float>(result.answeredItems[j]), PrintSeparator::Zone);
          if (style.barColumn) textio::printText(out, "|", PrintSeparator::Zone);
          textio::printNumber(out, result.answeredValues[j], PrintSeparator::LineEnd);
        });
      }
    }
    both([&](OutputChannel& out, const ReportStyle&) {
      printPart(out, "TOTAL =");
      textio::printNumber(out, result.total, PrintSeparator::LineEnd);
    });
    // The MEAN line ends with a zone move; the next output on each channel completes it.
    both([&](OutputChannel& out, const ReportStyle&) {
      printPart(out, "MEAN =");
      printMean(out, result.mean);
    });
    both([](OutputChannel& out, const ReportStyle& style) { printLine(out, style.meanLineEnd); });
    spacing();
    layers.input.promptText("Enter <CR> to continue");
    spacing();
  }

  if (textio::answersYes(layers.input.promptText("Do you wish to enter another set of data"))) return FlowStep::Start;
  return FlowStep::End;
}

}  // namespace workflow
