/*
 * Maps a state path to the preset-file offsets that an edit of that path may change, and generates
 * random paths, values and preset files from a FuzzInput. expectationFor tries band, crossover,
 * alias, output, effect and scalar forms in a fixed order, and the first match decides. It returns
 * an Expectation whose allowed set is filled through allow; band and crossover offsets come from
 * the static section table. The generators mix accepted names with near misses such as wrong case,
 * extra characters and unknown fields, so both recognized and rejected paths come out. fileFrom,
 * byteSum and differingOffsets build a 1144-byte file and compare two files byte by byte.
 */
#pragma once
// State paths and values for the edit serializer targets, and the file offsets each path
// may change, written out from the preset file layout independently of the serializer.
#include "FuzzSupport.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace fuzzpaths {

// One editable equalizer section: its bands start two bytes after fileOffset and take 8 bytes
// each, and hpfAddress and lpfAddress each name a 2-byte field outside the section.
struct Section
{
    const char *name;
    int fileOffset;
    int bands;
    int hpfAddress;
    int lpfAddress;
};

inline const QList<Section> &editableSections()
{
    // Function-local static, so the pointers that findSection returns and Expectation keeps stay
    // valid for the whole run; micA and micB share the addresses 152 and 154.
    static const QList<Section> table = {
        {"micA", 240, 10, 152, 154}, {"micB", 336, 10, 152, 154},    {"music", 432, 7, 156, 158},
        {"main", 504, 7, 160, 164},  {"surround", 648, 5, 168, 172}, {"center", 760, 5, 176, 180},
        {"sub", 872, 5, 184, 188},   {"reverb", 984, 5, 192, 194},   {"echo", 1040, 5, 196, 198},
    };
    return table;
}

