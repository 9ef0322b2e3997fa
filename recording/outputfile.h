#pragma once
// A text file the pages write through the bridge (a communication log, a session recording, a
// snapshot). Each write is whole or reported failed; what was written before a failure stays
// readable.
//
// Thread: the thread that opened it (the GUI thread for the bridge). Owner: whoever opened it
// (the bridge keeps its open files by handle).
#include <QByteArray>
#include <QString>

namespace recording {

class OutputFile
{
public:
    virtual ~OutputFile() = default;
    virtual bool write(const QByteArray& bytes) = 0;
    // Puts what is buffered on disk (a session recording calls it about once a second).
    virtual void flush() = 0;
    // Bytes on disk now.
    virtual qint64 sizeOnDisk() const = 0;
    // The last failure in words ("No space left on device"), empty while none occurred.
    virtual QString errorString() const = 0;
    virtual QString path() const = 0;
};

} // namespace recording
