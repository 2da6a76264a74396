/*
 * Checks the live-edit frame builders: EQ bands, crossovers, the music, mic and effect top blocks,
 * mute, player commands and output blocks. Each builder scales user values, rounds half away from
 * zero, clamps to a byte and returns an empty frame for an unknown section name. The top-block
 * builders also take the scalar bytes the device reported and prefer some of them over record
 * fields, falling back to record values or fixed bytes when the array is too short to hold them.
 */
#include "link/Frames.h"
#include "link/LiveFrames.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

std::string show(const QByteArray &bytes)
{
    return hexBytes(bytes).toStdString();
}

// The type name is the label that peqTypeCode parses.
EqBand eqBand(double frequency, double gain, double q, const char *type)
{
    EqBand band;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    band.typeName = QString::fromLatin1(type);
    return band;
}

// Frame offsets of the EQ band fields.
constexpr int kEqFreqLow = 5, kEqFreqHigh = 6, kEqQ = 7, kEqFlags = 8, kEqGain = 9;

int byteAt(const QByteArray &frame, int i)
{
    return quint8(frame.at(i));
}

// Zeroes the compressor and timing fields so the reference frames depend only on the values each
// case sets.
OutputRecord zeroRecord()
{
    OutputRecord r;
    r.compThresholdDb = 0;
    r.compRatio = 0;
    r.attackMs = 0;
    r.releaseSec = 0;
    return r;
}

// A hex head, a run of zeros and the checksum: 20 head bytes plus 19 zeros plus one give the
// 40-byte output frame.
QByteArray withZeros(const char *head, int zeros, int checksum)
{
    QByteArray out = hex(head);
    out.append(zeros, char(0));
    out.append(char(checksum));
    return out;
}

} // namespace

