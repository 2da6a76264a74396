#pragma once
// Reads a preset candidate from disk or from the resources. Only regular files are opened
// (a FIFO or a device would block or never end) and nothing larger than a sane bound is
// read into memory: a preset is 1144 bytes, so anything far bigger is reported by size.
#include <QByteArray>
#include <QString>

constexpr qint64 kMaxPresetReadSize = 64 * 1024;

struct PresetFileRead
{
    enum Status { Ok, CannotOpen, TooLarge };
    Status status = CannotOpen;
    QByteArray bytes; // the whole file when Ok, else empty
    qint64 size = 0;  // bytes read, or the file's size when it is too large
};

PresetFileRead readPresetFile(const QString &path);
