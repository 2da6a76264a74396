/*
 * Turns one editor state edit (a dotted path and a value) into byte patches on a copy of a
 * 1144-byte preset file. serializeStateEdit matches the path against the band, crossover, alias,
 * output and effect families and falls back to the scalar table. Each family builds a
 * PresetPatchList, whose appends also whitelist every byte they write, and hands it to
 * finishPatchList. applyPresetPatches writes the patches into a copy, rewrites the checksum byte
 * when anything changed, and diffs the copy against the input to prove nothing else moved. Handled
 * false means no family knows the path; handled with ok false is a rejection carrying an error.
 */
#include "presets/PresetEditSerializer.h"

#include "link/DeviceMap.h"
#include "link/Frames.h"
#include "presets/PresetCodec.h"
#include "state/CrossoverAliases.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

// The file keeps the scalars at their device addresses, the crossover words included.
const EditableEqSection kEditableSections[] = {
    {"micA", 240, 10, CrossoverAddress::Mic.hpf, CrossoverAddress::Mic.lpf},
    {"micB", 336, 10, CrossoverAddress::Mic.hpf, CrossoverAddress::Mic.lpf},
    {"music", 432, 7, CrossoverAddress::Music.hpf, CrossoverAddress::Music.lpf},
    {"main", 504, 7, CrossoverAddress::Main.hpf, CrossoverAddress::Main.lpf},
    {"surround", 648, 5, CrossoverAddress::Surround.hpf, CrossoverAddress::Surround.lpf},
    {"center", 760, 5, CrossoverAddress::Center.hpf, CrossoverAddress::Center.lpf},
    {"sub", 872, 5, CrossoverAddress::Sub.hpf, CrossoverAddress::Sub.lpf},
    {"reverb", 984, 5, CrossoverAddress::Reverb.hpf, CrossoverAddress::Reverb.lpf},
    {"echo", 1040, 5, CrossoverAddress::Echo.hpf, CrossoverAddress::Echo.lpf},
};

// Low byte first. A negative int yields its 16-bit two's complement, e.g. -25 gives 0xE7 then
// 0xFF, which is why the signed gain goes through here rather than through appendWord.
QByteArray littleEndianWord(int word)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(word & 0xFF);
    bytes[1] = char((word >> 8) & 0xFF);
    return bytes;
}

// The value read as a number; anything that is no number (NaN included) reads as 0.
double numberOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && !std::isnan(number) ? number : 0.0;
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3, and 2.4 gives 2.
double roundAway(double value)
{
    return value >= 0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
}

// Clamping happens before the conversion to int, so huge or infinite values stay defined.
int clampedInt(double value, int low, int high)
{
    return int(std::clamp(value, double(low), double(high)));
}

int tenthsByte(double value)
{
    return clampedInt(roundAway(10.0 * value), 0, 255);
}

// A whole unsigned 16-bit value; 70000 saturates at 65535.
int wordValue(double value)
{
    return clampedInt(roundAway(value), 0, 65535);
}

// Crossover frequencies are kept between 20 and 20000 Hz, so a non-number that numberOf reads as 0
// lands on 20.
int crossoverHz(double value)
{
    return clampedInt(roundAway(value), 20, 20000);
}

// A default result has handled false, which persistStateEdit in the bridge ignores without an
// error.
PresetEditResult notHandled()
{
    return PresetEditResult();
}

// Handled true with ok false means the path was recognised but the edit must not be written.
PresetEditResult rejected(const QString &error)
{
    PresetEditResult result;
    result.handled = true;
    result.error = error;
    return result;
}

// The section's header word takes two bytes and each band eight, so the crossover tail follows the
// last band: micA gives 240 + 2 + 8 * 10 = 322.
int tailOffset(const EditableEqSection &section)
{
    return section.fileOffset + 2 + 8 * section.bandCount;
}

