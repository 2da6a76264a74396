// The preset file readers on any bytes: validity, name, slot image and section records.
// Checks each against the file layout, and that bytes the slot image does not carry
// (header, byte 151, section header words, crossover tails, uninterpreted areas, the name
// beyond 16 bytes, the checksum byte) never reach it.
#include "FuzzSupport.h"

#include "presets/PresetCodec.h"

namespace {

// Little-endian 16-bit word; callers keep offset + 1 inside the array.
int wordAt(const QByteArray &bytes, int offset)
{
    return quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8);
}

// Only inputs longer than 1140 bytes carry a name. The name is the field's start, cut at the first
// NUL, with trailing blanks dropped.
void checkName(const QByteArray &file)
{
    const QString name = readPresetName(file);
    if (file.size() <= 1140) {
        FUZZ_CHECK(name.isEmpty(), "a %d-byte input has a name", int(file.size()));
        return;
    }
    const QByteArray field = file.mid(kPresetNameOffset, kPresetNameLength);
    const QByteArray text = name.toLatin1();
    FUZZ_CHECK(QString::fromLatin1(text) == name, "name is not Latin-1");
    FUZZ_CHECK(field.startsWith(text), "name is not the start of the field");
    FUZZ_CHECK(!text.contains('\0') && !text.endsWith(' '), "name keeps a NUL or a trailing blank");
    // Everything after the name up to the first NUL (or the field's end) is blanks.
    int end = int(field.indexOf('\0'));
    if (end < 0)
        end = int(field.size());
    for (int i = int(text.size()); i < end; ++i)
        FUZZ_CHECK(field[i] == ' ', "name cut before a non-blank byte at %d", i);
}

void checkSlotImage(const QByteArray &file)
{
    QString error;
    const QByteArray image = presetToSlotImage(file, &error);
    // Only an exact-size file converts. Anything else gives an empty image and exactly this error
    // text.
    if (file.size() != kPresetFileSize) {
        FUZZ_CHECK(image.isEmpty()
                       && error == QLatin1String("Device slot conversion requires a 0x0478-byte .t388 file."),
                   "wrong-size conversion");
        return;
    }
    FUZZ_CHECK(image.size() == kPresetSlotImageSize, "image size %d", int(image.size()));
    // Image bytes 0 to 230 copy the file from offset 8 and skip file byte 151, so image byte 142
    // is file byte 150 and image byte 143 is file byte 152.
    for (int i = 0; i <= 230; ++i)
        FUZZ_CHECK(image[i] == file[i <= 142 ? i + 8 : i + 9], "image byte %d", i);
    int record = 231;
    for (const PresetEqSection &section : presetEqSections()) {
        FUZZ_CHECK(section.imageOffset == record, "section %s image offset", section.name);
        for (int j = 0; j < section.bandCount; ++j) {
            // A file band is four words after the section's 2-byte header word: type, frequency, Q
            // in tenths, and signed gain in tenths.
            const int o = section.fileOffset + 2 + 8 * j;
            const int type = wordAt(file, o);
            const int q = wordAt(file, o + 4);
            const int gain = qint16(quint16(wordAt(file, o + 6)));
            const int at = section.imageOffset + 5 * j;
            FUZZ_CHECK(image[at] == file[o + 2] && image[at + 1] == file[o + 3], "%s band %d frequency", section.name,
                       j);
            // A Q of 0 becomes 1, and larger values cap at 255 to fit one byte.
            FUZZ_CHECK(quint8(image[at + 2]) == (q == 0 ? 1 : qMin(q, 255)), "%s band %d Q", section.name, j);
            // Flags keep only the shelf types 0x0100 and 0x0200 and the gain's sign. A gain word
            // of 0xFF38 is -200, which gives flags 0x80 and gain byte 200.
            const int flags = (type == 0x0100 ? 0x10 : type == 0x0200 ? 0x20 : 0) | (gain < 0 ? 0x80 : 0);
            FUZZ_CHECK(quint8(image[at + 3]) == flags, "%s band %d flags", section.name, j);
            FUZZ_CHECK(quint8(image[at + 4]) == qMin(qAbs(gain), 255), "%s band %d gain", section.name, j);
        }
        record += 5 * section.bandCount;
    }
    // The band records of all 13 sections end at 636, where the image tail copied from the file
    // begins.
    FUZZ_CHECK(record == 636, "band records end at %d", record);
    FUZZ_CHECK(std::memcmp(image.constData() + 636, file.constData() + 1100, 4) == 0
                   && std::memcmp(image.constData() + 640, file.constData() + 1108, 16) == 0,
               "image tail");

    // Bytes the image does not carry: change them all and the image stays the same.
    QByteArray other = file;
    // XOR with a nonzero constant changes every byte in the range, so if any of them reached the
    // image, the image would differ.
    auto scramble = [&other](int from, int count) {
        for (int i = from; i < from + count; ++i)
            other[i] = char(other[i] ^ 0x5A);
    };
    scramble(0, 8);
    scramble(151, 1);
    for (const PresetEqSection &section : presetEqSections()) {
        scramble(section.fileOffset, 2);
        // This skips the 14-byte tail after each section's bands, whose crossover words the image
        // does not take from here.
        scramble(section.fileOffset + 2 + 8 * section.bandCount, 14);
    }
    scramble(1096, 4);
    scramble(1104, 4);
    scramble(1124, 17);
    scramble(1141, 3);
    FUZZ_CHECK(presetToSlotImage(other) == image, "a byte the image does not carry reached it");
}

