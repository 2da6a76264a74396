#pragma once

#include <QByteArray>
#include <QString>

enum class AtomicWriteResult {
    Written,
    OpenFailed,   // the temporary file could not be created
    CommitFailed, // not every byte written or synced, the file not named, or its folder not synced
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
//
// What a crash or a power loss can leave: the file is written and synced with no name, so
// until every byte is on disk nothing of it is left. A new file then takes its own name, so
// it appears only whole. A replace names it ".t388-save-" and 16 hex digits beside the path
// and renames that over the old file: in between, a crash can leave that file, holding the
// whole new file, beside the old one, intact. Where the system offers no unnamed file (or no
// /proc to name it through), the file is written under such a name, so a crash can leave it
// partly written. That name is short and not made from the path's, so any name the folder
// takes (up to 255 bytes) saves.
// The folder is synced after the naming, so a save reported done (Written) survives a power
// loss. A file system that syncs no folder, or a folder the user may write but not read, has
// no such sync: the save is reported done without it. Any other failure to sync the folder is
// CommitFailed, the whole new file at the path but perhaps not there after a power loss.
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
// save falls back to it only where no unnamed file can be had.
enum class TemporaryFile { UnnamedFirst, NamedOnly };
AtomicWriteResult replaceFileAtomically(const QString &path, const QByteArray &bytes, TemporaryFile temporaryFile);
} // namespace atomicwrite_detail
