#pragma once
// The ".t388" preset file: 1144 bytes holding every scalar device parameter at its
// device address, thirteen EQ sections, a name field and a checksum byte. These free
// functions read files and convert them to the 656-byte slot image the processor keeps.
#include "link/DeviceMap.h"

#include <QByteArray>
#include <QList>
#include <QString>

constexpr int kPresetFileSize = 1144;                 // 0x0478
constexpr int kPresetSlotImageSize = kSlotImageBytes; // 0x0290
constexpr int kPresetChecksumOffset = 1141;           // 0x0475
constexpr int kPresetNameOffset = 1108;               // 0x0454
constexpr int kPresetNameLength = 33;

// One of the thirteen EQ sections of a preset file; the table order is also the order
// of the band records in the slot image.
struct PresetEqSection
{
    const char *name;
    int fileOffset;
    int imageOffset;
    int bandCount;
};

const QList<PresetEqSection> &presetEqSections();

struct PresetBand
{
    quint16 type = 0;
    quint16 frequencyHz = 0;
    quint16 qTimes10 = 0;
    qint16 gainTimes10 = 0;
};

struct PresetSectionRecord
{
    QString name;
    int fileOffset = 0;
    int imageOffset = 0;
    int bandCount = 0;
    quint16 headerWord = 0;
    QList<PresetBand> bands;
    quint16 lpType = 0;
    quint16 lpHz = 0;
    QByteArray tailBytes;
    quint16 hpType = 0;
    quint16 hpHz = 0;
};

// 8-bit sum of every byte.
quint8 presetByteSum(const QByteArray &bytes);
// 1144 bytes whose byte sum is 0.
bool isValidPresetFile(const QByteArray &bytes);
bool hasPresetFileSize(const QByteArray &bytes);
// Little-endian word at offset, 0 when it does not fit.
quint16 readPresetWord(const QByteArray &bytes, int offset);
QString readPresetName(const QByteArray &bytes);
// The 656-byte slot image, or an empty array (and the reason in *error) for a file of
// the wrong size. The byte sum is not tested here.
QByteArray presetToSlotImage(const QByteArray &bytes, QString *error = nullptr);
QList<PresetSectionRecord> presetSectionRecords(const QByteArray &bytes);
// Sets byte 1141 so that the byte sum of a 1144-byte file becomes 0.
void fixPresetChecksum(QByteArray &bytes);
// "HP Butter 12" ... "LP LR 24" for a crossover type word of the given edge; empty for
// bypass, an unknown code or a word stored for the other edge.
QString crossoverTypeLabel(quint16 word, bool highPass);
