/*
 * Checks the preset codec against hand-built byte arrays and the ten built-in presets. A preset
 * file is exactly 1144 bytes and is valid when its 8-bit byte sum is right. presetToSlotImage
 * turns it into a 656-byte image: it copies bytes 8..239 except byte 151, packs each of 81 EQ
 * bands from 8 file bytes into 5 image bytes, then copies bytes 1100..1103 and the first 16 name
 * bytes. presetSectionRecords walks the same 13-section table to decode headers, bands and
 * crossover tails. A wrong size is refused by both, but a bad checksum still converts.
 */
#include "PresetTestFiles.h"
#include "presets/PresetCodec.h"

#include <gtest/gtest.h>

using namespace presettest;

TEST(PresetCodec, ByteSumAndValidity)
{
    EXPECT_EQ(presetByteSum(QByteArray()), 0);
    // The sum wraps at 256: 0xFF + 0x02 = 0x101 leaves 1, and 256 ones sum to 256, which wraps to
    // 0.
    EXPECT_EQ(presetByteSum(QByteArray::fromHex("ff02")), 1);
    EXPECT_EQ(presetByteSum(QByteArray(256, char(1))), 0);

    const QByteArray valid = makePreset("X");
    EXPECT_TRUE(isValidPresetFile(valid));
    EXPECT_TRUE(hasPresetFileSize(valid));
    QByteArray bumped = valid;
    // Byte 1141 lies just past the 33-byte name field at 1108, so changing it breaks the sum but
    // not the size, and the two checks can be told apart.
    bumped[1141] = char(bumped.at(1141) + 1);
    EXPECT_FALSE(isValidPresetFile(bumped));
    EXPECT_TRUE(hasPresetFileSize(bumped));
    // Only exactly 1144 bytes pass, so one byte short or one byte long fails both checks.
    for (int size : {0, 1143, 1145}) {
        QByteArray bytes(size, '\0');
        EXPECT_FALSE(isValidPresetFile(bytes)) << size;
        EXPECT_FALSE(hasPresetFileSize(bytes)) << size;
    }
    // Any changed byte breaks the sum until the checksum is fixed again.
    for (int offset : {0, 151, 500, 1143}) {
        QByteArray changed = valid;
        changed[offset] = char(changed.at(offset) ^ 0x5A);
        EXPECT_FALSE(isValidPresetFile(changed)) << offset;
        // Conversion checks only the size, so an image still comes out while the sum is broken.
        EXPECT_EQ(presetToSlotImage(changed).size(), kPresetSlotImageSize);
        // Fixing the checksum restores validity whichever byte was changed, including the last
        // one, 1143.
        fixPresetChecksum(changed);
        EXPECT_TRUE(isValidPresetFile(changed)) << offset;
    }
}

