#include "recording/plainoutputfile.h"

namespace recording {

PlainOutputFile::PlainOutputFile(const QString& path)
    : file(path)
{
}

std::unique_ptr<PlainOutputFile> PlainOutputFile::create(const QString& path, QString& error)
{
    std::unique_ptr<PlainOutputFile> output(new PlainOutputFile(path));
    if (!output->file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        error = output->file.errorString();
        return nullptr;
    }
    return output;
}

bool PlainOutputFile::write(const QByteArray& bytes)
{
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    lastError = file.errorString();
    return false;
}

qint64 PlainOutputFile::sizeOnDisk() const
{
    return file.size();
}

} // namespace recording
