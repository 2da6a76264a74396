/*
 * Checks the link-control frame builders against reference bytes: heartbeat, handshake, block
 * reads, preset recall and the store of a slot image as begin, data chunks and commit.
 * storeChainBytes takes image bytes 600 and 601 and the commit frame's checksum, and the next
 * store's begin frame carries those three bytes.
 */
#include "link/Frames.h"
#include "link/LinkFrames.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

std::string show(const QByteArray &bytes)
{
    return hexBytes(bytes).toStdString();
}

QByteArray imageWith600(char a, char b)
{
    QByteArray image(kSlotImageBytes, char(0));
    image[600] = a;
    image[601] = b;
    return image;
}

} // namespace

// Read requests carry address and count as 16-bit little-endian values (928 is A0 03), cut rather
// than clamped: 0x10203 becomes 03 02 and 0x163 becomes 63. Recall slots clamp to 1..10 and go out
// minus 1; the mask keeps two bits, so 4 gives 00.
TEST(LinkFrames, ReferenceFrames)
{
    const struct
    {
        const char *what;
        QByteArray frame;
        const char *expected;
    } cases[] = {
        {"heartbeat", buildHeartbeatFrame(), "AA 01 1C E3"},
        {"handshake", buildHandshakeFrame(), "AA 01 3F C0"},
        {"read 0/58 bluetooth", buildReadBlockFrame(0, 58, 99), "AA 06 40 00 00 3A 00 63 1D"},
        {"read 0/58 usb", buildReadBlockFrame(0, 58, 0), "AA 06 40 00 00 3A 00 00 80"},
        {"read 928/11 bluetooth", buildReadBlockFrame(928, 11, 99), "AA 06 40 A0 03 0B 00 63 A9"},
        {"read 928/11 usb", buildReadBlockFrame(928, 11, 0), "AA 06 40 A0 03 0B 00 00 0C"},
        {"read cuts to 16 and 8 bits", buildReadBlockFrame(0x10203, 0x1003A, 0x163), "AA 06 40 03 02 3A 00 63 18"},
        {"recall 1", buildRecallFrame(1, 3), "AA 03 01 00 03 F9"},
        {"recall 10", buildRecallFrame(10, 3), "AA 03 01 09 03 F0"},
        {"recall 0 is slot 1", buildRecallFrame(0, 3), "AA 03 01 00 03 F9"},
        {"recall -3 is slot 1", buildRecallFrame(-3, 3), "AA 03 01 00 03 F9"},
        {"recall 11 is slot 10", buildRecallFrame(11, 3), "AA 03 01 09 03 F0"},
        {"recall INT_MAX is slot 10", buildRecallFrame(INT_MAX, 3), "AA 03 01 09 03 F0"},
        {"recall mask keeps two bits", buildRecallFrame(1, 0xFF), "AA 03 01 00 03 F9"},
        {"refresh handshake", buildRefreshHandshakeFrame(3), "AA 03 3F 00 03 BB"},
        {"refresh mask 4", buildRefreshHandshakeFrame(4), "AA 03 3F 00 00 BE"},
        {"use init volume on", buildUseInitVolumeFrame(true, 3), "AA 03 12 01 03 E7"},
        {"use init volume off", buildUseInitVolumeFrame(false, 3), "AA 03 12 00 03 E8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(c.frame), show(hex(c.expected))) << c.what;
}

TEST(LinkFrames, StoreBegin)
{
    // 656 image bytes go out as 90 02; here every later byte but the checksum is 00, and
    // 08+41+90+02 is 0xDB, so the checksum is 25.
    EXPECT_EQ(show(buildStoreBeginFrame(QByteArray(kSlotImageBytes, char(0)), hex("00 00 00"))),
              "AA 08 41 90 02 00 00 00 00 00 25");
    // Any image length other than 656 gives an empty frame.
    EXPECT_TRUE(buildStoreBeginFrame(QByteArray(655, char(0)), hex("00 00 00")).isEmpty());
    EXPECT_TRUE(buildStoreBeginFrame(QByteArray(657, char(0)), hex("00 00 00")).isEmpty());
    EXPECT_TRUE(buildStoreBeginFrame(QByteArray(), hex("00 00 00")).isEmpty());

    // The image checksum makes image and checksum byte sum to 0; chain bytes follow the 00.
    QByteArray image(kSlotImageBytes, char(0));
    // 0x10 + 0x05 is 0x15, so the image checksum byte is EB.
    image[0] = char(0x10);
    image[655] = char(0x05);
    const QByteArray frame = buildStoreBeginFrame(image, hex("12 34 36"));
    EXPECT_EQ(show(frame.left(10)), "AA 08 41 90 02 EB 00 12 34 36");
    EXPECT_TRUE(frameChecksumOk(frame));
}

TEST(LinkFrames, StoreChunk)
{
    // Offset and count as 16-bit little-endian values, the data, four zero bytes and the checksum.
    EXPECT_EQ(show(buildStoreChunkFrame(0, hex("01 02"))), "AA 0B 42 00 00 02 00 01 02 00 00 00 00 AE");

    const QByteArray full = buildStoreChunkFrame(600, QByteArray(60, char(0x77)));
    // 60 data bytes: 1+2+2+60+4 = 69 (0x45) counted bytes; 600 is 58 02.
    ASSERT_EQ(full.size(), 72);
    EXPECT_EQ(quint8(full.at(1)), 0x45);
    EXPECT_EQ(show(full.mid(3, 4)), "58 02 3C 00");
    EXPECT_EQ(show(full.mid(67, 4)), "00 00 00 00");
    EXPECT_TRUE(frameChecksumOk(full));

    // Data must be 1 to 60 bytes; anything else gives an empty frame.
    EXPECT_TRUE(buildStoreChunkFrame(0, QByteArray(61, char(1))).isEmpty());
    EXPECT_TRUE(buildStoreChunkFrame(0, QByteArray()).isEmpty());
    EXPECT_EQ(buildStoreChunkFrame(0, QByteArray(1, char(1))).size(), 13);
}

TEST(LinkFrames, StoreCommitAndChainBytes)
{
    const QByteArray image = imageWith600(char(0x12), char(0x34));
    const QByteArray commit = buildStoreCommitFrame(3, image);
    // The slot clamps to 1..10 and goes out minus 1: 3 gives 02, 0 gives 00, 12 gives 09.
    EXPECT_EQ(show(commit), "AA 07 43 02 00 38 00 12 34 36");
    // The chain's third byte, 36, equals the commit frame's checksum.
    EXPECT_EQ(show(storeChainBytes(image, commit)), "12 34 36");

    EXPECT_EQ(show(buildStoreCommitFrame(0, image).mid(3, 1)), "00");
    EXPECT_EQ(show(buildStoreCommitFrame(12, image).mid(3, 1)), "09");
    EXPECT_TRUE(buildStoreCommitFrame(3, QByteArray(655, char(0))).isEmpty());
    EXPECT_TRUE(buildStoreCommitFrame(3, QByteArray(657, char(0))).isEmpty());

    // Without a commit frame or a 656-byte image the chain is 00 00 00.
    EXPECT_EQ(show(storeChainBytes(image, QByteArray())), "00 00 00");
    EXPECT_EQ(show(storeChainBytes(QByteArray(655, char(0x12)), commit)), "00 00 00");
    EXPECT_EQ(show(storeChainBytes(QByteArray(), commit)), "00 00 00");
}

TEST(LinkFrames, ChainFromOneStoreFeedsTheNext)
{
    const QByteArray first = imageWith600(char(0xAB), char(0xCD));
    const QByteArray chain = storeChainBytes(first, buildStoreCommitFrame(5, first));
    const QByteArray begin = buildStoreBeginFrame(QByteArray(kSlotImageBytes, char(0)), chain);
    EXPECT_EQ(begin.mid(7, 3), chain);
    EXPECT_TRUE(frameChecksumOk(begin));
}
