/*
 * Splits the processor's byte stream into response frames and builds such frames for the
 * self-test; the caller keeps the buffer between calls, and parseResponseStream leaves any
 * incomplete tail in it.
 */
#include "link/ResponseParser.h"

#include "link/Frames.h"

QList<DeviceResponse> parseResponseStream(QByteArray &buffer, const QByteArray &incoming)
{
    if (!incoming.isEmpty())
        buffer.append(incoming);

    // Scan with a cursor and cut the consumed bytes once at the end, so noise and runs
    // of stray start bytes cost linear time however long they are.
    QList<DeviceResponse> responses;
    const qsizetype size = buffer.size();
    const auto *data = reinterpret_cast<const uchar *>(buffer.constData());
    qsizetype pos = 0;
    while (size - pos >= 5) {
        const qsizetype start = buffer.indexOf(char(kResponseStartByte), pos);
        if (start < 0) {
            pos = size;
            break;
        }
        pos = start;
        if (size - pos < 5)
            break;
        // Little-endian, so length bytes 01 00 give n = 1: a 5-byte frame holding only the code
        // and checksum. A zero or oversized n skips just this start byte, so a real frame after it
        // is still found.
        const int n = data[pos + 1] | (data[pos + 2] << 8);
        if (n == 0 || n > kResponseMaxLength) {
            ++pos;
            continue;
        }
        if (size - pos < n + 4)
            break;
        DeviceResponse response;
        response.code = data[pos + 3];
        response.raw = buffer.mid(pos, n + 4);
        if (n > 1)
            response.payload = buffer.mid(pos + 4, n - 1);
        response.checksumOk = frameChecksumOk(response.raw);
        responses.append(response);
        pos += n + 4;
    }
    if (pos > 0)
        buffer.remove(0, pos);
    return responses;
}

QByteArray buildResponseFrame(quint8 code, const QByteArray &payload)
{
    const int n = int(payload.size()) + 1;
    QByteArray frame;
    frame.reserve(n + 4);
    frame.append(char(kResponseStartByte));
    frame.append(char(n & 0xFF));
    frame.append(char((n >> 8) & 0xFF));
    frame.append(char(code));
    frame.append(payload);
    quint8 sum = 0;
    for (qsizetype i = 1; i < frame.size(); ++i)
        sum = quint8(sum + quint8(frame.at(i)));
    // The negated sum makes all bytes after the start byte, checksum included, add up to 0 modulo
    // 256.
    frame.append(char(quint8(-sum)));
    return frame;
}
