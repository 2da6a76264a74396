#pragma once

// The processor's answers: 55, a 16-bit little-endian length n (code plus payload,
// 1 to 4096), the response code, the payload and a checksum over every byte after 55.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

constexpr int kResponseMaxLength = 4096;

struct DeviceResponse
{
    quint8 code = 0;
    QByteArray payload;      // empty when the frame carries only the code
    QByteArray raw;          // the whole frame, start byte and checksum included
    bool checksumOk = false; // a bad frame is handed back flagged; the caller decides
};

// Appends the incoming bytes to the caller's buffer and returns every complete response
// in stream order. Noise before a start byte is skipped, an impossible length drops just
// that start byte, and an incomplete frame stays in the buffer for the next call.
QList<DeviceResponse> parseResponseStream(QByteArray &buffer, const QByteArray &incoming);

// A response frame as the processor would send it; the self-test feeds these to the parser.
QByteArray buildResponseFrame(quint8 code, const QByteArray &payload);
