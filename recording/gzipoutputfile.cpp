/*
 * Compresses writes through zlib's deflate into a gzip file. It ends the current member once that
 * member has grown for memberLimitMs, and sync-flushes at most every FlushMs. create() opens the
 * file and the stream, and write() feeds bytes and then checks both timers. deflateInput() drains
 * deflate's output into the file in fixed chunks. fail() latches the first error, so every later
 * write or flush returns at once.
 */
#include "recording/gzipoutputfile.h"

namespace recording {

namespace {
constexpr int GzipWindowBits = 15 + 16; // the largest window, with a gzip header and trailer
// 9 is zlib's largest memory level: the compressor gets more memory for its state in return for
// speed.
constexpr int MemoryLevel = 9;
constexpr int OutputChunk = 64 * 1024;
} // namespace

GzipOutputFile::GzipOutputFile(const QString& path)
    : file(path)
{
}

std::unique_ptr<GzipOutputFile> GzipOutputFile::create(
    const QString& path, QString& error, qint64 memberMs)
{
    std::unique_ptr<GzipOutputFile> output(new GzipOutputFile(path));
    output->memberLimitMs = memberMs;
    if (!output->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = output->file.errorString();
        return nullptr;
    }
    if (deflateInit2(&output->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindowBits,
            MemoryLevel, Z_DEFAULT_STRATEGY)
        != Z_OK) {
        error = QStringLiteral("Cannot start compression");
        return nullptr;
    }
    // Set only after deflateInit2 succeeds, so the destructor never finishes or ends a stream that
    // was never started.
    output->streamReady = true;
    output->memberAge.start();
    output->sinceFlush.start();
    return output;
}

GzipOutputFile::~GzipOutputFile()
{
    // A closed recording ends with a complete member, so it decompresses without complaint.
    if (streamReady) {
        if (!failed)
            deflateInput(QByteArray(), Z_FINISH);
        deflateEnd(&stream);
    }
}

bool GzipOutputFile::write(const QByteArray& bytes)
{
    if (failed)
        return false;
    if (!deflateInput(bytes, Z_NO_FLUSH))
        return false;
    unflushed = true;
    // Ending a member also writes out everything pending, so no separate flush is needed when a
    // member is due.
    if (memberAge.elapsed() >= memberLimitMs)
        return finishMember();
    if (sinceFlush.elapsed() >= FlushMs)
        flush();
    return !failed;
}

void GzipOutputFile::flush()
{
    if (failed || !unflushed)
        return;
    // Z_SYNC_FLUSH pushes deflate's pending output out to a byte boundary; file.flush() then hands
    // QFile's buffer to the system.
    if (deflateInput(QByteArray(), Z_SYNC_FLUSH) && !file.flush())
        fail(file.errorString());
    unflushed = false;
    sinceFlush.restart();
}

qint64 GzipOutputFile::sizeOnDisk() const
{
    return file.size();
}

bool GzipOutputFile::finishMember()
{
    // Z_FINISH writes the member's gzip trailer; after it the stream takes no more input until it
    // is reset.
    if (!deflateInput(QByteArray(), Z_FINISH))
        return false;
    deflateReset(&stream); // the next write starts a new member with its own header
    memberAge.restart();
    unflushed = false;
    sinceFlush.restart();
    if (!file.flush())
        return fail(file.errorString());
    return true;
}

bool GzipOutputFile::deflateInput(const QByteArray& bytes, int mode)
{
    // deflate only reads through next_in; the cast is needed because zlib's field is not declared
    // const.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    char out[OutputChunk];
    int result = Z_OK;
    // A completely filled output chunk means deflate may still hold more; with Z_FINISH the loop
    // also keeps going until the trailer is out.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = sizeof out;
        result = deflate(&stream, mode);
        if (result == Z_STREAM_ERROR)
            return fail(QStringLiteral("Compression failed"));
        const qint64 produced = static_cast<qint64>(sizeof out - stream.avail_out);
        if (produced > 0 && file.write(out, produced) != produced)
            return fail(file.errorString());
    } while (stream.avail_out == 0 || (mode == Z_FINISH && result != Z_STREAM_END));
    return true;
}

bool GzipOutputFile::fail(const QString& error)
{
    failed = true;
    lastError = error;
    return false;
}

} // namespace recording
