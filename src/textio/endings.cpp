/*
 * Runs the registered clean-up actions and turns each way of stopping into an exit status. The
 * endings share one counter of clean-up actions already started, so an action runs once even when
 * a normal end turns into a failure ending. A signal or break caught during clean-up is
 * remembered; it suppresses the key wait and replaces the status, except in terminationEnding,
 * which reports its own signal.
 */
#include "textio/endings.h"

#include <cstdio>
#include <string>

namespace textio {

Endings::Endings(TextConsole& console, platform::KeySource& keys, EndingConsole endingConsole)
    : console_(console), keys_(keys), endingConsole_(std::move(endingConsole)) {}

void Endings::registerEndAction(std::function<void()> action) { endActions_.push_back(std::move(action)); }

void Endings::registerResetAction(std::function<void()> action) { resetActions_.push_back(std::move(action)); }

void Endings::resetRun() {
  for (auto& action : resetActions_) action();
}

std::optional<FatalFailure> Endings::runEndActions() {
  std::optional<FatalFailure> failure;
  while (endActionsRun_ < endActions_.size()) {
    // The counter moves on before the call, so an action that throws is not tried again and the
    // loop goes on with the next.
    auto& action = endActions_[endActionsRun_++];
    try {
      action();
    } catch (const FatalFailure& f) {
      if (!failure) failure = f;
    } catch (const BreakRequest&) {
      // A signal that ends the program came during a clean-up's wait (a
      // stalled print job): the rest still runs, and the program ends as it asked.
      if (interruptedStatus_ == 0) interruptedStatus_ = program::EXIT_BREAK;
    } catch (const TerminationRequest& request) {
      if (interruptedStatus_ == 0) interruptedStatus_ = program::exitStatusOfSignal(request.signal);
    }
  }
  return failure;
}

std::string Endings::messageLine(const FatalFailure& failure) {
  std::string module(MODULE_NAME);
  module.resize(8, ' ');
  // Two 16-bit values take nine characters and the terminator: segment 3, offset 26 gives
  // 0003:001A.
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(failure.location.segment),
                static_cast<unsigned>(failure.location.offset));
  return std::string(failureText(failure.failure)) + " in module " + module + " at address " + address;
}

int Endings::endProgram() {
  console_.functionKeyLineOff();
  if (auto failure = runEndActions()) return finishWithFailure(*failure);
  console_.present();
  return statusOr(program::EXIT_OK);
}

int Endings::statusOr(int status) const { return interruptedStatus_ != 0 ? interruptedStatus_ : status; }

int Endings::failureEnding(const FatalFailure& failure) {
  // editLine turns transcribing off while a line is typed; on again, the message can reach the
  // transcript.
  console_.setTranscribing(true);
  console_.functionKeyLineOff();
  return finishWithFailure(failure);
}

int Endings::finishWithFailure(const FatalFailure& failure) {
  console_.writeLineEnd();
  console_.writeText(messageLine(failure));
  console_.writeLineEnd();
  // A failure met while cleaning up is reported after this one's message.
  while (auto later = runEndActions()) {
    console_.writeText(messageLine(*later));
    console_.writeLineEnd();
  }
  // Waits only after the clean-up, which may have set interruptedStatus_ and so cancels the
  // prompt.
  waitForKey();
  console_.present();
  return statusOr(program::EXIT_FAILED);
}

int Endings::breakEnding() {
  console_.setTranscribing(true);
  console_.functionKeyLineOff();
  keys_.discardTypedAhead();
  console_.writeText("*Break*");
  while (auto failure = runEndActions()) {
    console_.writeLineEnd();
    console_.writeText(messageLine(*failure));
  }
  waitForKey();
  console_.present();
  return statusOr(program::EXIT_BREAK);
}

int Endings::terminationEnding(int signal) {
  console_.functionKeyLineOff();
  // A failure returned here is dropped: this ending shows no message.
  runEndActions();
  console_.present();
  return program::exitStatusOfSignal(signal);
}

void Endings::waitForKey() {
  // Nobody is asked for a key when the program was asked to stop.
  if (!endingConsole_.interactive || interruptedStatus_ != 0) return;
  console_.writeLineEnd();
  console_.writeText("Hit any key to return to system");
  console_.setCursor(true);
  console_.flush();
  if (endingConsole_.pause) endingConsole_.pause();
  // Discarding after the pause keeps earlier keystrokes from answering the prompt. The result of
  // nextKey is ignored, so the end of input also ends the wait.
  keys_.discardTypedAhead();
  keys_.nextKey();
  console_.setCursor(false);
  console_.writeLineEnd();
}

}  // namespace textio
