/*
 * Feeds active-memory images to T388Controller::hydrateFromDeviceMemory and checks the decoded
 * top, output and crossover records against known values. The cases are the full fixture, a zero
 * image with a few written bytes, images too short for some fields, re-hydration after edits, and
 * the readiness and live-flag notifications. Images start at device address 8, so an address maps
 * to image index address minus 8.
 */
#include "ControllerHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace statefixtures;

namespace {

// Flattens the record into thirteen numbers in the order of the column comment in
// FixtureImageSeedsEveryRecord. The size assert stops a short or long expected row before
// indexing, and a mismatch names its field index.
void expectOutput(const OutputRecord &r, std::vector<double> expected)
{
    const std::vector<double> actual{r.lVolDb,
                                     r.rVolDb,
                                     r.outputVolDb,
                                     double(r.micDirect),
                                     double(r.musicLevel),
                                     double(r.reverbLevel),
                                     double(r.echoLevel),
                                     double(r.compThresholdDb),
                                     double(r.compRatio),
                                     double(r.attackMs),
                                     r.releaseSec,
                                     double(r.lDelayMs),
                                     double(r.rDelayMs)};
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "field " << i;
}

} // namespace

TEST(ControllerReadback, FixtureImageSeedsEveryRecord)
{
    T388Controller c;
    QSignalSpy ready(&c, &T388Controller::deviceReadbackReadyChanged);
    const QByteArray image = hydrationFixtureImage();
    c.hydrateFromDeviceMemory(image);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(c.deviceReadbackReady());
    // deviceScalars keeps the image's first 64 bytes.
    EXPECT_EQ(c.deviceScalars(), image.left(64));

    const TopMusicRecord &m = c.topMusic();
    EXPECT_EQ(m.topMusicVol, 61);
    EXPECT_EQ(m.musicInitVol, 25);
    EXPECT_EQ(m.sourceRaw, 4);
    EXPECT_DOUBLE_EQ(m.input1GainDb, 3);
    EXPECT_DOUBLE_EQ(m.input2GainDb, -1);
    EXPECT_DOUBLE_EQ(m.bluetoothGainDb, 5);
    EXPECT_DOUBLE_EQ(m.uDiskGainDb, -3);
    EXPECT_DOUBLE_EQ(m.digitalGainDb, -4);
    EXPECT_EQ(m.key, 3);

    const TopMicRecord &mic = c.topMic();
    EXPECT_EQ(mic.topMicVol, 57);
    EXPECT_EQ(mic.micInitVol, 26);
    EXPECT_EQ(mic.fbxLevel, 6);
    EXPECT_EQ(mic.micAVol, 96);
    EXPECT_EQ(mic.micBVol, 94);
    EXPECT_EQ(mic.compThresholdDb, -12);
    EXPECT_EQ(mic.compRatio, 3);
    EXPECT_EQ(mic.attackMs, 10);
    EXPECT_DOUBLE_EQ(mic.releaseSec, 0.2);

    EXPECT_EQ(c.topEffect().topEffectVol, 49);
    EXPECT_EQ(c.topEffect().effectInitLevel, 27);

    ASSERT_EQ(c.outputRecords().size(), 4);
    //                                          l     r    out  mic mus rev echo thr ratio att rel  lD  rD
    expectOutput(c.outputRecords().value("main"), {12, 10, 0, 91, 87, 83, 79, -14, 4, 12, 0.3, 0, 0});
    expectOutput(c.outputRecords().value("surround"), {9, 8, 0, 78, 76, 74, 72, -15, 5, 13, 0.4, 17, 19});
    expectOutput(c.outputRecords().value("center"), {0, 0, 7, 71, 69, 67, 65, -16, 6, 14, 0.5, 0, 0});
    expectOutput(c.outputRecords().value("sub"), {0, 0, 6, 64, 62, 60, 58, -17, 7, 15, 0.6, 0, 0});

    // Blocks are the 35 bytes at the bus's base address, overlapping their neighbours.
    const struct
    {
        const char *bus;
        int base;
    } buses[] = {{"main", 36}, {"surround", 56}, {"center", 76}, {"sub", 96}};
    // Main's base 36 gives image bytes 28 to 62 and surround's base 56 gives 48 to 82, so each
    // pair of neighbouring blocks shares 15 bytes.
    for (const auto &bus : buses) {
        const QByteArray block = c.outputBlocks().value(bus.bus);
        EXPECT_EQ(block, image.mid(bus.base - 8, 35)) << bus.bus;
    }

    struct Xover
    {
        const char *section;
        double hpf;
        double lpf;
        const char *hp;
        const char *lp;
    };
    const Xover xovers[] = {
        {"mic", 90, 16000, "HP LR 24", "LP LR 24"},
        {"music", 80, 18000, "HP Butter 12", "LP Butter 12"},
        {"main", 45, 19000, "HP Butter 12", "LP Butter 12"},
        {"surround", 0, 0, "HP Bessel 12", "LP Bessel 12"},
        {"center", 0, 0, "HP Butter 12", "LP Butter 12"},
        {"sub", 42, 96, "HP Butter 24", "LP Butter 24"},
        {"reverb", 220, 12000, "HP Butter 12", "LP Butter 12"},
        {"echo", 700, 4400, "HP Butter 12", "LP Butter 12"},
    };
    ASSERT_EQ(c.crossoverRecords().size(), 8);
    for (const Xover &x : xovers) {
        const CrossoverRecord r = c.crossoverRecords().value(x.section);
        EXPECT_DOUBLE_EQ(r.hpfHz, x.hpf) << x.section;
        EXPECT_DOUBLE_EQ(r.lpfHz, x.lpf) << x.section;
        EXPECT_EQ(r.hpType, QLatin1String(x.hp)) << x.section;
        EXPECT_EQ(r.lpType, QLatin1String(x.lp)) << x.section;
    }
}

