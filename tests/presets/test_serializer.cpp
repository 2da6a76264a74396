/*
 * Tests the preset patch layer and the edit serializer, which turns a state path and a value into
 * byte writes on a 0x0478-byte preset file. Fixed cases pin the offsets, clamping, rounding, label
 * parsing and exact error texts. Three expect helpers sort every result into accepted, rejected or
 * not handled, each with its own rules on bytes, error text and changedOffsets. The last test runs
 * thousands of random paths and values against allowedOffsets, a layout table written apart from
 * the serializer. It requires that only the bytes listed there and the checksum byte at 1141 ever
 * change.
 */
#include "PresetTestFiles.h"
#include "presets/PresetCodec.h"
#include "presets/PresetEditSerializer.h"

#include <QRandomGenerator>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>

using namespace presettest;

namespace {

QByteArray source()
{
    // Built-in file 0 is the baseline for most fixed cases; facts asserted against it, such as
    // byte 17 holding 7, depend on its content.
    return builtIn(0);
}

int byteAt(const QByteArray &bytes, int offset)
{
    // QByteArray::at returns char, which may be signed; the cast to quint8 yields 0..255.
    return quint8(bytes.at(offset));
}

// Returns the differing offsets in ascending order, and b must be at least as long as a. Tests
// compare this list directly with changedOffsets, so the serializer's list must come in the same
// order.
QList<int> diff(const QByteArray &a, const QByteArray &b)
{
    QList<int> offsets;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            offsets.append(i);
    }
    return offsets;
}

void expectAccepted(const PresetEditResult &result)
{
    // Accepted means handled, ok, no error text, and a result that passes isValidPresetFile, so
    // the checksum must stay consistent with the edit.
    EXPECT_TRUE(result.handled);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(isValidPresetFile(result.bytes));
}

void expectRejected(const PresetEditResult &result, const QString &error)
{
    // A rejection carries the exact error text and returns neither bytes nor changed offsets.
    EXPECT_TRUE(result.handled);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, error);
    EXPECT_TRUE(result.bytes.isEmpty());
    EXPECT_TRUE(result.changedOffsets.isEmpty());
}

void expectNotHandled(const PresetEditResult &result)
{
    // Not handled differs from rejected: the path lies outside the serializer's table, so no error
    // is raised and nothing is returned.
    EXPECT_FALSE(result.handled);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(result.bytes.isEmpty());
    EXPECT_TRUE(result.changedOffsets.isEmpty());
}

QVariantMap bandValue(QVariant frequency, QVariant gain, QVariant q, QVariant type)
{
    // An invalid QVariant leaves that key out, so callers pass {} to model a band map with missing
    // fields.
    QVariantMap map;
    if (frequency.isValid())
        map.insert("frequency", frequency);
    if (gain.isValid())
        map.insert("gain", gain);
    if (q.isValid())
        map.insert("q", q);
    if (type.isValid())
        map.insert("type", type);
    return map;
}

} // namespace

TEST(PresetPatches, ApplicationChecksSizeRangeAndWhitelist)
{
    const QByteArray file = source();
    PresetPatchList list;
    // appendByte adds 1143 to the whitelist. With the last argument true, checksum byte 1141 is
    // rewritten as well and reported with it, in ascending order.
    list.appendByte(1143, 7);
    PresetPatchResult result = applyPresetPatches(file, list.patches, list.whitelist, true);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.changedOffsets, (QList<int>{1141, 1143}));
    EXPECT_TRUE(isValidPresetFile(result.bytes));

    // Each case fails for one reason. 1144 is one past the end of the 1144-byte file, a 3-byte
    // patch at 1142 runs past the end, and -1 lies before the start. The 2-byte patch at 16 also
    // writes 17, which is not whitelisted, and 600 is not whitelisted though 8 is. The last two
    // files have the wrong size. The error names the first offending byte.
    struct Case
    {
        QList<PresetPatch> patches;
        QSet<int> whitelist;
        QByteArray file;
        QString error;
    } cases[] = {
        {{{1144, QByteArray(1, 'x')}}, {1144}, file, "Patch at 0x0478 is outside the preset file."},
        {{{1142, QByteArray(3, 'x')}}, {1142, 1143, 1144}, file, "Patch at 0x0476 is outside the preset file."},
        {{{-1, QByteArray(1, 'x')}}, {-1}, file, "Patch at 0x-001 is outside the preset file."},
        {{{16, QByteArray(2, 'x')}}, {16}, file, "Offset 0x0011 is not in the explicit patch whitelist."},
        {{{8, QByteArray(1, 'x')}, {600, QByteArray(1, 'y')}},
         {8},
         file,
         "Offset 0x0258 is not in the explicit patch whitelist."},
        {{}, {}, file.left(1000), "Expected 0x0478-byte .t388 file, got 1000 bytes."},
        {{}, {}, file + "x", "Expected 0x0478-byte .t388 file, got 1145 bytes."},
    };
    for (const Case &c : cases) {
        // Any failure returns no bytes and no changed offsets.
        const PresetPatchResult r = applyPresetPatches(c.file, c.patches, c.whitelist, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.bytes.isEmpty());
        EXPECT_TRUE(r.changedOffsets.isEmpty());
    }

    // Later patches overwrite earlier ones; without the fix the checksum byte stays.
    PresetPatchList twice;
    twice.appendByte(8, 1);
    twice.appendByte(8, 2);
    // With false the checksum byte is left alone, so byte 1141 matches the source. Offset 8 is
    // reported once although it was patched twice.
    result = applyPresetPatches(file, twice.patches, twice.whitelist, false);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(byteAt(result.bytes, 8), 2);
    EXPECT_EQ(result.changedOffsets, QList<int>{8});
    EXPECT_EQ(result.bytes.at(1141), file.at(1141));
}

