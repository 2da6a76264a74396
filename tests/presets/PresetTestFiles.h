/*
 * Gives the preset tests the ten built-in file names in row order, reads one built-in preset from
 * the Qt resources by its row, reads and writes little-endian 16-bit words, and builds valid
 * presets with a chosen name and filling. The catalogue tests use these to seed caches and serve
 * files.
 */
#pragma once
// Small helpers shared by the preset tests: built-in files and hand-made preset bytes.
#include "../support/QtPrinters.h"
#include "presets/PresetCodec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ostream>

namespace presettest {

inline const QStringList &builtInFileNames()
{
    // A function-local static is built once, and every caller gets a reference to the same list.
    static const QStringList names = {
        "01_ALL_GENRE.t388", "02_BROADCAST.t388",    "03_DANGDUT_SUPREME.t388",
        "04_ROCK.t388",      "05_POP_KENANGAN.t388", "06_QORI_SHOLAWAT.t388",
        "07_JAZZ.t388",      "08_BLUES.t388",        "09_ACOUSTIC.t388",
        "10_REGGAE.t388",
    };
    return names;
}

inline QByteArray builtIn(int row)
{
    QFile file(QStringLiteral(":/presets/") + builtInFileNames().at(row));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline quint16 word(const QByteArray &bytes, int offset)
{
    // Little-endian: bytes 0x34 then 0x12 at offset read as 0x1234.
    return quint16(quint8(bytes.at(offset)) | (quint8(bytes.at(offset + 1)) << 8));
}

inline void putWord(QByteArray &bytes, int offset, int value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char((value >> 8) & 0xFF);
}

// A valid preset with the given name and a recognisable filling.
inline QByteArray makePreset(const QByteArray &name, quint8 fill = 0)
{
    QByteArray bytes(kPresetFileSize, '\0');
    for (int i = 8; i < 240; ++i)
        bytes[i] = char(quint8(fill + i));
    // The replacement is as long as what it replaces, so the image keeps kPresetFileSize bytes. A
    // longer name is cut to kPresetNameLength.
    bytes.replace(kPresetNameOffset, qMin<int>(name.size(), kPresetNameLength), name.left(kPresetNameLength));
    fixPresetChecksum(bytes);
    return bytes;
}

} // namespace presettest
