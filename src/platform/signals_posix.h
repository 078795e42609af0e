#pragma once
// The signals the program answers. SIGINT is a break; SIGTERM, SIGHUP and
// every other signal whose default action would end the program ask it to
// stop (128 + n); SIGTSTP, SIGTTIN and SIGTTOU ask it to give the terminal
// back and stop, SIGCONT to take it again; SIGWINCH tells that the terminal
// changed its size. Those handlers only record; the waits notice and report.
// The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) give the
// terminal back from the handler itself, with bytes and settings prepared
// beforehand, and then end the program as their default action does.

#include <functional>
#include <initializer_list>
#include <string_view>

#include <termios.h>

namespace platform {

/// Installs the handlers; returns the action that puts the former handlers back.
/// A stop or job-control signal that the program was started with ignored stays ignored.
std::function<void()> installSignalRecorders();

/// Installs, for a program without a terminal of its own (the companion),
/// handlers that record each of the given signals as a request to stop
/// (recordedStopSignal gives it, SIGINT included); a signal that the program
/// was started with ignored stays ignored. A system call that a signal
/// interrupts is not restarted, so that a wait notices it. Returns the action
/// that puts the former handlers back.
std::function<void()> installStopRecorders(std::initializer_list<int> signals);

/// A descriptor that becomes readable when a signal is recorded, so that a
/// wait wakes; -1 before the recorders are installed.
int signalWakeDescriptor();

/// Empties the wake descriptor.
void drainSignalWake();

/// What waitReady found.
enum class Readiness {
  Ready,     ///< the descriptor is ready (or has an error that the next call tells)
  Signalled, ///< a signal was recorded first: the caller looks at the recorded ones
  TimedOut,
  Failed,    ///< poll failed; errno tells why
};

/// Waits up to timeoutMs (-1 for ever, 0 to look only) until fd is ready for
/// events (POLLIN, POLLOUT), waking for any signal recorded meanwhile. The one
/// wait of every read or write that could block: none keeps an ending's signal
/// waiting. A signal already recorded when it is called counts only through
/// the wake descriptor; callers look at the flags before they wait.
Readiness waitReady(int fd, short events, int timeoutMs);

/// The recorded signal that asks the program to stop (SIGTERM, SIGHUP,
/// SIGPIPE, ...), 0 when none came.
int recordedStopSignal();

/// Whether a signal that ends the program (SIGINT, SIGTERM, SIGHUP, ...) came
/// since the recorders were installed, taken or not: from then on no write
/// waits for an output that does not take it.
bool endingSignalRecorded();

/// Whether a SIGINT came that nobody has taken yet.
bool breakRecorded();

/// Whether a SIGINT came since the last call; takes it.
bool takeRecordedBreak();

/// Whether a SIGWINCH came since the last call; takes it.
bool takeRecordedResize();

/// Whether a SIGTSTP, SIGTTIN or SIGTTOU came that nobody has taken yet.
bool suspendRecorded();

/// Whether a SIGTSTP, SIGTTIN or SIGTTOU came since the last call; takes it.
bool takeRecordedSuspend();

/// Whether a SIGCONT came since the last call; takes it.
bool takeRecordedContinue();

/// Forgets every recorded signal.
void clearRecordedSignals();

/// What a crash gives back before the program ends: the terminal settings of
/// terminalFd (when settings is not null) and the bytes written to outputFd.
/// Kept in storage of the signals' own; the bytes are cut at 255.
void armCrashRestore(int terminalFd, const termios* settings, int outputFd, std::string_view bytes);

/// A crash from now on gives nothing back (the terminal is not the program's).
void disarmCrashRestore();

}  // namespace platform