TEST(PresetCodec, ReadsWordsInsideTheInputOnly)
{
    const QByteArray bytes = QByteArray::fromHex("3412ff80");
    struct Case
    {
        int offset;
        quint16 expected;
    } cases[] = {{0, 0x1234}, {1, 0xFF12}, {2, 0x80FF}, {3, 0}, {4, 0}, {-1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(readPresetWord(bytes, c.offset), c.expected) << c.offset;
    // Read as signed, 0x80FF is 33023 - 65536 = -32513.
    EXPECT_EQ(qint16(readPresetWord(bytes, 2)), -32513);
}

TEST(PresetCodec, ReadsNames)
{
    // The cases show the reading rules: reading stops at the first NUL, and trailing spaces are
    // trimmed while leading ones are kept. A field of only spaces gives an empty string, and bytes
    // are decoded as Latin-1, so 0xE9 becomes é.
    struct Case
    {
        QByteArray field;
        QString expected;
    } cases[] = {
        {"CONCERT HIFI V4", "CONCERT HIFI V4"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG"}, // 33 letters, no NUL
        {QByteArray("  AB  \0\0", 8), "  AB"},
        {QByteArray("AB\0CD", 5), "AB"},
        {"   ", ""},
        {"caf\xe9", QString::fromUtf8("caf\xc3\xa9")}, // Latin-1
    };
    for (const Case &c : cases) {
        QByteArray bytes(kPresetFileSize, '\0');
        // Each case is written at offset 1108 into an otherwise zero file. A 33-byte case fills
        // the whole field, so the reader must not need a terminating NUL.
        bytes.replace(kPresetNameOffset, c.field.size(), c.field);
        EXPECT_EQ(readPresetName(bytes), c.expected) << c.field.constData();
    }

    // Short inputs: 1141 bytes still hold bytes 1108..1140 of the field, 1140 do not.
    QByteArray name(kPresetFileSize, '\0');
    name.replace(kPresetNameOffset, 33, QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG"));
    EXPECT_EQ(readPresetName(name.left(1141)), QString("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG"));
    EXPECT_EQ(readPresetName(name.left(1120)), QString());
    EXPECT_EQ(readPresetName(name.left(1140)), QString());
    EXPECT_EQ(readPresetName(QByteArray()), QString());
}

TEST(PresetCodec, SlotImageCarriesScalarsAndTail)
{
    QByteArray bytes(kPresetFileSize, '\0');
    // The pattern i * 7 + 3 gives neighbouring bytes different values, so a copy taken from the
    // wrong offset shows up as a mismatch.
    for (int i = 0; i < kPresetFileSize; ++i)
        bytes[i] = char(i * 7 + 3);
    // Bands are converted separately; give every band a plain bell with small values.
    for (const PresetEqSection &section : presetEqSections()) {
        for (int j = 0; j < section.bandCount; ++j) {
            // Each band is 8 bytes after the section's 2-byte header word, holding the type,
            // frequency, q and gain words in that order.
            const int band = section.fileOffset + 2 + 8 * j;
            putWord(bytes, band, 0);
            putWord(bytes, band + 2, 1000 + j);
            putWord(bytes, band + 4, 10);
            putWord(bytes, band + 6, 5);
        }
    }
    // The error string keeps its old text on success, because conversion writes it only when it
    // refuses the input.
    QString error = "untouched";
    const QByteArray image = presetToSlotImage(bytes, &error);
    ASSERT_EQ(image.size(), kPresetSlotImageSize);
    EXPECT_EQ(error, QString("untouched"));
    // File bytes 8..150 land at image 0..142, byte 151 is skipped, and bytes 152..239 land at
    // 143..230, just before the first band record at 231.
    for (int i = 0; i <= 142; ++i)
        ASSERT_EQ(image.at(i), bytes.at(i + 8)) << i;
    for (int i = 143; i <= 230; ++i)
        ASSERT_EQ(image.at(i), bytes.at(i + 9)) << i;
    // After the 81 five-byte band records (231 + 405 = 636) come file bytes 1100..1103, then the
    // first 16 of the name's 33 bytes, ending the image at 656.
    EXPECT_EQ(image.mid(636, 4), bytes.mid(1100, 4));
    EXPECT_EQ(image.mid(640, 16), bytes.mid(1108, 16));

    // Byte 151 has no place in the image.
    QByteArray other = bytes;
    other[151] = char(other.at(151) + 1);
    EXPECT_NE(presetByteSum(other), presetByteSum(bytes));
    EXPECT_EQ(presetToSlotImage(other), image);
    // Nor have the header, the section headers, the tails, the unused areas, name bytes
    // 16 to 32 and the checksum.
    for (int offset : {0, 7, 240, 322, 326, 334, 1096, 1104, 1124, 1140, 1141, 1142, 1143}) {
        QByteArray changed = bytes;
        changed[offset] = char(changed.at(offset) + 1);
        EXPECT_EQ(presetToSlotImage(changed), image) << offset;
    }
}

TEST(PresetCodec, SlotImageBandRecords)
{
    // Each record is 5 bytes: the frequency as a little-endian word, q clamped to 1..255, a flag
    // byte, and the gain's magnitude clamped to 255. In the flag byte, 0x80 marks a negative gain,
    // 0x10 marks type 0x0100 and 0x20 marks type 0x0200; the other type words give 0. For example,
    // 2550 Hz, q 20 and gain -18 give f6 09 14 80 12.
    struct Case
    {
        int type;
        int frequency;
        int q;
        int gain;
        QByteArray record;
    } cases[] = {
        {0x0000, 2550, 20, -18, QByteArray::fromHex("f609148012")},
        {0x0000, 1000, 0, 0, QByteArray::fromHex("e803010000")},
        {0x0000, 1000, 1, 0, QByteArray::fromHex("e803010000")},
        {0x0000, 1000, 300, 0, QByteArray::fromHex("e803ff0000")},
        {0x0000, 1000, 255, 0, QByteArray::fromHex("e803ff0000")},
        {0x0000, 20000, 10, -32768, QByteArray::fromHex("204e0a80ff")},
        {0x0000, 20, 10, 240, QByteArray::fromHex("14000a00f0")},
        {0x0000, 20, 10, 300, QByteArray::fromHex("14000a00ff")},
        {0x0100, 80, 7, 30, QByteArray::fromHex("500007101e")},
        {0x0200, 8000, 7, -30, QByteArray::fromHex("401f07a01e")},
        {0x0001, 80, 7, 0, QByteArray::fromHex("5000070000")},
        {0x0003, 80, 7, 0, QByteArray::fromHex("5000070000")},
        {0x0300, 80, 7, 0, QByteArray::fromHex("5000070000")},
        {0x0101, 80, 7, 0, QByteArray::fromHex("5000070000")},
    };
    // Put each case into the last band of the last section and the first band of the first.
    for (const Case &c : cases) {
        // 242 is 240 + 2 and maps to image 231. 1074 is echo's band 4 at 1040 + 2 + 32 and maps to
        // 611 + 4 * 5 = 631.
        for (const auto &[fileBand, imageRecord] : {std::pair{242, 231}, std::pair{1040 + 2 + 8 * 4, 611 + 20}}) {
            QByteArray bytes(kPresetFileSize, '\0');
            putWord(bytes, fileBand, c.type);
            putWord(bytes, fileBand + 2, c.frequency);
            putWord(bytes, fileBand + 4, c.q);
            putWord(bytes, fileBand + 6, c.gain);
            const QByteArray image = presetToSlotImage(bytes);
            EXPECT_EQ(image.mid(imageRecord, 5).toHex(), c.record.toHex())
                << "type " << c.type << " q " << c.q << " gain " << c.gain;
        }
    }
}

TEST(PresetCodec, SectionTableAndRecords)
{
    const QList<PresetEqSection> &table = presetEqSections();
    ASSERT_EQ(table.size(), 13);
    // Walking the table re-derives every offset. A section takes a 2-byte header, 8 bytes per band
    // and a 14-byte tail in the file, and 5 bytes per band in the image.
    int fileOffset = 240;
    int imageOffset = 231;
    int bands = 0;
    for (const PresetEqSection &section : table) {
        EXPECT_EQ(section.fileOffset, fileOffset) << section.name;
        EXPECT_EQ(section.imageOffset, imageOffset) << section.name;
        fileOffset += 16 + 8 * section.bandCount;
        imageOffset += 5 * section.bandCount;
        bands += section.bandCount;
    }
    // The 13 sections fill file bytes 240..1095 and image bytes 231..635.
    EXPECT_EQ(fileOffset, 1096);
    EXPECT_EQ(imageOffset, 636);
    EXPECT_EQ(bands, 81);

    QByteArray bytes(kPresetFileSize, '\0');
    // "echo": S = 1040, 5 bands, T = 1082.
    putWord(bytes, 1040, 0xBEEF);
    // Band 2 of echo starts at 1042 + 16 = 1058 with its type word. The next three words hold its
    // frequency, q and a negative gain, which must read back signed as -42.
    putWord(bytes, 1042 + 8 * 2, 0x0200);
    putWord(bytes, 1044 + 8 * 2, 2500);
    putWord(bytes, 1046 + 8 * 2, 15);
    putWord(bytes, 1048 + 8 * 2, -42);
    // The tail at T = 1082 holds the low-pass type and frequency, then four raw bytes, then the
    // high-pass type and frequency.
    putWord(bytes, 1082, 0x0302);
    putWord(bytes, 1084, 4400);
    bytes.replace(1086, 4, QByteArray::fromHex("01020304"));
    putWord(bytes, 1090, 0x0402);
    putWord(bytes, 1092, 700);
    const QList<PresetSectionRecord> records = presetSectionRecords(bytes);
    ASSERT_EQ(records.size(), 13);
    const PresetSectionRecord &echo = records.last();
    EXPECT_EQ(echo.name, QString("echo"));
    EXPECT_EQ(echo.fileOffset, 1040);
    EXPECT_EQ(echo.imageOffset, 611);
    EXPECT_EQ(echo.bandCount, 5);
    EXPECT_EQ(echo.headerWord, 0xBEEF);
    ASSERT_EQ(echo.bands.size(), 5);
    EXPECT_EQ(echo.bands[2].type, 0x0200);
    EXPECT_EQ(echo.bands[2].frequencyHz, 2500);
    EXPECT_EQ(echo.bands[2].qTimes10, 15);
    EXPECT_EQ(echo.bands[2].gainTimes10, -42);
    EXPECT_EQ(echo.lpType, 0x0302);
    EXPECT_EQ(echo.lpHz, 4400);
    EXPECT_EQ(echo.tailBytes, QByteArray::fromHex("01020304"));
    EXPECT_EQ(echo.hpType, 0x0402);
    EXPECT_EQ(echo.hpHz, 700);
    EXPECT_EQ(records[0].name, QString("micA"));
    EXPECT_EQ(records[0].bands.size(), 10);
    EXPECT_EQ(records[10].name, QString("subAlt"));
}

TEST(PresetCodec, WrongSizeIsRefused)
{
    for (int size : {0, 1143, 1145}) {
        QByteArray bytes(size, '\0');
        QString error;
        // A wrong size gives an empty image and the error text, and called without the error
        // argument it still returns empty. Section records are refused for the same sizes.
        EXPECT_TRUE(presetToSlotImage(bytes, &error).isEmpty()) << size;
        EXPECT_EQ(error, QString("Device slot conversion requires a 0x0478-byte .t388 file.")) << size;
        EXPECT_TRUE(presetToSlotImage(bytes).isEmpty());
        EXPECT_TRUE(presetSectionRecords(bytes).isEmpty()) << size;
    }
}

TEST(PresetCodec, CrossoverTypeLabels)
{
    struct Case
    {
        quint16 word;
        bool highPass;
        const char *label;
    } cases[] = {
        {0x0401, true, "HP Bessel 12"},
        {0x0402, true, "HP Butter 12"},
        {0x0403, true, "HP Bessel 18"},
        {0x0404, true, "HP Butter 18"},
        {0x0405, true, "HP Bessel 24"},
        {0x0406, true, "HP Butter 24"},
        {0x0407, true, "HP LR 24"},
        {0x0307, false, "LP LR 24"},
        {0x0301, false, "LP Bessel 12"},
        {0x0400, true, ""},
        {0x0300, false, ""},
        {0x0408, true, ""},
        {0x0307, true, ""},
        {0x0407, false, ""},
        {0x0007, true, ""},
        {0x0000, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(crossoverTypeLabel(c.word, c.highPass), QString(c.label)) << std::hex << c.word;
}

TEST(BuiltInPresets, AreValidWithTheirNamesAndFixedBytes)
{
    const char *names[] = {"CONCERT HIFI V4", "BCAST HIFI V2", "DGT HIFI CORE V3", "KARAOKE ROCK",    "POP KENANGAN",
                           "IMAM QORI",       "KARAOKE JAZZ",  "KARAOKE BLUES",    "KARAOKE AKUSTIK", "KARAOKE REGGAE"};
    QList<QByteArray> all;
    for (int row = 0; row < 10; ++row) {
        const QByteArray bytes = builtIn(row);
        SCOPED_TRACE(builtInFileNames().at(row).toStdString());
        ASSERT_EQ(bytes.size(), 1144);
        EXPECT_TRUE(isValidPresetFile(bytes));
        EXPECT_EQ(readPresetName(bytes), QString(names[row]));
        // Every built-in shares the 8-byte header, a zero byte 151, the fixed words at 1096..1107
        // and zero last two bytes.
        EXPECT_EQ(bytes.left(8).toHex(), QByteArray("9300050000000000"));
        EXPECT_EQ(bytes.at(151), 0);
        EXPECT_EQ(bytes.mid(1096, 4).toHex(), QByteArray("00000000"));
        EXPECT_EQ(bytes.mid(1100, 4).toHex(), QByteArray("40fdff03"));
        EXPECT_EQ(bytes.mid(1104, 4).toHex(), QByteArray("00005500"));
        EXPECT_EQ(bytes.mid(1142, 2).toHex(), QByteArray("0000"));
        // The name field is padded with NUL bytes.
        const QByteArray field = bytes.mid(1108, 33);
        EXPECT_EQ(field.left(qstrlen(names[row])), QByteArray(names[row]));
        // The rest of the 33-byte field after the name must be zeros, for example 33 - 15 = 18
        // NULs after "CONCERT HIFI V4".
        EXPECT_EQ(field.mid(qstrlen(names[row])), QByteArray(33 - int(qstrlen(names[row])), '\0'));
        const QByteArray image = presetToSlotImage(bytes);
        EXPECT_EQ(image.size(), 656);
        EXPECT_FALSE(all.contains(bytes)) << "presets must differ";
        all.append(bytes);
    }

    const QByteArray image = presetToSlotImage(builtIn(0));
    // The image ends with the first 16 name bytes, here the 15-letter name plus one NUL.
    EXPECT_EQ(image.right(16), QByteArray("CONCERT HIFI V4") + QByteArray(1, '\0'));
    // 0xF2 = 242 is micA's first band in preset 0: type 0, 0x09F6 = 2550 Hz, q 20 and 0xFFEE =
    // -18. These are the same values as the first band-record case.
    EXPECT_EQ(builtIn(0).mid(0xF2, 8).toHex(), QByteArray("0000f6091400eeff"));
    EXPECT_EQ(image.mid(231, 5).toHex(), QByteArray("f609148012"));
}

TEST(BuiltInPresets, CrossoverWordsAndBands)
{
    struct Expect
    {
        const char *name;
        int hpfAddress;
        int lpfAddress;
        int hpWord;
        int lpWord;
        QList<int> frequencies;
    };
    const QList<int> mic = {80, 125, 250, 500, 1000, 2000, 4000, 6300, 10000, 12500};
    const QList<int> music = {80, 160, 315, 630, 1300, 2500, 8000};
    const QList<int> main = {80, 160, 315, 630, 1250, 2500, 8000};
    const QList<int> five = {125, 250, 1000, 2500, 8000};
    const QList<int> sub = {40, 55, 70, 85, 100};
    // hpfAddress and lpfAddress point at words in bytes 152..199, inside the region copied to the
    // image, that must equal each section's tail frequencies. Sections listed with the same
    // addresses, such as micA and micB, share those words.
    const Expect sections[] = {
        {"micA", 152, 154, 0x0407, 0x0307, mic},         {"micB", 152, 154, 0x0407, 0x0307, mic},
        {"music", 156, 158, 0x0402, 0x0302, music},      {"main", 160, 164, 0x0402, 0x0302, main},
        {"mainAlt", 162, 166, 0x0400, 0x0300, main},     {"surround", 168, 172, 0x0401, 0x0301, five},
        {"surroundAlt", 170, 174, 0x0400, 0x0300, five}, {"center", 176, 180, 0x0402, 0x0302, five},
        {"centerAlt", 178, 182, 0x0400, 0x0300, five},   {"sub", 184, 188, 0x0406, 0x0306, sub},
        {"subAlt", 186, 190, 0x0400, 0x0306, sub},       {"reverb", 192, 194, 0x0402, 0x0302, five},
        {"echo", 196, 198, 0x0402, 0x0302, five},
    };
    for (int row = 0; row < 10; ++row) {
        const QByteArray bytes = builtIn(row);
        ASSERT_EQ(bytes.size(), 1144);
        const QList<PresetSectionRecord> records = presetSectionRecords(bytes);
        ASSERT_EQ(records.size(), 13);
        for (int s = 0; s < 13; ++s) {
            const Expect &e = sections[s];
            const PresetSectionRecord &record = records[s];
            SCOPED_TRACE(QString("%1 %2").arg(row + 1).arg(e.name).toStdString());
            ASSERT_EQ(record.name, QString(e.name));
            EXPECT_EQ(record.headerWord, 0);
            EXPECT_EQ(record.hpType, e.hpWord);
            EXPECT_EQ(record.lpType, e.lpWord);
            EXPECT_EQ(record.hpHz, word(bytes, e.hpfAddress));
            EXPECT_EQ(record.lpHz, word(bytes, e.lpfAddress));
            EXPECT_GE(record.hpHz, 20);
            EXPECT_LE(record.lpHz, 20000);
            EXPECT_LT(record.hpHz, record.lpHz);
            EXPECT_EQ(record.tailBytes, QByteArray(4, '\0'));
            // t + 12 is the word after the high-pass frequency and the last of the section's 16
            // non-band bytes; every built-in keeps it zero.
            const int t = record.fileOffset + 2 + 8 * record.bandCount;
            EXPECT_EQ(word(bytes, t + 12), 0);
            ASSERT_EQ(record.bands.size(), e.frequencies.size());
            for (int j = 0; j < record.bands.size(); ++j) {
                const PresetBand &band = record.bands[j];
                // Preset 0's first micA band is 2550 Hz (see byte 0xF2 above), not 80, so that
                // band alone skips the frequency check.
                if (!(row == 0 && s == 0 && j == 0)) {
                    EXPECT_EQ(band.frequencyHz, e.frequencies[j]) << j;
                }
                // These ranges allow a q of up to 300, which the slot image clamps to 255.
                EXPECT_TRUE(band.type == 0 || band.type == 0x0100 || band.type == 0x0200) << j;
                EXPECT_GE(band.qTimes10, 1);
                EXPECT_LE(band.qTimes10, 300);
                EXPECT_GE(band.gainTimes10, -240);
                EXPECT_LE(band.gainTimes10, 240);
            }
        }
    }
}