// Words clamp to 0..65535 and bytes to 0..255 before encoding, so 70000 becomes ffff and -1
// becomes 00. Every byte a patch covers enters the whitelist: two per word and one per byte of raw
// data.
TEST(PresetPatches, ListDeclaresEveryWrittenOffsetAndClamps)
{
    PresetPatchList list;
    list.appendWord(200, 70000);
    list.appendWord(300, -5);
    list.appendByte(20, 300);
    list.appendByte(21, -1);
    list.appendPatch(400, QByteArray("abc"));
    EXPECT_EQ(list.whitelist, (QSet<int>{200, 201, 300, 301, 20, 21, 400, 401, 402}));
    ASSERT_EQ(list.patches.size(), 5);
    EXPECT_EQ(list.patches[0].bytes.toHex(), QByteArray("ffff"));
    EXPECT_EQ(list.patches[1].bytes.toHex(), QByteArray("0000"));
    EXPECT_EQ(list.patches[2].bytes.toHex(), QByteArray("ff"));
    EXPECT_EQ(list.patches[3].bytes.toHex(), QByteArray("00"));
}

// offsetByte stores value plus offset, clamped to 0..255. halfDbByte maps 0 dB to 75 and moves one
// step per 0.5 dB, so 2.5 dB is 80, -37.5 dB is 0 and 90 dB is 255.
TEST(PresetSerializer, ConversionHelpers)
{
    struct Case
    {
        double value;
        int offset;
        int offsetResult;
        int halfDb;
    } cases[] = {
        {0, 0, 0, 75},       {2.5, 0, 3, 80},      {-2.5, 10, 7, 70},  {-6, 0, 0, 63},
        {-6.25, 81, 75, 63}, {-40, 50, 10, 0},     {300, 0, 255, 255}, {-37.5, 0, 0, 0},
        {90, 0, 90, 255},    {1e300, 0, 255, 255}, {-1e300, 0, 0, 0},  {0.49, -1, 0, 76},
    };
    // The table pins the rounding: 2.5 with offset 0 gives 3, -2.5 with offset 10 gives 7, and
    // -6.25 dB in half-dB steps gives 63.
    for (const Case &c : cases) {
        EXPECT_EQ(offsetByte(c.value, c.offset), c.offsetResult) << c.value;
        EXPECT_EQ(halfDbByte(c.value), c.halfDb) << c.value;
    }
    EXPECT_EQ(offsetByte(std::numeric_limits<double>::infinity(), 0), 255);
    // A NaN value falls back to the offset alone, here 7, while infinity clamps to 255.
    EXPECT_EQ(offsetByte(std::numeric_limits<double>::quiet_NaN(), 7), 7);
}

TEST(PresetSerializer, LabelConversions)
{
    // The high byte is 0x04 for the high-pass edge and 0x03 for low-pass. It is chosen by
    // highPass, never by the label's prefix, so "LP Butter 24" with highPass true gives 0x0406.
    // The low byte numbers the filters 1..7 as Bessel 12, Butter 12, Bessel 18, Butter 18, Bessel
    // 24, Butter 24, LR 24. Case and spaces are ignored ("lr24"), and an unknown label gives low
    // byte 0 with ok false.
    struct Crossover
    {
        const char *label;
        bool highPass;
        bool ok;
        quint16 word;
    } crossovers[] = {
        {"HP Bessel 12", true, true, 0x0401}, {"LP Butter 12", false, true, 0x0302},
        {"bessel 18", true, true, 0x0403},    {" Butter 18 ", false, true, 0x0304},
        {"HP Bessel 24", true, true, 0x0405}, {"LP Butter 24", true, true, 0x0406},
        {"HP LR 24", false, true, 0x0307},    {"lr24", true, true, 0x0407},
        {"Bypass", true, false, 0x0400},      {"HP LR 12", true, false, 0x0400},
        {"", false, false, 0x0300},           {"BUTTER 12 BESSEL", true, true, 0x0401},
    };
    for (const Crossover &c : crossovers) {
        // ok starts opposite to the expected result, so the check proves the function sets it on
        // success and failure alike.
        bool ok = !c.ok;
        EXPECT_EQ(presetCrossoverTypeWord(c.label, c.highPass, &ok), c.word) << c.label;
        EXPECT_EQ(ok, c.ok) << c.label;
    }

    // Bell labels keep a current word of 1 to 3 and otherwise give 0x0000; shelves give 0x0100 for
    // low and 0x0200 for high. An unknown label returns the current word with ok false. "LOW
    // SHELF" with two spaces is unknown, although "LowShelf" is accepted.
    struct Band
    {
        const char *label;
        quint16 current;
        bool ok;
        quint16 word;
    } bands[] = {
        {"BELL", 0x0002, true, 0x0002}, {"p", 0x0003, true, 0x0003},         {" peak ", 0x0100, true, 0x0000},
        {"BELL", 0x0004, true, 0x0000}, {"LOW SHELF", 0x0000, true, 0x0100}, {"ls", 0x0200, true, 0x0100},
        {"LowShelf", 0, true, 0x0100},  {"HIGH SHELF", 0, true, 0x0200},     {"hs", 0x0100, true, 0x0200},
        {"highshelf", 0, true, 0x0200}, {"NOTCH", 0x0001, false, 0x0001},    {"LOW  SHELF", 0, false, 0},
    };
    for (const Band &c : bands) {
        bool ok = !c.ok;
        EXPECT_EQ(peqTypeFromLabel(c.label, c.current, &ok), c.word) << c.label;
        EXPECT_EQ(ok, c.ok) << c.label;
    }
}

