/*
 * Checks how StudioEngine decodes a raw device memory image into a nested deviceState map, its
 * typed properties and its per-section EqBandModel instances. The shared fixture image is compared
 * key by key against expectedFixtureState. Other tests build zero-filled 939-byte images and patch
 * single bytes, words, EQ records or text fields at fixed offsets, so that each test probes one
 * decoding rule. SignalLog records engine signals and model signals, with model signals prefixed
 * by their section name, so tests can assert the order of notifications and the absence of edit
 * requests. Later tests cover clearing the map, patching crossovers into it and the rebuild
 * counter that tells those two apart.
 */
#include "StateFixtures.h"

#include "state/StudioEngine.h"

#include <QMetaProperty>
#include <QVariantList>
#include <cmath>
#include <gtest/gtest.h>

using namespace statefixtures;

namespace {

// Compares two state maps key by key: a missing or extra key, a different QVariant type or a
// different value is reported with its dotted location.
void expectSameState(const QString &where, const QVariant &actual, const QVariant &expected)
{
    // Maps are walked in both directions, so a key present on only one side is reported. Nested
    // values recurse with a dotted path such as deviceState.eq.music.
    if (expected.typeId() == QMetaType::QVariantMap) {
        // An ASSERT inside a void helper returns only from this call. A type mismatch therefore
        // skips the comparison of this node's children, while the rest of the tree is still
        // checked.
        ASSERT_EQ(actual.typeId(), QMetaType::QVariantMap) << where.toStdString();
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (!a.contains(it.key())) {
                ADD_FAILURE() << "missing key " << (where + "." + it.key()).toStdString();
                continue;
            }
            expectSameState(where + "." + it.key(), a.value(it.key()), it.value());
        }
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (!e.contains(it.key()))
                ADD_FAILURE() << "extra key " << (where + "." + it.key()).toStdString();
        }
        return;
    }
    if (expected.typeId() == QMetaType::QVariantList) {
        ASSERT_EQ(actual.typeId(), QMetaType::QVariantList) << where.toStdString();
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        // List lengths must match before any element is compared, and elements are reported as
        // path[i].
        ASSERT_EQ(a.size(), e.size()) << where.toStdString();
        for (int i = 0; i < e.size(); ++i)
            expectSameState(where + QStringLiteral("[%1]").arg(i), a.at(i), e.at(i));
        return;
    }
    // The type check is strict, so an int where a double is expected fails even when the numbers
    // are equal. This is why the expectations write 12.0 for volumes in dB and pass crossover
    // frequencies through double parameters.
    EXPECT_EQ(actual.typeId(), expected.typeId())
        << where.toStdString() << ": " << actual.typeName() << " instead of " << expected.typeName();
    // Doubles compare within 1e-9, which absorbs rounding in decoded fractional values such as
    // -11.1 dB or 0.2 s.
    if (expected.typeId() == QMetaType::Double)
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 1e-9) << where.toStdString();
    else
        EXPECT_EQ(actual, expected) << where.toStdString() << ": " << actual.toString().toStdString();
}

// Builds one decoded band entry in the map's shape. The index is 1-based, as the default bands in
// eqSection show.
QVariantMap bandMap(int index, double frequency, double q, double gain, const char *type)
{
    return {{"index", index}, {"frequencyHz", frequency}, {"q", q}, {"gainDb", gain}, {"type", QString(type)}};
}

QVariantMap eqSection(int bands, double hpf, double lpf, const char *hp, const char *lp,
                      const QMap<int, QVariantMap> &special = {})
{
    QVariantList list;
    for (int b = 0; b < bands; ++b)
        list.append(special.contains(b) ? special.value(b) : bandMap(b + 1, 0, 0.1, 0, "BELL"));
    return {{"bands", list}, {"hpfHz", hpf}, {"lpfHz", lpf}, {"hpType", QString(hp)}, {"lpType", QString(lp)}};
}

