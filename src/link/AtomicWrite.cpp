#include "link/AtomicWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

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

AtomicWriteResult replaceFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return writeFileAtomically(path, bytes);
    // A save file resolves the link and writes its target. A temporary file beside the link,
    // renamed over it, replaces the link's own entry; until the rename the link stands.
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return AtomicWriteResult::OpenFailed;
    // As a new file the studio saves is made, not private to the owner as a temporary one.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // On disk before the rename, as a save file commits: a crash then leaves the old link or
    // the whole new file, never an empty one.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return AtomicWriteResult::CommitFailed; // the temporary file removes itself
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return AtomicWriteResult::CommitFailed;
    file.setAutoRemove(false);
    return AtomicWriteResult::Written;
}
