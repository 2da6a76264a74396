/*
 * Tests the response frame format and its stream parser. buildResponseFrame produces a start byte
 * 0x55, a two-byte length counting the code and the payload, the code, the payload and a checksum
 * byte. parseResponseStream takes the caller's buffer and the new bytes and returns every complete
 * frame in arrival order. It leaves an incomplete tail in the buffer, so the same buffer must be
 * passed on each call. The tests cover split and merged deliveries, noise, bad checksums, and
 * impossible and extreme lengths.
 */
#include "link/Frames.h"
#include "link/ResponseParser.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Formats bytes as spaced hex so that a failure prints readable text.
std::string show(const QByteArray &bytes)
{
    return hexBytes(bytes).toStdString();
}

// A complete status response with one payload byte, used throughout as a known good frame.
const QByteArray kStatus = QByteArray::fromHex("55 02 00 E3 01 1A");

// Builds a readback response (code 0xBF) whose payload is payloadBytes copies of fill.
QByteArray readbackFrame(int payloadBytes, char fill)
{
    return buildResponseFrame(0xBF, QByteArray(payloadBytes, fill));
}

} // namespace

TEST(ResponseParser, BuildResponseFrame)
{
    // The length field counts the code byte plus the payload and is stored low byte first. One
    // payload byte gives 02 00 and none gives 01 00. A 64-byte payload gives 0x41 and a 69-byte
    // frame: start, two length bytes, code, 64 bytes, checksum.
    EXPECT_EQ(show(buildResponseFrame(0xE3, hex("01"))), "55 02 00 E3 01 1A");
    EXPECT_EQ(show(buildResponseFrame(0xE3, QByteArray())), "55 01 00 E3 1C");
    const QByteArray r = readbackFrame(64, char(0x19));
    ASSERT_EQ(r.size(), 69);
    EXPECT_EQ(show(r.left(4)), "55 41 00 BF");
    EXPECT_EQ(quint8(r.back()), 0xC0);
    // A 4095-byte payload gives length 4096, written 00 10.
    const QByteArray big = buildResponseFrame(0x01, QByteArray(4095, char(0x02)));
    EXPECT_EQ(show(big.left(3)), "55 00 10");
    EXPECT_TRUE(frameChecksumOk(big));
}