// Rewrites all four words of one band, so fields missing from the map are first read back from the
// file and then written unchanged.
PresetEditResult serializeBandEdit(const QByteArray &file, const QString &sectionName, const QString &indexText,
                                   const QVariant &value)
{
    // An unknown section returns not handled straight to the caller, so the scalar table is never
    // tried for a band path.
    const EditableEqSection *section = findEditableEqSection(sectionName);
    if (!section)
        return notHandled();
    bool ok = false;
    // The regex only lets digits through, so toLongLong fails only on overflow. The error then
    // shows the raw text; otherwise it shows the parsed number ("07" shows as 7).
    const qlonglong index = indexText.toLongLong(&ok);
    if (!ok || index < 0 || index >= section->bandCount) {
        const QString shown = ok ? QString::number(index) : indexText;
        return rejected(QStringLiteral("EQ band index out of range for %1: %2").arg(sectionName, shown));
    }
    // o lies eight bytes before the band's first word. Band i occupies o + 2 to o + 9 (type,
    // frequency, Q in tenths, signed gain in tenths), right after the two-byte header.
    const int o = section->fileOffset + 8 * int(index);
    const QVariantMap band = value.toMap();
    const quint16 currentType = readPresetWord(file, o + 2);

    // A missing field keeps its stored value, converted into the map's units so the round trip is
    // exact: a stored Q of 7 reads as 0.7 and is written back as 7.
    const double frequency = band.contains(QStringLiteral("frequency"))
                                 ? numberOf(band.value(QStringLiteral("frequency")))
                                 : double(readPresetWord(file, o + 4));
    const double q = band.contains(QStringLiteral("q")) ? numberOf(band.value(QStringLiteral("q")))
                                                        : readPresetWord(file, o + 6) / 10.0;
    // The gain word is reinterpreted as signed, so 0xFFE7 reads as -25 and becomes -2.5 dB.
    const double gain = band.contains(QStringLiteral("gain")) ? numberOf(band.value(QStringLiteral("gain")))
                                                              : qint16(readPresetWord(file, o + 8)) / 10.0;
    // A map without a type is treated as a bell, so peqTypeFromLabel keeps a stored word of 0 to 3
    // and turns any other stored word into 0.
    const QString typeLabel =
        band.contains(QStringLiteral("type")) ? band.value(QStringLiteral("type")).toString() : QStringLiteral("BELL");
    bool typeOk = false;
    const quint16 type = peqTypeFromLabel(typeLabel, currentType, &typeOk);
    if (!typeOk)
        return rejected(QStringLiteral("Unknown verified PEQ type: %1").arg(typeLabel));

    // Gain is limited to ±24 dB: 3.26 dB gives 32.6, which rounds to 33, and -30 dB saturates at
    // -240.
    const int gainWord = clampedInt(roundAway(10.0 * gain), -240, 240);
    PresetPatchList list;
    list.appendWord(o + 2, type);
    list.appendWord(o + 4, clampedInt(roundAway(frequency), 20, 20000));
    // Q is stored in tenths between 1 and 300, that is 0.1 to 30.
    list.appendWord(o + 6, clampedInt(roundAway(10.0 * q), 1, 300));
    // appendWord would clamp a negative gain to 0, so the bytes go in as a raw patch that still
    // whitelists both offsets.
    list.appendPatch(o + 8, littleEndianWord(gainWord)); // two's complement
    return finishPatchList(file, list);
}

} // namespace

// Every byte a patch covers joins the whitelist, so a list can only write bytes it declared
// itself.
void PresetPatchList::appendPatch(int offset, const QByteArray &bytes)
{
    patches.append(PresetPatch{offset, bytes});
    for (int i = 0; i < bytes.size(); ++i)
        whitelist.insert(offset + i);
}

void PresetPatchList::appendWord(int offset, int value)
{
    // Out-of-range values saturate rather than wrap: -1 becomes 0 and 70000 becomes 65535.
    const int word = std::clamp(value, 0, 65535);
    appendPatch(offset, littleEndianWord(word));
}

void PresetPatchList::appendByte(int offset, int value)
{
    appendPatch(offset, QByteArray(1, char(std::clamp(value, 0, 255))));
}

// The match is exact and case-sensitive. The returned pointer points into the static table and
// stays valid for the life of the program.
const EditableEqSection *findEditableEqSection(const QString &name)
{
    for (const EditableEqSection &section : kEditableSections) {
        if (name == QLatin1String(section.name))
            return &section;
    }
    return nullptr;
}

