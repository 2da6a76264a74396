#pragma once

#include <QByteArray>
#include <QString>

enum class AtomicWriteResult {
    Written,
    OpenFailed,   // the temporary file could not be created
    CommitFailed, // not every byte written, or the final rename refused
};

// Writes the bytes to a temporary file beside the path and renames it into place, so a
// failure at any step leaves an earlier file at the path as it was.
AtomicWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes);
