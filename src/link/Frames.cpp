/*
 * Implements the shared frame helpers. A single checksum, the negated byte sum modulo 256, both
 * seals frames in buildFrame and widenFrameLength and verifies them in frameChecksumOk. The
 * remaining functions are number and hex helpers used when values are encoded or logged.
 */
#include "link/Frames.h"

#include <cmath>
#include <limits>

namespace {

// The sum wraps modulo 256 and is negated, so adding the checksum to the summed bytes gives 0. For
// example, bytes 01 1C sum to 0x1D and give checksum 0xE3.
quint8 checksumOf(const char *data, qsizetype size)
{
    quint8 sum = 0;
    for (qsizetype i = 0; i < size; ++i)
        sum = quint8(sum + quint8(data[i]));
    return quint8(-sum);
}

} // namespace

QByteArray buildFrame(const QByteArray &body)
{
    QByteArray frame;
    frame.reserve(body.size() + 2);
    frame.append(char(kCommandStartByte));
    frame.append(body);
    frame.append(char(checksumOf(body.constData(), body.size())));
    return frame;
}

int clampByte(int value)
{
    return value <= 0 ? 0 : (value >= 255 ? 255 : value);
}

int roundHalfAway(double value)
{
    if (std::isnan(value))
        return 0;
    // Shifting by 0.5 away from zero before truncating rounds halves outward: 2.5 gives 3, -2.5
    // gives -3 and -2.4 gives -2. Infinities reach the saturation checks below.
    const double rounded = std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
    // The bounds are compared as doubles before the cast, because converting a double outside the
    // int range to int is undefined behaviour.
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

QString hex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

QString hexBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QByteArray widenFrameLength(const QByteArray &frame)
{
    // A whole frame is AA, L, the L bytes and a checksum, so it needs at least L + 3 bytes; a read
    // request with L = 6 needs 9.
    if (frame.size() <= 3 || quint8(frame.at(0)) != kCommandStartByte)
        return frame;
    const int length = quint8(frame.at(1));
    if (length == 0 || frame.size() < length + 3)
        return frame;

    // Code and arguments only; the old checksum and anything after it are dropped.
    QByteArray payload = frame.mid(2, length);
    // Payload index 5 is the last of the read request's five argument bytes, after the offset word
    // and the length word.
    if (length == 6 && quint8(payload.at(0)) == T388Command::ReadBlock)
        payload[5] = 0; // the transport byte is always 0 over USB HID

    QByteArray wide;
    wide.reserve(length + 4);
    wide.append(char(kCommandStartByte));
    wide.append(char(length));
    wide.append(char(0));
    wide.append(payload);
    // The fresh checksum covers both length bytes and the payload, which is everything after AA,
    // so the widened frame still passes frameChecksumOk.
    wide.append(char(checksumOf(wide.constData() + 1, wide.size() - 1)));
    return wide;
}

bool frameChecksumOk(const QByteArray &frame)
{
    if (frame.size() < 4)
        return false;
    const quint8 start = quint8(frame.at(0));
    if (start != kCommandStartByte && start != kResponseStartByte)
        return false;
    // Summing every byte after the start byte, checksum included, gives 0 exactly when the
    // checksum matches; negating 0 leaves 0.
    return checksumOf(frame.constData() + 1, frame.size() - 1) == 0;
}