// NaN is tested here as well, since callers may pass values that did not go through numberOf. For
// example, a noise gate of -40 dB with offset 81 stores 41, and a key of -3 with offset 7 stores
// 4.
int offsetByte(double value, int offset)
{
    if (std::isnan(value))
        value = 0;
    return clampedInt(roundAway(value) + offset, 0, 255);
}

// 0 dB stores 75, -10 dB stores 55 and +2.5 dB stores 80. Below -37.5 dB the byte saturates at 0.
int halfDbByte(double value)
{
    if (std::isnan(value))
        value = 0;
    return clampedInt(roundAway(2.0 * value + 75.0), 0, 255);
}

PresetPatchResult applyPresetPatches(const QByteArray &file, const QList<PresetPatch> &patches,
                                     const QSet<int> &whitelist, bool fixChecksum)
{
    PresetPatchResult result;
    // Only a full-size file is patched, so every offset check below is made against 1144 bytes.
    if (file.size() != kPresetFileSize) {
        result.error = QStringLiteral("Expected 0x0478-byte .t388 file, got %1 bytes.").arg(file.size());
        return result;
    }
    QByteArray copy = file;
    for (const PresetPatch &patch : patches) {
        // The end is computed in 64 bits so an offset near INT_MAX cannot wrap past the size test.
        if (patch.offset < 0 || qint64(patch.offset) + patch.bytes.size() > copy.size()) {
            result.error = QStringLiteral("Patch at 0x%1 is outside the preset file.").arg(hex4(patch.offset));
            return result;
        }
        for (int i = 0; i < patch.bytes.size(); ++i) {
            const int offset = patch.offset + i;
            // Each byte is checked on its own. A patch partly outside the whitelist fails before
            // any output is returned, because only the local copy was touched.
            if (!whitelist.contains(offset)) {
                result.error = QStringLiteral("Offset 0x%1 is not in the explicit patch whitelist.").arg(hex4(offset));
                return result;
            }
            // Patches apply in list order, so a later patch to the same offset wins. A mic
            // crossover edit writes the shared address twice with the same value.
            copy[offset] = patch.bytes.at(i);
        }
    }
    bool checksumRewritten = false;
    // The checksum is rewritten only when some byte really changed. An edit that writes the values
    // already stored leaves the file, checksum byte included, exactly as it came in.
    if (fixChecksum && copy != file) {
        fixPresetChecksum(copy);
        checksumRewritten = true;
    }
    QList<int> changed;
    // This full diff lists only bytes whose value differs, so a whitelisted byte written with its
    // old value does not appear in changed.
    for (int i = 0; i < copy.size(); ++i) {
        if (copy.at(i) != file.at(i))
            changed.append(i);
    }
    for (int offset : changed) {
        // The checksum byte may differ only when this call rewrote it.
        if (!whitelist.contains(offset) && !(checksumRewritten && offset == kPresetChecksumOffset)) {
            result.error = QStringLiteral("Unexpected changed offset 0x%1 after serialization.").arg(hex4(offset));
            return result;
        }
    }
    result.ok = true;
    result.bytes = copy;
    result.changedOffsets = changed;
    return result;
}

PresetEditResult finishPatchList(const QByteArray &file, const PresetPatchList &list)
{
    // Always runs with checksum fixing and always reports handled, whether or not the patches
    // applied.
    const PresetPatchResult applied = applyPresetPatches(file, list.patches, list.whitelist, true);
    PresetEditResult result;
    result.handled = true;
    result.ok = applied.ok;
    result.error = applied.error;
    result.bytes = applied.bytes;
    result.changedOffsets = applied.changedOffsets;
    return result;
}