// The whole device state map the fixture image must decode to, derived from the layout tables.
QVariantMap expectedFixtureState()
{
    QStringList modeNames = fixtureModeNames();
    // Counts and levels stay int while dB volumes are written as doubles, so expectSameState's
    // type check also verifies which QVariant type the decoder chose for each field.
    const QVariantMap system{{"topMusicVol", 61},
                             {"topMicVol", 57},
                             {"topEffectVol", 49},
                             {"musicInitVol", 25},
                             {"musicMaxVol", 84},
                             {"micInitVol", 26},
                             {"micMaxVol", 82},
                             {"effectInitLevel", 27},
                             {"uDiskRecordVol", 9},
                             {"usbRecordVol", 11},
                             {"deviceModeIndex", 4},
                             {"deviceModeNames", modeNames},
                             {"activeModeName", QString("KARAOKE ARTIST")},
                             {"btName", QString("ZEM_BT_TEST")},
                             {"bleName", QString("ZEM_BLE_TEST")}};
    // eqLink must decode as a bool, and only the releaseSec values are fractional.
    const QVariantMap mic{{"micAVol", 96},  {"micBVol", 94},  {"fbxLevel", 6},    {"noiseGateDb", -11},
                          {"eqLink", true}, {"hpfHz", 90},    {"lpfHz", 16000},   {"compThresholdDb", -12},
                          {"compRatio", 3}, {"attackMs", 10}, {"releaseSec", 0.2}};
    // source is the name derived from sourceRaw 4, the same name the SourceNames table gives for
    // 4.
    const QVariantMap music{{"sourceRaw", 4},    {"source", QString("Digital")}, {"key", 3},
                            {"input1GainDb", 3}, {"input2GainDb", -1},           {"btGainDb", 5},
                            {"uDiskGainDb", -3}, {"digitalGainDb", -4}};
    // Only surround carries lDelayMs and rDelayMs. OutputMapsHaveOnlyTheirKeys checks that main,
    // center and sub have no delay keys.
    const QVariantMap mainOut{{"lVolDb", 12.0},    {"rVolDb", 10.0},   {"micDirect", 91},        {"musicLevel", 87},
                              {"reverbLevel", 83}, {"echoLevel", 79},  {"compThresholdDb", -14}, {"compRatio", 4},
                              {"attackMs", 12},    {"releaseSec", 0.3}};
    const QVariantMap surroundOut{{"lVolDb", 9.0},          {"rVolDb", 8.0},   {"micDirect", 78}, {"musicLevel", 76},
                                  {"reverbLevel", 74},      {"echoLevel", 72}, {"lDelayMs", 17},  {"rDelayMs", 19},
                                  {"compThresholdDb", -15}, {"compRatio", 5},  {"attackMs", 13},  {"releaseSec", 0.4}};
    const QVariantMap centerOut{{"outputVolDb", 7.0}, {"micDirect", 71}, {"musicLevel", 69},
                                {"reverbLevel", 67},  {"echoLevel", 65}, {"compThresholdDb", -16},
                                {"compRatio", 6},     {"attackMs", 14},  {"releaseSec", 0.5}};
    const QVariantMap subOut{{"outputVolDb", 6.0}, {"micDirect", 64}, {"musicLevel", 62}, {"reverbLevel", 60},
                             {"echoLevel", 58},    {"hpfHz", 42},     {"lpfHz", 96},      {"compThresholdDb", -17},
                             {"compRatio", 7},     {"attackMs", 15},  {"releaseSec", 0.6}};
    const QVariantMap reverb{{"level", 55}, {"hpfHz", 220}, {"lpfHz", 12000}, {"decayMs", 1850}, {"predelayMs", 28}};
    const QVariantMap echo{{"level", 44}, {"repeat", 6}, {"hpfHz", 700}, {"lpfHz", 4400}, {"leftDelayMs", 236}};
    // There are thirteen sections, and only micA, music and sub have a band that differs from a
    // zero record. Sections whose crossover words are zero keep 0 here, even though their models
    // clamp the same words to 20 Hz.
    const QVariantMap eq{
        {"micA", eqSection(10, 90, 16000, "HP LR 24", "LP LR 24", {{0, bandMap(1, 125, 1.4, 2.5, "LOW SHELF")}})},
        {"micB", eqSection(10, 90, 16000, "HP LR 24", "LP LR 24")},
        {"music", eqSection(7, 80, 18000, "HP Butter 12", "LP Butter 12", {{2, bandMap(3, 355, 1.0, -11.1, "BELL")}})},
        {"main", eqSection(7, 45, 19000, "HP Butter 12", "LP Butter 12")},
        {"mainAlt", eqSection(7, 0, 0, "HP Butter 12", "LP Butter 12")},
        {"surround", eqSection(5, 0, 0, "HP Bessel 12", "LP Bessel 12")},
        {"surroundAlt", eqSection(5, 0, 0, "HP Butter 12", "LP Butter 12")},
        {"center", eqSection(5, 0, 0, "HP Butter 12", "LP Butter 12")},
        {"centerAlt", eqSection(5, 0, 0, "HP Butter 12", "LP Butter 12")},
        {"sub", eqSection(5, 42, 96, "HP Butter 24", "LP Butter 24", {{4, bandMap(5, 96, 2.0, -3.0, "HIGH SHELF")}})},
        {"subAlt", eqSection(5, 0, 0, "HP Butter 12", "LP Butter 12")},
        {"reverb", eqSection(5, 220, 12000, "HP Butter 12", "LP Butter 12")},
        {"echo", eqSection(5, 700, 4400, "HP Butter 12", "LP Butter 12")},
    };
    return {
        {"memorySize", qint64(939)},
        {"presetName", QString("KARAOKE ARTIST")},
        {"system", system},
        {"mic", mic},
        {"music", music},
        {"outputs", QVariantMap{{"main", mainOut}, {"surround", surroundOut}, {"center", centerOut}, {"sub", subOut}}},
        {"effects", QVariantMap{{"reverb", reverb}, {"echo", echo}}},
        {"eq", eq}};
}

