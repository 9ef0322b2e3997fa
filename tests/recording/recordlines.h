#pragma once
// Record lines as the page runtime writes them, for building recordings in tests and
// benchmarks (the program itself only reads them; the pages write them).
#include "recording/recordformat.h"

#include <QByteArray>

namespace recordlines {

// A page whose register r holds (seed + r) & 0xFF.
recording::PageCells pageCells(int seed);

// {"description":kind,"datetime":...,"state":[...]} followed by "\r\n".
QByteArray record(const char* kind, qint64 timeMs, const recording::CacheState& pages);
QByteArray delta(qint64 timeMs, int page, int seed);
QByteArray status(qint64 timeMs, const char* board);
QByteArray session(qint64 timeMs, const char* board, const char* port);

} // namespace recordlines