PresetEditResult serializeStateEdit(const QByteArray &file, const QString &path, const QVariant &value)
{
    // The patterns are compiled once. Each is anchored at both ends, so a path with extra segments
    // does not match a shorter family.
    static const QRegularExpression bandPattern(QStringLiteral("^eq\\.([^.]+)\\.bands\\.(\\d+)$"));
    static const QRegularExpression crossoverPattern(
        QStringLiteral("^eq\\.([^.]+)\\.crossover\\.(hpfHz|lpfHz|hpType|lpType)$"));
    static const QRegularExpression outputPattern(QStringLiteral("^outputs\\.(main|surround|center|sub)\\.([^.]+)$"));
    static const QRegularExpression effectPattern(QStringLiteral("^effects\\.(reverb|echo)\\.([^.]+)$"));

    // The size test comes before dispatch, so with no loaded file every path, even an unknown one,
    // is rejected rather than ignored.
    if (file.size() != kPresetFileSize)
        return rejected(QStringLiteral("Edit persistence requires a loaded 0x0478-byte .t388 source."));

    // Band and crossover paths return straight from their serializers even when the section or
    // field is unknown, so they never reach the scalar table.
    QRegularExpressionMatch match = bandPattern.match(path);
    if (match.hasMatch())
        return serializeBandEdit(file, match.captured(1), match.captured(2), value);
    match = crossoverPattern.match(path);
    if (match.hasMatch())
        return serializeCrossoverEdit(file, match.captured(1), match.captured(2), value);

    // Alias paths are matched as whole strings. The field is the text after the last dot, so an
    // alias path ending in ".lpType" writes the lpType field of alias.section.
    for (const CrossoverAlias &alias : kCrossoverAliases) {
        if (path == QLatin1String(alias.path)) {
            const QString field = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1);
            return serializeCrossoverEdit(file, QString::fromLatin1(alias.section), field, value);
        }
    }

    match = outputPattern.match(path);
    if (match.hasMatch())
        return serializeOutputEdit(file, match.captured(1), match.captured(2), value);
    match = effectPattern.match(path);
    if (match.hasMatch())
        return serializeEffectEdit(file, match.captured(1), match.captured(2), value);
    // Every remaining path is looked up in the scalar table, which returns not handled for paths
    // it does not know.
    return serializeScalarEdit(file, path, value);
}

PresetEditResult serializeCrossoverEdit(const QByteArray &file, const QString &section, const QString &field,
                                        const QVariant &value)
{
    QList<const EditableEqSection *> targets;
    if (section == QLatin1String("mic") || section == QLatin1String("micA") || section == QLatin1String("micB")) {
        // One crossover serves both microphones.
        targets = {findEditableEqSection(QStringLiteral("micA")), findEditableEqSection(QStringLiteral("micB"))};
    } else if (const EditableEqSection *row = findEditableEqSection(section)) {
        targets = {row};
    } else {
        return notHandled();
    }

    PresetPatchList list;
    if (field == QLatin1String("hpfHz") || field == QLatin1String("lpfHz")) {
        const bool highPass = field == QLatin1String("hpfHz");
        // A Hz edit writes two places per section: the scalar word at the device address and the
        // copy in the section tail. For micA high-pass that is the mic hpf address and 322 + 10 =
        // 332.
        const int hz = crossoverHz(numberOf(value));
        for (const EditableEqSection *target : targets) {
            list.appendWord(highPass ? target->hpfAddress : target->lpfAddress, hz);
            list.appendWord(tailOffset(*target) + (highPass ? 10 : 2), hz);
        }
    } else if (field == QLatin1String("hpType") || field == QLatin1String("lpType")) {
        const bool highPass = field == QLatin1String("hpType");
        const QString label = value.toString();
        bool ok = false;
        // A type edit touches only the tail words, the low-pass type at +0 and the high-pass type
        // at +8. An unrecognised label rejects the whole edit before any patch is made.
        const quint16 word = presetCrossoverTypeWord(label, highPass, &ok);
        if (!ok)
            return rejected(QStringLiteral("Unknown verified crossover filter label: %1").arg(label));
        for (const EditableEqSection *target : targets)
            list.appendWord(tailOffset(*target) + (highPass ? 8 : 0), word);
    } else {
        // Any other crossover field is not handled.
        return notHandled();
    }
    return finishPatchList(file, list);
}