TEST(PresetSerializer, UnchangedValueLeavesTheFileAsItWas)
{
    QByteArray file = source();
    // The stored byte minus offset 7 is the key the file already holds (stored 7 means key 0), so
    // this edit writes an equal byte.
    const int key = byteAt(file, 17) - 7;
    PresetEditResult result = serializeStateEdit(file, "music.key", key);
    expectAccepted(result);
    EXPECT_EQ(result.bytes, file);
    EXPECT_TRUE(result.changedOffsets.isEmpty());

    // Even a file with a wrong checksum keeps its checksum byte when nothing changes.
    file[600] = char(file.at(600) + 1);
    result = serializeStateEdit(file, "music.key", key);
    // Only ok is checked here, not expectAccepted: the returned file keeps the wrong checksum and
    // would fail isValidPresetFile.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.bytes, file);
    EXPECT_TRUE(result.changedOffsets.isEmpty());
}

TEST(PresetSerializer, MusicKeyWritesOffsetAndChecksum)
{
    const QByteArray file = source();
    // Stored 7 is key 0 under offset 7, so key 3 stores 10.
    ASSERT_EQ(byteAt(file, 17), 7);
    const PresetEditResult result = serializeStateEdit(file, "music.key", 3);
    expectAccepted(result);
    EXPECT_EQ(byteAt(result.bytes, 17), 10);
    // The checksum byte moves by the opposite amount, 3 down modulo 256, balancing the +3 at byte
    // 17.
    EXPECT_EQ(byteAt(result.bytes, 1141), (byteAt(file, 1141) - 3) & 0xFF);
    EXPECT_EQ(result.changedOffsets, (QList<int>{17, 1141}));
}

TEST(PresetSerializer, CrossoverFrequencies)
{
    const QByteArray file = source();
    // offsets lists every word the edit must set to word. Mic paths write three words: the shared
    // scalar word (152 or 154) and one in the tail of each mic section (micA 332/324, micB
    // 428/420). Other sections write their scalar word plus one tail word.
    struct Case
    {
        const char *path;
        QVariant value;
        QList<int> offsets;
        int word;
    } cases[] = {
        {"eq.micA.crossover.hpfHz", 100, {152, 332, 428}, 100},
        {"eq.micB.crossover.hpfHz", 99.5, {152, 332, 428}, 100},
        {"mic.lpfHz", 30000, {154, 324, 420}, 20000},
        {"mic.hpfHz", 5, {152, 332, 428}, 20},
        {"eq.music.crossover.lpfHz", 15000, {158, 492}, 15000},
        {"eq.main.crossover.hpfHz", 45, {160, 572}, 45},
        {"eq.surround.crossover.lpfHz", 9000, {172, 692}, 9000},
        {"eq.center.crossover.hpfHz", 120, {176, 812}, 120},
        {"outputs.sub.hpfHz", 33, {184, 924}, 33},
        {"outputs.sub.lpfHz", 110, {188, 916}, 110},
        {"eq.sub.crossover.lpfHz", 111, {188, 916}, 111},
        {"effects.reverb.hpfHz", 250, {192, 1036}, 250},
        {"effects.reverb.lpfHz", 9000, {194, 1028}, 9000},
        {"effects.echo.hpfHz", 650, {196, 1092}, 650},
        {"eq.echo.crossover.lpfHz", "4200", {198, 1084}, 4200},
    };
    // 99.5 rounds to 100, 30000 and 5 clamp to 20000 and 20, and the string "4200" parses as a
    // number.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const PresetEditResult result = serializeStateEdit(file, c.path, c.value);
        expectAccepted(result);
        for (int offset : c.offsets)
            EXPECT_EQ(word(result.bytes, offset), c.word) << offset;
        // Any changed byte must be the checksum or one of the two bytes of a listed word.
        for (int offset : result.changedOffsets) {
            const bool declared = offset == 1141 || std::any_of(c.offsets.begin(), c.offsets.end(), [&](int o) {
                                      return offset == o || offset == o + 1;
                                  });
            EXPECT_TRUE(declared) << offset;
        }
    }
}

TEST(PresetSerializer, CrossoverTypes)
{
    const QByteArray file = source();
    // The field picks the edge. An hpType labelled LP still gets 0x04xx at the music tail's hpType
    // word 498, and the scalar frequency word 156 is left as it was.
    PresetEditResult result = serializeStateEdit(file, "eq.music.crossover.hpType", "LP Butter 24");
    expectAccepted(result);
    EXPECT_EQ(word(result.bytes, 498), 0x0406);
    EXPECT_EQ(word(result.bytes, 156), word(file, 156));

    // lpType lands at the tail start 490 with high byte 0x03.
    result = serializeStateEdit(file, "eq.music.crossover.lpType", "HP Bessel 18");
    expectAccepted(result);
    EXPECT_EQ(word(result.bytes, 490), 0x0303);

    // Mic types go into both tails; the scalar block carries no type.
    result = serializeStateEdit(file, "eq.micB.crossover.hpType", "HP Butter 12");
    expectAccepted(result);
    EXPECT_EQ(word(result.bytes, 330), 0x0402);
    EXPECT_EQ(word(result.bytes, 426), 0x0402);
    // Only the low bytes 330 and 426 differ, so the high bytes already held 0x04 in the source.
    EXPECT_EQ(diff(file, result.bytes), (QList<int>{330, 426, 1141}));

    // Labels outside the seven filters are rejected, and the message quotes the label unchanged,
    // spaces included.
    for (const char *label : {"Bypass", " HP bypass ", "", "LR 12"}) {
        result = serializeStateEdit(file, "eq.music.crossover.hpType", label);
        expectRejected(result, QString("Unknown verified crossover filter label: %1").arg(label));
    }
    // Alt sections, unknown crossover fields and output buses other than sub have no crossover
    // place, so these paths are not handled rather than rejected.
    expectNotHandled(serializeStateEdit(file, "eq.mainAlt.crossover.hpType", "HP LR 24"));
    expectNotHandled(serializeStateEdit(file, "eq.mainAlt.crossover.hpfHz", 100));
    expectNotHandled(serializeStateEdit(file, "eq.music.crossover.qFactor", 100));
    expectNotHandled(serializeStateEdit(file, "outputs.main.hpfHz", 100));
    expectNotHandled(serializeStateEdit(file, "outputs.center.lpfHz", 100));
    // serializeCrossoverEdit applies the same field check when called directly.
    EXPECT_EQ(serializeCrossoverEdit(file, "music", "q", 1).handled, false);
}

