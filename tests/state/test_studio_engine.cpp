/*
 * Unit tests of StudioEngine on its own: its starting values, the shape of its Qt property
 * interface, the clamping of its setters, and how edits of typed properties, per-section EQ band
 * models and free-form device paths become stateEdited signals carrying a path and a value. A
 * SignalLog on the engine records the signals it sees as text events in emission order, and each
 * edit as a path/value pair. The tests check both what is emitted and where the edit falls
 * relative to the Changed notifiers. The kNumeric table drives the generic range checks; the other
 * tests cover the int key, the crossover labels and the band maps.
 */
#include "StateFixtures.h"

#include "state/StudioEngine.h"

#include <QMetaProperty>
#include <gtest/gtest.h>

using statefixtures::SignalLog;

namespace {

// One row per double property with a plain clamp: the Qt property name, the device path its edits
// carry, the value a fresh engine reports and the inclusive clamp range low..high.
struct NumericCase
{
    const char *property;
    const char *path;
    double initial;
    double low;
    double high;
};

// Every double property with a plain clamp, its path and its range.
const NumericCase kNumeric[] = {
    {"noiseGate", "music.noiseGateDb", -70, -80, 0},
    {"bass", "music.bassDb", 0, -12, 12},
    {"mid", "music.midDb", 0, -12, 12},
    {"midFreq", "music.midFreqHz", 1000, 80, 8000},
    {"treble", "music.trebleDb", 0, -12, 12},
    {"hpfHz", "eq.music.crossover.hpfHz", 20, 20, 20000},
    {"lpfHz", "eq.music.crossover.lpfHz", 20000, 20, 20000},
    {"input1Gain", "music.input1GainDb", -3, -60, 10},
    {"input2Gain", "music.input2GainDb", -3, -60, 10},
    {"bluetoothGain", "music.bluetoothGainDb", -3, -60, 10},
    {"uDiskGain", "music.uDiskGainDb", -4, -60, 10},
    {"digitalGain", "music.digitalGainDb", -4, -60, 10},
    {"masterMusic", "system.topMusicVol", 35, 0, 100},
    {"masterMic", "system.topMicVol", 35, 0, 100},
    {"masterFx", "system.topEffectVol", 35, 0, 100},
};

} // namespace

// A fresh engine holds each kNumeric starting value, key 0, the "HP Butter 12" and "LP Butter 12"
// labels, no last path and an empty device state that is not ready.
TEST(StudioEngine, InitialValues)
{
    StudioEngine engine;
    for (const NumericCase &c : kNumeric)
        EXPECT_DOUBLE_EQ(engine.property(c.property).toDouble(), c.initial) << c.property;
    EXPECT_EQ(engine.musicKey(), 0);
    EXPECT_EQ(engine.hpType(), "HP Butter 12");
    EXPECT_EQ(engine.lpType(), "LP Butter 12");
    EXPECT_TRUE(engine.lastChangedPath().isEmpty());
    EXPECT_TRUE(engine.deviceState().isEmpty());
    EXPECT_FALSE(engine.deviceStateReady());
}

