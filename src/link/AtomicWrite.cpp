#include "link/AtomicWrite.h"

#include <QSaveFile>

AtomicWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered, so a short write shows in write()'s result: a buffered save file can
    // flush only part of its buffer at commit and still report success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return AtomicWriteResult::OpenFailed;
    const qint64 written = file.write(bytes);
    if (written != bytes.size())
        return AtomicWriteResult::CommitFailed; // the uncommitted temporary file goes with it
    return file.commit() ? AtomicWriteResult::Written : AtomicWriteResult::CommitFailed;
}