PresetEditResult serializeOutputEdit(const QByteArray &file, const QString &bus, const QString &field,
                                     const QVariant &value)
{
    // The buses start at 36, 56, 76 and 96, twenty bytes apart. Each field below sits at a fixed
    // distance from that base.
    int base = -1;
    if (bus == QLatin1String("main"))
        base = 36;
    else if (bus == QLatin1String("surround"))
        base = 56;
    else if (bus == QLatin1String("center"))
        base = 76;
    else if (bus == QLatin1String("sub"))
        base = 96;
    if (base < 0)
        return notHandled();
    // main and surround carry separate left and right volume bytes at base and base + 2, while
    // center and sub carry one at base. A field that does not fit the bus, such as lVolDb on
    // center, is not handled.
    const bool stereo = base == 36 || base == 56;
    const bool surround = base == 56;

    const double number = numberOf(value);
    PresetPatchList list;
    if ((field == QLatin1String("lVolDb") || field == QLatin1String("rVolDb")) && stereo) {
        list.appendByte(base + (field == QLatin1String("lVolDb") ? 0 : 2), halfDbByte(number));
    } else if (field == QLatin1String("outputVolDb") && !stereo) {
        list.appendByte(base, halfDbByte(number));
    } else if (field == QLatin1String("micDirect")) {
        list.appendByte(base + 4, offsetByte(number, 0));
    } else if (field == QLatin1String("musicLevel")) {
        list.appendByte(base + 6, offsetByte(number, 0));
    } else if (field == QLatin1String("reverbLevel")) {
        list.appendByte(base + 8, offsetByte(number, 0));
    } else if (field == QLatin1String("echoLevel")) {
        list.appendByte(base + 10, offsetByte(number, 0));
    } else if (field == QLatin1String("compThresholdDb")) {
        // The threshold is stored with an offset of 50, so -20 dB stores 30.
        list.appendByte(base + 12, offsetByte(number, 50));
    } else if (field == QLatin1String("compRatio")) {
        list.appendByte(base + 13, offsetByte(number, 0));
    } else if (field == QLatin1String("attackMs")) {
        list.appendByte(base + 14, offsetByte(number, 0));
    } else if (field == QLatin1String("releaseSec")) {
        list.appendByte(base + 15, tenthsByte(number));
    } else if (field == QLatin1String("lDelayMs") && surround) {
        // Delays are words at fixed addresses, not relative to base, and only the surround bus has
        // them.
        list.appendWord(216, wordValue(number));
    } else if (field == QLatin1String("rDelayMs") && surround) {
        list.appendWord(218, wordValue(number));
    } else {
        return notHandled();
    }
    return finishPatchList(file, list);
}

PresetEditResult serializeEffectEdit(const QByteArray &file, const QString &effect, const QString &field,
                                     const QVariant &value)
{
    // The value is read once as a number. Each field writes a single byte or word at a fixed
    // address.
    const double number = numberOf(value);
    PresetPatchList list;
    if (effect == QLatin1String("reverb")) {
        if (field == QLatin1String("level"))
            list.appendByte(116, offsetByte(number, 0));
        else if (field == QLatin1String("decayMs"))
            list.appendWord(200, wordValue(number));
        else if (field == QLatin1String("predelayMs"))
            list.appendWord(202, wordValue(number));
        else
            return notHandled();
    } else if (effect == QLatin1String("echo")) {
        if (field == QLatin1String("level"))
            list.appendByte(123, offsetByte(number, 0));
        else if (field == QLatin1String("repeat"))
            list.appendByte(124, offsetByte(number, 0));
        else if (field == QLatin1String("leftDelayMs"))
            list.appendWord(204, wordValue(number));
        else
            return notHandled();
    } else {
        return notHandled();
    }
    return finishPatchList(file, list);
}