// Checks the meta-object contract. Every typed property is writable, notifies through
// <name>Changed and has a slot set<Name>. The slot takes int for musicKey, QString for the two
// Type labels and double otherwise. The band models are constant, non-null EqBandModel pointers.
// lastChangedPath is read-only and notified by stateEdited.
TEST(StudioEngine, PropertiesAreWritableWithNamedSettersAndNotifiers)
{
    StudioEngine engine;
    const QMetaObject *mo = engine.metaObject();
    const char *typed[] = {"musicKey",      "noiseGate", "bass",        "mid",         "midFreq",    "treble",
                           "hpfHz",         "lpfHz",     "hpType",      "lpType",      "input1Gain", "input2Gain",
                           "bluetoothGain", "uDiskGain", "digitalGain", "masterMusic", "masterMic",  "masterFx"};
    for (const char *name : typed) {
        const QMetaProperty p = mo->property(mo->indexOfProperty(name));
        ASSERT_TRUE(p.isValid()) << name;
        EXPECT_TRUE(p.isWritable()) << name;
        EXPECT_EQ(QByteArray(p.notifySignal().name()), QByteArray(name) + "Changed");
        QByteArray setter = QByteArray("set") + name;
        // Upper-cases byte 3, the first letter after "set", so noiseGate becomes setNoiseGate.
        setter[3] = char(toupper(setter[3]));
        // indexOfSlot matches the normalized signature text, so the argument list must be exactly
        // "(int)", "(QString)" or "(double)"; hpType and lpType are the names ending in Type.
        const QByteArray argument = QByteArray(name) == "musicKey"      ? "(int)"
                                    : QByteArray(name).endsWith("Type") ? "(QString)"
                                                                        : "(double)";
        EXPECT_GE(mo->indexOfSlot(setter + argument), 0) << setter.constData();
    }
    for (const char *name : {"musicEqBands", "micAEqBands", "micBEqBands", "reverbEqBands", "echoEqBands",
                             "mainEqBands", "surroundEqBands", "centerEqBands", "subEqBands"}) {
        const QMetaProperty p = mo->property(mo->indexOfProperty(name));
        ASSERT_TRUE(p.isValid()) << name;
        // Constant, so each section's model pointer never changes for the engine's lifetime.
        EXPECT_TRUE(p.isConstant());
        EXPECT_NE(p.read(&engine).value<EqBandModel *>(), nullptr) << name;
    }
    const QMetaProperty last = mo->property(mo->indexOfProperty("lastChangedPath"));
    EXPECT_FALSE(last.isWritable());
    EXPECT_EQ(QByteArray(last.notifySignal().name()), "stateEdited");
    // deviceState and deviceStateReady share one notifier, so both refresh together.
    EXPECT_EQ(QByteArray(mo->property(mo->indexOfProperty("deviceState")).notifySignal().name()), "deviceStateChanged");
    EXPECT_EQ(QByteArray(mo->property(mo->indexOfProperty("deviceStateReady")).notifySignal().name()),
              "deviceStateChanged");
}

// Each kNumeric property is driven through probes above, below, inside and at both ends of its
// range, and the stored value must equal std::clamp(probe, low, high). Take lpfHz (range
// 20..20000, starting at 20000). Its first probe, 20050, clamps to 20000, the value already held,
// so no signal at all may follow.
TEST(StudioEngine, NumericSettersClampStoreAndEmitEditBeforeNotify)
{
    for (const NumericCase &c : kNumeric) {
        SCOPED_TRACE(c.property);
        const QString notify = QLatin1String(c.property) + QStringLiteral("Changed");
        const QString edit = QStringLiteral("stateEdited:") + QLatin1String(c.path);
        // The midpoint is offset by 0.25 so it is fractional; storing it unchanged shows the
        // setter clamps without rounding.
        const double probes[] = {c.high + 50, c.low - 50, (c.low + c.high) / 2 + 0.25, c.low, c.high};
        // A fresh engine per row, so the starting value read as before is the table's initial
        // value.
        StudioEngine engine;
        SignalLog log(engine);
        for (double probe : probes) {
            const double expected = std::clamp(probe, c.low, c.high);
            const double before = engine.property(c.property).toDouble();
            log.clear();
            engine.setProperty(c.property, probe);
            EXPECT_DOUBLE_EQ(engine.property(c.property).toDouble(), expected);
            if (before == expected) {
                EXPECT_TRUE(log.events.isEmpty()) << log.events.join(' ').toStdString();
                continue;
            }
            // Receivers of the edit see it before the interface's bindings refresh.
            ASSERT_GE(log.events.size(), 2);
            // At least two events rather than exactly two: the music crossover properties also
            // emit the model's crossoverChanged between the edit and the notifier.
            EXPECT_EQ(log.events.first(), edit);
            EXPECT_EQ(log.events.last(), notify);
            // Exactly one edit per change, and its value is the clamped double, not the probe.
            ASSERT_EQ(log.edits.size(), 1u);
            EXPECT_EQ(log.edits[0].second.typeId(), QMetaType::Double);
            EXPECT_DOUBLE_EQ(log.edits[0].second.toDouble(), expected);
            EXPECT_EQ(engine.lastChangedPath(), QLatin1String(c.path));
            // The same value again emits nothing.
            log.clear();
            engine.setProperty(c.property, probe);
            EXPECT_TRUE(log.events.isEmpty());
        }
    }
}

TEST(StudioEngine, SetBassTableExample)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.setBass(15);
    EXPECT_DOUBLE_EQ(engine.bass(), 12);
    EXPECT_EQ(log.events, QStringList({"stateEdited:music.bassDb", "bassChanged"}));
    // 13 also clamps to 12, the value already held, so the log stays at the two events of the
    // first call.
    engine.setBass(13);
    EXPECT_EQ(log.events.size(), 2);
}

