/*
 * Reads one candidate file into memory. It refuses empty paths, anything that is not a regular
 * file, and anything over 64 KiB, and status tells CannotOpen apart from TooLarge.
 */
#include "presets/PresetFileReader.h"

#include <QFile>
#include <QFileInfo>

PresetFileRead readPresetFile(const QString &path)
{
    PresetFileRead result;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return result;
    if (info.size() > kMaxPresetReadSize) {
        result.status = PresetFileRead::TooLarge;
        result.size = info.size();
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // Reading one byte past the cap catches a file that grew after it was measured, without
    // reading all of it.
    QByteArray bytes = file.read(kMaxPresetReadSize + 1);
    if (bytes.size() > kMaxPresetReadSize) {
        // The file grew after it was measured.
        result.status = PresetFileRead::TooLarge;
        result.size = qMax<qint64>(bytes.size(), file.size());
        return result;
    }
    result.status = PresetFileRead::Ok;
    result.size = bytes.size();
    result.bytes = bytes;
    return result;
}
