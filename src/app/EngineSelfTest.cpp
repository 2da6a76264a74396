/*
 * Builds a synthetic active-memory image and runs the engine self-test phases against a
 * StudioEngine. The writer helpers either map device addresses through deviceAddressToImageIndex
 * or take raw image offsets, and they silently drop any write that would leave the image.
 * engineFixtureImage uses them to lay down fixed bytes, little-endian words, three EQ records and
 * the name fields. runEngineSetterTest edits the engine and reads the values back, while
 * runEngineHydrationTest feeds the image to hydrateFromDeviceMemory and compares the resulting
 * state map, typed getters and band models with expected values. engineSelfTestSections supplies
 * the section order for the navigation step.
 */
#include "app/EngineSelfTest.h"

#include "state/DeviceMemory.h"
#include "state/EqBandModel.h"
#include "state/StudioEngine.h"

#include <QObject>
#include <QVariantMap>
#include <QtGlobal>

#include <utility>

namespace {

// qFuzzyCompare compares relatively, so a value that went through arithmetic in the engine, such
// as a gain of -11.1, still matches its literal despite tiny rounding differences.
bool sameNumber(double actual, double expected)
{
    return qFuzzyCompare(actual, expected);
}

QVariant mapPath(const QVariantMap &root, std::initializer_list<const char *> keys)
{
    QVariant current = root;
    for (const char *key : keys)
        current = current.toMap().value(QString::fromLatin1(key));
    return current;
}

} // namespace

// Only the low 8 bits are stored, so 300 becomes 44. The address goes through the device mapping,
// and an index outside the image is skipped.
void writeDeviceByte(QByteArray &image, int address, int value)
{
    const int index = deviceAddressToImageIndex(address);
    if (index >= 0 && index < image.size())
        image[index] = char(value & 0xFF);
}

// Stored little-endian: 16000 (0x3E80) lands as 0x80 then 0x3E. The word is written only when both
// bytes fit, so a word whose high byte would fall past the end is dropped whole rather than
// half-written.
void writeDeviceWord(QByteArray &image, int address, int value)
{
    const int index = deviceAddressToImageIndex(address);
    if (index >= 0 && index + 1 < image.size()) {
        image[index] = char(value & 0xFF);
        image[index + 1] = char((value >> 8) & 0xFF);
    }
}

// Takes a raw image offset with no address mapping and fills exactly length bytes. Text shorter
// than the field is padded with zero bytes, and longer text is cut at length. A field that does
// not fit whole is not written at all.
void writeAsciiField(QByteArray &image, int offset, int length, const QByteArray &latin1)
{
    if (offset < 0 || length < 0 || offset + length > image.size())
        return;
    for (int i = 0; i < length; ++i)
        image[offset + i] = i < latin1.size() ? latin1.at(i) : char(0);
}

// sectionBase is a raw image offset, and each band occupies kEqBandRecordBytes, so band 2 starts
// at sectionBase + 2 * kEqBandRecordBytes. Only the first five bytes are set: frequency low byte,
// frequency high byte, then the Q, flags and gain bytes as given. The record must fit whole or
// nothing is written.
void writeEqRecord(QByteArray &image, int sectionBase, int band, int frequency, int qByte, int flagsByte, int gainByte)
{
    const int start = sectionBase + kEqBandRecordBytes * band;
    if (start < 0 || start + kEqBandRecordBytes > image.size())
        return;
    image[start] = char(frequency & 0xFF);
    image[start + 1] = char((frequency >> 8) & 0xFF);
    image[start + 2] = char(qByte);
    image[start + 3] = char(flagsByte);
    image[start + 4] = char(gainByte);
}

// A function-local static, built once and returned by reference, so the fixture writer and every
// caller see the same list in the same order.
const QStringList &engineFixtureModeNames()
{
    static const QStringList names{"ARTIST GEN3 PRO", "PODCAST REBORN", "DANGDUT GEN3", "KARAOKE ARTIST",
                                   "AKUSTIK GEN3",    "IMAM QORI GEN3", "JAZZ GEN3",    "ROCK GEN3",
                                   "MC CERAMAH",      "ADZAN MEKAH"};
    return names;
}