// musicKey is the only int property. -9 clamps to -7 and the edit carries an Int variant. -8 also
// clamps to -7 and adds nothing, and 100 clamps to 7.
TEST(StudioEngine, MusicKeyIsAnIntClampedToSevenSemitones)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.setMusicKey(-9);
    EXPECT_EQ(engine.musicKey(), -7);
    EXPECT_EQ(log.events, QStringList({"stateEdited:music.key", "musicKeyChanged"}));
    ASSERT_EQ(log.edits.size(), 1u);
    EXPECT_EQ(log.edits[0].second.typeId(), QMetaType::Int);
    EXPECT_EQ(log.edits[0].second.toInt(), -7);
    engine.setMusicKey(-8);
    EXPECT_EQ(log.events.size(), 2);
    engine.setMusicKey(100);
    EXPECT_EQ(engine.musicKey(), 7);
    engine.setMusicKey(3);
    EXPECT_EQ(engine.musicKey(), 3);
    EXPECT_EQ(engine.lastChangedPath(), "music.key");
}

// Three more clamps at range ends: 150 to masterMusic's 100, 3 to noiseGate's 0, and 20 to
// midFreq's 80.
TEST(StudioEngine, RangeExamples)
{
    StudioEngine engine;
    engine.setMasterMusic(150);
    EXPECT_DOUBLE_EQ(engine.masterMusic(), 100);
    engine.setNoiseGate(3);
    EXPECT_DOUBLE_EQ(engine.noiseGate(), 0);
    engine.setMidFreq(20);
    EXPECT_DOUBLE_EQ(engine.midFreq(), 80);
}

// The engine's crossover setters forward into musicEqBands. Each emits its edit first, then the
// model's crossoverChanged, then its own notifier. The model takes the new value without
// requesting an edit of its own.
TEST(StudioEngine, MusicCrossoverPropertiesDriveTheMusicModel)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.setHpType("HP LR 24");
    EXPECT_EQ(log.events,
              QStringList({"stateEdited:eq.music.crossover.hpType", "music.crossoverChanged", "hpTypeChanged"}));
    EXPECT_EQ(engine.musicEqBands()->hpType(), "HP LR 24");
    ASSERT_EQ(log.edits.size(), 1u);
    EXPECT_EQ(log.edits[0].second, QVariant(QStringLiteral("HP LR 24")));

    log.clear();
    engine.setLpType(" lp lr 24 "); // labels are stored as given
    EXPECT_EQ(engine.lpType(), " lp lr 24 ");
    EXPECT_EQ(engine.musicEqBands()->lpType(), " lp lr 24 ");
    EXPECT_EQ(log.events,
              QStringList({"stateEdited:eq.music.crossover.lpType", "music.crossoverChanged", "lpTypeChanged"}));

    log.clear();
    engine.setHpfHz(5);
    EXPECT_TRUE(log.events.isEmpty()); // 20 already
    engine.setHpfHz(95);
    EXPECT_EQ(log.events,
              QStringList({"stateEdited:eq.music.crossover.hpfHz", "music.crossoverChanged", "hpfHzChanged"}));
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->hpfHz(), 95);
    log.clear();
    // 50000 clamps to 20000, which lpfHz already holds, so nothing is emitted.
    engine.setLpfHz(50000);
    EXPECT_TRUE(log.events.isEmpty());
    engine.setLpfHz(12000);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->lpfHz(), 12000);
    // No relay loop: the model's setCrossover requests no edit.
    EXPECT_EQ(log.count("music.crossoverEditRequested"), 0);
    // Only setLpfHz(12000) has emitted since the last clear, and it produced one edit, so the
    // model's update did not add a second.
    EXPECT_EQ(log.countPrefix("stateEdited:"), 1);
}

// The reverse direction: crossover edits made on the music model update the engine's matching
// property. Each produces exactly one stateEdited with the engine's eq.music.crossover path.
TEST(StudioEngine, MusicModelCrossoverEditsMirrorIntoTheEngine)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.musicEqBands()->setLpfHz(9000);
    EXPECT_DOUBLE_EQ(engine.lpfHz(), 9000);
    // The engine's relay is connected before the log, so its signals appear inside the request.
    EXPECT_EQ(log.events, QStringList({"music.crossoverChanged", "lpfHzChanged", "stateEdited:eq.music.crossover.lpfHz",
                                       "music.crossoverEditRequested"}));
    ASSERT_EQ(log.edits.size(), 1u);
    EXPECT_EQ(log.edits[0].second.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(log.edits[0].second.toDouble(), 9000);

    log.clear();
    engine.musicEqBands()->setHpType("HP Bessel 18");
    EXPECT_EQ(engine.hpType(), "HP Bessel 18");
    // One edit and one hpTypeChanged per model edit, so mirroring into the engine does not echo a
    // second edit back.
    EXPECT_EQ(log.countPrefix("stateEdited:"), 1);
    EXPECT_EQ(log.count("hpTypeChanged"), 1);
    engine.musicEqBands()->setHpfHz(300);
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 300);
    engine.musicEqBands()->setLpType("LP LR 24");
    EXPECT_EQ(engine.lpType(), "LP LR 24");
    EXPECT_EQ(engine.lastChangedPath(), "eq.music.crossover.lpType");
}

