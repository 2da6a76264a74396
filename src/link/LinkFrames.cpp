/*
 * Assembles the bodies of link and slot-management frames (a length byte, the command code and its
 * arguments) and passes them to buildFrame, which adds the start byte and the checksum. Words are
 * written low byte first, and slot numbers are bounded and made zero-based. The store helpers link
 * consecutive stores: image bytes 600 and 601 and the commit frame's checksum become the chain
 * bytes that a later store begin carries.
 */
#include "link/LinkFrames.h"

#include "link/Frames.h"

#include <QtGlobal>

namespace {

// 1 maps to 0 and 10 maps to 9. Numbers of 0 and below are sent as slot 1, and numbers of 11 and
// above as slot 10.
char slotIndex(int slotNumber)
{
    return char(qBound(1, slotNumber, 10) - 1);
}

void appendWord(QByteArray &bytes, int value)
{
    // Low byte first, and bits above 16 are dropped: 0x1234 appends 34 12.
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

} // namespace

QByteArray buildHeartbeatFrame()
{
    const char body[] = {0x01, char(T388Command::Heartbeat)};
    return buildFrame(QByteArray(body, 2));
}

QByteArray buildHandshakeFrame()
{
    const char body[] = {0x01, char(T388Command::Handshake)};
    return buildFrame(QByteArray(body, 2));
}

QByteArray buildReadBlockFrame(int offset, int length, int transportByte)
{
    QByteArray body;
    body.reserve(7);
    // A length of 6 counts the code and five argument bytes: the offset word, the length word and
    // the transport byte.
    body.append(char(0x06));
    body.append(char(T388Command::ReadBlock));
    appendWord(body, offset);
    appendWord(body, length);
    body.append(char(transportByte & 0xFF));
    return buildFrame(body);
}

QByteArray buildRecallFrame(int slotNumber, int mask)
{
    const char body[] = {0x03, char(T388Command::RecallSlot), slotIndex(slotNumber), char(mask & 0x03)};
    return buildFrame(QByteArray(body, 4));
}

QByteArray buildRefreshHandshakeFrame(int mask)
{
    const char body[] = {0x03, char(T388Command::Handshake), 0x00, char(mask & 0x03)};
    return buildFrame(QByteArray(body, 4));
}

QByteArray buildUseInitVolumeFrame(bool on, int mask)
{
    const char body[] = {0x03, char(T388Command::UseInitVolume), char(on ? 0x01 : 0x00), char(mask & 0x03)};
    return buildFrame(QByteArray(body, 4));
}

QByteArray buildStoreBeginFrame(const QByteArray &slotImage, const QByteArray &chainBytes)
{
    if (slotImage.size() != kSlotImageBytes)
        return QByteArray();
    // The image checksum follows the same rule as the frame checksum, so the image bytes plus this
    // byte sum to 0 modulo 256.
    quint8 sum = 0;
    for (char byte : slotImage)
        sum = quint8(sum + quint8(byte));
    // A chain shorter than three bytes is padded with zeros, so an empty chain still gives a
    // complete begin frame.
    auto chain = [&chainBytes](int i) { return i < chainBytes.size() ? chainBytes.at(i) : char(0); };

    QByteArray body;
    body.reserve(9);
    body.append(char(0x08));
    body.append(char(T388Command::StoreBegin));
    appendWord(body, kSlotImageBytes);
    body.append(char(quint8(-sum)));
    body.append(char(0));
    body.append(chain(0));
    body.append(chain(1));
    body.append(chain(2));
    return buildFrame(body);
}

QByteArray buildStoreChunkFrame(int offset, const QByteArray &data)
{
    const int n = int(data.size());
    if (n == 0 || n > kStoreChunkMaxBytes)
        return QByteArray();
    QByteArray body;
    body.reserve(n + 10);
    // The length counts the code, the offset word, the count word, the n data bytes and four zero
    // bytes, which is n + 9. A 60-byte chunk gives 69 (0x45).
    body.append(char(n + 9));
    body.append(char(T388Command::StoreChunk));
    appendWord(body, offset);
    appendWord(body, n);
    body.append(data);
    body.append(4, char(0));
    return buildFrame(body);
}

QByteArray buildStoreCommitFrame(int slotNumber, const QByteArray &slotImage)
{
    // The size check must come before the reads of image bytes 600 and 601 below.
    if (slotImage.size() != kSlotImageBytes)
        return QByteArray();
    const char body[] = {0x07,
                         char(T388Command::StoreCommit),
                         slotIndex(slotNumber),
                         0x00,
                         0x38,
                         0x00,
                         slotImage.at(600),
                         slotImage.at(601)};
    return buildFrame(QByteArray(body, 8));
}

QByteArray storeChainBytes(const QByteArray &slotImage, const QByteArray &commitFrame)
{
    if (slotImage.size() != kSlotImageBytes || commitFrame.isEmpty())
        return QByteArray(3, char(0));
    QByteArray chain;
    chain.append(slotImage.at(600));
    chain.append(slotImage.at(601));
    // For a frame made by buildFrame, the last byte is its checksum.
    chain.append(commitFrame.back());
    return chain;
}
