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

// The name a temporary file takes beside the path: short, of fixed length and not made from
// the path's name, so any name a folder takes (up to 255 bytes) can be saved.
QByteArray temporaryName(const QByteArray &folder)
{
    return folder + "/.t388-save-"
           + QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
}

QByteArray descriptorPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// A file with no name in the folder, made as any new file (0666 less the umask, or the
// folder's default ACL): a save cut short leaves nothing of it. It gets its name through
// /proc, which any user may use, so a system without /proc, or a file system without such
// files, gets -1 and a named file instead.
int openUnnamed(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat opened = {};
    struct stat seen = {};
    if (::fstat(fd, &opened) == 0 && ::stat(descriptorPath(fd).constData(), &seen) == 0 && opened.st_dev == seen.st_dev
        && opened.st_ino == seen.st_ino)
        return fd;
    ::close(fd);
    return -1;
}

// Gives the unnamed file the name; false, errno set, when it cannot. A linkat() through the
// descriptor itself needs a privilege on older kernels, so it only comes second; a name taken
// (EEXIST) is not tried twice.
bool linkUnnamed(int fd, const QByteArray &name)
{
    return ::linkat(AT_FDCWD, descriptorPath(fd).constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0
           || (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0);
}

// Names the unnamed file beside the path, for the rename over what stands there; false, and
// no name, when it cannot.
bool linkTemporary(int fd, const QByteArray &folder, QByteArray *name)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        *name = temporaryName(folder);
        if (linkUnnamed(fd, *name))
            return true;
        if (errno != EEXIST)
            break;
    }
    name->clear(); // someone else's file, if the last try found one there
    return false;
}

// A named file beside the path, where no unnamed one can be had: made as the kernel makes
// any new file, unlike a temporary file, which is private to its owner. A save cut short
// leaves it behind. Returns the open descriptor, or -1.
int createNamed(const QByteArray &folder, QByteArray *name)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        *name = temporaryName(folder);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

// Until the folder is synced, a power loss can undo the rename or the link that put the
// synced file in place. False where that sync failed; true also where none can be made: on a
// file system that syncs no folder, or for a folder this user may write but not read, which
// cannot be opened for it.
bool syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
    ::close(fd);
    return synced;
}

} // namespace

AtomicWriteResult replaceFileAtomically(const QString &path, const QByteArray &bytes)
{
    return atomicwrite_detail::replaceFileAtomically(path, bytes, atomicwrite_detail::TemporaryFile::UnnamedFirst);
}

AtomicWriteResult atomicwrite_detail::replaceFileAtomically(const QString &path, const QByteArray &bytes,
                                                            TemporaryFile temporaryFile)
{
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
    const bool found = ::lstat(target.constData(), &entry) == 0;
    const bool vacant = !found && errno == ENOENT;
    const bool regular = found && S_ISREG(entry.st_mode);
    if (regular && ::access(target.constData(), W_OK) != 0)
        return AtomicWriteResult::OpenFailed;
    // Beside the path, never in the temporary folder: the rename must not cross file systems.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    QByteArray temporary; // the temporary file's name, once it has one
    int fd = temporaryFile == TemporaryFile::UnnamedFirst ? openUnnamed(folder) : -1;
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = createNamed(folder, &temporary);
    if (fd < 0)
        return AtomicWriteResult::OpenFailed;
    // On disk before the unnamed file gets any name, as a save file commits before its
    // rename: a crash then leaves the old entry or the whole new file, never a part of it.
    bool done = (!regular || ::fchmod(fd, entry.st_mode & 0777) == 0) && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // A new file takes its own name at once. Where something took the name since the look
    // above, it is replaced by the rename, as anything that stood there is.
    bool placed = false;
    if (done && unnamed && vacant) {
        placed = linkUnnamed(fd, target);
        done = placed || errno == EEXIST;
    }
    if (done && unnamed && !placed)
        done = linkTemporary(fd, folder, &temporary);
    const bool closed = ::close(fd) == 0;
    if (!done || !closed || (!placed && std::rename(temporary.constData(), target.constData()) != 0)) {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        return AtomicWriteResult::CommitFailed;
    }
    return syncFolder(folder) ? AtomicWriteResult::Written : AtomicWriteResult::CommitFailed;
}

bool saveReplaces(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && !info.isDir() && (info.exists() || info.isSymLink());
}
