#include "link/AtomicWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool namesAFile(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.'));
}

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

namespace {

// A new file beside the path, made as the kernel makes any new file (0666 less the umask,
// or the folder's default ACL), unlike a temporary file, which is private to its owner.
// Returns the open descriptor, or -1.
int createSibling(const QFileInfo &info, QString *name)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        *name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
                + QString::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(QFile::encodeName(*name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

AtomicWriteResult replaceFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    // stat() follows a link: the rename below would otherwise put the file in place of a
    // link the user saw as a folder, without the question a replace gets. A folder that
    // appears later is safe too: a rename over a folder fails.
    struct stat entry = {};
    if (::stat(target.constData(), &entry) == 0 && S_ISDIR(entry.st_mode))
        return AtomicWriteResult::OpenFailed;
    // A regular file passes its permission bits on to the file that replaces it, and one
    // the user may not write is refused, as a save file does. Anything else (a link, dangling
    // or not, a pipe) leaves the new file the mode of any new file. Never a save file itself:
    // it resolves a link standing at the path when it opens and writes the link's target.
    // Here the path is never opened, so whatever stands there at the rename, a link swapped
    // in after this look included, is replaced, never written through.
    const bool regular = ::lstat(target.constData(), &entry) == 0 && S_ISREG(entry.st_mode);
    if (regular && ::access(target.constData(), W_OK) != 0)
        return AtomicWriteResult::OpenFailed;
    QString temporary;
    const int fd = createSibling(info, &temporary);
    if (fd < 0)
        return AtomicWriteResult::OpenFailed;
    // On disk before the rename, as a save file commits: a crash then leaves the old entry or
    // the whole new file, never an empty one.
    const bool written =
        (!regular || ::fchmod(fd, entry.st_mode & 0777) == 0) && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    const QByteArray from = QFile::encodeName(temporary);
    if (!written || !closed || std::rename(from.constData(), target.constData()) != 0) {
        ::unlink(from.constData());
        return AtomicWriteResult::CommitFailed;
    }
    return AtomicWriteResult::Written;
}

bool saveReplaces(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && !info.isDir() && (info.exists() || info.isSymLink());
}
