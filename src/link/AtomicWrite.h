#pragma once

#include <QByteArray>
#include <QString>

enum class AtomicWriteResult {
    Written,
    OpenFailed,   // the temporary file could not be created
    CommitFailed, // not every byte written, or the final rename refused
};

// Writes the bytes to a temporary file beside the path and renames it into place, so a
// failure at any step leaves an earlier file at the path as it was. A symbolic link at the
// path is written through: its target gets the bytes.
AtomicWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes);

// The same, except that whatever stands at the path (a file, a symbolic link, dangling or
// not) is replaced by the written file: only the entry the path names changes, never a file
// a link points at, also when a link takes a file's place while the save runs (the path is
// never opened; the rename replaces whatever stands there by then). Where a file stood, the
// new one keeps its permission bits, and one the user may not write is refused (OpenFailed);
// otherwise the new file gets the mode of any new file (0666 less the umask). A path that is
// a folder, or a link to one, is refused (OpenFailed) and left as it is.
// The temporary file has no name until every byte is on disk, so a save cut short (a crash,
// a power loss) leaves nothing in the folder; only where the system offers no such file (or
// no /proc to name it through) is it a named hidden one, which a crash can leave. Its name is
// short and not made from the path's, so any name the folder takes (up to 255 bytes) saves.
AtomicWriteResult replaceFileAtomically(const QString &path, const QByteArray &bytes);

// True when replaceFileAtomically would replace something standing at the path, so a save
// asks first: a file, or a symbolic link, dangling or not, that does not lead to a folder.
// A folder, or a link to one, is never replaced: the save refuses it at once.
bool saveReplaces(const QString &path);

// True when the path ends in the name of a file a save may write: a path that is empty or
// ends in a separator names a folder, and a name starting with "." ("..", the suffix alone,
// ".t388.t388") would be a hidden file that neither the library nor the dialogs list.
bool namesAFile(const QString &path);

namespace atomicwrite_detail {
// Which temporary file a replace starts with. Only tests ask for the named one at once: a
// save falls back to it where no unnamed file can be had, which a test cannot bring about.
enum class TemporaryFile { UnnamedFirst, NamedOnly };
AtomicWriteResult replaceFileAtomically(const QString &path, const QByteArray &bytes, TemporaryFile temporaryFile);
} // namespace atomicwrite_detail
