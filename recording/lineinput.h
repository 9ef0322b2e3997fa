#pragma once
// Reads the lines of a recording, plain or gzip-compressed, from a place a reader remembered.
//
// For a compressed file a place is the start of a gzip member (a new member begins every minute
// of recording); for a plain file any line start. While reading, `restartPoint()` tells the
// `restartPoint()` tells where the line just read could be read again from, when there is
// such a place: the reader keeps them as checkpoints.
//
// Thread: any, one at a time. Owner: the recording reader.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

namespace recording {

class LineInput
{
public:
    enum class Result { Line, End, Damaged };

    LineInput() = default;
    ~LineInput();
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    // Opens path at a restart point (0: the beginning). False with `error()` when it cannot.
    bool open(const QString& path, qint64 offset);
    bool isCompressed() const { return compressed; }

    // The next line, without its line end. Damaged: the data stops being readable here
    // (`error()` says how); End: the file ended after a complete line.
    Result readLine(QByteArray& line);
    // Where the line just read can be read again from, or -1 when reading cannot start there.
    qint64 restartPoint() const { return lineRestart; }
    QString error() const { return lastError; }

private:
    bool fill();
    bool inflateMore();
    qint64 restartOfLineAt(int position);
    Result damaged(const QString& reason);

    QFile file;
    bool compressed = false;
    z_stream stream {};
    bool streamReady = false;
    QByteArray input; // compressed bytes read and not yet inflated
    qint64 inputOffset = 0; // file offset of input's first byte
    QByteArray text; // decompressed (or plain) text not yet returned
    int textPos = 0;
    qint64 textOffset = 0; // plain files: file offset of text[textPos]
    qint64 memberStart = -1; // compressed: file offset of the newest member
    int memberTextStart = -1; // where its text starts in `text`, until its first line is read
    qint64 lineRestart = -1;
    bool endOfInput = false;
    QString lastError;
};

} // namespace recording
