#include "recording/plainoutputfile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>

namespace recording {

PlainOutputFile::PlainOutputFile(std::unique_ptr<QFileDevice> fileDevice)
    : device(std::move(fileDevice))
{
}

std::unique_ptr<PlainOutputFile> PlainOutputFile::open(
    std::unique_ptr<QFileDevice> device, QIODevice::OpenMode mode, QString& error)
{
    std::unique_ptr<PlainOutputFile> output(new PlainOutputFile(std::move(device)));
    if (!output->device->open(mode)) {
        error = output->device->errorString();
        return nullptr;
    }
    return output;
}

std::unique_ptr<PlainOutputFile> PlainOutputFile::create(const QString& path, QString& error)
{
    return open(std::make_unique<QFile>(path), QIODevice::ReadWrite | QIODevice::Truncate, error);
}

std::unique_ptr<PlainOutputFile> PlainOutputFile::createReplacing(
    const QString& path, QString& error)
{
    return open(std::make_unique<QSaveFile>(path), QIODevice::WriteOnly, error);
}

bool PlainOutputFile::write(const QByteArray& bytes)
{
    errno = 0;
    if (device->write(bytes) == bytes.size() && device->flush())
        return true;
    // A failed flush leaves Qt's own text at "Unknown error"; the system's reason ("No space left
    // on device", "File too large") is what the user can act on.
    const int reason = errno;
    lastError = reason != 0 ? qt_error_string(reason) : device->errorString();
    return false;
}

qint64 PlainOutputFile::sizeOnDisk() const
{
    return device->size();
}

bool PlainOutputFile::commit()
{
    // After a failed write the file must never take the target's place: QSaveFile itself would
    // still commit a file whose buffered part could not be written.
    if (!lastError.isEmpty())
        return false;
    auto* replacing = qobject_cast<QSaveFile*>(device.get());
    if (!replacing || replacing->commit())
        return true;
    lastError = replacing->errorString();
    return false;
}

} // namespace recording