// Follows a key path through nested maps. A missing key yields an invalid QVariant, toMap on that
// gives an empty map, and so the rest of the path also comes out invalid instead of failing.
QVariant at(const QVariantMap &map, const QStringList &path)
{
    QVariant v = map;
    for (const QString &key : path)
        v = v.toMap().value(key);
    return v;
}

} // namespace

TEST(Hydration, FixtureImageDecodesToTheWholeStateMap)
{
    StudioEngine engine;
    SignalLog log(engine);
    const QByteArray image = hydrationFixtureImage();
    // 939 bytes is the smallest image the decoder accepts; ShortImageIsIgnoredLongerImageAccepted
    // shows that 938 is dropped.
    ASSERT_EQ(image.size(), 939);
    engine.hydrateFromDeviceMemory(image);
    EXPECT_TRUE(engine.deviceStateReady());
    EXPECT_TRUE(engine.property("deviceStateReady").toBool());
    expectSameState("deviceState", engine.deviceState(), expectedFixtureState());
    // Hydration changes state without any stateEdited signal, and deviceStateChanged fires exactly
    // once, as the last event.
    EXPECT_EQ(log.countPrefix("stateEdited"), 0);
    EXPECT_EQ(log.count("deviceStateChanged"), 1);
    EXPECT_EQ(log.events.last(), "deviceStateChanged");
}

TEST(Hydration, FixtureImageSetsTypedPropertiesAndModels)
{
    StudioEngine engine;
    // The self-test's setter phase runs first; hydration must overwrite hpfHz but not bass/lpType.
    engine.setBass(3.5);
    engine.setHpfHz(95);
    engine.setLpType("LP LR 24");
    engine.musicEqBands()->setBand(2, 355, -11.1, 1.0);
    // Captured so the test can show that hydration does not change lastChangedPath.
    const QString lastPath = engine.lastChangedPath();
    engine.hydrateFromDeviceMemory(hydrationFixtureImage());

    struct Case
    {
        const char *property;
        double expected;
    };
    // bass keeps the 3.5 set before hydration, so bass is not among the values hydration writes.
    // hpfHz takes the music section's 80 Hz in place of the earlier 95.
    const Case cases[] = {{"masterMusic", 61}, {"masterMic", 57},    {"masterFx", 49},  {"input1Gain", 3},
                          {"input2Gain", -1},  {"bluetoothGain", 5}, {"uDiskGain", -3}, {"digitalGain", -4},
                          {"hpfHz", 80},       {"lpfHz", 18000},     {"bass", 3.5}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(engine.property(c.property).toDouble(), c.expected) << c.property;
    EXPECT_EQ(engine.musicKey(), 3);
    // The music lpType label also survives hydration; only crossover frequencies are taken from
    // the image.
    EXPECT_EQ(engine.lpType(), "LP LR 24");
    EXPECT_EQ(engine.lastChangedPath(), lastPath);

    const QVariantMap music2 = engine.musicEqBands()->get(2);
    EXPECT_DOUBLE_EQ(music2.value("frequency").toDouble(), 355);
    EXPECT_DOUBLE_EQ(music2.value("gain").toDouble(), -11.1);
    const QVariantMap micA0 = engine.micAEqBands()->get(0);
    EXPECT_DOUBLE_EQ(micA0.value("frequency").toDouble(), 125);
    EXPECT_DOUBLE_EQ(micA0.value("gain").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(micA0.value("q").toDouble(), 1.4);
    EXPECT_EQ(micA0.value("typeName").toString(), "LOW SHELF");
    const QVariantMap sub4 = engine.subEqBands()->get(4);
    EXPECT_DOUBLE_EQ(sub4.value("frequency").toDouble(), 96);
    EXPECT_DOUBLE_EQ(sub4.value("gain").toDouble(), -3);
    EXPECT_EQ(sub4.value("typeName").toString(), "HIGH SHELF");
    // Zero records are clamped in the models: 20 Hz, Q 0.1.
    EXPECT_DOUBLE_EQ(engine.mainEqBands()->get(0).value("frequency").toDouble(), 20);
    EXPECT_DOUBLE_EQ(engine.mainEqBands()->get(0).value("q").toDouble(), 0.1);

    // Crossover frequencies come from the words, labels stay the model's.
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->hpfHz(), 80);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->lpfHz(), 18000);
    EXPECT_EQ(engine.musicEqBands()->lpType(), "LP LR 24");
    EXPECT_DOUBLE_EQ(engine.micBEqBands()->hpfHz(), 90);
    EXPECT_DOUBLE_EQ(engine.mainEqBands()->lpfHz(), 19000);
    EXPECT_DOUBLE_EQ(engine.surroundEqBands()->hpfHz(), 20); // word 0 clamps to 20
    EXPECT_DOUBLE_EQ(engine.surroundEqBands()->lpfHz(), 20);
    EXPECT_EQ(engine.surroundEqBands()->hpType(), "HP Bessel 12");
    EXPECT_DOUBLE_EQ(engine.subEqBands()->lpfHz(), 96);
    // The map keeps the labels the model had when its section was read.
    EXPECT_EQ(at(engine.deviceState(), {"eq", "music", "lpType"}).toString(), "LP LR 24");
}