TEST(LiveFrames, EqBandReferenceFrames)
{
    // 355 Hz is 0x0163, sent as 63 01; Q 1.0 times ten is 0A; gain -11.1 times ten rounds to 111
    // (6F) with the sign as flag bit 0x80. Byte 10 is 0x60 only for music.
    const EqBand band = eqBand(355, -11.1, 1.0, "BELL");
    const struct
    {
        const char *section;
        const char *expected;
    } cases[] = {
        {"music", "AA 09 03 02 02 63 01 0A 80 6F 60 33"},
        {"micA", "AA 09 03 00 02 63 01 0A 80 6F 00 95"},
        {"sub", "AA 09 03 08 02 63 01 0A 80 6F 00 8D"},
        {"unknown", ""},
        {"Music", ""}, // names are compared exactly
        {"mainAlt", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(buildEqBandFrame(QString::fromLatin1(c.section), 2, band)), show(hex(c.expected))) << c.section;
}

TEST(LiveFrames, EqBandSectionCodesAndMusicMarker)
{
    const struct
    {
        const char *section;
        int code;
    } sections[] = {{"micA", 0},   {"micB", 1}, {"music", 2},  {"main", 3}, {"surround", 5},
                    {"center", 7}, {"sub", 8},  {"reverb", 9}, {"echo", 10}};
    for (const auto &s : sections) {
        const QString name = QString::fromLatin1(s.section);
        EXPECT_EQ(eqSectionCode(name), s.code) << s.section;
        const QByteArray frame = buildEqBandFrame(name, 0, EqBand());
        ASSERT_EQ(frame.size(), 12) << s.section;
        EXPECT_EQ(byteAt(frame, 3), s.code);
        EXPECT_EQ(byteAt(frame, 10), name == QLatin1String("music") ? 0x60 : 0x00);
        EXPECT_TRUE(frameChecksumOk(frame));
    }
    // The EQ lookup is exact and case-sensitive and knows no plain mic, which the crossover lookup
    // accepts.
    for (const char *name : {"unknown", "", "mic", "mainAlt", "MICA"})
        EXPECT_EQ(eqSectionCode(QString::fromLatin1(name)), -1) << name;
}

TEST(LiveFrames, EqBandClampsEveryField)
{
    // Q times ten is rounded and clamped to 1..250 (0.25 gives 2.5, rounded away to 3). Gain
    // magnitude times ten clamps to 240, with 0x80 set for any negative gain, even -0.04, whose
    // magnitude rounds to 0. Frequency is rounded, then clamped to 20..20000, so 19999.5 gives
    // 20000. The band index clamps to 0..255, and shelf bits combine with the sign bit: HS at -3
    // dB gives 0xA0.
    const struct
    {
        const char *what;
        EqBand band;
        int index;
        int frequency, q, flags, gain, bandByte;
    } cases[] = {
        {"q 0.1", eqBand(1000, 0, 0.1, "BELL"), 0, 1000, 1, 0x00, 0, 0},
        {"q 0.14", eqBand(1000, 0, 0.14, "BELL"), 0, 1000, 1, 0x00, 0, 0},
        {"q 0.25 rounds to 3", eqBand(1000, 0, 0.25, "BELL"), 0, 1000, 3, 0x00, 0, 0},
        {"q 0.2", eqBand(1000, 0, 0.2, "BELL"), 0, 1000, 2, 0x00, 0, 0},
        {"q 30", eqBand(1000, 0, 30, "BELL"), 0, 1000, 250, 0x00, 0, 0},
        {"q negative", eqBand(1000, 0, -4, "BELL"), 0, 1000, 1, 0x00, 0, 0},
        {"gain 30", eqBand(1000, 30, 1, "BELL"), 0, 1000, 10, 0x00, 240, 0},
        {"gain -30", eqBand(1000, -30, 1, "BELL"), 0, 1000, 10, 0x80, 240, 0},
        {"gain -0.04", eqBand(1000, -0.04, 1, "BELL"), 0, 1000, 10, 0x80, 0, 0},
        {"gain 0.05", eqBand(1000, 0.05, 1, "BELL"), 0, 1000, 10, 0x00, 1, 0},
        {"frequency 5", eqBand(5, 0, 1, "BELL"), 0, 20, 10, 0x00, 0, 0},
        {"frequency 25000", eqBand(25000, 0, 1, "BELL"), 0, 20000, 10, 0x00, 0, 0},
        {"frequency 19999.5", eqBand(19999.5, 0, 1, "BELL"), 0, 20000, 10, 0x00, 0, 0},
        {"frequency 1e12", eqBand(1e12, 0, 1, "BELL"), 0, 20000, 10, 0x00, 0, 0},
        {"band index 300", eqBand(1000, 0, 1, "BELL"), 300, 1000, 10, 0x00, 0, 255},
        {"band index -1", eqBand(1000, 0, 1, "BELL"), -1, 1000, 10, 0x00, 0, 0},
        {"type ls", eqBand(1000, 0, 1, "ls"), 0, 1000, 10, 0x10, 0, 0},
        {"type Low Shelf", eqBand(1000, 0, 1, "Low Shelf"), 0, 1000, 10, 0x10, 0, 0},
        {"type LOWSHELF is a bell", eqBand(1000, 0, 1, "LOWSHELF"), 0, 1000, 10, 0x00, 0, 0},
        {"type HS negative gain", eqBand(1000, -3, 1, " hs "), 0, 1000, 10, 0xA0, 30, 0},
        {"type high shelf", eqBand(1000, 0, 1, "high shelf"), 0, 1000, 10, 0x20, 0, 0},
        {"type unknown", eqBand(1000, 0, 1, "notch"), 0, 1000, 10, 0x00, 0, 0},
    };
    for (const auto &c : cases) {
        const QByteArray frame = buildEqBandFrame(QStringLiteral("main"), c.index, c.band);
        ASSERT_EQ(frame.size(), 12) << c.what;
        EXPECT_EQ(byteAt(frame, 4), c.bandByte) << c.what;
        EXPECT_EQ(byteAt(frame, kEqFreqLow) | (byteAt(frame, kEqFreqHigh) << 8), c.frequency) << c.what;
        EXPECT_EQ(byteAt(frame, kEqQ), c.q) << c.what;
        EXPECT_EQ(byteAt(frame, kEqFlags), c.flags) << c.what;
        EXPECT_EQ(byteAt(frame, kEqGain), c.gain) << c.what;
        EXPECT_TRUE(frameChecksumOk(frame)) << c.what;
    }
}

TEST(LiveFrames, PeqTypeCode)
{
    // Labels are trimmed and compared without case; LS, HS and 'Low Shelf 2' match, while 'LSX'
    // and the unspaced forms do not and stay bells at 0x00.
    const struct
    {
        const char *label;
        int bits;
    } cases[] = {{"LS", 0x10},       {"ls", 0x10},        {"LOW SHELF", 0x10},  {"Low Shelf 2", 0x10},
                 {"HS", 0x20},       {" hs ", 0x20},      {"HIGH SHELF", 0x20}, {"BELL", 0x00},
                 {"LOWSHELF", 0x00}, {"HIGHSHELF", 0x00}, {"", 0x00},           {"LSX", 0x00}};
    for (const auto &c : cases)
        EXPECT_EQ(peqTypeCode(QString::fromLatin1(c.label)), c.bits) << c.label;
}

TEST(LiveFrames, CrossoverReferenceFrames)
{
    // AA 06 11, selector, filter code, cutoff as 16-bit little-endian (1000 is E8 03), then a
    // music byte that is 50 (32) only for music. Each section has an even base selector, plus 1
    // for the low-pass side: main low-pass is 5, sub low-pass 15 (0F).
    const struct
    {
        const char *section, *side;
        double hz;
        const char *label;
        const char *expected;
    } cases[] = {
        {"music", "hpf", 95, "HP Butter 12", "AA 06 11 02 02 5F 00 32 54"},
        {"mic", "hpf", 1000, "HP Butter 12", "AA 06 11 00 02 E8 03 00 FC"},
        {"main", "lpf", 1000, "LP Butter 12", "AA 06 11 05 02 E8 03 00 F7"},
        {"reverb", "hpf", 1000, "HP Butter 12", "AA 06 11 06 02 E8 03 00 F6"},
        {"surround", "lpf", 1000, "LP Butter 12", "AA 06 11 09 02 E8 03 00 F3"},
        {"echo", "hpf", 1000, "HP Butter 12", "AA 06 11 0A 02 E8 03 00 F2"},
        {"center", "lpf", 1000, "LP Butter 12", "AA 06 11 0D 02 E8 03 00 EF"},
        {"sub", "lpf", 1000, "LP Butter 12", "AA 06 11 0F 02 E8 03 00 ED"},
        {"center", "lpf", 1474, "Bypass", "AA 06 11 0D 00 C2 05 00 15"},
        {"unknown", "hpf", 1000, "HP Butter 12", ""},
        {"Music", "hpf", 1000, "HP Butter 12", ""},
    };
    for (const auto &c : cases) {
        const QByteArray frame = buildCrossoverFrame(QString::fromLatin1(c.section), QString::fromLatin1(c.side), c.hz,
                                                     QString::fromLatin1(c.label), 50);
        EXPECT_EQ(show(frame), show(hex(c.expected))) << c.section << " " << c.side;
    }
}

TEST(LiveFrames, CrossoverSelectorsAndSides)
{
    const struct
    {
        const char *section;
        int highPass;
    } sections[] = {{"mic", 0},    {"micA", 0},     {"micB", 0},  {"music", 2},   {"main", 4},
                    {"reverb", 6}, {"surround", 8}, {"echo", 10}, {"center", 12}, {"sub", 14}};
    // Only 'hpf', in any case, picks the high-pass edge; mic, micA and micB share base 0, and
    // unknown or differently-cased sections give -1.
    for (const auto &s : sections) {
        const QString name = QString::fromLatin1(s.section);
        EXPECT_EQ(crossoverSelector(name, QStringLiteral("hpf")), s.highPass) << s.section;
        EXPECT_EQ(crossoverSelector(name, QStringLiteral("HPF")), s.highPass) << s.section;
        EXPECT_EQ(crossoverSelector(name, QStringLiteral("lpf")), s.highPass + 1) << s.section;
        // Any side text other than hpf is the low-pass edge.
        EXPECT_EQ(crossoverSelector(name, QStringLiteral("high")), s.highPass + 1) << s.section;
        EXPECT_EQ(crossoverSelector(name, QString()), s.highPass + 1) << s.section;
    }
    EXPECT_EQ(crossoverSelector(QStringLiteral("unknown"), QStringLiteral("hpf")), -1);
    EXPECT_EQ(crossoverSelector(QStringLiteral("mainAlt"), QStringLiteral("lpf")), -1);
    EXPECT_EQ(crossoverSelector(QStringLiteral("MIC"), QStringLiteral("hpf")), -1);
}

TEST(LiveFrames, CrossoverFilterCode)
{
    // Case is ignored, and 'lr 24' without a prefix still gives 7. Bypass needs the whole trimmed
    // label, so 'HP Bypass' and 'Bypass 12' miss it; any unmatched label, empty and 'Butter12'
    // included, falls back to 2.
    const struct
    {
        const char *label;
        int code;
    } cases[] = {
        {"Bypass", 0},       {"  bypass  ", 0},
        {"BYPASS", 0},       {"HP Bessel 12", 1},
        {"HP Butter 12", 2}, {"LP Bessel 18", 3},
        {"lp butter 18", 4}, {"HP Bessel 24", 5},
        {"HP Butter 24", 6}, {"LP LR 24", 7},
        {"lr 24", 7},        {"HP Bypass", 2},
        {"Bypass 12", 2},    {"", 2},
        {"nonsense", 2},     {"Butter12", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(crossoverFilterCode(QString::fromLatin1(c.label)), c.code) << c.label;
}

TEST(LiveFrames, CrossoverFrequencyAndMusicByte)
{
    auto cutoff = [](const QByteArray &f) { return byteAt(f, 5) | (byteAt(f, 6) << 8); };
    const QString music = QStringLiteral("music"), label = QStringLiteral("HP Butter 12");
    EXPECT_EQ(cutoff(buildCrossoverFrame(music, QStringLiteral("hpf"), 5, label, 0)), 20);
    EXPECT_EQ(cutoff(buildCrossoverFrame(music, QStringLiteral("hpf"), 25000, label, 0)), 20000);
    // The cutoff is rounded half away from zero before clamping, so 99.5 gives 100.
    EXPECT_EQ(cutoff(buildCrossoverFrame(music, QStringLiteral("hpf"), 99.5, label, 0)), 100);
    // Low 8 bits of the music byte, only for the music section.
    EXPECT_EQ(byteAt(buildCrossoverFrame(music, QStringLiteral("lpf"), 1000, label, 0x1FF), 7), 0xFF);
    EXPECT_EQ(byteAt(buildCrossoverFrame(music, QStringLiteral("lpf"), 1000, label, -1), 7), 0xFF);
    EXPECT_EQ(byteAt(buildCrossoverFrame(QStringLiteral("main"), QStringLiteral("lpf"), 1000, label, 50), 7), 0);
    EXPECT_EQ(byteAt(buildCrossoverFrame(QStringLiteral("mic"), QStringLiteral("lpf"), 1000, label, 50), 7), 0);
}

TEST(LiveFrames, TopMusic)
{
    TopMusicRecord m1; // the declared defaults are the reference record
    // Gains go out as dB plus 12 (3 dB is 0F, -4 dB is 08) and the key as key plus 7 (3 gives 0A);
    // bytes 4, 5, 13 and 14 come from scalars 3, 4, 27 and 7 when the array holds them.
    EXPECT_EQ(show(buildTopMusicFrame(m1, QByteArray())), "AA 0D 02 23 19 54 02 09 09 09 08 08 07 00 02 2B");

    TopMusicRecord m2;
    m2.topMusicVol = 70;
    m2.sourceRaw = 4;
    m2.input1GainDb = 3;
    m2.input2GainDb = -1;
    m2.bluetoothGainDb = 5;
    m2.uDiskGainDb = -3;
    m2.digitalGainDb = -4;
    m2.key = 3;
    QByteArray scalars(64, char(0));
    scalars[3] = char(0x31);
    scalars[4] = char(0x52);
    scalars[7] = char(0x06);
    scalars[27] = char(0x0B);
    EXPECT_EQ(show(buildTopMusicFrame(m2, scalars)), "AA 0D 02 46 31 52 04 0F 0B 11 09 08 0A 0B 06 CD");
}

TEST(LiveFrames, TopMusicClampsAndScalarFallbacks)
{
    TopMusicRecord r;
    r.topMusicVol = 100;
    r.musicInitVol = 300;
    r.sourceRaw = 9;
    r.input1GainDb = 500;
    r.input2GainDb = -40;
    r.bluetoothGainDb = -12.5; // -0.5 rounds away to -1, clamped to 0
    r.uDiskGainDb = 0.5;       // 12.5 rounds to 13
    r.key = 20;
    QByteArray frame = buildTopMusicFrame(r, QByteArray());
    // Volume clamps to 84 and source to 0..5; offset gains are rounded and clamped to a byte (500
    // gives 255, -40 gives 0); without scalars byte 4 is the music initial volume clamped to 255,
    // and the key byte clamps to 0..14.
    EXPECT_EQ(byteAt(frame, 3), 84);
    EXPECT_EQ(byteAt(frame, 4), 255);
    EXPECT_EQ(byteAt(frame, 6), 5);
    EXPECT_EQ(byteAt(frame, 7), 255);
    EXPECT_EQ(byteAt(frame, 8), 0);
    EXPECT_EQ(byteAt(frame, 9), 0);
    EXPECT_EQ(byteAt(frame, 10), 13);
    EXPECT_EQ(byteAt(frame, 12), 14);

    r.topMusicVol = -5;
    r.sourceRaw = -1;
    r.key = -20;
    frame = buildTopMusicFrame(r, QByteArray());
    EXPECT_EQ(byteAt(frame, 3), 0);
    EXPECT_EQ(byteAt(frame, 6), 0);
    EXPECT_EQ(byteAt(frame, 12), 0);

    // Four scalar bytes: scalar 3 is mirrored, scalar 4, 7 and 27 fall back.
    frame = buildTopMusicFrame(TopMusicRecord(), hex("01 02 03 44"));
    // The fallbacks are 84 at byte 5, 0 at byte 13 and 2 at byte 14.
    EXPECT_EQ(byteAt(frame, 4), 0x44);
    EXPECT_EQ(byteAt(frame, 5), 84);
    EXPECT_EQ(byteAt(frame, 13), 0);
    EXPECT_EQ(byteAt(frame, 14), 2);
    EXPECT_TRUE(frameChecksumOk(frame));
}

TEST(LiveFrames, TopMic)
{
    TopMicRecord c; // defaults equal the reference record
    EXPECT_EQ(show(buildTopMicFrame(c, QByteArray())), "AA 0E 05 23 19 54 0B 07 07 60 60 26 03 0A 02 00 4F");

    QByteArray scalars(64, char(0));
    scalars[10] = char(0x21);
    scalars[11] = char(0x40);
    scalars[14] = char(0x0C);
    c.micInitVol = 99; // ignored once the device has reported its own
    const QByteArray frame = buildTopMicFrame(c, scalars);
    // Bytes 4, 5 and 6 come from scalars 10, 11 and 14.
    EXPECT_EQ(byteAt(frame, 4), 0x21);
    EXPECT_EQ(byteAt(frame, 5), 0x40);
    EXPECT_EQ(byteAt(frame, 6), 0x0C);
    EXPECT_TRUE(frameChecksumOk(frame));

    // Eleven scalar bytes hold scalar 10 but not 11 or 14.
    const QByteArray partial = buildTopMicFrame(c, QByteArray(11, char(0x05)));
    EXPECT_EQ(byteAt(partial, 4), 0x05);
    // Missing scalars fall back: byte 5 to 84, byte 6 to 11 (0B, as in the reference frame).
    EXPECT_EQ(byteAt(partial, 5), 84);
    EXPECT_EQ(byteAt(partial, 6), 11);
    // With ten bytes scalar 10 is absent, so the record's micInitVol of 99 is used.
    EXPECT_EQ(byteAt(buildTopMicFrame(c, QByteArray(10, char(0x05))), 4), 99);
}

TEST(LiveFrames, TopMicClamps)
{
    TopMicRecord r;
    r.topMicVol = 100;
    r.fbxLevel = 21;
    r.micAVol = -1;
    r.micBVol = 256;
    r.compThresholdDb = INT_MAX; // stored unclamped by an edit; must not overflow
    r.compRatio = 1000;
    r.attackMs = -3;
    r.releaseSec = 30;
    QByteArray frame = buildTopMicFrame(r, QByteArray());
    // Volume clamps to 84 and the feedback level to 0..20; the other fields clamp to 0..255 in
    // their own units, so an INT_MAX threshold reaches 255 without overflowing.
    EXPECT_EQ(byteAt(frame, 3), 84);
    EXPECT_EQ(byteAt(frame, 7), 20);
    EXPECT_EQ(byteAt(frame, 8), 20);
    EXPECT_EQ(byteAt(frame, 9), 0);
    EXPECT_EQ(byteAt(frame, 10), 255);
    EXPECT_EQ(byteAt(frame, 11), 255);
    EXPECT_EQ(byteAt(frame, 12), 255);
    EXPECT_EQ(byteAt(frame, 13), 0);
    EXPECT_EQ(byteAt(frame, 14), 255);
    EXPECT_EQ(byteAt(frame, 15), 0);

    r.fbxLevel = -2;
    r.compThresholdDb = INT_MIN;
    r.releaseSec = 0.25; // 2.5 rounds away to 3
    frame = buildTopMicFrame(r, QByteArray());
    EXPECT_EQ(byteAt(frame, 7), 0);
    EXPECT_EQ(byteAt(frame, 11), 0);
    EXPECT_EQ(byteAt(frame, 14), 3);
}

TEST(LiveFrames, TopEffect)
{
    TopEffectRecord e;
    e.topEffectVol = 49;
    e.effectInitLevel = 25;
    // Volume and initial level go out as given: 49 is 31, 25 is 19.
    EXPECT_EQ(show(buildTopEffectFrame(e, QByteArray())), "AA 03 09 31 19 AA");

    e.topEffectVol = 100;
    // Volume clamps to 0..84 (0x54).
    EXPECT_EQ(byteAt(buildTopEffectFrame(e, QByteArray()), 3), 0x54);
    e.topEffectVol = -5;
    EXPECT_EQ(byteAt(buildTopEffectFrame(e, QByteArray()), 3), 0);

    e.effectInitLevel = 400;
    // Scalar 21 replaces the record's level only once the array holds 22 bytes; otherwise 400
    // clamps to 255.
    EXPECT_EQ(byteAt(buildTopEffectFrame(e, QByteArray(21, char(0x0F))), 4), 255);
    EXPECT_EQ(byteAt(buildTopEffectFrame(e, QByteArray(22, char(0x0F))), 4), 0x0F);
}

TEST(LiveFrames, FixedFrames)
{
    // Player commands match without case but are not trimmed; unknown, empty or padded commands
    // become play/pause, code 02.
    const struct
    {
        const char *what;
        QByteArray frame;
        const char *expected;
    } cases[] = {
        {"mic EQ link off", buildMicEqLinkFrame(false), "AA 04 3C 00 00 C4 FC"},
        {"mic EQ link on", buildMicEqLinkFrame(true), "AA 04 3C 01 01 9E 20"},
        {"mute off", buildMuteFrame(false), "AA 03 15 00 00 E8"},
        {"mute on", buildMuteFrame(true), "AA 03 15 01 00 E7"},
        {"rewind", buildPlayerFrame(QStringLiteral("rewind")), "AA 03 06 00 05 F2"},
        {"REWIND", buildPlayerFrame(QStringLiteral("REWIND")), "AA 03 06 00 05 F2"},
        {"forward", buildPlayerFrame(QStringLiteral("forward")), "AA 03 06 01 05 F1"},
        {"Forward", buildPlayerFrame(QStringLiteral("Forward")), "AA 03 06 01 05 F1"},
        {"playPause", buildPlayerFrame(QStringLiteral("playPause")), "AA 03 06 02 05 F0"},
        {"empty command", buildPlayerFrame(QString()), "AA 03 06 02 05 F0"},
        {"padded rewind", buildPlayerFrame(QStringLiteral(" rewind")), "AA 03 06 02 05 F0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(c.frame), show(hex(c.expected))) << c.what;
}

TEST(LiveFrames, OutputBlockReferenceFrames)
{
    OutputRecord main = zeroRecord();
    main.lVolDb = 12;
    main.rVolDb = 10;
    main.micDirect = 91;
    main.musicLevel = 87;
    main.reverbLevel = 83;
    main.echoLevel = 79;
    main.compThresholdDb = -3;
    main.compRatio = 18;
    main.attackMs = 7;
    main.releaseSec = 0.1;

    OutputRecord surround = zeroRecord();
    surround.lVolDb = 12;
    surround.rVolDb = 11;
    surround.micDirect = 87;
    surround.musicLevel = 85;
    surround.reverbLevel = 80;
    surround.echoLevel = 75;
    surround.compThresholdDb = -20;
    surround.compRatio = 100;
    surround.attackMs = 1;
    surround.releaseSec = 0.1;
    surround.lDelayMs = 3;
    surround.rDelayMs = 4;

    OutputRecord center = zeroRecord();
    center.outputVolDb = 12;
    center.micDirect = 88;
    center.musicLevel = 86;
    center.reverbLevel = 84;
    center.echoLevel = 82;
    center.compThresholdDb = -4;
    center.compRatio = 10;
    center.attackMs = 5;
    center.releaseSec = 0.2;

    OutputRecord sub = zeroRecord();
    sub.outputVolDb = 9;
    sub.micDirect = 70;
    sub.musicLevel = 90;
    sub.reverbLevel = 60;
    sub.echoLevel = 50;
    sub.compThresholdDb = -10;
    sub.compRatio = 8;
    sub.attackMs = 4;
    sub.releaseSec = 0.3;

    // Levels go through levelByte (12 dB is 63, 10 dB is 5F), mix levels go out as given, the
    // threshold is offset by 50 (-3 is 2F, -20 is 1E), ratio and attack are raw, and release is in
    // tenths (0.1 is 01). Surround adds its delays as 16-bit little-endian values; center and sub
    // send one output level.
    const QByteArray zeros(35, char(0));
    const struct
    {
        const char *section;
        OutputRecord record;
        QByteArray expected;
    } cases[] = {
        {"main", main, withZeros("AA 25 0E 00 63 00 5F 00 5B 00 57 00 53 00 4F 00 2F 12 07 01", 19, 0x6E)},
        {"surround", surround,
         withZeros("AA 25 0E 02 63 00 61 00 57 00 55 00 50 00 4B 00 1E 64 01 01 03 00 04 00", 15, 0x35)},
        {"center", center, withZeros("AA 25 0E 04 63 00 00 00 58 00 56 00 54 00 52 00 2E 0A 05 02", 19, 0xD3)},
        {"sub", sub, withZeros("AA 25 0E 05 5D 00 00 00 46 00 5A 00 3C 00 32 00 28 08 04 03", 19, 0x26)},
    };
    for (const auto &c : cases) {
        const QByteArray frame = buildOutputBlockFrame(QString::fromLatin1(c.section), c.record, zeros);
        EXPECT_EQ(frame.size(), 40) << c.section;
        EXPECT_EQ(show(frame), show(c.expected)) << c.section;
    }
}

TEST(LiveFrames, OutputBlockKeepsUnnamedBytes)
{
    OutputRecord r = zeroRecord();
    r.lDelayMs = 0x1234;
    r.rDelayMs = 0x5678;
    // Every block byte is 5A, so any byte still 5A was left alone by the builder.
    const QByteArray block(35, char(0x5A));

    // Block bytes each section leaves untouched (frame offset = block byte + 4).
    const struct
    {
        const char *section;
        std::vector<int> kept;
    } cases[] = {
        {"main", {1, 3, 5, 7, 9, 11, 16, 17, 18, 19, 20, 34}},
        {"surround", {1, 3, 5, 7, 9, 11, 20, 34}},
        {"center", {1, 2, 3, 5, 16, 17, 18, 19, 34}},
        {"sub", {1, 2, 3, 5, 16, 17, 18, 19, 34}},
    };
    for (const auto &c : cases) {
        const QByteArray frame = buildOutputBlockFrame(QString::fromLatin1(c.section), r, block);
        ASSERT_EQ(frame.size(), 40) << c.section;
        for (int i : c.kept)
            EXPECT_EQ(byteAt(frame, i + 4), 0x5A) << c.section << " block byte " << i;
        EXPECT_TRUE(frameChecksumOk(frame));
    }
    const QByteArray surround = buildOutputBlockFrame(QStringLiteral("surround"), r, block);
    // Surround writes its delays at frame bytes 20 to 23: 0x1234 goes out as 34 12.
    EXPECT_EQ(show(surround.mid(20, 4)), "34 12 78 56");
}

TEST(LiveFrames, OutputBlockSizesAndClamps)
{
    OutputRecord r;
    // An empty block is padded with zeros to 35 bytes, so the frame is still 40 bytes.
    const QByteArray empty = buildOutputBlockFrame(QStringLiteral("main"), r, QByteArray());
    ASSERT_EQ(empty.size(), 40);
    EXPECT_EQ(byteAt(empty, 4 + 34), 0);

    QByteArray longBlock(50, char(0x11));
    longBlock[35] = char(0x99);
    // A longer block is cut to 35 bytes; the 0x99 at block byte 35 never reaches the frame, whose
    // byte 38 holds block byte 34.
    const QByteArray cut = buildOutputBlockFrame(QStringLiteral("center"), r, longBlock);
    ASSERT_EQ(cut.size(), 40);
    EXPECT_EQ(byteAt(cut, 38), 0x11);
    EXPECT_TRUE(frameChecksumOk(cut));

    // Unknown sections and names differing only in case give an empty frame.
    EXPECT_TRUE(buildOutputBlockFrame(QStringLiteral("unknown"), r, QByteArray(35, char(0x5A))).isEmpty());
    EXPECT_TRUE(buildOutputBlockFrame(QStringLiteral("Main"), r, QByteArray(35, char(0))).isEmpty());

    r.lVolDb = 100; // level byte 275 -> 255
    r.rVolDb = -40; // level byte -5 -> 0
    // -60 plus the offset of 50 is -10, clamped to 0; a negative release also gives 0; delays
    // clamp to 0..65535.
    r.compThresholdDb = -60;
    r.releaseSec = -1;
    r.lDelayMs = 70000;
    r.rDelayMs = -5;
    const QByteArray frame = buildOutputBlockFrame(QStringLiteral("surround"), r, QByteArray());
    EXPECT_EQ(byteAt(frame, 4), 255);
    EXPECT_EQ(byteAt(frame, 6), 0);
    EXPECT_EQ(byteAt(frame, 16), 0);
    EXPECT_EQ(byteAt(frame, 19), 0);
    EXPECT_EQ(show(frame.mid(20, 4)), "FF FF 00 00");
}

TEST(LiveFrames, LookupsAndLevels)
{
    EXPECT_EQ(outputSectionCode(QStringLiteral("main")), 0);
    EXPECT_EQ(outputSectionCode(QStringLiteral("surround")), 2);
    EXPECT_EQ(outputSectionCode(QStringLiteral("center")), 4);
    EXPECT_EQ(outputSectionCode(QStringLiteral("sub")), 5);
    EXPECT_EQ(outputSectionCode(QStringLiteral("music")), -1);
    EXPECT_EQ(outputSectionCode(QString()), -1);

    // levelByte is 75 plus twice the dB, rounded half away from zero and clamped to a byte: -2.5
    // dB gives 70, 200 dB gives 255.
    EXPECT_EQ(levelByte(0), 75);
    EXPECT_EQ(levelByte(12), 99);
    EXPECT_EQ(levelByte(-2.5), 70);
    EXPECT_EQ(levelByte(-37.75), 0); // -0.5 rounds away from zero
    EXPECT_EQ(levelByte(200), 255);
}