QByteArray engineFixtureImage()
{
    // Starts from all zero bytes, so every field the tables below leave untouched hydrates from
    // zero.
    QByteArray image(kActiveMemorySize, '\0');
    static const std::pair<int, int> bytes[] = {
        {8, 61},   {9, 57},  {10, 49},  {11, 25},  {12, 84},  {14, 4},   {17, 10},  {18, 26},  {19, 82},  {20, 96},
        {21, 94},  {22, 70}, {23, 38},  {24, 3},   {25, 10},  {26, 2},   {27, 5},   {28, 7},   {29, 27},  {30, 15},
        {31, 11},  {32, 17}, {33, 9},   {34, 8},   {36, 99},  {38, 95},  {40, 91},  {42, 87},  {44, 83},  {46, 79},
        {48, 36},  {49, 4},  {50, 12},  {51, 3},   {56, 93},  {58, 91},  {60, 78},  {62, 76},  {64, 74},  {66, 72},
        {68, 35},  {69, 5},  {70, 13},  {71, 4},   {76, 89},  {80, 71},  {82, 69},  {84, 67},  {86, 65},  {88, 34},
        {89, 6},   {90, 14}, {91, 5},   {96, 87},  {100, 64}, {102, 62}, {104, 60}, {106, 58}, {108, 33}, {109, 7},
        {110, 15}, {111, 6}, {116, 55}, {123, 44}, {124, 6},  {146, 1},  {149, 8},  {150, 10}};
    // Bytes are written first, then words, EQ records and names; where ranges overlap, the later
    // write wins.
    for (const auto &entry : bytes)
        writeDeviceByte(image, entry.first, entry.second);
    static const std::pair<int, int> words[] = {{152, 90},    {154, 16000}, {156, 80},   {158, 18000}, {160, 45},
                                                {164, 19000}, {184, 42},    {188, 96},   {192, 220},   {194, 12000},
                                                {196, 700},   {198, 4400},  {200, 1850}, {202, 28},    {204, 236},
                                                {216, 17},    {218, 19}};
    for (const auto &entry : words)
        writeDeviceWord(image, entry.first, entry.second);
    writeEqRecord(image, 331, 2, 355, 10, 0x80, 111); // music: bell, Q 1.0, -11.1 dB
    writeEqRecord(image, 231, 0, 125, 14, 0x10, 25);  // mic A: low shelf, Q 1.4, +2.5 dB
    writeEqRecord(image, 536, 4, 96, 20, 0xA0, 30);   // sub: high shelf, Q 2.0, -3.0 dB
    // Name i goes to the slot at kModeNamesImageByte + kModeNameBytes * i, so the fourth name,
    // "KARAOKE ARTIST", lands in slot 3.
    const QStringList &names = engineFixtureModeNames();
    for (int i = 0; i < names.size(); ++i)
        writeAsciiField(image, kModeNamesImageByte + kModeNameBytes * i, kModeNameBytes, names.at(i).toLatin1());
    writeAsciiField(image, kBluetoothNameImageByte, kDeviceNameBytes, QByteArrayLiteral("ZEM_BT_TEST"));
    writeAsciiField(image, kBleNameImageByte, kDeviceNameBytes, QByteArrayLiteral("ZEM_BLE_TEST"));
    return image;
}

// The edits go through the engine's setters and the music band model, and the results are read
// back through the getters. A setter that clamps, rounds or ignores a value therefore makes the
// test return false.
bool runEngineSetterTest(StudioEngine &engine, const std::function<void(StudioEngine &)> &beforeChecks)
{
    engine.setBass(3.5);
    engine.setHpfHz(95);
    engine.setLpType(QStringLiteral("LP LR 24"));
    engine.musicEqBands()->setBand(2, 355, -11.1, 1.0);
    // Runs only when a callable was passed; the default argument is an empty function and is
    // skipped.
    if (beforeChecks)
        beforeChecks(engine);
    const QVariantMap band = engine.musicEqBands()->get(2);
    return sameNumber(engine.bass(), 3.5) && sameNumber(engine.hpfHz(), 95)
           && engine.lpType() == QLatin1String("LP LR 24")
           && sameNumber(band.value(QStringLiteral("frequency")).toDouble(), 355)
           && sameNumber(band.value(QStringLiteral("gain")).toDouble(), -11.1);
}

