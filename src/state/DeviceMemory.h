#pragma once

#include "link/DeviceMap.h"

#include <QByteArray>
#include <QString>

#include <array>

// Readers of the processor's active memory image. None of them fails: each answers its
// default when the address has no byte or the image is too short, so a partial image decodes
// to defaults instead of reading out of bounds.

int readImageByte(const QByteArray &image, int index, int defaultValue);
int readImageWord(const QByteArray &image, int index, int defaultValue);
int readDeviceByte(const QByteArray &image, int address, int defaultValue);
int readDeviceWord(const QByteArray &image, int address, int defaultValue);

// Printable ASCII from `start` up to `length` bytes or the first NUL; other bytes are skipped.
QString readAsciiField(const QByteArray &image, int start, int length);

// Band type of an EQ record's flags byte (bits 4 to 6).
QString bandTypeFromFlags(int flags);

// The thirteen EQ memory sections in memory (and hydration) order.
const std::array<EqMemorySection, 13> &eqMemorySections();

// One decoded 5-byte band record, values as stored (not clamped).
struct EqBandRecord
{
    double frequencyHz = 1000;
    double q = 1.0;
    double gainDb = 0;
    QString type;
};

EqBandRecord decodeEqBandRecord(const QByteArray &image, int recordStart);