TEST(ResponseParser, PartialThenMergedDeliveryWithNoise)
{
    QByteArray buffer;
    // Two bytes cannot hold a frame, so they stay in the buffer and nothing is returned.
    EXPECT_TRUE(parseResponseStream(buffer, kStatus.left(2)).isEmpty());
    EXPECT_EQ(show(buffer), "55 02");

    const QByteArray readback = readbackFrame(64, char(0x33));
    // The rest of the status frame completes it, and the eight zero bytes between the frames are
    // skipped as noise before the next start byte. raw holds the whole frame, while payload holds
    // only the bytes between the code and the checksum.
    const QList<DeviceResponse> got = parseResponseStream(buffer, kStatus.mid(2) + QByteArray(8, char(0)) + readback);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].code, 0xE3);
    EXPECT_TRUE(got[0].checksumOk);
    EXPECT_EQ(show(got[0].payload), "01");
    EXPECT_EQ(got[0].raw, kStatus);
    EXPECT_EQ(got[1].code, 0xBF);
    EXPECT_TRUE(got[1].checksumOk);
    EXPECT_EQ(got[1].payload, QByteArray(64, char(0x33)));
    EXPECT_EQ(got[1].raw, readback);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ResponseParser, FrameSplitAcrossReports)
{
    const QByteArray readback = readbackFrame(64, char(0x19));
    QByteArray buffer;
    // The first 64 of the 69 bytes, as one report might deliver them, are kept until the last five
    // arrive.
    EXPECT_TRUE(parseResponseStream(buffer, readback.left(64)).isEmpty());
    EXPECT_EQ(buffer.size(), 64);
    const QList<DeviceResponse> got = parseResponseStream(buffer, readback.mid(64));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].payload, QByteArray(64, char(0x19)));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ResponseParser, ByteByByteDeliveryYieldsEachFrameOnce)
{
    // Leading noise, a status frame, a 58-byte readback and a status with an empty payload, fed in
    // one byte per call.
    const QByteArray stream = hex("00 13") + kStatus + readbackFrame(58, char(0x44)) + hex("55 01 00 E3 1C");
    QByteArray buffer;
    QList<DeviceResponse> all;
    for (char byte : stream)
        all += parseResponseStream(buffer, QByteArray(1, byte));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].code, 0xE3);
    EXPECT_EQ(all[1].payload, QByteArray(58, char(0x44)));
    EXPECT_TRUE(all[2].payload.isEmpty());
    for (const DeviceResponse &r : all)
        EXPECT_TRUE(r.checksumOk);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ResponseParser, BadChecksumIsFlaggedAndConsumedWhole)
{
    QByteArray buffer;
    QList<DeviceResponse> got = parseResponseStream(buffer, hex("55 01 00 E3 1C"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].payload.isEmpty());
    EXPECT_TRUE(got[0].checksumOk);

    // A wrong checksum byte still yields a response, with checksumOk false, and the frame's bytes
    // leave the buffer.
    got = parseResponseStream(buffer, hex("55 01 00 E3 1D"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_FALSE(got[0].checksumOk);
    EXPECT_EQ(got[0].code, 0xE3);
    EXPECT_TRUE(buffer.isEmpty());

    // No search for a start byte inside a bad frame: the 55 inside it is consumed too.
    got = parseResponseStream(buffer, hex("55 06 00 E3 55 01 00 E3 1C 00"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_FALSE(got[0].checksumOk);
    // The length 6 covers the code and five payload bytes, so the trailing 00 is this frame's
    // checksum and all ten bytes are consumed.
    EXPECT_EQ(show(got[0].payload), "55 01 00 E3 1C");
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ResponseParser, ImpossibleLengthsDropOnlyTheStartByte)
{
    // Lengths outside 1 to 4096 cannot start a frame.
    const struct
    {
        const char *what;
        const char *prefix;
    } cases[] = {
        {"length 0", "55 00 00"},
        {"length 4097", "55 01 10"},
        {"length 65535", "55 FF FF"},
    };
    for (const auto &c : cases) {
        QByteArray buffer;
        // Only the 55 is dropped; the two length bytes after it are skipped as noise, and the
        // status frame behind them is still found.
        const QList<DeviceResponse> got = parseResponseStream(buffer, hex(c.prefix) + kStatus);
        ASSERT_EQ(got.size(), 1) << c.what;
        EXPECT_EQ(got[0].raw, kStatus) << c.what;
        EXPECT_TRUE(buffer.isEmpty()) << c.what;
    }

    // Scanning goes on right after the dropped start byte, not after its length field.
    QByteArray buffer;
    // The first 55 reads its length from the bytes 00 55, which gives 0x5500, far too large.
    // Because only that 55 is dropped, the second 55 can still start the frame.
    const QList<DeviceResponse> got = parseResponseStream(buffer, hex("55 00 55 01 00 E3 1C"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(show(got[0].raw), "55 01 00 E3 1C");
}

TEST(ResponseParser, LongestLengthWaitsForTheWholeFrame)
{
    QByteArray buffer;
    // Length 0x1000 (4096) means a 4100-byte frame. Four plus 4000 bytes, and then 95 more, leave
    // it one byte short, so it is held in the buffer until the 4100th byte arrives.
    QByteArray start = hex("55 00 10 BF");
    start.append(4000, char(0x01));
    EXPECT_TRUE(parseResponseStream(buffer, start).isEmpty());
    EXPECT_EQ(buffer.size(), 4004);
    EXPECT_TRUE(parseResponseStream(buffer, QByteArray(95, char(0x01))).isEmpty());
    EXPECT_EQ(buffer.size(), 4099);
    const QList<DeviceResponse> got = parseResponseStream(buffer, QByteArray(1, char(0x00)));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].raw.size(), 4100);
    EXPECT_EQ(got[0].payload.size(), 4095);
    EXPECT_TRUE(buffer.isEmpty());

    const QByteArray longest = buildResponseFrame(0xBF, QByteArray(4095, char(0x7E)));
    // A complete longest frame followed by another frame in the same delivery yields both.
    const QList<DeviceResponse> whole = parseResponseStream(buffer, longest + kStatus);
    ASSERT_EQ(whole.size(), 2);
    EXPECT_TRUE(whole[0].checksumOk);
    EXPECT_EQ(whole[0].payload.size(), 4095);
    EXPECT_EQ(whole[1].raw, kStatus);
}

TEST(ResponseParser, ShortBuffersAndNoise)
{
    QByteArray buffer;
    // With fewer than five bytes, the size of the smallest frame, nothing is decided and even
    // bytes with no start byte stay; the fifth byte lets them be discarded.
    EXPECT_TRUE(parseResponseStream(buffer, hex("01 02 03 04")).isEmpty());
    EXPECT_EQ(show(buffer), "01 02 03 04");
    EXPECT_TRUE(parseResponseStream(buffer, hex("05")).isEmpty());
    EXPECT_TRUE(buffer.isEmpty());

    // Bytes before the first start byte are discarded.
    EXPECT_TRUE(parseResponseStream(buffer, hex("01 02 03 55 02 00")).isEmpty());
    EXPECT_EQ(show(buffer), "55 02 00");

    // Four bytes with a start byte inside stay as they are until more arrive.
    buffer.clear();
    // Under five bytes the leading 00 is not discarded either.
    EXPECT_TRUE(parseResponseStream(buffer, hex("00 55 02 00")).isEmpty());
    EXPECT_EQ(show(buffer), "00 55 02 00");
    const QList<DeviceResponse> got = parseResponseStream(buffer, hex("E3 01 1A"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].raw, kStatus);
}

TEST(ResponseParser, BackToBackFramesInOrderAndEmptyIncoming)
{
    QByteArray buffer;
    const QByteArray second = buildResponseFrame(0xC0, hex("04"));
    const QList<DeviceResponse> got = parseResponseStream(buffer, kStatus + second);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].code, 0xE3);
    EXPECT_EQ(got[1].code, 0xC0);
    EXPECT_EQ(show(got[1].payload), "04");

    // A complete frame already in the buffer is returned by a call with nothing new.
    buffer = kStatus;
    // A call with empty input returns the frame already buffered, and a second such call finds
    // nothing more.
    const QList<DeviceResponse> pending = parseResponseStream(buffer, QByteArray());
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].raw, kStatus);
    EXPECT_TRUE(parseResponseStream(buffer, QByteArray()).isEmpty());
}

