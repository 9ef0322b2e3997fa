/*
 * Builds single recording lines, each a JSON object terminated by "\r\n", all starting with the
 * same description, datetime and "state" prefix. Delta lines fill the state with one page of
 * cells. Status and session lines leave the state empty and append a board field, and session
 * lines also append a port and an empty unit.
 */
#include "recordlines.h"

namespace recordlines {

recording::PageCells pageCells(int seed)
{
    recording::PageCells cells;
    for (int r = 0; r < recording::RegistersPerPage; ++r)
        cells[static_cast<size_t>(r)] = static_cast<qint16>((seed + r) & 0xFF);
    return cells;
}

static QByteArray prefix(const char* kind, qint64 timeMs)
{
    return QByteArray("{\"description\":\"") + kind + "\",\"datetime\":\""
        + recording::formatRecordTime(timeMs).toLatin1() + "\",\"state\":";
}

QByteArray record(const char* kind, qint64 timeMs, const recording::CacheState& pages)
{
    return prefix(kind, timeMs) + recording::entriesJson(pages) + "}\r\n";
}

QByteArray delta(qint64 timeMs, int page, int seed)
{
    // Only the page number varies; the other two PageKey fields are always 0.
    return record("delta", timeMs, { { recording::PageKey { 0, 0, page }, pageCells(seed) } });
}

QByteArray status(qint64 timeMs, const char* board)
{
    return prefix("status", timeMs) + "[],\"board\":\"" + board + "\"}\r\n";
}

QByteArray session(qint64 timeMs, const char* board, const char* port)
{
    return prefix("session", timeMs) + "[],\"board\":\"" + board + "\",\"port\":\"" + port
        + "\",\"unit\":\"\"}\r\n";
}

} // namespace recordlines