TEST(ControllerReadback, ByteEdges)
{
    // A zero image of fixture length with only the bytes under test set, so every other field
    // decodes from 0.
    QByteArray image(939, '\0');
    writeDeviceByte(image, 8, 40);
    writeDeviceByte(image, 17, 9);
    writeDeviceByte(image, 27, 7);
    writeDeviceByte(image, 28, 8);
    writeDeviceByte(image, 36, 81);
    writeDeviceByte(image, 38, 70);
    writeDeviceWord(image, 216, 0x1234);
    writeDeviceWord(image, 218, 0x00FF);
    T388Controller c;
    c.hydrateFromDeviceMemory(image);
    EXPECT_EQ(c.topMusic().topMusicVol, 40);
    EXPECT_EQ(c.topMusic().key, 2);
    EXPECT_EQ(c.topMic().fbxLevel, 8); // 7.5 rounds away from zero
    // Output volumes read (byte - 75) * 0.5 dB, the same rule checked for sub further down: 81
    // gives 3.0 and 70 gives -2.5.
    EXPECT_DOUBLE_EQ(c.outputRecords().value("main").lVolDb, 3.0);
    EXPECT_DOUBLE_EQ(c.outputRecords().value("main").rVolDb, -2.5);
    // Delay words come back as the whole 16-bit values written, high byte included, while the
    // other three buses read 0.
    EXPECT_EQ(c.outputRecords().value("surround").lDelayMs, 0x1234);
    EXPECT_EQ(c.outputRecords().value("surround").rDelayMs, 0x00FF);
    for (const char *bus : {"main", "center", "sub"}) {
        EXPECT_EQ(c.outputRecords().value(bus).lDelayMs, 0) << bus;
        EXPECT_EQ(c.outputRecords().value(bus).rDelayMs, 0) << bus;
    }
    // Center's left and sub's right volumes read 0 from this zero image rather than -37.5,
    // matching the fixture rows, while center's output level follows the byte rule.
    EXPECT_DOUBLE_EQ(c.outputRecords().value("center").lVolDb, 0);
    EXPECT_DOUBLE_EQ(c.outputRecords().value("sub").rVolDb, 0);
    // A zero image reads level bytes of 0: -37.5 dB.
    EXPECT_DOUBLE_EQ(c.outputRecords().value("center").outputVolDb, -37.5);
}