TEST(ResponseParser, StrayStartByteWithPlausibleLengthHoldsTheStream)
{
    // The length field is trusted: the real frame behind a stray 55 00 10 is swallowed
    // until 4100 bytes have arrived, then handed back as one bad frame.
    QByteArray buffer;
    // 3 + 6 = 9 bytes are held at first. Then 4091 more complete the 4100-byte bad frame, and the
    // status frame after it is found.
    EXPECT_TRUE(parseResponseStream(buffer, hex("55 00 10") + kStatus).isEmpty());
    EXPECT_EQ(buffer.size(), 3 + kStatus.size());
    const QList<DeviceResponse> got = parseResponseStream(buffer, QByteArray(4100 - buffer.size(), char(0)) + kStatus);
    ASSERT_EQ(got.size(), 2);
    EXPECT_FALSE(got[0].checksumOk);
    EXPECT_EQ(got[0].raw.size(), 4100);
    EXPECT_EQ(got[1].raw, kStatus);
}

TEST(ResponseParser, LongRunOfZeroLengthHeadersIsSkipped)
{
    QByteArray noise;
    // 20000 headers of length 0 make 60000 bytes before the status frame. Each header is rejected
    // in the same call, and the frame behind them is still returned.
    for (int i = 0; i < 20000; ++i)
        noise.append(hex("55 00 00"));
    QByteArray buffer;
    const QList<DeviceResponse> got = parseResponseStream(buffer, noise + kStatus);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].raw, kStatus);
    EXPECT_TRUE(buffer.isEmpty());
}