TEST(Hydration, SignalOrderAndNoEdits)
{
    StudioEngine engine;
    SignalLog log(engine);
    engine.hydrateFromDeviceMemory(hydrationFixtureImage());
    // Typed NOTIFY signals in the hydration order, then sections in memory order, then the map.
    QStringList notifies;
    for (const QString &e : log.events)
        if (!e.contains('.') && e != "deviceStateChanged")
            notifies << e;
    // Only properties whose value actually changes notify, and they do so in a fixed order: master
    // volumes, key, input gains, then the music crossover frequencies.
    EXPECT_EQ(notifies, QStringList({"masterMusicChanged", "masterMicChanged", "masterFxChanged", "musicKeyChanged",
                                     "input1GainChanged", "input2GainChanged", "bluetoothGainChanged",
                                     "uDiskGainChanged", "hpfHzChanged", "lpfHzChanged"}));
    // digitalGain stays at -4, so it does not notify.
    EXPECT_EQ(log.count("digitalGainChanged"), 0);
    EXPECT_EQ(log.countPrefix("stateEdited"), 0);
    // Band models are updated with device-style writes, which emit dataChanged but never
    // bandChanged or crossoverEditRequested.
    EXPECT_EQ(log.count("music.bandChanged") + log.count("micA.bandChanged") + log.count("sub.bandChanged"), 0);
    EXPECT_EQ(log.count("music.crossoverEditRequested"), 0);
    // Every band of a modelled section differs from its default (zero records read as 0 Hz).
    EXPECT_EQ(log.count("micA.dataChanged"), 10);
    EXPECT_EQ(log.count("music.dataChanged"), 7);
    EXPECT_EQ(log.count("sub.dataChanged"), 5);
    // Section updates come after all typed notifications and are applied one section at a time:
    // all of micA's rows before any of micB's, and all of sub's before any of reverb's.
    const int firstSection = int(log.events.indexOf("micA.dataChanged"));
    EXPECT_GT(firstSection, int(log.events.indexOf("lpfHzChanged")));
    EXPECT_LT(log.events.lastIndexOf("micA.dataChanged"), log.events.indexOf("micB.dataChanged"));
    EXPECT_LT(log.events.lastIndexOf("sub.dataChanged"), log.events.indexOf("reverb.dataChanged"));
    EXPECT_EQ(log.count("deviceStateChanged"), 1);
    EXPECT_EQ(log.events.last(), "deviceStateChanged");

    // An identical second hydration emits only deviceStateChanged.
    log.clear();
    // Nothing differs from the state the first hydration left, so apart from the map announcement
    // no property or model signal fires.
    engine.hydrateFromDeviceMemory(hydrationFixtureImage());
    EXPECT_EQ(log.events, QStringList({"deviceStateChanged"}));
}

TEST(Hydration, ShortImageIsIgnoredLongerImageAccepted)
{
    StudioEngine engine;
    SignalLog log(engine);
    // An image one byte short of 939 and an empty image are both dropped without signals. The
    // ready flag stays false and masterMusic keeps its default of 35.
    engine.hydrateFromDeviceMemory(hydrationFixtureImage().left(938));
    engine.hydrateFromDeviceMemory(QByteArray());
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(engine.deviceStateReady());
    EXPECT_TRUE(engine.deviceState().isEmpty());
    EXPECT_DOUBLE_EQ(engine.masterMusic(), 35);

    QByteArray longer = hydrationFixtureImage();
    // Bytes beyond 939 are accepted. memorySize reports the full 1000-byte length, while fields
    // decode from their usual offsets, so the preset name is unchanged.
    longer.append(QByteArray(61, '\x7F'));
    engine.hydrateFromDeviceMemory(longer);
    EXPECT_TRUE(engine.deviceStateReady());
    EXPECT_EQ(engine.deviceState().value("memorySize"), QVariant(qint64(1000)));
    EXPECT_EQ(engine.deviceState().value("presetName").toString(), "KARAOKE ARTIST");
}

