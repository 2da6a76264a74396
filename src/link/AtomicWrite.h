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

// The same, except that a symbolic link at the path (dangling or not) is replaced by the
// written file: only the file the path names changes, never the one a link points at.
AtomicWriteResult replaceFileAtomically(const QString &path, const QByteArray &bytes);

// True when the path ends in a file name: a path that is empty, ends in a separator or
// ends in "." or ".." names a folder, and a suffix added to it would make a hidden file. A
// name that is only the suffix a save appends (ignoring case) names no file either: it would
// be that hidden file.
bool namesAFile(const QString &path, const QString &suffix = QString());
