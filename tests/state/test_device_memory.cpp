/*
 * Tests the device-memory helpers: the mapping from device addresses to image bytes, and byte,
 * word and ASCII readers that fall back to a default outside the image. It also covers the
 * decoding of EQ band flags and five-byte band records, and the table of EQ sections that lays
 * those records end to end. Each test feeds hand-built images or byte strings and compares against
 * expected numbers.
 */
#include "StateFixtures.h"

#include "state/DeviceMemory.h"

#include <gtest/gtest.h>

namespace {

// Fills each byte with its own index modulo 256, so a read returns the image index it came from
// and exposes the address mapping.
QByteArray countingImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char(i & 0xFF);
    return image;
}

} // namespace

// Addresses 8 to 150 map to index address minus 8, and 152 to 239 to address minus 9. Address 151,
// anything below 8 and anything from 240 up map to -1. So 152 lands on index 143, right after
// 150's 142.
TEST(DeviceMemory, AddressMapSkipsAddress151)
{
    struct Case
    {
        int address;
        int index;
    };
    const Case cases[] = {{7, -1},    {8, 0},     {71, 63},  {150, 142}, {151, -1},
                          {152, 143}, {239, 230}, {240, -1}, {-1, -1},   {0, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(deviceAddressToImageIndex(c.address), c.index) << c.address;
}

TEST(DeviceMemory, ByteReadersAnswerDefaultsOutsideTheImage)
{
    const QByteArray image = countingImage(kActiveMemorySize);
    struct Case
    {
        int address;
        int expected;
    };
    // 151 and 240 have no image byte and 5 is below the map, so they read as the default 77.
    const Case cases[] = {{8, 0}, {9, 1}, {150, 142}, {151, 77}, {152, 143}, {239, 230}, {240, 77}, {5, 77}};
    for (const Case &c : cases)
        EXPECT_EQ(readDeviceByte(image, c.address, 77), c.expected) << c.address;

    // Too short an image reads as the default, never out of bounds.
    const QByteArray shortImage(10, '\x05');
    // Address 17 is index 9, the tenth and last byte.
    EXPECT_EQ(readDeviceByte(shortImage, 17, 99), 5);  // image byte 9, the last one
    EXPECT_EQ(readDeviceByte(shortImage, 18, 99), 99); // image byte 10, missing
    EXPECT_EQ(readDeviceByte(QByteArray(), 8, 42), 42);

    EXPECT_EQ(readImageByte(image, -1, 7), 7);
    EXPECT_EQ(readImageByte(image, kActiveMemorySize, 7), 7);
    EXPECT_EQ(readImageByte(image, kActiveMemorySize - 1, 7), (kActiveMemorySize - 1) & 0xFF);
}

TEST(DeviceMemory, WordsAreLittleEndianAndNeedBothBytes)
{
    QByteArray image(kActiveMemorySize, '\0');
    // Indices 142 and 143 hold addresses 150 and 152, adjacent in the image despite the gap at
    // 151.
    image[142] = char(0x34); // address 150
    image[143] = char(0x12); // address 152
    image[147] = char(0xE8); // address 156
    image[148] = char(0x03);
    EXPECT_EQ(readDeviceWord(image, 156, 0), 1000);
    // A word at 150 takes its high byte from the byte of address 152.
    EXPECT_EQ(readDeviceWord(image, 150, 0), 0x1234);
    // Address 151 has no index, so its word is the default.
    EXPECT_EQ(readDeviceWord(image, 151, 20), 20);
    EXPECT_EQ(readDeviceWord(image, 240, 20000), 20000);

    EXPECT_EQ(readImageWord(image, -1, 9), 9);
    EXPECT_EQ(readImageWord(image, kActiveMemorySize - 1, 9), 9);
    // A word at the last index has no high byte and defaults; one index earlier, both bytes exist.
    EXPECT_EQ(readImageWord(image, kActiveMemorySize - 2, 9), 0);
    // Only one byte of the word present: default.
    EXPECT_EQ(readDeviceWord(image.left(148), 156, 20), 20);
    EXPECT_EQ(readDeviceWord(image.left(149), 156, 20), 1000);
    QByteArray high(2, '\xFF');
    // Two 0xFF bytes read as 65535, so words are unsigned.
    EXPECT_EQ(readImageWord(high, 0, 0), 65535);
}

// The reader keeps bytes 0x20 to 0x7E, stops at the first NUL, trims spaces at both ends and clips
// the range to the image. A start outside the image, or a length of zero or less, yields an empty
// string.
TEST(DeviceMemory, AsciiFieldsKeepPrintableBytesUpToNul)
{
    struct Case
    {
        QByteArray bytes;
        int start;
        int length;
        QString expected;
    };
    const Case cases[] = {
        {QByteArray("\x41\xC3\x42\x00\x43", 5), 0, 5, "AB"},
        {QByteArray(16, ' '), 0, 16, ""},
        {QByteArray("  NAME  ", 8), 0, 8, "NAME"},
        {QByteArray("A\x01\x7F\x80\xFF"
                    "B",
                    6),
         0, 6, "AB"},
        {QByteArray("~ok", 3), 0, 3, "~ok"},
        {QByteArray("ABCDEF", 6), 2, 2, "CD"},
        {QByteArray("ABCDEF", 6), 4, 10, "EF"}, // cut at the image's end
        {QByteArray("ABCDEF", 6), 6, 2, ""},    // start outside
        {QByteArray("ABCDEF", 6), -1, 2, ""},
        {QByteArray("ABCDEF", 6), 0, 0, ""},
        {QByteArray("ABCDEF", 6), 0, -3, ""},
        {QByteArray("\x00"
                    "ABC",
                    4),
         0, 4, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAsciiField(c.bytes, c.start, c.length), c.expected) << c.bytes.toHex().constData();
}

// Only bits 4 to 6 choose the type: 1 is low shelf, 2 high shelf, and 0, 3 and 7 bell. Bit 7 and
// the low nibble are ignored, so 0x90 and 0x1F both give low shelf.
TEST(DeviceMemory, BandTypeFromFlagBits4To6)
{
    struct Case
    {
        int flags;
        const char *type;
    };
    const Case cases[] = {{0x00, "BELL"},      {0x10, "LOW SHELF"},  {0x20, "HIGH SHELF"}, {0x30, "BELL"},
                          {0x90, "LOW SHELF"}, {0xA0, "HIGH SHELF"}, {0x80, "BELL"},       {0x0F, "BELL"},
                          {0x70, "BELL"},      {0x1F, "LOW SHELF"}};
    for (const Case &c : cases)
        EXPECT_EQ(bandTypeFromFlags(c.flags), QLatin1String(c.type)) << c.flags;
}

// Thirteen sections lay their five-byte band records back to back from image byte 231, ending at
// 636 after 81 bands. Exactly the sections whose names end in Alt have no band model.
TEST(DeviceMemory, EqSectionTableCoversTheBandRecordsContiguously)
{
    const auto &sections = eqMemorySections();
    ASSERT_EQ(sections.size(), 13u);
    int next = 231;
    int total = 0;
    int withModel = 0;
    for (const EqMemorySection &s : sections) {
        EXPECT_EQ(s.firstImageByte, next) << s.name;
        next += 5 * s.bands;
        total += s.bands;
        withModel += s.hasBandModel ? 1 : 0;
        EXPECT_EQ(s.hasBandModel, !QByteArray(s.name).endsWith("Alt")) << s.name;
    }
    EXPECT_EQ(next, 636);
    EXPECT_EQ(total, 81);
    EXPECT_EQ(withModel, 9);
    EXPECT_STREQ(sections[0].name, "micA");
    EXPECT_EQ(sections[0].hpfAddress, 152);
    EXPECT_EQ(sections[1].lpfAddress, 154);
    EXPECT_STREQ(sections[4].name, "mainAlt");
    EXPECT_EQ(sections[4].hpfAddress, 162);
    EXPECT_EQ(sections[4].lpfAddress, 166);
    EXPECT_STREQ(sections[12].name, "echo");
    EXPECT_EQ(sections[12].hpfAddress, 196);
}

// A record holds the frequency as a little-endian word, then a Q byte divided by 10 but at least
// 0.1. Next comes a flags byte whose bit 7 negates the gain and whose bits 4 to 6 give the type,
// then the gain byte divided by 10. So 63 01 0A 80 6F is 355 Hz, Q 1.0, bell, -11.1 dB.
TEST(DeviceMemory, BandRecordDecoding)
{
    struct Case
    {
        QByteArray record;
        double frequency;
        double q;
        double gain;
        const char *type;
    };
    const Case cases[] = {
        {QByteArray("\x63\x01\x0A\x80\x6F", 5), 355, 1.0, -11.1, "BELL"},
        {QByteArray("\x7D\x00\x0E\x10\x19", 5), 125, 1.4, 2.5, "LOW SHELF"},
        {QByteArray("\x60\x00\x14\xA0\x1E", 5), 96, 2.0, -3.0, "HIGH SHELF"},
        {QByteArray("\x00\x00\x00\x00\x00", 5), 0, 0.1, 0, "BELL"},
        {QByteArray("\x00\x00\x01\x00\x00", 5), 0, 0.1, 0, "BELL"},
        {QByteArray("\x00\x00\x02\x00\x00", 5), 0, 0.2, 0, "BELL"},
        {QByteArray("\x30\x75\xFF\x00\xFF", 5), 30000, 25.5, 25.5, "BELL"},
    };
    for (const Case &c : cases) {
        const EqBandRecord r = decodeEqBandRecord(c.record, 0);
        EXPECT_DOUBLE_EQ(r.frequencyHz, c.frequency);
        EXPECT_DOUBLE_EQ(r.q, c.q);
        EXPECT_DOUBLE_EQ(r.gainDb, c.gain);
        EXPECT_EQ(r.type, QLatin1String(c.type));
    }
    // Missing bytes read as their defaults: 1000 Hz, Q 1.0, 0 dB, bell.
    const EqBandRecord missing = decodeEqBandRecord(QByteArray(), 0);
    EXPECT_DOUBLE_EQ(missing.frequencyHz, 1000);
    EXPECT_DOUBLE_EQ(missing.q, 1.0);
    EXPECT_DOUBLE_EQ(missing.gainDb, 0);
    EXPECT_EQ(missing.type, QLatin1String("BELL"));
}