TEST(ControllerReadback, ShortImagesReadMissingBytesAsDefaults)
{
    T388Controller c;
    QSignalSpy ready(&c, &T388Controller::deviceReadbackReadyChanged);
    // 63 bytes is one short of the 64-byte scalar block: no readiness signal, no output or
    // crossover records, and topMusicVol keeps its default of 35.
    c.hydrateFromDeviceMemory(QByteArray(63, '\x11'));
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(c.deviceReadbackReady());
    EXPECT_TRUE(c.outputRecords().isEmpty());
    EXPECT_TRUE(c.crossoverRecords().isEmpty());
    EXPECT_EQ(c.topMusic().topMusicVol, 35);

    // 100 bytes: addresses 8 to 107. Sub's compressor (108 to 111), every crossover word and
    // the surround delays are missing.
    QByteArray image(100, '\x02');
    c.hydrateFromDeviceMemory(image);
    EXPECT_EQ(ready.count(), 1);
    const OutputRecord sub = c.outputRecords().value("sub");
    // Bytes that are present decode normally: sub's output level byte 2 gives (2 - 75) * 0.5 =
    // -36.5 dB. The missing compressor bytes fall back to -20 dB, ratio 1, 10 ms and 0.1 s.
    EXPECT_DOUBLE_EQ(sub.outputVolDb, (2 - 75) * 0.5);
    EXPECT_EQ(sub.echoLevel, 2);
    EXPECT_EQ(sub.compThresholdDb, -20);
    EXPECT_EQ(sub.compRatio, 1);
    EXPECT_EQ(sub.attackMs, 10);
    EXPECT_DOUBLE_EQ(sub.releaseSec, 0.1);
    EXPECT_EQ(c.outputRecords().value("surround").lDelayMs, 0);
    // Sub's block starts at image index 88, so only 100 - 88 = 12 bytes exist and the other 23 are
    // zero-padded to keep 35.
    const QByteArray subBlock = c.outputBlocks().value("sub");
    ASSERT_EQ(subBlock.size(), 35);
    EXPECT_EQ(subBlock.left(12), QByteArray(12, '\x02'));
    EXPECT_EQ(subBlock.mid(12), QByteArray(23, '\0'));
    // With every crossover word missing, all eight records still exist and read 20 Hz and 20000
    // Hz.
    for (const CrossoverRecord &r : c.crossoverRecords()) {
        EXPECT_DOUBLE_EQ(r.hpfHz, 20);
        EXPECT_DOUBLE_EQ(r.lpfHz, 20000);
    }
    EXPECT_EQ(c.crossoverRecords().size(), 8);
}

TEST(ControllerReadback, ReadbackReplacesEditsAndRestoresLabels)
{
    T388Controller c;
    const QByteArray image = hydrationFixtureImage();
    c.hydrateFromDeviceMemory(image);
    // Live is never switched on here, yet the edits still change the stored records, which a
    // second hydration then overwrites.
    c.handleStateEdit("eq.music.crossover.hpType", QStringLiteral("HP LR 24"));
    c.handleStateEdit("system.topMusicVol", 10);
    c.handleStateEdit("outputs.main.micDirect", 5);
    EXPECT_EQ(c.crossoverRecords().value("music").hpType, "HP LR 24");
    c.hydrateFromDeviceMemory(image);
    // Hydrating again resets the crossover type label as well as the numeric fields.
    EXPECT_EQ(c.crossoverRecords().value("music").hpType, "HP Butter 12");
    EXPECT_EQ(c.topMusic().topMusicVol, 61);
    EXPECT_EQ(c.outputRecords().value("main").micDirect, 91);
}