// Crossover edits on the eight non-music models still become eq.<section>.crossover edits. They
// leave the engine's own crossover properties at their defaults (hpfHz 20, lpType "LP Butter 12").
TEST(StudioEngine, OtherSectionCrossoverEditsLeaveEngineProperties)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.micBEqBands()->setHpfHz(150);
    // No engine notifier sits between the model's signals here, unlike the music model.
    EXPECT_EQ(log.events, QStringList({"micB.crossoverChanged", "stateEdited:eq.micB.crossover.hpfHz",
                                       "micB.crossoverEditRequested"}));
    ASSERT_EQ(log.edits.size(), 1u);
    EXPECT_DOUBLE_EQ(log.edits[0].second.toDouble(), 150);
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 20);
    EXPECT_EQ(engine.lastChangedPath(), "eq.micB.crossover.hpfHz");

    const struct
    {
        EqBandModel *model;
        const char *section;
    } models[] = {
        {engine.micAEqBands(), "micA"}, {engine.reverbEqBands(), "reverb"},     {engine.echoEqBands(), "echo"},
        {engine.mainEqBands(), "main"}, {engine.surroundEqBands(), "surround"}, {engine.centerEqBands(), "center"},
        {engine.subEqBands(), "sub"}};
    for (const auto &m : models) {
        log.clear();
        m.model->setLpType("LP Bessel 24");
        ASSERT_EQ(log.edits.size(), 1u) << m.section;
        // The path is built from the section name, e.g. "eq.reverb.crossover.lpType".
        EXPECT_EQ(log.edits[0].first, QStringLiteral("eq.%1.crossover.lpType").arg(m.section));
        EXPECT_EQ(log.edits[0].second, QVariant(QStringLiteral("LP Bessel 24")));
    }
    EXPECT_EQ(engine.lpType(), "LP Butter 12");
}

// Band edits on any model become one stateEdited at eq.<section>.bands.<index>, whose value is a
// map of the band. The map carries the model's stored values, not the arguments: setBand(2, 10,
// -40, 50) arrives as frequency 20, gain -24 and q 30, with type BELL.
TEST(StudioEngine, BandEditsBecomeBandPaths)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.musicEqBands()->setBand(2, 10, -40, 50);
    // dataChanged first; the edit is emitted from within bandChanged (the engine's relay runs
    // before the log's own receiver).
    EXPECT_EQ(log.events, QStringList({"music.dataChanged", "stateEdited:eq.music.bands.2", "music.bandChanged"}));
    ASSERT_EQ(log.edits.size(), 1u);
    const QVariantMap band = log.edits[0].second.toMap();
    // QVariantMap keeps its keys sorted, so this fixes the exact key set in alphabetical order.
    EXPECT_EQ(band.keys(), QStringList({"frequency", "gain", "q", "type"}));
    EXPECT_DOUBLE_EQ(band.value("frequency").toDouble(), 20);
    EXPECT_DOUBLE_EQ(band.value("gain").toDouble(), -24);
    EXPECT_DOUBLE_EQ(band.value("q").toDouble(), 30);
    EXPECT_EQ(band.value("type").toString(), "BELL");
    EXPECT_EQ(engine.lastChangedPath(), "eq.music.bands.2");

    log.clear();
    // The short code "hs" arrives as "HIGH SHELF", and the band keeps its frequency: index 4 of
    // sub's table 40, 55, 70, 85, 100 is 100 Hz.
    engine.subEqBands()->setBandType(4, "hs");
    ASSERT_EQ(log.edits.size(), 1u);
    EXPECT_EQ(log.edits[0].first, "eq.sub.bands.4");
    EXPECT_EQ(log.edits[0].second.toMap().value("type").toString(), "HIGH SHELF");
    EXPECT_DOUBLE_EQ(log.edits[0].second.toMap().value("frequency").toDouble(), 100);

    log.clear();
    // Index 9 is the last of micA's ten bands.
    engine.micAEqBands()->setBand(9, 11000, 1, 1);
    ASSERT_EQ(log.edits.size(), 1u);
    EXPECT_EQ(log.edits[0].first, "eq.micA.bands.9");

    log.clear();
    // resetAll emits no edit and leaves lastChangedPath at the previous band edit.
    engine.musicEqBands()->resetAll();
    EXPECT_TRUE(log.edits.empty());
    EXPECT_EQ(engine.lastChangedPath(), "eq.micA.bands.9");
}