inline const Section *findSection(const QString &name)
{
    // Exact, case-sensitive match, so "MUSIC" or "music " yields null, which callers treat as an
    // unknown section.
    for (const Section &s : editableSections())
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

// First offset after the section's bands, where its crossover fields begin; for micA it is 240 + 2
// + 8 * 10 = 322, and for main it is 504 + 2 + 56 = 562.
inline int tailOf(const Section &s)
{
    return s.fileOffset + 2 + 8 * s.bands;
}

// What a path may do to a 1144-byte file.
struct Expectation
{
    // True once the path is recognized; output, effect and scalar paths set it only if at least
    // one offset was allowed.
    bool handled = false;
    // Set for a band path on a known section whose index did not parse or is not below the
    // section's band count.
    bool bandOutOfRange = false;
    const Section *band = nullptr; // band edit: the section, with bandIndex
    qint64 bandIndex = -1;
    QList<const Section *> crossoverTargets; // crossover edit
    // True for hpfHz and hpType, false for lpfHz and lpType.
    bool crossoverHighPass = false;
    // True for hpType and lpType, which touch only a tail slot and not the filter address.
    bool crossoverType = false;
    QSet<int> allowed; // offsets the edit may change (the checksum byte comes on top)
};

// Adds width consecutive offsets from offset; since it is a set, offsets shared by two targets are
// stored once.
inline void allow(Expectation &e, int offset, int width)
{
    for (int i = 0; i < width; ++i)
        e.allowed.insert(offset + i);
}

inline void expectCrossover(Expectation &e, const QString &section, const QString &field)
{
    QList<const Section *> targets;
    // Any of the mic names edits both mic sections together; an unknown section leaves targets
    // empty.
    if (section == QLatin1String("mic") || section == QLatin1String("micA") || section == QLatin1String("micB"))
        targets = {findSection(QStringLiteral("micA")), findSection(QStringLiteral("micB"))};
    else if (const Section *s = findSection(section))
        targets = {s};
    const bool hp = field == QLatin1String("hpfHz") || field == QLatin1String("hpType");
    const bool lp = field == QLatin1String("lpfHz") || field == QLatin1String("lpType");
    // Unknown sections or fields outside the four names return with handled still false.
    if (targets.isEmpty() || (!hp && !lp))
        return;
    e.handled = true;
    e.crossoverTargets = targets;
    e.crossoverHighPass = hp;
    e.crossoverType = field.endsWith(QLatin1String("Type"));
    for (const Section *s : targets) {
        const int t = tailOf(*s);
        if (e.crossoverType) {
            // A type edit allows 2 bytes of the tail only, at t+8 for high pass and at t for low
            // pass; micA hpType gives 330 and 331.
            allow(e, hp ? t + 8 : t, 2);
        } else {
            // A frequency edit allows the section's own filter address and a tail slot at t+10
            // (high) or t+2 (low): micA hpfHz gives 152, 153, 332 and 333, and micB adds 428 and
            // 429 from its tail 418.
            allow(e, hp ? s->hpfAddress : s->lpfAddress, 2);
            allow(e, hp ? t + 10 : t + 2, 2);
        }
    }
}

// A path that matches no pattern, or matches with an unknown field, comes back with handled false
// and nothing allowed.
inline Expectation expectationFor(const QString &path)
{
    // The dispatch patterns, in their order.
    static const QRegularExpression bandPattern(QStringLiteral("^eq\\.([^.]+)\\.bands\\.(\\d+)$"));
    static const QRegularExpression crossoverPattern(
        QStringLiteral("^eq\\.([^.]+)\\.crossover\\.(hpfHz|lpfHz|hpType|lpType)$"));
    static const QRegularExpression outputPattern(QStringLiteral("^outputs\\.(main|surround|center|sub)\\.([^.]+)$"));
    static const QRegularExpression effectPattern(QStringLiteral("^effects\\.(reverb|echo)\\.([^.]+)$"));

    Expectation e;
    QRegularExpressionMatch m = bandPattern.match(path);
    if (m.hasMatch()) {
        const Section *s = findSection(m.captured(1));
        if (!s)
            return e;
        e.handled = true;
        bool ok = false;
        // \d+ admits no sign, so the index is never negative; leading zeros parse away, so
        // "eq.micA.bands.0003" is index 3.
        const qint64 index = m.captured(2).toLongLong(&ok);
        // Digits too many for any integer are out of range as well.
        if (!ok || index >= s->bands) {
            e.bandOutOfRange = true;
            return e;
        }
        e.band = s;
        e.bandIndex = index;
        // Band i covers 8 bytes from fileOffset + 2 + 8*i, so eq.micA.bands.3 allows 266 through
        // 273; index is already below bands here, so the int cast keeps its value.
        allow(e, s->fileOffset + 8 * int(index) + 2, 8);
        return e;
    }
    m = crossoverPattern.match(path);
    if (m.hasMatch()) {
        expectCrossover(e, m.captured(1), m.captured(2));
        return e;
    }
    // Checked before the output and effect patterns, because "outputs.sub.hpfHz" and
    // "effects.reverb.hpfHz" would also match those, find no field there and end unhandled.
    static const QStringList aliases = {"mic.hpfHz",
                                        "mic.lpfHz",
                                        "outputs.sub.hpfHz",
                                        "outputs.sub.lpfHz",
                                        "effects.reverb.hpfHz",
                                        "effects.reverb.lpfHz",
                                        "effects.echo.hpfHz",
                                        "effects.echo.lpfHz"};
    if (aliases.contains(path)) {
        // The next-to-last segment names the section ("mic", "sub", "reverb", "echo") and the last
        // segment is the field.
        const QString head = path.section(QLatin1Char('.'), -2, -2);
        expectCrossover(e, head == QLatin1String("mic") ? QStringLiteral("mic") : head,
                        path.section(QLatin1Char('.'), -1));
        return e;
    }
    m = outputPattern.match(path);
    if (m.hasMatch()) {
        const QString bus = m.captured(1);
        const QString field = m.captured(2);
        // Each bus has a block at its own base, and its fields are 1-byte offsets from it, so
        // outputs.center.echoLevel allows 76 + 10 = 86.
        const int base = bus == QLatin1String("main")       ? 36
                         : bus == QLatin1String("surround") ? 56
                         : bus == QLatin1String("center")   ? 76
                                                            : 96;
        // Stereo buses have lVolDb at base and rVolDb at base+2, while the others have a single
        // outputVolDb at base; lVolDb on center therefore allows nothing and stays unhandled.
        const bool stereo = bus == QLatin1String("main") || bus == QLatin1String("surround");
        static const QList<QPair<QString, int>> common = {
            {"micDirect", 4},        {"musicLevel", 6}, {"reverbLevel", 8}, {"echoLevel", 10},
            {"compThresholdDb", 12}, {"compRatio", 13}, {"attackMs", 14},   {"releaseSec", 15}};
        for (const auto &entry : common)
            if (field == entry.first)
                allow(e, base + entry.second, 1);
        if (stereo && field == QLatin1String("lVolDb"))
            allow(e, base, 1);
        if (stereo && field == QLatin1String("rVolDb"))
            allow(e, base + 2, 1);
        if (!stereo && field == QLatin1String("outputVolDb"))
            allow(e, base, 1);
        // The surround delays are 2-byte fields at fixed offsets outside the bus block.
        if (bus == QLatin1String("surround") && field == QLatin1String("lDelayMs"))
            allow(e, 216, 2);
        if (bus == QLatin1String("surround") && field == QLatin1String("rDelayMs"))
            allow(e, 218, 2);
        e.handled = !e.allowed.isEmpty();
        return e;
    }
    m = effectPattern.match(path);
    if (m.hasMatch()) {
        const bool reverb = m.captured(1) == QLatin1String("reverb");
        const QString field = m.captured(2);
        // Only the fields listed for the given effect allow anything: level, decayMs and
        // predelayMs for reverb, and level, repeat and leftDelayMs for echo.
        if (field == QLatin1String("level"))
            allow(e, reverb ? 116 : 123, 1);
        else if (reverb && field == QLatin1String("decayMs"))
            allow(e, 200, 2);
        else if (reverb && field == QLatin1String("predelayMs"))
            allow(e, 202, 2);
        else if (!reverb && field == QLatin1String("repeat"))
            allow(e, 124, 1);
        else if (!reverb && field == QLatin1String("leftDelayMs"))
            allow(e, 204, 2);
        e.handled = !e.allowed.isEmpty();
        return e;
    }
    // Whole-path matches to single bytes; bluetoothGainDb and btGainDb both name offset 32.
    static const QList<QPair<QString, int>> scalars = {{"system.topMusicVol", 8},
                                                       {"system.topMicVol", 9},
                                                       {"system.topEffectVol", 10},
                                                       {"system.musicInitVol", 11},
                                                       {"system.musicMaxVol", 12},
                                                       {"music.sourceRaw", 14},
                                                       {"music.key", 17},
                                                       {"system.micInitVol", 18},
                                                       {"system.micMaxVol", 19},
                                                       {"mic.micAVol", 20},
                                                       {"mic.micBVol", 21},
                                                       {"mic.noiseGateDb", 22},
                                                       {"mic.compThresholdDb", 23},
                                                       {"mic.compRatio", 24},
                                                       {"mic.attackMs", 25},
                                                       {"mic.releaseSec", 26},
                                                       {"system.effectInitLevel", 29},
                                                       {"music.input1GainDb", 30},
                                                       {"music.input2GainDb", 31},
                                                       {"music.bluetoothGainDb", 32},
                                                       {"music.btGainDb", 32},
                                                       {"music.uDiskGainDb", 33},
                                                       {"music.digitalGainDb", 34},
                                                       {"mic.eqLink", 146},
                                                       {"system.uDiskRecordVol", 149},
                                                       {"system.usbRecordVol", 150}};
    for (const auto &entry : scalars)
        if (path == entry.first)
            allow(e, entry.second, 1);
    // fbxLevel is the only scalar that spans two bytes, 27 and 28.
    if (path == QLatin1String("mic.fbxLevel"))
        allow(e, 27, 2);
    // Unknown paths, including "" or a wrong-case name, reach here with nothing allowed.
    e.handled = !e.allowed.isEmpty();
    return e;
}

inline QString text(FuzzInput &in, int max)
{
    // Latin-1 turns each byte into one character; the count comes from one input byte modulo
    // max+1, so the text may be empty.
    return QString::fromLatin1(in.bytes(max));
}

inline QString sectionName(FuzzInput &in)
{
    static const char *const names[] = {"micA",   "micB", "music", "main",    "surround", "center", "sub",
                                        "reverb", "echo", "mic",   "mainAlt", "subAlt",   "MUSIC",  "music "};
    // One time in eight the name is raw input text; otherwise it is a table entry, where the last
    // five are near misses ("mic" is accepted only in crossover paths).
    if (in.byte() % 8 == 0)
        return text(in, 10);
    return QLatin1String(in.pick(names));
}

inline QString randomPath(FuzzInput &in)
{
    static const char *const crossoverFields[] = {"hpfHz", "lpfHz", "hpType", "lpType", "hpfhz", "q"};
    static const char *const aliases[] = {"mic.hpfHz",
                                          "mic.lpfHz",
                                          "outputs.sub.hpfHz",
                                          "outputs.sub.lpfHz",
                                          "effects.reverb.hpfHz",
                                          "effects.reverb.lpfHz",
                                          "effects.echo.hpfHz",
                                          "effects.echo.lpfHz",
                                          "outputs.main.hpfHz",
                                          "effects.echo.hpType",
                                          "mic.hpType"};
    static const char *const buses[] = {"main", "surround", "center", "sub", "Main", "sub2"};
    static const char *const outputFields[] = {"lVolDb",     "rVolDb",      "outputVolDb", "micDirect",
                                               "musicLevel", "reverbLevel", "echoLevel",   "compThresholdDb",
                                               "compRatio",  "attackMs",    "releaseSec",  "lDelayMs",
                                               "rDelayMs",   "hpfHz",       "lpfHz",       "delay"};
    static const char *const effectFields[] = {"level", "decayMs", "predelayMs", "repeat", "leftDelayMs", "hpfHz", "x"};
    static const char *const scalars[] = {"system.topMusicVol",  "system.topMicVol",      "system.topEffectVol",
                                          "system.musicInitVol", "system.musicMaxVol",    "music.sourceRaw",
                                          "music.key",           "system.micInitVol",     "system.micMaxVol",
                                          "mic.micAVol",         "mic.micBVol",           "mic.noiseGateDb",
                                          "mic.compThresholdDb", "mic.compRatio",         "mic.attackMs",
                                          "mic.releaseSec",      "mic.fbxLevel",          "system.effectInitLevel",
                                          "music.input1GainDb",  "music.input2GainDb",    "music.bluetoothGainDb",
                                          "music.btGainDb",      "music.uDiskGainDb",     "music.digitalGainDb",
                                          "mic.eqLink",          "system.uDiskRecordVol", "system.usbRecordVol",
                                          "music.bassDb",        "music.noiseGateDb",     "",
                                          "system.topmusicvol"};
    // Values 5 and 6 both pick a scalar path, so those come up twice as often as the other shapes,
    // and 7 gives up to 40 bytes of raw text.
    switch (in.byte() % 8) {
    case 0: {
        QString index;
        // Indices 0-11 cover valid and just-past-the-end bands for 5-, 7- and 10-band sections; a
        // 16-bit word is mostly far out of range, and the padded form parses to a small value.
        switch (in.byte() % 4) {
        case 0:
            index = QString::number(in.byte() % 12);
            break;
        case 1:
            index = QString::number(in.word());
            break;
        case 2: // leading zeros or more digits than any integer holds
            index = QString(in.byte() % 40 + 1, QLatin1Char('0')) + QString::number(in.byte() % 12);
            break;
        default:
            // An 11-digit index that parses as qint64 but exceeds every band count, so it reaches
            // bandOutOfRange after a successful parse.
            index = QStringLiteral("4294967296") + QString::number(in.byte() % 10);
            break;
        }
        return QStringLiteral("eq.%1.bands.%2").arg(sectionName(in), index);
    }
    case 1:
        // The table mixes the four accepted fields with "hpfhz" and "q", which the crossover
        // pattern rejects.
        return QStringLiteral("eq.%1.crossover.%2").arg(sectionName(in), QLatin1String(in.pick(crossoverFields)));
    case 2:
        // The last three entries are not aliases in expectationFor; they fall through to the later
        // checks and end unhandled.
        return QLatin1String(in.pick(aliases));
    case 3:
        // "Main" and "sub2" fail the bus pattern, while "delay", or hpfHz on a bus other than sub,
        // matches it but allows nothing.
        return QStringLiteral("outputs.%1.%2").arg(QLatin1String(in.pick(buses)), QLatin1String(in.pick(outputFields)));
    case 4:
        return QStringLiteral("effects.%1.%2")
            .arg(in.byte() % 2 ? QStringLiteral("reverb") : QStringLiteral("echo"),
                 QLatin1String(in.pick(effectFields)));
    case 5:
    case 6:
        // Includes an empty path and the wrong-case "system.topmusicvol", both unhandled.
        return QLatin1String(in.pick(scalars));
    default:
        return text(in, 40);
    }
}

inline QVariant randomScalar(FuzzInput &in)
{
    static const char *const labels[] = {
        "HP Butter 24", "LP LR 24",     "Bypass", "HP Bypass", "BELL",     "P",     "peak", "LS",
        " low shelf ",  "HIGHSHELF",    "hs",     "Bessel 12", "butter18", "LR24",  "12.5", "-3",
        "HP Bessel 18", "lp butter 12", "",       "nan",       "1e308",    "SHELF", "LR 12"};
    switch (in.byte() % 9) {
    case 0:
    case 1:
        return in.number();
    case 2:
        // Two words form a 32-bit value with the first as the low half, and the qint32 cast lets
        // it come out negative.
        return int(qint32(uint32_t(in.word()) | (uint32_t(in.word()) << 16)));
    case 3:
        return bool(in.byte() & 1);
    case 4:
        return QString::fromLatin1(in.pick(labels));
    case 5:
        return text(in, 16);
    case 6:
        return QVariant();
    case 7:
        // A 16-bit word shifted by at most 47 stays within bit 62, so the qlonglong result is
        // never negative.
        return qlonglong(in.word()) << (in.byte() % 48);
    default:
        return in.bytes(8);
    }
}

inline QVariant randomValue(FuzzInput &in)
{
    switch (in.byte() % 4) {
    case 0: {
        static const char *const keys[] = {"frequency", "gain", "q", "type", "Frequency", "freq"};
        QVariantMap map;
        // Zero to five inserts with keys from six variants; a repeated key overwrites, so the map
        // may hold fewer entries than inserts.
        for (int n = in.byte() % 6; n > 0; --n)
            map.insert(QLatin1String(in.pick(keys)), randomScalar(in));
        return map;
    }
    case 1:
        return QVariantList{randomScalar(in), randomScalar(in)};
    // Cases 2 and 3 both land here, so half of all values are plain scalars.
    default:
        return randomScalar(in);
    }
}

// The rest of the input as a preset file: mostly resized to 1144 bytes and often made
// valid, sometimes left at its own size.
inline QByteArray fileFrom(FuzzInput &in)
{
    // Read before rest() takes the remainder, so the mode byte never becomes part of the file.
    const uint8_t mode = in.byte();
    QByteArray file = in.rest();
    // One mode in eight keeps the input's own size, even empty.
    if (mode % 8 == 7)
        return file;
    // Longer input is cut to 1144 bytes and shorter input is padded with zeros.
    file = file.left(1144);
    file.append(QByteArray(1144 - file.size(), '\0'));
    // Byte 1141 is zeroed first so its old value stays out of the sum, then set to the negated sum
    // so all bytes add to 0 modulo 256; if the others sum to 0x30, it becomes 0xD0.
    if (mode & 0x10) {
        file[1141] = 0;
        quint8 sum = 0;
        for (char c : file)
            sum = quint8(sum + quint8(c));
        file[1141] = char(quint8(-sum));
    }
    return file;
}

// Sum modulo 256; it is 0 for an empty array and for a file fixed up by fileFrom.
inline quint8 byteSum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    return sum;
}

// Only the common prefix is compared, so extra bytes in the longer array are not reported; offsets
// come out ascending.
inline QList<int> differingOffsets(const QByteArray &a, const QByteArray &b)
{
    QList<int> out;
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out << i;
    return out;
}

} // namespace fuzzpaths
