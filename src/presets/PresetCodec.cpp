/*
 * Reads and writes fields of .t388 preset files: little-endian 16-bit words, a byte checksum, the
 * name field and the equaliser sections listed in presetEqSections. presetToSlotImage repacks a
 * file into the device slot layout, and presetSectionRecords decodes the same sections for
 * display. Every reader first checks the file size and returns empty values on a mismatch.
 */
#include "presets/PresetCodec.h"

#include <cstdlib>

const QList<PresetEqSection> &presetEqSections()
{
    // For each section, the image offset equals the previous section's image offset plus five
    // bytes per band of that section; for example 231 + 5 × 10 = 281, and echo's records end at
    // 611 + 5 × 5 = 636.
    static const QList<PresetEqSection> table = {
        {"micA", 240, 231, 10},     {"micB", 336, 281, 10},    {"music", 432, 331, 7},       {"main", 504, 366, 7},
        {"mainAlt", 576, 401, 7},   {"surround", 648, 436, 5}, {"surroundAlt", 704, 461, 5}, {"center", 760, 486, 5},
        {"centerAlt", 816, 511, 5}, {"sub", 872, 536, 5},      {"subAlt", 928, 561, 5},      {"reverb", 984, 586, 5},
        {"echo", 1040, 611, 5},
    };
    return table;
}

quint8 presetByteSum(const QByteArray &bytes)
{
    quint8 sum = 0;
    // The sum wraps modulo 256, so a valid file sums to 0.
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    return sum;
}

bool isValidPresetFile(const QByteArray &bytes)
{
    return bytes.size() == kPresetFileSize && presetByteSum(bytes) == 0;
}

bool hasPresetFileSize(const QByteArray &bytes)
{
    return bytes.size() == kPresetFileSize;
}

quint16 readPresetWord(const QByteArray &bytes, int offset)
{
    // Out of range gives 0; in range, bytes 0x34 0x12 give 0x1234.
    if (offset < 0 || qint64(offset) + 2 > bytes.size())
        return 0;
    return quint16(quint8(bytes.at(offset)) | (quint8(bytes.at(offset + 1)) << 8));
}

QString readPresetName(const QByteArray &bytes)
{
    if (bytes.size() <= 1140)
        return QString();
    QByteArray field = bytes.mid(kPresetNameOffset, kPresetNameLength);
    // Stops at the first NUL, then drops trailing spaces.
    const int nul = field.indexOf('\0');
    if (nul >= 0)
        field.truncate(nul);
    while (field.endsWith(' '))
        field.chop(1);
    return QString::fromLatin1(field);
}

QByteArray presetToSlotImage(const QByteArray &bytes, QString *error)
{
    if (bytes.size() != kPresetFileSize) {
        if (error)
            *error = QStringLiteral("Device slot conversion requires a 0x0478-byte .t388 file.");
        return QByteArray();
    }
    QByteArray image(kPresetSlotImageSize, '\0');
    // Device address 151 has no byte in the image, so the scalar block is split there.
    for (int i = 0; i <= 230; ++i)
        image[i] = bytes.at(i <= 142 ? i + 8 : i + 9);
    for (const PresetEqSection &section : presetEqSections()) {
        for (int j = 0; j < section.bandCount; ++j) {
            const int band = section.fileOffset + 2 + 8 * j;
            const quint16 type = readPresetWord(bytes, band);
            const quint16 frequency = readPresetWord(bytes, band + 2);
            const quint16 q = readPresetWord(bytes, band + 4);
            const int gain = qint16(readPresetWord(bytes, band + 6));
            // Band type 0x0100 maps to flag 0x10, 0x0200 to 0x20 and any other type to no flag;
            // bit 0x80 marks a negative gain.
            quint8 flags = type == 0x0100 ? 0x10 : type == 0x0200 ? 0x20 : 0x00;
            if (gain < 0)
                flags |= 0x80;
            const int record = section.imageOffset + 5 * j;
            image[record] = char(frequency & 0xFF);
            image[record + 1] = char(frequency >> 8);
            // Q is clamped to 1 to 255; 0 becomes 1 and 300 becomes 255.
            image[record + 2] = char(q == 0 ? 1 : q > 255 ? 255 : q);
            image[record + 3] = char(flags);
            // The gain is stored as its magnitude, capped at 255; for example -35 becomes 35, with
            // the sign in flag 0x80.
            image[record + 4] = char(qMin(std::abs(gain), 255));
        }
    }
    for (int i = 0; i < 4; ++i)
        image[636 + i] = bytes.at(1100 + i);
    for (int i = 0; i < 16; ++i)
        image[640 + i] = bytes.at(kPresetNameOffset + i);
    return image;
}

QList<PresetSectionRecord> presetSectionRecords(const QByteArray &bytes)
{
    QList<PresetSectionRecord> records;
    if (bytes.size() != kPresetFileSize)
        return records;
    for (const PresetEqSection &section : presetEqSections()) {
        PresetSectionRecord record;
        const int s = section.fileOffset;
        record.name = QString::fromLatin1(section.name);
        record.fileOffset = s;
        record.imageOffset = section.imageOffset;
        record.bandCount = section.bandCount;
        record.headerWord = readPresetWord(bytes, s);
        for (int j = 0; j < section.bandCount; ++j) {
            PresetBand band;
            band.type = readPresetWord(bytes, s + 2 + 8 * j);
            band.frequencyHz = readPresetWord(bytes, s + 4 + 8 * j);
            band.qTimes10 = readPresetWord(bytes, s + 6 + 8 * j);
            band.gainTimes10 = qint16(readPresetWord(bytes, s + 8 + 8 * j));
            record.bands.append(band);
        }
        // After the bands come the low-pass word and frequency, four raw bytes, then the high-pass
        // word and frequency.
        const int t = s + 2 + 8 * section.bandCount;
        record.lpType = readPresetWord(bytes, t);
        record.lpHz = readPresetWord(bytes, t + 2);
        record.tailBytes = bytes.mid(t + 4, 4);
        record.hpType = readPresetWord(bytes, t + 8);
        record.hpHz = readPresetWord(bytes, t + 10);
        records.append(record);
    }
    return records;
}

void fixPresetChecksum(QByteArray &bytes)
{
    if (bytes.size() != kPresetFileSize)
        return;
    // The old checksum byte is zeroed first so it does not count in the sum.
    bytes[kPresetChecksumOffset] = 0;
    // For example, a sum of 0x37 gives 0xC9, bringing the total to 0x100, that is 0; a sum of 0
    // gives 0x100, which truncates to 0.
    bytes[kPresetChecksumOffset] = char(quint8(0x100 - presetByteSum(bytes)));
}

QString crossoverTypeLabel(quint16 word, bool highPass)
{
    static const char *const filters[] = {"Bessel 12", "Butter 12", "Bessel 18", "Butter 18",
                                          "Bessel 24", "Butter 24", "LR 24"};
    const int edge = word >> 8;
    const int code = word & 0xFF;
    // The high byte must be 4 for a high-pass and 3 for a low-pass, and the low byte must be 1 to
    // 7; for example 0x0407 with highPass gives "HP LR 24" and 0x0302 without gives "LP Butter
    // 12".
    if (edge != (highPass ? 4 : 3) || code < 1 || code > 7)
        return QString();
    return QStringLiteral("%1 %2").arg(highPass ? QStringLiteral("HP") : QStringLiteral("LP"),
                                       QString::fromLatin1(filters[code - 1]));
}