TEST(Hydration, AllZeroImage)
{
    StudioEngine engine;
    engine.hydrateFromDeviceMemory(QByteArray(939, '\0'));
    const QVariantMap s = engine.deviceState();
    struct Case
    {
        QStringList path;
        QVariant expected;
    };
    // A zero byte often decodes to the bottom of a field's range rather than to 0: key -7, input
    // gains -12 dB, noise gate -81, compressor thresholds -50 and volumes -37.5 dB. Record volumes
    // read 1, and deviceModeIndex reads 4 when all names are empty.
    const Case cases[] = {
        {{"system", "topMusicVol"}, 0},
        {{"music", "key"}, -7},
        {{"music", "input1GainDb"}, -12},
        {{"music", "digitalGainDb"}, -12},
        {{"mic", "noiseGateDb"}, -81},
        {{"mic", "compThresholdDb"}, -50},
        {{"outputs", "sub", "compThresholdDb"}, -50},
        {{"outputs", "main", "lVolDb"}, -37.5},
        {{"outputs", "center", "outputVolDb"}, -37.5},
        {{"system", "uDiskRecordVol"}, 1},
        {{"system", "usbRecordVol"}, 1},
        {{"mic", "eqLink"}, false},
        {{"music", "source"}, QString("Input 1")},
        {{"system", "deviceModeIndex"}, 4},
        {{"system", "activeModeName"}, QString()},
        {{"system", "btName"}, QString()},
        {{"presetName"}, QString()},
        {{"eq", "mainAlt", "hpfHz"}, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(at(s, c.path), c.expected) << c.path.join('.').toStdString();
    // All ten mode-name fields are empty strings.
    EXPECT_EQ(at(s, {"system", "deviceModeNames"}).toStringList(), QStringList(10, QString()));
    // Every band of every section, including sections without a model, decodes from zeros as 0 Hz,
    // Q 0.1, 0 dB, BELL.
    for (const QVariant &section : s.value("eq").toMap()) {
        for (const QVariant &band : section.toMap().value("bands").toList()) {
            const QVariantMap b = band.toMap();
            EXPECT_EQ(b.value("frequencyHz"), QVariant(0.0));
            EXPECT_EQ(b.value("q"), QVariant(0.1));
            EXPECT_EQ(b.value("gainDb").toDouble(), 0.0);
            EXPECT_EQ(b.value("type"), QVariant(QString("BELL")));
        }
    }
    // The engine keeps the raw zero crossover words, while the music model clamps the same zeros
    // to 20 Hz at both edges.
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 0);
    EXPECT_DOUBLE_EQ(engine.lpfHz(), 0);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->hpfHz(), 20);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->lpfHz(), 20);
    EXPECT_EQ(engine.musicKey(), -7);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->get(0).value("frequency").toDouble(), 20);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->get(0).value("q").toDouble(), 0.1);
}

