#pragma once
// An output file written as it is, each write flushed at once: a log must be on disk if the
// program stops, and a full disk is reported to the writer rather than lost in a buffer.
//
// A replacing file (createReplacing) is written to a temporary file beside its target and takes
// the target's place only on commit(), so that a file the user already has (a snapshot, a stack
// configuration) is never emptied or cut short: a failed write, a full disk, a program that dies
// or a file dropped without commit leaves the old file exactly as it was.
//
// Thread: the thread that opened it. Owner: the opener (std::unique_ptr).
#include "recording/outputfile.h"

#include <QFileDevice>

#include <memory>

namespace recording {

class PlainOutputFile : public OutputFile
{
public:
    // Opens (emptying) path; null when it cannot be opened, with the reason in `error`.
    static std::unique_ptr<PlainOutputFile> create(const QString& path, QString& error);
    // Opens a temporary file that replaces path on commit(); path is not touched until then.
    // Null when the temporary file cannot be made (no such folder, no permission), with the
    // reason in `error`.
    static std::unique_ptr<PlainOutputFile> createReplacing(const QString& path, QString& error);

    bool write(const QByteArray& bytes) override;
    void flush() override { }
    qint64 sizeOnDisk() const override;
    QString errorString() const override { return lastError; }
    QString path() const override { return device->fileName(); }

    // A replacing file takes its target's place, unless a write failed before; a plain file
    // only reports whether every write succeeded. False with the reason in errorString().
    bool commit();

private:
    explicit PlainOutputFile(std::unique_ptr<QFileDevice> device);
    static std::unique_ptr<PlainOutputFile> open(
        std::unique_ptr<QFileDevice> device, QIODevice::OpenMode mode, QString& error);

    std::unique_ptr<QFileDevice> device;
    QString lastError;
};

} // namespace recording