TEST(PresetSerializer, BandEdits)
{
    QByteArray file = source();
    // music band 2: o = 432 + 16 = 448, words at 450 (type), 452, 454, 456.
    putWord(file, 450, 0x0100);
    putWord(file, 452, 315);
    putWord(file, 454, 14);
    putWord(file, 456, -25);
    fixPresetChecksum(file);

    // q and gain are stored in tenths (q 2.0 is 20, gain 1.25 rounds to 13). Frequency clamps to
    // 20..20000, q to 1..300 and gain to -240..240. Missing map fields keep their stored words,
    // but a missing type or a non-map value still writes bell 0x0000, since stored 0x0100 is no
    // bell word. "abc" gives 0 while "2000" parses.
    struct Case
    {
        QVariant value;
        int type;
        int frequency;
        int q;
        int gain;
    } cases[] = {
        {bandValue(1000, 3.0, 2.0, "BELL"), 0x0000, 1000, 20, 30},
        {bandValue(25000, 30, 40, "LS"), 0x0100, 20000, 300, 240},
        {bandValue(5, -30, 0.05, "hs"), 0x0200, 20, 1, -240},
        {bandValue(1000.5, -0.05, 0.15, "PEAK"), 0x0000, 1001, 2, -1},
        {bandValue({}, 1.25, {}, {}), 0x0000, 315, 14, 13}, // missing type means bell
        {bandValue(400, {}, {}, "LOW SHELF"), 0x0100, 400, 14, -25},
        {QVariant(42), 0x0000, 315, 14, -25}, // no map: bell, other values kept
        {QVariant(), 0x0000, 315, 14, -25},
        {bandValue("2000", "abc", "3", "BELL"), 0x0000, 2000, 30, 0},
    };
    for (const Case &c : cases) {
        const PresetEditResult result = serializeStateEdit(file, "eq.music.bands.2", c.value);
        expectAccepted(result);
        EXPECT_EQ(word(result.bytes, 450), c.type);
        EXPECT_EQ(word(result.bytes, 452), c.frequency);
        EXPECT_EQ(word(result.bytes, 454), c.q);
        EXPECT_EQ(qint16(word(result.bytes, 456)), c.gain);
        // Writes stay within the band's eight bytes 450..457, plus the checksum.
        for (int offset : result.changedOffsets)
            EXPECT_TRUE((offset >= 450 && offset <= 457) || offset == 1141) << offset;
    }
    // Gain is a signed little-endian word: -240 is 0xFF10, stored as 10 ff.
    EXPECT_EQ(serializeStateEdit(file, "eq.music.bands.2", bandValue(0, -30, 1, "BELL")).bytes.mid(456, 2).toHex(),
              QByteArray("10ff"));

    // A bell word from 1 to 3 survives a bell label.
    putWord(file, 450, 0x0002);
    fixPresetChecksum(file);
    // 315 Hz, -2.5 dB and q 1.4 equal the stored 315, -25 and 14, and bell word 2 is kept, so no
    // byte changes.
    PresetEditResult result = serializeStateEdit(file, "eq.music.bands.2", bandValue(315, -2.5, 1.4, "PEAK"));
    expectAccepted(result);
    EXPECT_EQ(word(result.bytes, 450), 0x0002);
    EXPECT_TRUE(result.changedOffsets.isEmpty());

    // Last band of each section and the first band of micB lie where the table says.
    result = serializeStateEdit(file, "eq.micA.bands.9", bandValue(11111, 0, 1, "BELL"));
    expectAccepted(result);
    EXPECT_EQ(word(result.bytes, 240 + 72 + 4), 11111);
    // echo band 4 starts at 1040 + 2 + 32 = 1074, putting its frequency word at 1076.
    result = serializeStateEdit(file, "eq.echo.bands.4", bandValue(7777, 0, 1, "BELL"));
    expectAccepted(result);
    EXPECT_EQ(word(result.bytes, 1040 + 32 + 4), 7777);
    // micB band 0 starts at 338, putting its frequency word at 340.
    result = serializeStateEdit(file, "eq.micB.bands.0", bandValue(222, 0, 1, "BELL"));
    expectAccepted(result);
    EXPECT_EQ(word(result.bytes, 336 + 4), 222);

    // Music has seven bands, indexes 0..6. "05" is read and reported as 5, while an index too
    // large for an int is echoed as typed.
    expectRejected(serializeStateEdit(file, "eq.music.bands.7", bandValue(100, 0, 1, "BELL")),
                   "EQ band index out of range for music: 7");
    expectRejected(serializeStateEdit(file, "eq.sub.bands.05", QVariantMap()), "EQ band index out of range for sub: 5");
    expectRejected(serializeStateEdit(file, "eq.micA.bands.99999999999999999999", QVariantMap()),
                   "EQ band index out of range for micA: 99999999999999999999");
    // The unknown type text is quoted exactly, surrounding spaces kept.
    expectRejected(serializeStateEdit(file, "eq.music.bands.1", bandValue(100, 0, 1, "NOTCH")),
                   "Unknown verified PEQ type: NOTCH");
    expectRejected(serializeStateEdit(file, "eq.music.bands.1", bandValue(100, 0, 1, " notch ")),
                   "Unknown verified PEQ type:  notch ");
    // No band table exists for Alt sections or "mic", and section names are case-sensitive.
    expectNotHandled(serializeStateEdit(file, "eq.mainAlt.bands.0", QVariantMap()));
    expectNotHandled(serializeStateEdit(file, "eq.mic.bands.0", QVariantMap()));
    expectNotHandled(serializeStateEdit(file, "eq.Music.bands.0", QVariantMap()));
    // Not a band path: falls through to the scalar table and is not handled.
    expectNotHandled(serializeStateEdit(file, "eq.music.bands.-1", QVariantMap()));
}

