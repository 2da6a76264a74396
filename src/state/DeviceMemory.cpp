/*
 * Bounds-checked readers over a byte image of the processor's memory, and the decoding of one EQ
 * band record on top of them. The image readers take an index into the image. The device readers
 * first map a device address through deviceAddressToImageIndex and return the default when that
 * gives a negative index. Words are little-endian. The band decoder only goes through these
 * readers, so a short image yields default field values instead of failing.
 */
#include "state/DeviceMemory.h"

#include <algorithm>

int readImageByte(const QByteArray &image, int index, int defaultValue)
{
    if (index < 0 || index >= image.size())
        return defaultValue;
    return static_cast<quint8>(image.at(index));
}

int readImageWord(const QByteArray &image, int index, int defaultValue)
{
    // A word needs both index and index + 1. In a 10-byte image, index 9 returns the default
    // because 10 >= 10. Low byte first: bytes 0x34, 0x12 give 0x34 + 256 * 0x12 = 4660.
    if (index < 0 || index + 1 >= image.size())
        return defaultValue;
    return static_cast<quint8>(image.at(index)) + 256 * static_cast<quint8>(image.at(index + 1));
}

int readDeviceByte(const QByteArray &image, int address, int defaultValue)
{
    const int index = deviceAddressToImageIndex(address);
    if (index < 0)
        return defaultValue;
    return readImageByte(image, index, defaultValue);
}

int readDeviceWord(const QByteArray &image, int address, int defaultValue)
{
    const int index = deviceAddressToImageIndex(address);
    if (index < 0)
        return defaultValue;
    return readImageWord(image, index, defaultValue);
}

QString readAsciiField(const QByteArray &image, int start, int length)
{
    if (start < 0 || start >= image.size() || length <= 0)
        return QString();
    // The sum is done in qint64 so a large length cannot overflow int, and the end is cut to the
    // image size.
    const int end = std::min<qint64>(qint64(start) + length, image.size());
    QString text;
    text.reserve(end - start);
    for (int i = start; i < end; ++i) {
        const int byte = static_cast<quint8>(image.at(i));
        if (byte == 0)
            break;
        // Only a NUL ends the field; other unprintable bytes are dropped and reading goes on.
        if (byte >= 32 && byte <= 126)
            text.append(QLatin1Char(char(byte)));
    }
    return text.trimmed();
}

QString bandTypeFromFlags(int flags)
{
    // Bit 7 carries the gain sign and is masked off here. For example, flags 0x90 gives (0x90 >>
    // 4) & 7 = 1, which is LOW SHELF.
    switch ((flags >> 4) & 0x07) {
    case 1:
        return QStringLiteral("LOW SHELF");
    case 2:
        return QStringLiteral("HIGH SHELF");
    default:
        return QStringLiteral("BELL");
    }
}

const std::array<EqMemorySection, 13> &eqMemorySections()
{
    return kEqMemorySections;
}

EqBandRecord decodeEqBandRecord(const QByteArray &image, int recordStart)
{
    EqBandRecord record;
    record.frequencyHz = readImageWord(image, recordStart, 1000);
    // Q is stored in tenths, and a stored 0 is raised to 1, giving 0.1. Gain is a magnitude in
    // tenths at byte 4, negated by flag bit 7, so gain byte 35 with flags 0x80 gives -3.5 dB.
    record.q = std::max(readImageByte(image, recordStart + 2, 10), 1) / 10.0;
    const int flags = readImageByte(image, recordStart + 3, 0);
    record.gainDb = readImageByte(image, recordStart + 4, 0) / 10.0;
    if (flags & 0x80)
        record.gainDb = -record.gainDb;
    record.type = bandTypeFromFlags(flags);
    return record;
}