TEST(Hydration, BandRecordEdges)
{
    // Writes seven music band records into an otherwise zero image and reads each one back through
    // both the map and the music model.
    QByteArray image(939, '\0');
    writeEqRecord(image, 331, 0, 1000, 0, 0x00, 0);
    writeEqRecord(image, 331, 1, 1000, 1, 0x00, 0);
    writeEqRecord(image, 331, 2, 1000, 2, 0x00, 0);
    writeEqRecord(image, 331, 3, 500, 10, 0x80, 111);
    writeEqRecord(image, 331, 4, 500, 10, 0xA0, 50);
    writeEqRecord(image, 331, 5, 30000, 10, 0x00, 255);
    writeEqRecord(image, 331, 6, 500, 10, 0x90, 240);
    StudioEngine engine;
    engine.hydrateFromDeviceMemory(image);
    const QVariantList bands = at(engine.deviceState(), {"eq", "music", "bands"}).toList();
    ASSERT_EQ(bands.size(), 7);
    struct Case
    {
        double q;
        double gain;
        const char *type;
        double modelFreq;
        double modelGain;
        double modelQ;
    };
    // Each row gives the Q, gain and type the map reports, then the frequency, gain and Q the
    // model stores. The map keeps values the model clamps: row 5 keeps 30000 Hz and 25.5 dB in the
    // map but 20000 Hz and 24 dB in the model. Rows 0 and 1 both come out as Q 0.1.
    const Case cases[] = {
        {0.1, 0, "BELL", 1000, 0, 0.1},           {0.1, 0, "BELL", 1000, 0, 0.1},
        {0.2, 0, "BELL", 1000, 0, 0.2},           {1.0, -11.1, "BELL", 500, -11.1, 1.0},
        {1.0, -5.0, "HIGH SHELF", 500, -5, 1.0},  {1.0, 25.5, "BELL", 20000, 24, 1.0},
        {1.0, -24.0, "LOW SHELF", 500, -24, 1.0},
    };
    for (int i = 0; i < 7; ++i) {
        const QVariantMap b = bands.at(i).toMap();
        const QVariantMap m = engine.musicEqBands()->get(i);
        // Map entries carry a 1-based index, while the model is addressed from 0.
        EXPECT_EQ(b.value("index").toInt(), i + 1);
        EXPECT_DOUBLE_EQ(b.value("q").toDouble(), cases[i].q) << i;
        EXPECT_DOUBLE_EQ(b.value("gainDb").toDouble(), cases[i].gain) << i;
        EXPECT_EQ(b.value("type").toString(), QLatin1String(cases[i].type)) << i;
        EXPECT_DOUBLE_EQ(m.value("frequency").toDouble(), cases[i].modelFreq) << i;
        EXPECT_DOUBLE_EQ(m.value("gain").toDouble(), cases[i].modelGain) << i;
        EXPECT_DOUBLE_EQ(m.value("q").toDouble(), cases[i].modelQ) << i;
        EXPECT_EQ(m.value("typeName").toString(), QLatin1String(cases[i].type)) << i;
    }
    EXPECT_DOUBLE_EQ(bands.at(5).toMap().value("frequencyHz").toDouble(), 30000);
}

TEST(Hydration, SourceNames)
{
    // The byte at 14 selects the music source. Values 0 to 4 have names, any other value reads as
    // "Unknown" plus the number, and sourceRaw keeps the byte as an int.
    const char *names[] = {"Input 1", "Input 2",   "Bluetooth", "UDisk",
                           "Digital", "Unknown 5", "Unknown 6", "Unknown 255"};
    const int raws[] = {0, 1, 2, 3, 4, 5, 6, 255};
    // One engine is reused for all images, so each hydration must fully replace the previous
    // source fields.
    StudioEngine engine;
    for (int i = 0; i < 8; ++i) {
        QByteArray image(939, '\0');
        writeDeviceByte(image, 14, raws[i]);
        engine.hydrateFromDeviceMemory(image);
        EXPECT_EQ(at(engine.deviceState(), {"music", "source"}).toString(), QLatin1String(names[i]));
        EXPECT_EQ(at(engine.deviceState(), {"music", "sourceRaw"}), QVariant(raws[i]));
    }
}

TEST(Hydration, ModeIndexAndNames)
{
    struct Case
    {
        QList<QByteArray> names;
        int index;
        const char *active;
    };
    // Each case writes four 16-byte names starting at offset 656. The active name follows the
    // fourth field. The index is the 1-based position of the first name equal to it after trimming
    // and ignoring case. An empty active name gives 4. Non-printable bytes are dropped before
    // comparing, so "A\xC3B" matches "ab".
    const Case cases[] = {
        {{"A", "b", "B", "b"}, 2, "b"},
        {{"x", "y", "z", "KARAOKE"}, 4, "KARAOKE"},
        {{"karaoke", "y", "z", "KARAOKE"}, 1, "KARAOKE"},
        {{"x", "y", "z", ""}, 4, ""},
        {{"", "", "", ""}, 4, ""},
        {{"  pad  ", "y", "z", "PAD"}, 1, "PAD"},
        {{"A\xC3"
          "B",
          "y", "z", "ab"},
         1,
         "ab"},
    };
    StudioEngine engine;
    for (const Case &c : cases) {
        QByteArray image(939, '\0');
        for (int i = 0; i < c.names.size(); ++i)
            writeAsciiField(image, 656 + 16 * i, 16, c.names.at(i));
        engine.hydrateFromDeviceMemory(image);
        EXPECT_EQ(at(engine.deviceState(), {"system", "deviceModeIndex"}), QVariant(c.index)) << c.active;
        EXPECT_EQ(at(engine.deviceState(), {"system", "activeModeName"}).toString(), QLatin1String(c.active));
        // presetName shows the same text as activeModeName in every case.
        EXPECT_EQ(engine.deviceState().value("presetName").toString(), QLatin1String(c.active));
    }
    // Non-printable bytes are skipped, a NUL ends the name; a field of blanks is empty.
    QByteArray image(939, '\0');
    writeAsciiField(image, 901, 19, QByteArray("\x41\xC3\x42\x00\x43", 5));
    writeAsciiField(image, 920, 19, QByteArray(19, ' '));
    writeAsciiField(image, 656 + 16 * 9, 16, QByteArray("LAST\x01NAME", 9));
    engine.hydrateFromDeviceMemory(image);
    // The non-printable 0xC3 is dropped, and the NUL stops reading before the last byte.
    EXPECT_EQ(at(engine.deviceState(), {"system", "btName"}).toString(), "AB");
    // A field of spaces trims to an empty name.
    EXPECT_EQ(at(engine.deviceState(), {"system", "bleName"}).toString(), "");
    // Inside a mode name the 0x01 byte is dropped, joining the two halves.
    EXPECT_EQ(at(engine.deviceState(), {"system", "deviceModeNames"}).toStringList().value(9), "LASTNAME");
}