TEST(PresetSerializer, OutputsEffectsAndScalars)
{
    const QByteArray file = source();
    // width 1 checks a byte and 2 a little-endian word. Volumes use half-dB steps (-6 dB is 63),
    // levels clamp to 0..255, and thresholds carry offset 50 (-12 becomes 38). Release times are
    // tenths (0.25 becomes 3), delays are clamped words (70000 becomes 65535), gains carry offset
    // 12 and record volumes offset -1 (50 becomes 49).
    struct Case
    {
        const char *path;
        QVariant value;
        int offset;
        int width;
        int expected;
    } cases[] = {
        {"outputs.main.lVolDb", -6, 36, 1, 63},
        {"outputs.main.lVolDb", -40, 36, 1, 0},
        {"outputs.main.rVolDb", 12, 38, 1, 99},
        {"outputs.surround.lVolDb", 0, 56, 1, 75},
        {"outputs.surround.rVolDb", -0.5, 58, 1, 74},
        {"outputs.center.outputVolDb", -3, 76, 1, 69},
        {"outputs.sub.outputVolDb", 1, 96, 1, 77},
        {"outputs.main.micDirect", 91, 40, 1, 91},
        {"outputs.surround.musicLevel", 85.5, 62, 1, 86},
        {"outputs.center.reverbLevel", 300, 84, 1, 255},
        {"outputs.sub.echoLevel", -4, 106, 1, 0},
        {"outputs.main.compThresholdDb", -3, 48, 1, 47},
        {"outputs.surround.compRatio", 100, 69, 1, 100},
        {"outputs.center.attackMs", 5, 90, 1, 5},
        {"outputs.sub.releaseSec", 0.25, 111, 1, 3},
        {"outputs.surround.lDelayMs", 12.5, 216, 2, 13},
        {"outputs.surround.lDelayMs", -3, 216, 2, 0},
        {"outputs.surround.rDelayMs", 70000, 218, 2, 65535},
        {"effects.reverb.level", 66, 116, 1, 66},
        {"effects.reverb.decayMs", 2500, 200, 2, 2500},
        {"effects.reverb.predelayMs", 33.4, 202, 2, 33},
        {"effects.echo.level", 44, 123, 1, 44},
        {"effects.echo.repeat", 55, 124, 1, 55},
        {"effects.echo.leftDelayMs", 321, 204, 2, 321},
        {"system.topMusicVol", 60, 8, 1, 60},
        {"system.topMicVol", 61, 9, 1, 61},
        {"system.topEffectVol", 62, 10, 1, 62},
        {"system.musicInitVol", 21, 11, 1, 21},
        {"system.musicMaxVol", 80, 12, 1, 80},
        {"music.sourceRaw", 4, 14, 1, 4},
        {"music.key", -7, 17, 1, 0},
        {"music.key", 5, 17, 1, 12},
        {"system.micInitVol", 22, 18, 1, 22},
        {"system.micMaxVol", 81, 19, 1, 81},
        {"mic.micAVol", 96, 20, 1, 96},
        {"mic.micBVol", 95, 21, 1, 95},
        {"mic.noiseGateDb", -60.5, 22, 1, 20},
        {"mic.compThresholdDb", -12, 23, 1, 38},
        {"mic.compRatio", 3, 24, 1, 3},
        {"mic.attackMs", 10, 25, 1, 10},
        {"mic.releaseSec", 0.2, 26, 1, 2},
        {"mic.releaseSec", 99, 26, 1, 255},
        {"system.effectInitLevel", 25, 29, 1, 25},
        {"music.input1GainDb", -12, 30, 1, 0},
        {"music.input2GainDb", 3, 31, 1, 15},
        {"music.bluetoothGainDb", 2, 32, 1, 14},
        {"music.btGainDb", -2, 32, 1, 10},
        {"music.uDiskGainDb", 0, 33, 1, 12},
        {"music.digitalGainDb", 12, 34, 1, 24},
        {"mic.eqLink", true, 146, 1, 1},
        {"mic.eqLink", false, 146, 1, 0},
        {"system.uDiskRecordVol", 50, 149, 1, 49},
        {"system.usbRecordVol", 0, 150, 1, 0},
        {"system.usbRecordVol", 4, 150, 1, 3},
        {"system.topMusicVol", "abc", 8, 1, 0},
        {"system.topMusicVol", "42", 8, 1, 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 = %2").arg(c.path, c.value.toString()).toStdString());
        const PresetEditResult result = serializeStateEdit(file, c.path, c.value);
        expectAccepted(result);
        const int written = c.width == 1 ? byteAt(result.bytes, c.offset) : word(result.bytes, c.offset);
        EXPECT_EQ(written, c.expected);
        // Nothing but the field's own bytes and the checksum may change.
        for (int offset : result.changedOffsets)
            EXPECT_TRUE(offset == 1141 || (offset >= c.offset && offset < c.offset + c.width)) << offset;
    }

    // fbxLevel writes the same value into both 27 and 28, capped at 20; 6.5 rounds to 7.
    PresetEditResult fbx = serializeStateEdit(file, "mic.fbxLevel", 25);
    expectAccepted(fbx);
    EXPECT_EQ(byteAt(fbx.bytes, 27), 20);
    EXPECT_EQ(byteAt(fbx.bytes, 28), 20);
    fbx = serializeStateEdit(file, "mic.fbxLevel", 6.5);
    EXPECT_EQ(byteAt(fbx.bytes, 27), 7);
    EXPECT_EQ(byteAt(fbx.bytes, 28), 7);

    // These paths lie outside the serializer's table, including lowercase, empty, bare-group and
    // over-long forms, so none is handled.
    for (const char *path :
         {"music.bassDb", "music.midDb", "music.midFreqHz", "music.trebleDb", "music.noiseGateDb",
          "outputs.main.outputVolDb", "outputs.main.lDelayMs", "outputs.center.lVolDb", "outputs.sub.rDelayMs",
          "outputs.front.micDirect", "effects.reverb.repeat", "effects.echo.decayMs", "effects.chorus.level",
          "system.topmusicvol", "", "mic", "system.topMusicVol.extra", "eq.music.hpfHz"}) {
        expectNotHandled(serializeStateEdit(file, path, 10));
    }
}

TEST(PresetSerializer, WrongSizeFileIsRejected)
{
    // 0 and 1000 bytes are too short and 1145 is one byte over 0x0478 = 1144. The size check comes
    // before the path is looked at.
    for (int size : {0, 1000, 1145}) {
        expectRejected(serializeStateEdit(QByteArray(size, '\0'), "music.key", 1),
                       "Edit persistence requires a loaded 0x0478-byte .t388 source.");
        // Even paths that have no place in a file are refused before dispatch.
        expectRejected(serializeStateEdit(QByteArray(size, '\0'), "music.bassDb", 1),
                       "Edit persistence requires a loaded 0x0478-byte .t388 source.");
    }
}

namespace {

// The offsets each state path may write, worked out independently of the serializer
// from the file layout; nullopt for a path the file has no place for.
struct SectionLayout
{
    QString name;
    // Start of the section; band i occupies the eight bytes from offset + 2 + 8 * i.
    int offset;
    // Band count; the crossover tail begins right after the last band.
    int bands;
    // Offset of the scalar high-pass frequency word; micA and micB share 152.
    int hpf;
    // Offset of the scalar low-pass frequency word; micA and micB share 154.
    int lpf;
};

const QList<SectionLayout> &editableLayouts()
{
    // Lists the editable sections only; Alt sections are absent, so layoutOf returns nullopt for
    // them.
    static const QList<SectionLayout> layouts = {
        {"micA", 240, 10, 152, 154}, {"micB", 336, 10, 152, 154},    {"music", 432, 7, 156, 158},
        {"main", 504, 7, 160, 164},  {"surround", 648, 5, 168, 172}, {"center", 760, 5, 176, 180},
        {"sub", 872, 5, 184, 188},   {"reverb", 984, 5, 192, 194},   {"echo", 1040, 5, 196, 198},
    };
    return layouts;
}

std::optional<SectionLayout> layoutOf(const QString &name)
{
    // Exact, case-sensitive name match, so "mic", "MUSIC" or an Alt name give nullopt.
    for (const SectionLayout &layout : editableLayouts()) {
        if (layout.name == name)
            return layout;
    }
    return std::nullopt;
}

// Three outcomes. nullopt marks a path the serializer must not handle, and an empty set marks a
// handled band path that must be rejected. Otherwise it returns the bytes the edit may write, not
// counting the checksum.
std::optional<std::set<int>> allowedOffsets(const QString &path)
{
    const QStringList parts = path.split('.');
    auto range = [](int from, int count) {
        std::set<int> out;
        for (int i = 0; i < count; ++i)
            out.insert(from + i);
        return out;
    };
    // mic, micA and micB resolve to both mic sections, since a mic crossover edit writes both;
    // merging their sets folds the shared scalar word into one entry.
    auto crossover = [&](const QString &section, const QString &field) -> std::optional<std::set<int>> {
        QList<SectionLayout> targets;
        if (section == "mic" || section == "micA" || section == "micB")
            targets = {*layoutOf("micA"), *layoutOf("micB")};
        else if (auto layout = layoutOf(section))
            targets = {*layout};
        else
            return std::nullopt;
        std::set<int> out;
        for (const SectionLayout &t : targets) {
            // tail is the first byte after the last band: lpType at +0, lpfHz at +2, hpType at +8
            // and hpfHz at +10. For music, 432 + 2 + 56 = 490, giving 490, 492, 498 and 500.
            const int tail = t.offset + 2 + 8 * t.bands;
            std::set<int> add;
            // Frequencies also own the scalar word, while types live only in the tail. Any other
            // field, such as q, makes the whole path unhandled.
            if (field == "hpfHz")
                add = range(t.hpf, 2), add.merge(range(tail + 10, 2));
            else if (field == "lpfHz")
                add = range(t.lpf, 2), add.merge(range(tail + 2, 2));
            else if (field == "hpType")
                add = range(tail + 8, 2);
            else if (field == "lpType")
                add = range(tail, 2);
            else
                return std::nullopt;
            out.merge(add);
        }
        return out;
    };
    if (parts.size() == 4 && parts[0] == "eq" && parts[2] == "bands") {
        auto layout = layoutOf(parts[1]);
        bool ok = false;
        // An index that does not parse as an int, such as 99999999999999999999, counts as out of
        // range.
        const int index = parts[3].toInt(&ok);
        if (!layout)
            return std::nullopt;
        // An out-of-range index stays handled but must write nothing.
        if (!ok || index < 0 || index >= layout->bands)
            return std::set<int>(); // rejected: nothing may change
        // Eight bytes per band; eq.music.bands.2 gives 450..457.
        return range(layout->offset + 2 + 8 * index, 8);
    }
    if (parts.size() == 4 && parts[0] == "eq" && parts[2] == "crossover")
        return crossover(parts[1], parts[3]);
    // The mic alias maps onto the shared mic crossover.
    if (path == "mic.hpfHz" || path == "mic.lpfHz")
        return crossover("mic", parts[1]);
    // Three-part aliases for the sub bus and the two effects reuse the crossover layout under the
    // names sub, reverb and echo. outputs.main.hpfHz misses here and reaches the outputs branch,
    // which has no such field.
    if (parts.size() == 3
        && (path.startsWith("outputs.sub.") || path.startsWith("effects.reverb.") || path.startsWith("effects.echo."))
        && (parts[2] == "hpfHz" || parts[2] == "lpfHz"))
        return crossover(parts[1], parts[2]);
    if (parts.size() == 3 && parts[0] == "outputs") {
        // Base offset of each bus block; "front" or any other bus is unhandled.
        const QMap<QString, int> bases = {{"main", 36}, {"surround", 56}, {"center", 76}, {"sub", 96}};
        if (!bases.contains(parts[1]))
            return std::nullopt;
        const int base = bases.value(parts[1]);
        // Main and surround are stereo, with left at base and right at base + 2; center and sub
        // have one volume at base.
        const bool stereo = base == 36 || base == 56;
        // Distances from base shared by every bus; center reverbLevel sits at 76 + 8 = 84.
        const QMap<QString, int> common = {{"micDirect", 4},  {"musicLevel", 6},       {"reverbLevel", 8},
                                           {"echoLevel", 10}, {"compThresholdDb", 12}, {"compRatio", 13},
                                           {"attackMs", 14},  {"releaseSec", 15}};
        if (common.contains(parts[2]))
            return range(base + common.value(parts[2]), 1);
        if (stereo && parts[2] == "lVolDb")
            return range(base, 1);
        if (stereo && parts[2] == "rVolDb")
            return range(base + 2, 1);
        if (!stereo && parts[2] == "outputVolDb")
            return range(base, 1);
        // Delay words exist for surround only, at fixed offsets.
        if (base == 56 && parts[2] == "lDelayMs")
            return range(216, 2);
        if (base == 56 && parts[2] == "rDelayMs")
            return range(218, 2);
        return std::nullopt;
    }
    // The remaining fixed fields. Two-byte entries are words, fbxLevel owns two bytes, and the
    // bluetooth and bt gain names share byte 32.
    const QMap<QString, std::set<int>> fixed = {
        {"effects.reverb.level", {116}},
        {"effects.reverb.decayMs", {200, 201}},
        {"effects.reverb.predelayMs", {202, 203}},
        {"effects.echo.level", {123}},
        {"effects.echo.repeat", {124}},
        {"effects.echo.leftDelayMs", {204, 205}},
        {"system.topMusicVol", {8}},
        {"system.topMicVol", {9}},
        {"system.topEffectVol", {10}},
        {"system.musicInitVol", {11}},
        {"system.musicMaxVol", {12}},
        {"music.sourceRaw", {14}},
        {"music.key", {17}},
        {"system.micInitVol", {18}},
        {"system.micMaxVol", {19}},
        {"mic.micAVol", {20}},
        {"mic.micBVol", {21}},
        {"mic.noiseGateDb", {22}},
        {"mic.compThresholdDb", {23}},
        {"mic.compRatio", {24}},
        {"mic.attackMs", {25}},
        {"mic.releaseSec", {26}},
        {"mic.fbxLevel", {27, 28}},
        {"system.effectInitLevel", {29}},
        {"music.input1GainDb", {30}},
        {"music.input2GainDb", {31}},
        {"music.bluetoothGainDb", {32}},
        {"music.btGainDb", {32}},
        {"music.uDiskGainDb", {33}},
        {"music.digitalGainDb", {34}},
        {"mic.eqLink", {146}},
        {"system.uDiskRecordVol", {149}},
        {"system.usbRecordVol", {150}},
    };
    if (fixed.contains(path))
        return fixed.value(path);
    return std::nullopt;
}

QString randomPath(QRandomGenerator &rng)
{
    // Sections mix editable names with Alt, mic, wrong-case and unknown ones, so every outcome
    // comes up.
    const QStringList sections = {"micA",        "micB",   "music",     "main", "mainAlt", "surround",
                                  "surroundAlt", "center", "centerAlt", "sub",  "subAlt",  "reverb",
                                  "echo",        "mic",    "MUSIC",     "x"};
    const QStringList crossoverFields = {"hpfHz", "lpfHz", "hpType", "lpType", "q"};
    const QStringList buses = {"main", "surround", "center", "sub", "front"};
    const QStringList outputFields = {"lVolDb",     "rVolDb",      "outputVolDb", "micDirect",
                                      "musicLevel", "reverbLevel", "echoLevel",   "compThresholdDb",
                                      "compRatio",  "attackMs",    "releaseSec",  "lDelayMs",
                                      "rDelayMs",   "hpfHz",       "lpfHz",       "gain"};
    const QStringList effectFields = {"level", "decayMs", "predelayMs", "repeat", "leftDelayMs", "hpfHz", "lpfHz", "x"};
    // The scalar list ends with unhandled names, an empty path and a bare group.
    const QStringList scalars = {"system.topMusicVol",
                                 "system.topMicVol",
                                 "system.topEffectVol",
                                 "system.musicInitVol",
                                 "system.musicMaxVol",
                                 "music.sourceRaw",
                                 "music.key",
                                 "system.micInitVol",
                                 "system.micMaxVol",
                                 "mic.micAVol",
                                 "mic.micBVol",
                                 "mic.noiseGateDb",
                                 "mic.compThresholdDb",
                                 "mic.compRatio",
                                 "mic.attackMs",
                                 "mic.releaseSec",
                                 "mic.fbxLevel",
                                 "system.effectInitLevel",
                                 "music.input1GainDb",
                                 "music.input2GainDb",
                                 "music.bluetoothGainDb",
                                 "music.btGainDb",
                                 "music.uDiskGainDb",
                                 "music.digitalGainDb",
                                 "mic.eqLink",
                                 "system.uDiskRecordVol",
                                 "system.usbRecordVol",
                                 "mic.hpfHz",
                                 "mic.lpfHz",
                                 "music.bassDb",
                                 "music.trebleDb",
                                 "system.btName",
                                 "",
                                 "music"};
    auto pick = [&](const QStringList &list) { return list.at(rng.bounded(list.size())); };
    // Five path shapes with equal odds; each list mixes known and unknown members.
    switch (rng.bounded(5)) {
    case 0:
        // Indexes 0..11 run past every section's band count, which is at most 10.
        return QString("eq.%1.bands.%2").arg(pick(sections)).arg(rng.bounded(12));
    case 1:
        return QString("eq.%1.crossover.%2").arg(pick(sections), pick(crossoverFields));
    case 2:
        return QString("outputs.%1.%2").arg(pick(buses), pick(outputFields));
    case 3:
        return QString("effects.%1.%2").arg(pick({"reverb", "echo", "chorus"}), pick(effectFields));
    default:
        return pick(scalars);
    }
}

QVariant randomScalar(QRandomGenerator &rng)
{
    // Nine kinds of value: integers in -300..299 (bounded excludes the upper bound), wide and
    // narrow doubles, NaN, infinities, numeric strings, crossover and PEQ labels valid and not,
    // bools and an invalid QVariant.
    switch (rng.bounded(9)) {
    case 0:
        return rng.bounded(-300, 300);
    case 1:
        return (rng.generateDouble() - 0.5) * 60000.0;
    case 2:
        return (rng.generateDouble() - 0.5) * 40.0;
    case 3:
        return std::numeric_limits<double>::quiet_NaN();
    case 4:
        return rng.bounded(2) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    case 5:
        return QString::number(rng.bounded(-100, 100));
    case 6:
        return QStringList{"HP LR 24", "LP Butter 12", "Bypass", "Bessel 18", "BELL", "LS", "HS", "NOTCH", "abc"}.at(
            rng.bounded(9));
    case 7:
        return bool(rng.bounded(2));
    default:
        return QVariant();
    }
}

QVariant randomValue(QRandomGenerator &rng)
{
    // Two draws in three are scalars. Otherwise the value is a band-like map where each key,
    // including the unknown "other", appears with odds two in three, so a map may be empty or hold
    // junk.
    if (rng.bounded(3) != 0)
        return randomScalar(rng);
    QVariantMap map;
    for (const char *key : {"frequency", "gain", "q", "type", "other"}) {
        if (rng.bounded(3) != 0)
            map.insert(key, randomScalar(rng));
    }
    return map;
}

} // namespace

TEST(PresetSerializer, RandomEditsTouchOnlyTheirOwnBytes)
{
    // The fixed seed makes any failing draw reproducible.
    QRandomGenerator rng(20240611);
    int accepted = 0;
    int rejected = 0;
    int notHandled = 0;
    for (int i = 0; i < 6000; ++i) {
        // Start from a built-in file, sometimes scrambled so no byte is "already right".
        QByteArray file = builtIn(rng.bounded(10));
        // Random bytes with a repaired checksum keep the file valid, while the written value
        // rarely equals what is already there, so each write shows up in the diff.
        if (rng.bounded(2)) {
            for (int k = 0; k < kPresetFileSize; ++k)
                file[k] = char(rng.bounded(256));
            fixPresetChecksum(file);
        }
        const QString path = randomPath(rng);
        const QVariant value = randomValue(rng);
        SCOPED_TRACE(QString("%1 = %2").arg(path, value.toString()).toStdString());
        const PresetEditResult result = serializeStateEdit(file, path, value);
        const std::optional<std::set<int>> allowed = allowedOffsets(path);
        // The serializer and the independent table must agree on which paths are handled.
        ASSERT_EQ(result.handled, allowed.has_value());
        if (!result.handled) {
            expectNotHandled(result);
            ++notHandled;
            continue;
        }
        if (!result.ok) {
            // Rejections need only some error text, since the message varies with the random path
            // and value.
            EXPECT_FALSE(result.error.isEmpty());
            EXPECT_TRUE(result.bytes.isEmpty());
            EXPECT_TRUE(result.changedOffsets.isEmpty());
            ++rejected;
            continue;
        }
        ++accepted;
        // An empty allowed set marks an out-of-range band, which must never be accepted.
        ASSERT_FALSE(allowed->empty()) << "an out-of-range band must be rejected";
        ASSERT_TRUE(isValidPresetFile(result.bytes));
        const QList<int> changed = diff(file, result.bytes);
        // changedOffsets must list exactly the bytes that differ, in ascending order.
        ASSERT_EQ(result.changedOffsets, changed);
        // Each changed byte must be owned by the path or be the checksum.
        for (int offset : changed)
            ASSERT_TRUE(offset == kPresetChecksumOffset || allowed->count(offset)) << offset;
    }
    // The mix must actually exercise every outcome.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(rejected, 100);
    EXPECT_GT(notHandled, 500);
}
