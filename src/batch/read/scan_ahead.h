#pragma once
// A table scanned ahead: a second thread reads the table (scanTable) and
// records its events, in their order, in a few batches of fixed size, while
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
/// The batches in flight: one filled, one handed on, the others waiting.
inline constexpr std::size_t SCAN_AHEAD_BATCHES = 4;

/// Scans the table as scanTable does, its reading on a second thread; the
/// events run on the calling thread, in order, before it returns.
void scanTableAhead(platform::FileReader& fs, const TableFile& tableFile, const TableReading& reading,
                    const TableScanEvents& events);

}  // namespace batch