TEST(ControllerReadback, ScalarsSignalOnlyOnReadinessChanges)
{
    T388Controller c;
    QSignalSpy ready(&c, &T388Controller::deviceReadbackReadyChanged);
    // Readiness needs at least 64 bytes, and the signal fires only when readiness flips, so
    // replacing a ready block with another ready block is silent.
    c.setDeviceScalars(QByteArray(64, '\x01'));
    EXPECT_EQ(ready.count(), 1);
    c.setDeviceScalars(QByteArray(64, '\x02'));
    EXPECT_EQ(ready.count(), 1);
    c.setDeviceScalars(QByteArray(100, '\x03')); // kept to its first 64 bytes
    EXPECT_EQ(c.deviceScalars(), QByteArray(64, '\x03'));
    EXPECT_EQ(ready.count(), 1);
    // Dropping below 64 bytes flips readiness back and signals a second time; the property reads
    // the same state.
    c.setDeviceScalars(QByteArray(63, '\x04'));
    EXPECT_EQ(ready.count(), 2);
    EXPECT_FALSE(c.deviceReadbackReady());
    EXPECT_FALSE(c.property("deviceReadbackReady").toBool());
}

TEST(ControllerReadback, ClearDeviceStateKeepsTopRecordsAndLive)
{
    ControllerHarness h;
    T388Controller &c = h.controller;
    c.hydrateFromDeviceMemory(hydrationFixtureImage());
    c.setLiveEnabled(true);
    c.handleStateEdit("system.topMusicVol", 70);
    c.handleStateEdit("system.topMusicVol", 71); // pending in the window
    EXPECT_EQ(c.pendingFrames().size(), 1);

    QSignalSpy ready(&c, &T388Controller::deviceReadbackReadyChanged);
    QSignalSpy live(&c, &T388Controller::liveEnabledChanged);
    // Clearing drops the scalars, the output and crossover records and the pending frames, and
    // stops the general timer. It keeps the top records with their latest edit (71) and leaves
    // live on.
    c.clearDeviceState();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(live.count(), 0);
    EXPECT_TRUE(c.liveEnabled());
    EXPECT_TRUE(c.deviceScalars().isEmpty());
    EXPECT_TRUE(c.outputRecords().isEmpty());
    EXPECT_TRUE(c.outputBlocks().isEmpty());
    EXPECT_TRUE(c.crossoverRecords().isEmpty());
    EXPECT_TRUE(c.pendingFrames().isEmpty());
    EXPECT_FALSE(h.timer()->isActive());
    EXPECT_EQ(c.topMusic().topMusicVol, 71);
    EXPECT_EQ(c.topMic().topMicVol, 57);
    // A second clear finds readiness already off and emits nothing.
    c.clearDeviceState();
    EXPECT_EQ(ready.count(), 1);

    // After the clear, outputs and the crossover family are unsupported again.
    h.events.clear();
    c.handleStateEdit("outputs.main.lVolDb", 1.0);
    c.handleStateEdit("eq.main.crossover.hpfHz", 100.0);
    // With live still on, both edits come back as Unsupported rather than as frames or deferrals.
    ASSERT_EQ(h.events.size(), 2u);
    EXPECT_EQ(h.events[0].kind, ControllerEvent::Unsupported);
    EXPECT_EQ(h.events[1].kind, ControllerEvent::Unsupported);
}

TEST(ControllerReadback, LiveFlagNotifiesOnlyOnChange)
{
    T388Controller c;
    QSignalSpy live(&c, &T388Controller::liveEnabledChanged);
    // The repeated true is a no-op, so only one notification.
    c.setLiveEnabled(true);
    c.setLiveEnabled(true);
    EXPECT_EQ(live.count(), 1);
    EXPECT_TRUE(c.property("liveEnabled").toBool());
    // setProperty returning true shows the property is writable, and writing through it emits the
    // change just as the setter does.
    EXPECT_TRUE(c.setProperty("liveEnabled", false));
    EXPECT_EQ(live.count(), 2);
    // Hydration leaves the live flag alone.
    c.hydrateFromDeviceMemory(hydrationFixtureImage());
    EXPECT_FALSE(c.liveEnabled());
    EXPECT_EQ(live.count(), 2);
}
