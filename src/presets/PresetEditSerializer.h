#pragma once
// Writes one state edit into a preset file as byte patches. Every offset a path family
// writes is declared in a whitelist that travels with its patches; the applier refuses
// to touch anything else and checks afterwards that only declared bytes (and the
// checksum byte) changed.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

struct PresetPatch
{
    int offset = 0;
    QByteArray bytes;
};

struct PresetPatchList
{
    QList<PresetPatch> patches;
    QSet<int> whitelist;

    void appendPatch(int offset, const QByteArray &bytes);
    void appendWord(int offset, int value);
    void appendByte(int offset, int value);
};

struct PresetPatchResult
{
    bool ok = false;
    QString error;
    QByteArray bytes;
    QList<int> changedOffsets;
};

struct PresetEditResult
{
    bool handled = false;
    bool ok = false;
    QString error;
    QByteArray bytes;
    QList<int> changedOffsets;
};

// One of the nine EQ sections an edit may write; the "Alt" sections are not editable.
struct EditableEqSection
{
    const char *name;
    int fileOffset;
    int bandCount;
    int hpfAddress;
    int lpfAddress;
};

const EditableEqSection *findEditableEqSection(const QString &name);

PresetPatchResult applyPresetPatches(const QByteArray &file, const QList<PresetPatch> &patches,
                                     const QSet<int> &whitelist, bool fixChecksum);
PresetEditResult finishPatchList(const QByteArray &file, const PresetPatchList &list);

PresetEditResult serializeStateEdit(const QByteArray &file, const QString &path, const QVariant &value);
PresetEditResult serializeCrossoverEdit(const QByteArray &file, const QString &section, const QString &field,
                                        const QVariant &value);
PresetEditResult serializeOutputEdit(const QByteArray &file, const QString &bus, const QString &field,
                                     const QVariant &value);
PresetEditResult serializeEffectEdit(const QByteArray &file, const QString &effect, const QString &field,
                                     const QVariant &value);
PresetEditResult serializeScalarEdit(const QByteArray &file, const QString &path, const QVariant &value);

// Crossover type word (0x0400 + code high-pass, 0x0300 + code low-pass) of a filter
// label; a bypass or unknown label is not recognised.
quint16 presetCrossoverTypeWord(const QString &label, bool highPass, bool *ok);
// Band type word of a band type label; bell keeps a current bell word 0 to 3.
quint16 peqTypeFromLabel(const QString &label, quint16 currentWord, bool *ok);

// roundHalfAway(value) + offset, clamped to 0..255.
int offsetByte(double value, int offset);
// Half-decibel steps with 0 dB at 75, clamped to 0..255.
int halfDbByte(double value);
