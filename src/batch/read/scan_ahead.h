#pragma once
// A table scanned ahead: a second thread reads the table (scanTable) and
// records its events, in their order, in a few batches of bounded size (rows
// and bytes), while
// the calling thread hands on the batch before through the caller's own
// events. Every event is replayed in order, so that the rows, the failures
// and the warnings come out as a scan on the calling thread gives them; an
// exception of the scan (a stop signal's textio::TerminationRequest) is thrown
// again at its place in the stream. Memory stays flat: the batches in flight
// are reused. An exception of the caller's events ends the scan and goes on.

#include <cstddef>

#include "batch/read/table_scan.h"

namespace batch {

/// The rows of one batch of events.
inline constexpr std::size_t SCAN_AHEAD_ROWS = 256;
/// The bytes of text that end a batch before its rows do (rows of long fields).
inline constexpr std::size_t SCAN_AHEAD_BYTES = std::size_t{1} << 20;
/// A room of a batch that holds more than this after its row is handed on is
/// given back, so that a few long rows leave no long rooms behind.
inline constexpr std::size_t SCAN_AHEAD_ROOM_BYTES = 4096;
/// The batches in flight: one filled, one handed on, the others waiting.
inline constexpr std::size_t SCAN_AHEAD_BATCHES = 4;

/// Scans the table as scanTable does, its reading on a second thread (or
/// here, when none can be started); the events run on the calling thread, in
/// order, before it returns.
void scanTableAhead(platform::FileReader& fs, const TableFile& tableFile, const TableReading& reading,
                    const TableScanEvents& events);

}  // namespace batch
