/*
 * Checks the shared frame helpers on fixed bytes: building a frame around a body, widening a frame
 * with a zero after its length byte, checking checksums, and the clamping, rounding and
 * hex-printing helpers the builders rely on. Every byte after the start byte must sum to zero
 * modulo 256, as in AA 01 1C E3, where 01+1C+E3 is 0x100.
 */
#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/LiveFrames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Qt's fromHex skips characters that are not hex digits, so the spaces in the hex strings are
// ignored.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

std::string show(const QByteArray &bytes)
{
    return hexBytes(bytes).toStdString();
}

} // namespace

TEST(Frames, BuildFrameAppendsStartByteAndChecksum)
{
    // The checksum is the two's complement of the body sum: 01+1C is 0x1D, and 0x1D+E3 is 0x100.
    EXPECT_EQ(show(buildFrame(hex("01 1C"))), "AA 01 1C E3");
    EXPECT_EQ(show(buildFrame(hex("01 3F"))), "AA 01 3F C0");
    // The length byte is not compared with the body.
    EXPECT_EQ(show(buildFrame(hex("05 1C"))), "AA 05 1C DF");
    // An empty body sums to zero, so the frame is just the start byte and a 00 checksum.
    EXPECT_EQ(show(buildFrame(QByteArray())), "AA 00");
    EXPECT_TRUE(frameChecksumOk(buildFrame(hex("25 0E 00 FF FF FF 80 7F"))));
}

struct WidenCase
{
    const char *name;
    const char *input;
    const char *expected;
};

class WidenFrameLength : public ::testing::TestWithParam<WidenCase>
{
};

TEST_P(WidenFrameLength, MatchesHidCommandFrame)
{
    const WidenCase &c = GetParam();
    EXPECT_EQ(show(widenFrameLength(hex(c.input))), show(hex(c.expected))) << c.name;
}

// Widening inserts 00 after the length byte and recomputes the checksum over the length-bounded
// body. Read requests (0x40 with length 06) also get transport byte 0, which moves the checksum
// from 1D to 80. Input shorter than four bytes, not starting with AA, with length zero or too
// short for its length comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Frames, WidenFrameLength,
    ::testing::Values(
        WidenCase{"heartbeat", "AA 01 1C E3", "AA 01 00 1C E3"},
        WidenCase{"bluetooth read request gets transport byte 0", "AA 06 40 00 00 3A 00 63 1D",
                  "AA 06 00 40 00 00 3A 00 00 80"},
        WidenCase{"final read request", "AA 06 40 A0 03 0B 00 63 A9", "AA 06 00 40 A0 03 0B 00 00 0C"},
        WidenCase{"USB read request keeps its checksum", "AA 06 40 00 00 3A 00 00 80", "AA 06 00 40 00 00 3A 00 00 80"},
        WidenCase{"mute", "AA 03 15 01 00 E7", "AA 03 00 15 01 00 E7"}, WidenCase{"empty", "", ""},
        WidenCase{"three bytes", "AA 01 1C", "AA 01 1C"},
        WidenCase{"response start byte", "55 01 00 E3 1C", "55 01 00 E3 1C"},
        WidenCase{"length zero", "AA 00 1C E3", "AA 00 1C E3"},
        WidenCase{"missing checksum", "AA 03 15 01 00", "AA 03 15 01 00"},
        WidenCase{"trailing bytes are not carried", "AA 01 1C E3 55 66 77", "AA 01 00 1C E3"},
        WidenCase{"old checksum is not verified", "AA 01 1C 00", "AA 01 00 1C E3"},
        // Six bytes that are not a read request keep their last argument.
        WidenCase{"six bytes of another command", "AA 06 11 02 02 5F 00 32 54", "AA 06 00 11 02 02 5F 00 32 54"},
        // A read block code with another length is not a read request.
        WidenCase{"0x40 with another length", "AA 03 40 01 63 59", "AA 03 00 40 01 63 59"}),
    [](const ::testing::TestParamInfo<WidenCase> &info) { return "case" + std::to_string(info.index); });

// The inserted byte is zero, so the sum is unchanged except where a read request's transport byte
// is rewritten.
TEST(Frames, WidenedFramesOfEveryBuilderCarryAValidChecksum)
{
    const QByteArray frames[] = {
        buildHeartbeatFrame(),
        buildHandshakeFrame(),
        buildReadBlockFrame(400, 58, 99),
        buildMuteFrame(true),
        buildRecallFrame(4, 3),
        buildStoreChunkFrame(120, QByteArray(60, char(0x7F))),
        buildOutputBlockFrame(QStringLiteral("sub"), OutputRecord(), QByteArray(35, char(0x33))),
    };
    for (const QByteArray &frame : frames) {
        const QByteArray wide = widenFrameLength(frame);
        ASSERT_EQ(wide.size(), frame.size() + 1) << show(frame);
        EXPECT_TRUE(frameChecksumOk(wide)) << show(wide);
        EXPECT_EQ(quint8(wide.at(2)), 0) << show(wide);
        EXPECT_EQ(wide.at(1), frame.at(1));
    }
}

TEST(Frames, FrameChecksumOk)
{
    // A frame needs at least four bytes, an AA or 55 start byte, and a zero sum over the bytes
    // after the start byte.
    const struct
    {
        const char *frame;
        bool ok;
    } cases[] = {
        {"AA 01 1C E3", true},
        {"55 01 00 E3 1C", true},
        {"55 01 00 E3 1D", false},
        {"AA 01 00 1C E3", true},
        {"", false},
        {"AA", false},
        {"AA 00 00", false}, // sums to 0 but has only three bytes
        {"55 00 00", false},
        {"AB 01 1C E3", false}, // correct sum behind another start byte
        {"00 01 1C E3", false},
        {"AA 01 1C E4", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frameChecksumOk(hex(c.frame)), c.ok) << c.frame;
}

TEST(Frames, ClampByte)
{
    const struct
    {
        int in;
        int out;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {128, 128}, {255, 255}, {256, 255}, {300, 255}, {INT_MIN, 0}, {INT_MAX, 255}};
    for (const auto &c : cases)
        EXPECT_EQ(clampByte(c.in), c.out) << c.in;
}

TEST(Frames, HexBytes)
{
    // Upper-case pairs joined by single spaces with none trailing, so three bytes give eight
    // characters.
    EXPECT_EQ(hexBytes(hex("0A FF 00")), QStringLiteral("0A FF 00"));
    EXPECT_EQ(hexBytes(hex("0A FF 00")).size(), 8);
    EXPECT_EQ(hexBytes(hex("ab")), QStringLiteral("AB"));
    EXPECT_TRUE(hexBytes(QByteArray()).isEmpty());
}

TEST(Frames, RoundHalfAway)
{
    const struct
    {
        double in;
        int out;
    } cases[] = {{0.0, 0},   {0.4999, 0},  {0.5, 1},     {1.5, 2},     {2.5, 3}, {-0.5, -1}, {-1.5, -2},
                 {-2.5, -3}, {-0.4999, 0}, {-11.1, -11}, {111.0, 111}, {7.5, 8}, {-0.0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfAway(c.in), c.out) << c.in;
}

TEST(Frames, RoundHalfAwaySaturatesOutsideTheIntRange)
{
    // Values beyond int saturate to its limits, and NaN maps to 0.
    EXPECT_EQ(roundHalfAway(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(roundHalfAway(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(roundHalfAway(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
    EXPECT_EQ(roundHalfAway(-std::numeric_limits<double>::infinity()), std::numeric_limits<int>::min());
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
}