TEST(Hydration, ValuesAreNotClampedOnTheWayIn)
{
    QByteArray image(939, '\0');
    writeDeviceByte(image, 8, 200);
    writeDeviceByte(image, 17, 255);
    writeDeviceWord(image, 156, 65535);
    writeDeviceByte(image, 27, 7);
    writeDeviceByte(image, 28, 8);
    writeDeviceByte(image, 146, 2);
    StudioEngine engine;
    engine.hydrateFromDeviceMemory(image);
    // The engine stores raw values outside the ranges the models enforce: masterMusic 200 and
    // hpfHz 65535. Only the music model clamps its copy of the crossover to 20000.
    EXPECT_DOUBLE_EQ(engine.masterMusic(), 200);
    // 248 from the byte 255 means the key is the byte minus 7 with no wrap, which is consistent
    // with -7 for a zero byte.
    EXPECT_EQ(engine.musicKey(), 248);
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 65535);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->hpfHz(), 20000);
    EXPECT_EQ(at(engine.deviceState(), {"system", "topMusicVol"}), QVariant(200));
    EXPECT_EQ(at(engine.deviceState(), {"mic", "fbxLevel"}), QVariant(8));   // 7.5 rounds away from zero
    EXPECT_EQ(at(engine.deviceState(), {"mic", "eqLink"}), QVariant(false)); // only exactly 1 is on
}

TEST(Hydration, OutputMapsHaveOnlyTheirKeys)
{
    StudioEngine engine;
    engine.hydrateFromDeviceMemory(hydrationFixtureImage());
    const QVariantMap outputs = engine.deviceState().value("outputs").toMap();
    for (const char *bus : {"main", "center", "sub"}) {
        EXPECT_FALSE(outputs.value(bus).toMap().contains("lDelayMs")) << bus;
        EXPECT_FALSE(outputs.value(bus).toMap().contains("rDelayMs")) << bus;
    }
    EXPECT_TRUE(outputs.value("surround").toMap().contains("lDelayMs"));
}

TEST(Hydration, ClearDeviceState)
{
    StudioEngine engine;
    SignalLog log(engine);
    // Clearing an already empty map emits nothing.
    engine.clearDeviceState();
    EXPECT_TRUE(log.events.isEmpty());
    engine.hydrateFromDeviceMemory(hydrationFixtureImage());
    const double music = engine.masterMusic();
    log.clear();
    engine.clearDeviceState();
    // Clearing drops the map and the ready flag but leaves the typed properties and models as
    // hydration left them; micA band 0 stays at 125 Hz.
    EXPECT_EQ(log.events, QStringList({"deviceStateChanged"}));
    EXPECT_FALSE(engine.deviceStateReady());
    EXPECT_TRUE(engine.deviceState().isEmpty());
    EXPECT_DOUBLE_EQ(engine.masterMusic(), music);
    EXPECT_DOUBLE_EQ(engine.micAEqBands()->get(0).value("frequency").toDouble(), 125);
    // A second clear finds nothing to drop and emits nothing.
    engine.clearDeviceState();
    EXPECT_EQ(log.events.size(), 1);
}

