#pragma once
// A session recording on disk: the text compressed as gzip (RFC 1952), readable by zcat and by
// the recording reader.
//
// The file is a chain of gzip members, a new one every MemberMs of writing. A member can be
// decompressed on its own from where it starts, so a reader can jump into a day-long recording
// without inflating it from the beginning. Within a member the stream is flushed to a byte
// boundary at most every FlushMs (flush()), so a program that dies loses at most that much and
// everything before it decompresses; each member ends at a line's end, since the writer hands
// over whole records.
//
// A failed write (a full disk) is reported and leaves the file as it was up to the last
// complete flush; later writes fail at once.
//
// Thread: the thread that opened it. Owner: the opener (std::unique_ptr).
#include "recording/outputfile.h"

#include <QElapsedTimer>
#include <QFile>

#include <zlib.h>

#include <memory>

namespace recording {

class GzipOutputFile : public OutputFile
{
public:
    static constexpr qint64 MemberMs = 60 * 1000;
    static constexpr qint64 FlushMs = 1000;

    // memberMs: how long a member grows before the next starts (tests use less).
    static std::unique_ptr<GzipOutputFile> create(
        const QString& path, QString& error, qint64 memberMs = MemberMs);
    ~GzipOutputFile() override;

    bool write(const QByteArray& bytes) override;
    void flush() override;
    // Ends the member now (the writer does so by itself every memberMs); false on a failure.
    bool finishMember();
    qint64 sizeOnDisk() const override;
    QString errorString() const override { return lastError; }
    QString path() const override { return file.fileName(); }

private:
    explicit GzipOutputFile(const QString& path);
    bool deflateInput(const QByteArray& bytes, int mode);
    bool fail(const QString& error);

    QFile file;
    z_stream stream {};
    bool streamReady = false;
    bool failed = false;
    bool unflushed = false;
    qint64 memberLimitMs = MemberMs;
    QElapsedTimer memberAge;
    QElapsedTimer sinceFlush;
    QString lastError;
};

} // namespace recording
