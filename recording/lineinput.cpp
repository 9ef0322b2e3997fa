/*
 * Turns a recording file into lines, reading it as plain text or inflating it with zlib, depending
 * on the gzip magic bytes at its start. readLine() takes lines out of the text buffer and calls
 * fill() when it needs more. For compressed files, inflateMore() feeds the file to inflate and
 * resets it at each member's end, noting where the next member starts in the file and in the text.
 * restartOfLineAt() turns a line's start into a file offset from which open() can begin again.
 */
#include "recording/lineinput.h"

namespace recording {

namespace {
constexpr int ReadChunk = 256 * 1024;
constexpr int GzipWindowBits = 15 + 16;
} // namespace

LineInput::~LineInput()
{
    if (streamReady)
        inflateEnd(&stream);
}

bool LineInput::open(const QString& path, qint64 offset)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        lastError = file.errorString();
        return false;
    }
    // peek() runs before the seek, so the magic is read from the file's start whatever the offset;
    // a compressed file must then be opened at a member start, where inflate expects a gzip
    // header.
    const QByteArray magic = file.peek(2);
    compressed = magic.size() == 2 && static_cast<unsigned char>(magic[0]) == 0x1f
        && static_cast<unsigned char>(magic[1]) == 0x8b;
    if (!file.seek(offset)) {
        lastError = file.errorString();
        return false;
    }
    inputOffset = offset;
    textOffset = offset;
    if (compressed) {
        if (inflateInit2(&stream, GzipWindowBits) != Z_OK) {
            lastError = QStringLiteral("cannot start decompression");
            return false;
        }
        streamReady = true;
        memberStart = offset;
        memberTextStart = 0;
    }
    return true;
}

LineInput::Result LineInput::readLine(QByteArray& line)
{
    for (;;) {
        const int end = text.indexOf('\n', textPos);
        if (end >= 0) {
            int length = end - textPos;
            // A CR before the LF is dropped: for "ab" followed by CR LF at textPos 0, end is 3,
            // length drops from 3 to 2, and textPos then moves to 4.
            if (length > 0 && text[end - 1] == '\r')
                --length;
            line = text.mid(textPos, length);
            // Taken before textPos and textOffset move on, while they still point at the line's
            // start.
            lineRestart = restartOfLineAt(textPos);
            textOffset += end + 1 - textPos;
            textPos = end + 1;
            return Result::Line;
        }
        if (endOfInput) {
            if (textPos < text.size())
                return damaged(QStringLiteral("the record is cut off"));
            return Result::End;
        }
        // Returned text is dropped so the buffer holds only unread text; memberTextStart shifts by
        // the same amount so it keeps indexing the right byte.
        text.remove(0, textPos);
        if (memberTextStart >= 0)
            memberTextStart -= textPos;
        textPos = 0;
        if (!fill())
            return Result::Damaged;
    }
}

// Appends the next piece of text, or notes the end of the input.
bool LineInput::fill()
{
    if (!compressed) {
        const QByteArray chunk = file.read(ReadChunk);
        if (chunk.isEmpty())
            endOfInput = true;
        text += chunk;
        return true;
    }
    return inflateMore();
}

bool LineInput::inflateMore()
{
    if (input.isEmpty()) {
        input = file.read(ReadChunk);
        if (input.isEmpty()) {
            // Ending between members is a clean end; inside one, the file was cut short.
            if (stream.total_in != 0) {
                damaged(QStringLiteral("the file ends in the middle of compressed data"));
                return false;
            }
            endOfInput = true;
            return true;
        }
    }
    char out[ReadChunk];
    stream.next_in = reinterpret_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    // inflate may stop early at a member's end or when the output is full; the bytes it did not
    // take stay in input for the next call, including the start of the next member.
    const int consumed = input.size() - static_cast<int>(stream.avail_in);
    text.append(out, static_cast<int>(sizeof out - stream.avail_out));
    input.remove(0, consumed);
    inputOffset += consumed;
    if (result == Z_STREAM_END) {
        // The next member, if any, starts right here.
        inflateReset(&stream);
        memberStart = inputOffset;
        memberTextStart = text.size();
        return true;
    }
    // Z_BUF_ERROR only means no progress was made this time; readLine loops and calls fill()
    // again.
    if (result != Z_OK && result != Z_BUF_ERROR) {
        damaged(QStringLiteral("the compressed data is corrupt (%1)")
                    .arg(QString::fromLatin1(stream.msg ? stream.msg : "inflate failed")));
        return false;
    }
    return true;
}

qint64 LineInput::restartOfLineAt(int position)
{
    // For a plain file, textOffset still points at the line's start here, so every line is a
    // restart point.
    if (!compressed)
        return textOffset;
    // Only a member's first line can be read again: decompression starts at a member.
    if (position != memberTextStart)
        return -1;
    memberTextStart = -1;
    return memberStart;
}

LineInput::Result LineInput::damaged(const QString& reason)
{
    lastError = reason;
    return Result::Damaged;
}

} // namespace recording
