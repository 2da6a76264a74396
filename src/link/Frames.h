#pragma once

// Command frames and the small byte utilities the whole device link shares.
//
// A command frame is AA, length L, command code, L-1 argument bytes and a checksum
// that makes every byte after AA sum to 0 modulo 256. Over USB HID the same frame
// travels with a 16-bit length (the HID command frame, see widenFrameLength).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace T388Command {
constexpr quint8 RecallSlot = 0x01;
constexpr quint8 TopMusic = 0x02;
constexpr quint8 EqBand = 0x03;
constexpr quint8 TopMic = 0x05;
constexpr quint8 PlayerKey = 0x06;
constexpr quint8 TopEffect = 0x09;
constexpr quint8 OutputBlock = 0x0E;
constexpr quint8 Crossover = 0x11;
constexpr quint8 UseInitVolume = 0x12;
constexpr quint8 Mute = 0x15;
constexpr quint8 Heartbeat = 0x1C; // also the probe of a freshly opened link
constexpr quint8 MicEqLink = 0x3C;
constexpr quint8 Handshake = 0x3F; // also the refresh handshake after a recall
constexpr quint8 ReadBlock = 0x40;
constexpr quint8 StoreBegin = 0x41;
constexpr quint8 StoreChunk = 0x42;
constexpr quint8 StoreCommit = 0x43;
} // namespace T388Command

// An answer carries the bitwise complement of the command it answers.
namespace T388Response {
constexpr quint8 Heartbeat = 0xE3;
constexpr quint8 Handshake = 0xC0;
constexpr quint8 ReadBlock = 0xBF;
constexpr quint8 StoreBegin = 0xBE;
constexpr quint8 StoreChunk = 0xBD;
constexpr quint8 StoreCommit = 0xBC;
constexpr quint8 UseInitVolume = 0xED;
} // namespace T388Response

constexpr quint8 kCommandStartByte = 0xAA;
constexpr quint8 kResponseStartByte = 0x55;

// Wraps a body (length byte, command code, arguments) into a command frame:
// AA, the body unchanged, then the checksum over the body. The length byte is not checked.
QByteArray buildFrame(const QByteArray &body);

// 0 for values of 0 and below, 255 for 256 and above, else the value.
int clampByte(int value);

// Nearest integer, halves away from zero. Values beyond the int range saturate and
// NaN gives 0, so callers that clamp afterwards always see a defined number.
int roundHalfAway(double value);

// Four lower-case hex digits, zero-padded ("03a0"): offsets in labels and messages.
QString hex4(int value);

// Upper-case two-digit hex per byte, joined by single blanks ("0A FF 00").
QString hexBytes(const QByteArray &bytes);

// The HID command frame of a command frame: AA, L as 16-bit little-endian, the L bytes
// of code and arguments, a fresh checksum. A read request gets transport byte 0.
// Anything that is not a whole command frame is returned unchanged.
QByteArray widenFrameLength(const QByteArray &frame);

// At least 4 bytes, starting with AA or 55, and every byte after the first summing to 0.
bool frameChecksumOk(const QByteArray &frame);