void checkRecords(const QByteArray &file)
{
    const QList<PresetSectionRecord> records = presetSectionRecords(file);
    if (file.size() != kPresetFileSize) {
        FUZZ_CHECK(records.isEmpty(), "records from a %d-byte input", int(file.size()));
        return;
    }
    const QList<PresetEqSection> &table = presetEqSections();
    FUZZ_CHECK(records.size() == 13 && table.size() == 13, "%d records", int(records.size()));
    // Sections lie back to back from file offset 240: 2 header bytes, 8 bytes per band and a
    // 14-byte tail. micA with 10 bands spans 240 to 335, so the next section starts at 336.
    int expectedOffset = 240;
    for (int r = 0; r < 13; ++r) {
        const PresetSectionRecord &rec = records.at(r);
        const int s = table.at(r).fileOffset;
        const int b = table.at(r).bandCount;
        FUZZ_CHECK(s == expectedOffset && rec.name == QLatin1String(table.at(r).name) && rec.fileOffset == s
                       && rec.imageOffset == table.at(r).imageOffset && rec.bandCount == b && rec.bands.size() == b,
                   "record %d header", r);
        FUZZ_CHECK(rec.headerWord == wordAt(file, s), "record %d header word", r);
        for (int j = 0; j < b; ++j) {
            const PresetBand &band = rec.bands.at(j);
            const int o = s + 2 + 8 * j;
            FUZZ_CHECK(band.type == wordAt(file, o) && band.frequencyHz == wordAt(file, o + 2)
                           && band.qTimes10 == wordAt(file, o + 4)
                           && band.gainTimes10 == qint16(quint16(wordAt(file, o + 6))),
                       "record %d band %d", r, j);
        }
        const int t = s + 2 + 8 * b;
        // The tail holds the low-pass type and Hz, four opaque bytes, then the high-pass type and
        // Hz. Its last two bytes appear in no record field.
        FUZZ_CHECK(rec.lpType == wordAt(file, t) && rec.lpHz == wordAt(file, t + 2)
                       && rec.tailBytes == file.mid(t + 4, 4) && rec.hpType == wordAt(file, t + 8)
                       && rec.hpHz == wordAt(file, t + 10),
                   "record %d tail", r);
        expectedOffset = t + 14;
    }
    FUZZ_CHECK(expectedOffset == 1096, "sections end at %d", expectedOffset);
}

void checkAll(const QByteArray &file)
{
    // Byte sum modulo 256, through wrapping quint8 addition.
    quint8 sum = 0;
    for (char c : file)
        sum = quint8(sum + quint8(c));
    FUZZ_CHECK(presetByteSum(file) == sum, "byte sum");
    // A file is valid only at the exact size with a byte sum of zero.
    FUZZ_CHECK(isValidPresetFile(file) == (file.size() == kPresetFileSize && sum == 0), "validity");
    FUZZ_CHECK(hasPresetFileSize(file) == (file.size() == kPresetFileSize), "size test");
    // These offsets probe just inside and just outside both ends. A word that does not fit whole
    // reads as 0, as does offset -1.
    for (int offset : {-1, 0, int(file.size()) - 2, int(file.size()) - 1, int(file.size())}) {
        const int expected = offset >= 0 && offset + 2 <= file.size() ? wordAt(file, offset) : 0;
        FUZZ_CHECK(readPresetWord(file, offset) == expected, "word at %d", offset);
    }
    checkName(file);
    checkSlotImage(file);
    checkRecords(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    checkAll(input);
    // Most inputs have another size: also read them as a whole file, with and without a
    // fixed checksum, so the layout checks see every input.
    if (input.size() != kPresetFileSize) {
        // Cut or zero-pad the input to file size; fixPresetChecksum must then make the file valid.
        QByteArray file = input.left(kPresetFileSize);
        file.append(QByteArray(kPresetFileSize - file.size(), '\0'));
        checkAll(file);
        fixPresetChecksum(file);
        FUZZ_CHECK(isValidPresetFile(file), "fixed checksum does not make the file valid");
    }
    return 0;
}
