#pragma once
// The signals the program answers: SIGINT is a break, SIGTERM and SIGHUP ask
// it to stop, SIGWINCH tells that the terminal changed its size. The handlers
// only record; the key wait notices and reports.

#include <functional>

namespace platform {

/// Installs the recording handlers for SIGINT, SIGTERM, SIGHUP and SIGWINCH; returns
/// the action that puts the former handlers back.
std::function<void()> installSignalRecorders();

/// A descriptor that becomes readable when a signal is recorded, so that a
/// wait for a key wakes; -1 before the recorders are installed.
int signalWakeDescriptor();

/// Empties the wake descriptor.
void drainSignalWake();

/// The recorded stop signal (SIGTERM or SIGHUP), 0 when none came.
int recordedStopSignal();

/// Whether a SIGINT came that nobody has taken yet.
bool breakRecorded();

/// Whether a SIGINT came since the last call; takes it.
bool takeRecordedBreak();

/// Whether a SIGWINCH came since the last call; takes it.
bool takeRecordedResize();

/// Forgets every recorded signal.
void clearRecordedSignals();

}  // namespace platform