bool runEngineHydrationTest(StudioEngine &engine, const QByteArray &image)
{
    // Counted for the rest of the run; a hydration must not produce a single state edit.
    static int stateEdits = 0;
    // Reset on every call, so the count covers only this call's hydration.
    stateEdits = 0;
    // The lambda captures nothing and reaches the counter only because it is static.
    const QMetaObject::Connection counter = QObject::connect(&engine, &StudioEngine::stateEdited, [] { ++stateEdits; });
    engine.hydrateFromDeviceMemory(image);
    Q_UNUSED(counter);

    // The state map is read once after hydration, and the lambdas below look up their paths in
    // this copy.
    const QVariantMap state = engine.deviceState();
    auto intAt = [&](std::initializer_list<const char *> keys) { return mapPath(state, keys).toInt(); };
    auto numberAt = [&](std::initializer_list<const char *> keys) { return mapPath(state, keys).toDouble(); };
    auto textAt = [&](std::initializer_list<const char *> keys) { return mapPath(state, keys).toString(); };
    auto bandValue = [&](EqBandModel *model, int index, const char *key) {
        return model->get(index).value(QString::fromLatin1(key));
    };

    // Every entry is evaluated while the array is built, so all getters run even after an earlier
    // mismatch. stateEdits is read last, after all of those reads.
    const bool checks[] = {
        engine.deviceStateReady(),
        state.value(QStringLiteral("memorySize")).toInt() == kActiveMemorySize,
        state.value(QStringLiteral("presetName")).toString() == QLatin1String("KARAOKE ARTIST"),
        sameNumber(engine.masterMusic(), 61),
        sameNumber(engine.masterMic(), 57),
        sameNumber(engine.masterFx(), 49),
        engine.musicKey() == 3,
        sameNumber(engine.input1Gain(), 3),
        sameNumber(engine.input2Gain(), -1),
        sameNumber(engine.bluetoothGain(), 5),
        sameNumber(engine.uDiskGain(), -3),
        sameNumber(engine.digitalGain(), -4),
        sameNumber(engine.hpfHz(), 80),
        sameNumber(engine.lpfHz(), 18000),
        intAt({"system", "musicInitVol"}) == 25,
        intAt({"system", "musicMaxVol"}) == 84,
        intAt({"system", "micInitVol"}) == 26,
        intAt({"system", "micMaxVol"}) == 82,
        intAt({"system", "effectInitLevel"}) == 27,
        intAt({"system", "uDiskRecordVol"}) == 9,
        intAt({"system", "usbRecordVol"}) == 11,
        intAt({"system", "deviceModeIndex"}) == 4,
        textAt({"system", "activeModeName"}) == QLatin1String("KARAOKE ARTIST"),
        textAt({"system", "btName"}) == QLatin1String("ZEM_BT_TEST"),
        textAt({"system", "bleName"}) == QLatin1String("ZEM_BLE_TEST"),
        intAt({"mic", "micAVol"}) == 96,
        intAt({"mic", "micBVol"}) == 94,
        intAt({"mic", "fbxLevel"}) == 6,
        intAt({"mic", "noiseGateDb"}) == -11,
        mapPath(state, {"mic", "eqLink"}).toBool(),
        intAt({"mic", "compThresholdDb"}) == -12,
        intAt({"mic", "compRatio"}) == 3,
        sameNumber(numberAt({"mic", "releaseSec"}), 0.2),
        textAt({"music", "source"}) == QLatin1String("Digital"),
        sameNumber(numberAt({"outputs", "main", "lVolDb"}), 12),
        sameNumber(numberAt({"outputs", "main", "rVolDb"}), 10),
        intAt({"outputs", "main", "compThresholdDb"}) == -14,
        sameNumber(numberAt({"outputs", "surround", "lVolDb"}), 9),
        intAt({"outputs", "surround", "lDelayMs"}) == 17,
        intAt({"outputs", "surround", "rDelayMs"}) == 19,
        sameNumber(numberAt({"outputs", "center", "outputVolDb"}), 7),
        sameNumber(numberAt({"outputs", "sub", "outputVolDb"}), 6),
        intAt({"outputs", "sub", "hpfHz"}) == 42,
        intAt({"outputs", "sub", "lpfHz"}) == 96,
        intAt({"effects", "reverb", "level"}) == 55,
        intAt({"effects", "reverb", "decayMs"}) == 1850,
        intAt({"effects", "reverb", "predelayMs"}) == 28,
        intAt({"effects", "echo", "level"}) == 44,
        intAt({"effects", "echo", "repeat"}) == 6,
        intAt({"effects", "echo", "leftDelayMs"}) == 236,
        sameNumber(bandValue(engine.musicEqBands(), 2, "frequency").toDouble(), 355),
        sameNumber(bandValue(engine.musicEqBands(), 2, "gain").toDouble(), -11.1),
        sameNumber(bandValue(engine.micAEqBands(), 0, "frequency").toDouble(), 125),
        sameNumber(bandValue(engine.micAEqBands(), 0, "gain").toDouble(), 2.5),
        bandValue(engine.micAEqBands(), 0, "typeName").toString() == QLatin1String("LOW SHELF"),
        sameNumber(bandValue(engine.subEqBands(), 4, "frequency").toDouble(), 96),
        sameNumber(bandValue(engine.subEqBands(), 4, "gain").toDouble(), -3),
        bandValue(engine.subEqBands(), 4, "typeName").toString() == QLatin1String("HIGH SHELF"),
        sameNumber(numberAt({"eq", "main", "hpfHz"}), 45),
        sameNumber(numberAt({"eq", "main", "lpfHz"}), 19000),
        stateEdits == 0,
    };
    // Returns false at the first false entry in array order, and true only when every entry holds.
    for (bool ok : checks) {
        if (!ok)
            return false;
    }
    return true;
}

const QVector<int> &engineSelfTestSections()
{
    // Goes back and forth between 1 and 2, climbs from 3 to 8, descends to 1 and ends at 0. At 90
    // ms per tick, the 21 steps take 1890 ms.
    static const QVector<int> sections{1, 2, 1, 2, 3, 2, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 2, 1, 0};
    return sections;
}