TEST(Hydration, ApplyPresetCrossover)
{
    StudioEngine engine;
    SignalLog log(engine);

    // Not a band-model section: nothing.
    engine.applyPresetCrossover("mainAlt", 100, 200, "HP LR 24", "LP LR 24");
    EXPECT_TRUE(log.events.isEmpty());

    // Before any hydration: models and engine change, the map does not.
    engine.applyPresetCrossover("music", 10, 30000, "  ", "LP LR 24");
    // The model clamps 10 and 30000 to 20 and 20000 and keeps HP Butter 12 for the blank label.
    // The engine's hpfHz already reads 20, so only lpType notifies.
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->hpfHz(), 20);
    EXPECT_DOUBLE_EQ(engine.musicEqBands()->lpfHz(), 20000);
    EXPECT_EQ(engine.musicEqBands()->hpType(), "HP Butter 12");
    EXPECT_EQ(engine.musicEqBands()->lpType(), "LP LR 24");
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 20);
    EXPECT_EQ(engine.lpType(), "LP LR 24");
    EXPECT_EQ(log.events, QStringList({"music.crossoverChanged", "lpTypeChanged"}));
    EXPECT_TRUE(engine.deviceState().isEmpty());

    engine.hydrateFromDeviceMemory(hydrationFixtureImage());
    log.clear();
    // After hydration, labels are trimmed, an empty lpType keeps the previous LP LR 24, and the
    // music entry of the map is patched in place.
    engine.applyPresetCrossover("music", 95.5, 12000, " HP Bessel 18 ", "");
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 95.5);
    EXPECT_DOUBLE_EQ(engine.lpfHz(), 12000);
    EXPECT_EQ(engine.hpType(), "HP Bessel 18");
    EXPECT_EQ(engine.lpType(), "LP LR 24");
    // Order: the model first, then the engine's typed notifications for the fields that changed,
    // and last the single map announcement.
    EXPECT_EQ(log.events, QStringList({"music.crossoverChanged", "hpfHzChanged", "lpfHzChanged", "hpTypeChanged",
                                       "deviceStateChanged"}));
    const QVariantMap musicEq = at(engine.deviceState(), {"eq", "music"}).toMap();
    EXPECT_EQ(musicEq.value("hpfHz"), QVariant(95.5));
    EXPECT_EQ(musicEq.value("lpfHz"), QVariant(12000.0));
    EXPECT_EQ(musicEq.value("hpType"), QVariant(QString("HP Bessel 18")));
    EXPECT_EQ(musicEq.value("lpType"), QVariant(QString("LP LR 24")));
    EXPECT_EQ(musicEq.value("bands").toList().size(), 7); // other keys kept

    // Another section: its model and map entry only.
    log.clear();
    // micB updates only its own model and map entry. The engine's typed crossover properties
    // follow the music section alone, which is why hpfHz stays 95.5.
    engine.applyPresetCrossover("micB", 150, 9000, "HP LR 24", "LP Bessel 12");
    EXPECT_DOUBLE_EQ(engine.micBEqBands()->hpfHz(), 150);
    EXPECT_DOUBLE_EQ(engine.micAEqBands()->hpfHz(), 90);
    EXPECT_EQ(at(engine.deviceState(), {"eq", "micB", "lpType"}).toString(), "LP Bessel 12");
    EXPECT_EQ(at(engine.deviceState(), {"eq", "micA", "hpfHz"}).toDouble(), 90);
    EXPECT_EQ(log.events, QStringList({"micB.crossoverChanged", "deviceStateChanged"}));
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 95.5);
    EXPECT_EQ(log.countPrefix("stateEdited"), 0);
}

// Pages tell a new map from a patch of the one they hold by the rebuild count.
TEST(Hydration, RebuildCountFollowsNewMapsNotPatches)
{
    StudioEngine engine;
    EXPECT_EQ(engine.deviceStateRebuilds(), 0);
    engine.clearDeviceState();
    EXPECT_EQ(engine.deviceStateRebuilds(), 0) << "nothing to clear";
    // A short image is rejected before any map is built, so the counter does not move.
    engine.hydrateFromDeviceMemory(QByteArray(938, '\0'));
    EXPECT_EQ(engine.deviceStateRebuilds(), 0) << "a short image is ignored";

    SignalLog log(engine);
    engine.hydrateFromDeviceMemory(hydrationFixtureImage());
    engine.hydrateFromDeviceMemory(hydrationFixtureImage());
    // Each accepted hydration builds a new map, even when its content matches the one already
    // held.
    EXPECT_EQ(engine.deviceStateRebuilds(), 2) << "an identical image is a new map too";
    engine.applyPresetCrossover("music", 95.5, 12000, "HP Bessel 18", "LP LR 24");
    engine.applyPresetCrossover("sub", 40, 90, "HP LR 24", "LP LR 24");
    EXPECT_EQ(engine.deviceStateRebuilds(), 2) << "patches keep the count";
    EXPECT_EQ(log.count("deviceStateChanged"), 4) << "each still announced";
    // Clearing a non-empty map also counts as a new map.
    engine.clearDeviceState();
    EXPECT_EQ(engine.deviceStateRebuilds(), 3);
    const QMetaObject *mo = engine.metaObject();
    const QMetaProperty count = mo->property(mo->indexOfProperty("deviceStateRebuilds"));
    // The count is read-only and is notified through deviceStateChanged, the same signal that
    // patches emit, so a reader compares the count to tell the two apart.
    EXPECT_FALSE(count.isWritable());
    EXPECT_EQ(QByteArray(count.notifySignal().name()), "deviceStateChanged");
}
