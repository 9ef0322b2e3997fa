#pragma once
// An output file written as it is, each write flushed at once: a log must be on disk if the
// program stops, and a full disk is reported to the writer rather than lost in a buffer.
//
// Thread: the thread that opened it. Owner: the opener (std::unique_ptr).
#include "recording/outputfile.h"

#include <QFile>

#include <memory>

namespace recording {

class PlainOutputFile : public OutputFile
{
public:
    // Opens (emptying) path; null when it cannot be opened, with the reason in `error`.
    static std::unique_ptr<PlainOutputFile> create(const QString& path, QString& error);

    bool write(const QByteArray& bytes) override;
    void flush() override { }
    qint64 sizeOnDisk() const override;
    QString errorString() const override { return lastError; }
    QString path() const override { return file.fileName(); }

private:
    explicit PlainOutputFile(const QString& path);

    QFile file;
    QString lastError;
};

} // namespace recording