PresetEditResult serializeScalarEdit(const QByteArray &file, const QString &path, const QVariant &value)
{
    // Each row writes one byte: the rounded value plus the row's offset, clamped to 0..255. Rows
    // are searched in order and the first match wins; two paths share address 32. For example, a
    // gain of -12 dB stores 0 and +12 dB stores 24, while uDiskRecordVol stores the value minus 1.
    static const struct
    {
        const char *path;
        int address;
        int offset;
    } offsetScalars[] = {
        {"system.topMusicVol", 8, 0},
        {"system.topMicVol", 9, 0},
        {"system.topEffectVol", 10, 0},
        {"system.musicInitVol", 11, 0},
        {"system.musicMaxVol", 12, 0},
        {"music.sourceRaw", 14, 0},
        {"music.key", 17, 7},
        {"system.micInitVol", 18, 0},
        {"system.micMaxVol", 19, 0},
        {"mic.micAVol", 20, 0},
        {"mic.micBVol", 21, 0},
        {"mic.noiseGateDb", 22, 81},
        {"mic.compThresholdDb", 23, 50},
        {"mic.compRatio", 24, 0},
        {"mic.attackMs", 25, 0},
        {"system.effectInitLevel", 29, 0},
        {"music.input1GainDb", 30, 12},
        {"music.input2GainDb", 31, 12},
        {"music.bluetoothGainDb", 32, 12},
        {"music.btGainDb", 32, 12},
        {"music.uDiskGainDb", 33, 12},
        {"music.digitalGainDb", 34, 12},
        {"system.uDiskRecordVol", 149, -1},
        {"system.usbRecordVol", 150, -1},
    };
    PresetPatchList list;
    bool found = false;
    for (const auto &scalar : offsetScalars) {
        if (path == QLatin1String(scalar.path)) {
            list.appendByte(scalar.address, offsetByte(numberOf(value), scalar.offset));
            found = true;
            break;
        }
    }
    if (!found) {
        if (path == QLatin1String("mic.releaseSec")) {
            list.appendByte(26, tenthsByte(numberOf(value)));
        } else if (path == QLatin1String("mic.fbxLevel")) {
            // The fbx level goes to both bytes 27 and 28 with the same value, clamped to 0..20.
            const int level = clampedInt(roundAway(numberOf(value)), 0, 20);
            list.appendByte(27, level);
            list.appendByte(28, level);
        } else if (path == QLatin1String("mic.eqLink")) {
            // Truth follows QVariant::toBool and is stored as 0 or 1.
            list.appendByte(146, value.toBool() ? 1 : 0);
        } else {
            return notHandled();
        }
    }
    return finishPatchList(file, list);
}

// The label is upper-cased and searched for a family and an order as substrings, with the pairs
// tried in table order; the code is the 1-based row. "HP Butter 18" matches row index 3, so the
// code is 4, giving 0x0404 for a high-pass edge. A label with no pair, such as "LR 12", gives code
// 0 and ok false.
quint16 presetCrossoverTypeWord(const QString &label, bool highPass, bool *ok)
{
    static const struct
    {
        const char *family;
        const char *order;
    } pairs[] = {{"BESSEL", "12"}, {"BUTTER", "12"}, {"BESSEL", "18"}, {"BUTTER", "18"},
                 {"BESSEL", "24"}, {"BUTTER", "24"}, {"LR", "24"}};
    const QString text = label.trimmed().toUpper();
    int code = 0;
    for (int i = 0; i < 7; ++i) {
        if (text.contains(QLatin1String(pairs[i].family)) && text.contains(QLatin1String(pairs[i].order))) {
            code = i + 1;
            break;
        }
    }
    if (ok)
        *ok = code != 0;
    return quint16((highPass ? 0x0400 : 0x0300) + code);
}

// Matches whole words only, on the trimmed, upper-cased label. Bell keeps a stored word of 0 to 3
// and replaces any other with 0, and the shelves map to fixed words. An unknown label returns the
// stored word with ok false.
quint16 peqTypeFromLabel(const QString &label, quint16 currentWord, bool *ok)
{
    const QString text = label.trimmed().toUpper();
    if (ok)
        *ok = true;
    if (text == QLatin1String("BELL") || text == QLatin1String("P") || text == QLatin1String("PEAK"))
        return currentWord <= 3 ? currentWord : 0x0000;
    if (text == QLatin1String("LOW SHELF") || text == QLatin1String("LS") || text == QLatin1String("LOWSHELF"))
        return 0x0100;
    if (text == QLatin1String("HIGH SHELF") || text == QLatin1String("HS") || text == QLatin1String("HIGHSHELF"))
        return 0x0200;
    if (ok)
        *ok = false;
    return currentWord;
}