// editDevicePath ignores only an empty path. Any other path is emitted on every call, repeated
// values included, with the value passed through as given.
TEST(StudioEngine, EditDevicePathPassesEverythingButAnEmptyPath)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.setBass(2);
    log.clear();
    engine.editDevicePath(QString(), 5);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(engine.lastChangedPath(), "music.bassDb");

    // Unlike the typed setters, a repeated identical value emits again.
    engine.editDevicePath("mic.eqLink", true);
    engine.editDevicePath("mic.eqLink", true);
    EXPECT_EQ(log.events, QStringList({"stateEdited:mic.eqLink", "stateEdited:mic.eqLink"}));
    EXPECT_EQ(log.edits[1].second, QVariant(true));
    EXPECT_EQ(engine.lastChangedPath(), "mic.eqLink");

    // Unvalidated, unclamped, and no typed property changes.
    log.clear();
    engine.editDevicePath("music.bassDb", 99);
    EXPECT_EQ(log.events, QStringList({"stateEdited:music.bassDb"}));
    // 99 arrives as the int variant it was passed as, outside bass's -12..12 range.
    EXPECT_EQ(log.edits[0].second, QVariant(99));
    EXPECT_DOUBLE_EQ(engine.bass(), 2);
    engine.editDevicePath("not a path", QVariantMap{{"x", 1}});
    EXPECT_EQ(engine.lastChangedPath(), "not a path");
    // Path edits never write into deviceState.
    EXPECT_TRUE(engine.deviceState().isEmpty());
}

// Each section's model starts with its own band frequencies, crossover frequencies and filter
// labels. mic is shared by micA and micB, and five by reverb, echo, surround and center.
TEST(StudioEngine, ModelsAreConfiguredPerSection)
{
    StudioEngine engine;
    struct Case
    {
        EqBandModel *model;
        QList<double> freqs;
        double hpf;
        double lpf;
        const char *hp;
        const char *lp;
    };
    const QList<double> mic{80, 125, 250, 500, 1000, 2000, 4000, 6300, 10000, 12500};
    const QList<double> five{125, 250, 1000, 2500, 8000};
    const Case cases[] = {
        {engine.musicEqBands(), {80, 160, 315, 630, 1300, 2500, 8000}, 20, 20000, "HP Butter 12", "LP Butter 12"},
        {engine.micAEqBands(), mic, 20, 20000, "HP LR 24", "LP LR 24"},
        {engine.micBEqBands(), mic, 20, 20000, "HP LR 24", "LP LR 24"},
        {engine.reverbEqBands(), five, 217, 12000, "HP Butter 12", "LP Butter 12"},
        {engine.echoEqBands(), five, 700, 4400, "HP Butter 12", "LP Butter 12"},
        {engine.mainEqBands(), {80, 160, 315, 630, 1250, 2500, 8000}, 20, 20000, "HP Butter 12", "LP Butter 12"},
        {engine.surroundEqBands(), five, 20, 20000, "HP Bessel 12", "LP Bessel 12"},
        {engine.centerEqBands(), five, 20, 20000, "HP Butter 12", "LP Butter 12"},
        {engine.subEqBands(), {40, 55, 70, 85, 100}, 40, 95, "HP Butter 24", "LP Butter 24"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.model->count(), c.freqs.size());
        for (int i = 0; i < c.freqs.size(); ++i)
            EXPECT_DOUBLE_EQ(c.model->get(i).value("frequency").toDouble(), c.freqs.at(i));
        EXPECT_DOUBLE_EQ(c.model->hpfHz(), c.hpf);
        EXPECT_DOUBLE_EQ(c.model->lpfHz(), c.lpf);
        EXPECT_EQ(c.model->hpType(), QLatin1String(c.hp));
        EXPECT_EQ(c.model->lpType(), QLatin1String(c.lp));
    }
    // bandModel matches section names exactly: an unknown name and a differently cased "Music"
    // both give nullptr.
    EXPECT_EQ(engine.bandModel("mainAlt"), nullptr);
    EXPECT_EQ(engine.bandModel("Music"), nullptr);
}
