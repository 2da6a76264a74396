// What the simulated processor keeps of live-control frames: a table of frames, each with
// exactly the memory bytes it sets; frames it has no place for, kept out of the memory;
// and a round trip through the studio's own engine and controller, edit by edit, back to
// the values a readback shows.

#include "sim/SimLiveFrames.h"
#include "sim/SimProcessor.h"

#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QSet>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

using t388sim::SimProcessor;
using t388sim::SimReaction;
using t388sim::SimTransport;

namespace {

// A command frame from its body (length, code, arguments): AA, the body, the two's
// complement of the body's sum.
QByteArray commandFrame(const QByteArray &body)
{
    quint8 sum = 0;
    for (char c : body)
        sum = quint8(sum + quint8(c));
    return QByteArray(1, char(0xAA)) + body + char(quint8(-sum));
}

// The same from hex text (blanks between bytes are skipped).
QByteArray commandFrame(const char *bodyHex)
{
    return commandFrame(QByteArray::fromHex(bodyHex));
}

// An output block frame with `blockBytes` bytes of 4B for the given bus code (the length
// byte follows the block).
QByteArray outputFrame(int code, int blockBytes)
{
    return commandFrame(QByteArray(1, char(blockBytes + 2)) + QByteArray::fromHex("0E") + char(code)
                        + QByteArray(blockBytes, char(0x4B)));
}

// The same frame as it travels over USB HID: a 16-bit length, the same checksum.
QByteArray hidForm(const QByteArray &frame)
{
    return frame.left(2) + QByteArray(1, '\0') + frame.mid(2);
}

// Image byte of a device address, written out from the memory layout.
int imageOf(int address)
{
    return address <= 150 ? address - 8 : address - 9;
}

// Image bytes and the values a frame leaves there.
using Changes = std::map<int, quint8>;

Changes atAddresses(std::initializer_list<std::pair<int, int>> pairs)
{
    Changes changes;
    for (auto [address, value] : pairs)
        changes[imageOf(address)] = quint8(value);
    return changes;
}

Changes record(int firstImageByte, const char *hex)
{
    Changes changes;
    const QByteArray bytes = QByteArray::fromHex(hex);
    for (int i = 0; i < bytes.size(); ++i)
        changes[firstImageByte + i] = quint8(bytes.at(i));
    return changes;
}

// Every byte starts as EE, a value no case writes, so each write shows.
constexpr char kBase = char(0xEE);

struct LiveCase
{
    const char *name;
    QByteArray frame;
    Changes changes;
};

void PrintTo(const LiveCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimKeepsLiveFrames : public ::testing::TestWithParam<LiveCase>
{
};

} // namespace

TEST_P(SimKeepsLiveFrames, FrameSetsExactlyItsBytesAndIsNotAnswered)
{
    const LiveCase &c = GetParam();
    for (SimTransport transport : {SimTransport::Serial, SimTransport::Hid}) {
        SimProcessor processor;
        const QByteArray base(SimProcessor::kMemoryBytes, kBase);
        ASSERT_TRUE(processor.setActiveMemory(base));
        const QByteArray raw = transport == SimTransport::Hid ? hidForm(c.frame) : c.frame;
        const SimReaction reaction = processor.receiveFrame(transport, raw);
        EXPECT_TRUE(reaction.answers.isEmpty());
        ASSERT_EQ(processor.frames().size(), 1);
        EXPECT_TRUE(processor.frames().constFirst().checksumOk);

        const QByteArray memory = processor.activeMemory();
        ASSERT_EQ(memory.size(), SimProcessor::kMemoryBytes);
        for (int i = 0; i < memory.size(); ++i) {
            const auto expected = c.changes.find(i);
            const quint8 want = expected == c.changes.end() ? quint8(kBase) : expected->second;
            EXPECT_EQ(quint8(memory.at(i)), want)
                << "image byte " << i << (transport == SimTransport::Hid ? " over HID" : " over serial");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimKeepsLiveFrames,
    ::testing::Values(
        // EQ band: the 5-byte record of the section's band; the music marker is not kept.
        LiveCase{"eqMusicBand3", QByteArray::fromHex("AA 09 03 02 02 63 01 0A 80 6F 60 33"),
                 record(331 + 10, "63010A806F")},
        LiveCase{"eqMicABand1", commandFrame("090300 00E8030F101E00"), record(231, "E8030F101E")},
        LiveCase{"eqMicBBand10", commandFrame("090301 0910270A2064 00"), record(281 + 45, "10270A2064")},
        LiveCase{"eqMainBand7", commandFrame("090303 06401F1400F0 00"), record(366 + 30, "401F1400F0")},
        LiveCase{"eqSurroundBand5", commandFrame("090305 04D0070C9005 00"), record(436 + 20, "D0070C9005")},
        LiveCase{"eqCenterBand1", commandFrame("090307 007D000A1032 00"), record(486, "7D000A1032")},
        LiveCase{"eqSubBand3", QByteArray::fromHex("AA 09 03 08 02 63 01 0A 80 6F 00 8D"),
                 record(536 + 10, "63010A806F")},
        LiveCase{"eqReverbBand5", commandFrame("090309 04401F019000 00"), record(586 + 20, "401F019000")},
        LiveCase{"eqEchoBand5", commandFrame("09030A 04204E FA20F0 00"), record(611 + 20, "204EFA20F0")},
        // Crossover: the cutoff into the edge's word, whatever the filter type; the music
        // crossover's last byte is the byte of address 35.
        LiveCase{"xoverMusicHpf", QByteArray::fromHex("AA 06 11 02 02 5F 00 32 54"),
                 atAddresses({{156, 0x5F}, {157, 0x00}, {35, 0x32}})},
        LiveCase{"xoverMusicLpf", commandFrame("0611 0307 401F 0B"),
                 atAddresses({{158, 0x40}, {159, 0x1F}, {35, 0x0B}})},
        LiveCase{"xoverMicHpf", QByteArray::fromHex("AA 06 11 00 02 E8 03 00 FC"),
                 atAddresses({{152, 0xE8}, {153, 0x03}})},
        LiveCase{"xoverMicLpf", commandFrame("0611 0107 204E 00"), atAddresses({{154, 0x20}, {155, 0x4E}})},
        LiveCase{"xoverMainHpf", commandFrame("0611 0402 5000 00"), atAddresses({{160, 0x50}, {161, 0x00}})},
        LiveCase{"xoverMainLpf", QByteArray::fromHex("AA 06 11 05 02 E8 03 00 F7"),
                 atAddresses({{164, 0xE8}, {165, 0x03}})},
        LiveCase{"xoverReverbHpf", QByteArray::fromHex("AA 06 11 06 02 E8 03 00 F6"),
                 atAddresses({{192, 0xE8}, {193, 0x03}})},
        LiveCase{"xoverReverbLpf", commandFrame("0611 0702 E02E 00"), atAddresses({{194, 0xE0}, {195, 0x2E}})},
        LiveCase{"xoverSurroundHpf", commandFrame("0611 0801 6400 00"), atAddresses({{168, 0x64}, {169, 0x00}})},
        LiveCase{"xoverSurroundLpf", QByteArray::fromHex("AA 06 11 09 02 E8 03 00 F3"),
                 atAddresses({{172, 0xE8}, {173, 0x03}})},
        LiveCase{"xoverEchoHpf", QByteArray::fromHex("AA 06 11 0A 02 E8 03 00 F2"),
                 atAddresses({{196, 0xE8}, {197, 0x03}})},
        LiveCase{"xoverEchoLpf", commandFrame("0611 0B02 3011 00"), atAddresses({{198, 0x30}, {199, 0x11}})},
        LiveCase{"xoverCenterHpf", commandFrame("0611 0C02 9600 00"), atAddresses({{176, 0x96}, {177, 0x00}})},
        LiveCase{"xoverCenterLpfBypass", QByteArray::fromHex("AA 06 11 0D 00 C2 05 00 15"),
                 atAddresses({{180, 0xC2}, {181, 0x05}})},
        LiveCase{"xoverSubHpf", commandFrame("0611 0E06 1E00 00"), atAddresses({{184, 0x1E}, {185, 0x00}})},
        LiveCase{"xoverSubLpf", QByteArray::fromHex("AA 06 11 0F 02 E8 03 00 ED"),
                 atAddresses({{188, 0xE8}, {189, 0x03}})},
        // The top frames: every argument byte at its address (the last top mic byte has none).
        LiveCase{"topMusic", QByteArray::fromHex("AA 0D 02 46 31 52 04 0F 0B 11 09 08 0A 0B 06 CD"),
                 atAddresses({{8, 0x46},
                              {11, 0x31},
                              {12, 0x52},
                              {14, 0x04},
                              {30, 0x0F},
                              {31, 0x0B},
                              {32, 0x11},
                              {33, 0x09},
                              {34, 0x08},
                              {17, 0x0A},
                              {35, 0x0B},
                              {15, 0x06}})},
        LiveCase{"topMic", QByteArray::fromHex("AA 0E 05 23 19 54 0B 07 07 60 60 26 03 0A 02 00 4F"),
                 atAddresses({{9, 0x23},
                              {18, 0x19},
                              {19, 0x54},
                              {22, 0x0B},
                              {27, 0x07},
                              {28, 0x07},
                              {20, 0x60},
                              {21, 0x60},
                              {23, 0x26},
                              {24, 0x03},
                              {25, 0x0A},
                              {26, 0x02}})},
        LiveCase{"topEffect", QByteArray::fromHex("AA 03 09 31 19 AA"), atAddresses({{10, 0x31}, {29, 0x19}})},
        // Output blocks: the bus's own parameters only; the bytes between them and past them
        // (00 in these frames) are not kept. The surround delays go to their own words.
        LiveCase{
            "outputMain",
            QByteArray::fromHex("AA250E00 63005F005B00570053004F002F120701 00000000000000000000000000000000000000 6E"),
            atAddresses({{36, 0x63},
                         {38, 0x5F},
                         {40, 0x5B},
                         {42, 0x57},
                         {44, 0x53},
                         {46, 0x4F},
                         {48, 0x2F},
                         {49, 0x12},
                         {50, 0x07},
                         {51, 0x01}})},
        LiveCase{
            "outputSurround",
            QByteArray::fromHex("AA250E02 630061005700550050004B001E64010103000400 000000000000000000000000000000 35"),
            atAddresses({{56, 0x63},
                         {58, 0x61},
                         {60, 0x57},
                         {62, 0x55},
                         {64, 0x50},
                         {66, 0x4B},
                         {68, 0x1E},
                         {69, 0x64},
                         {70, 0x01},
                         {71, 0x01},
                         {216, 0x03},
                         {217, 0x00},
                         {218, 0x04},
                         {219, 0x00}})},
        LiveCase{
            "outputCenter",
            QByteArray::fromHex("AA250E04 630000005800560054005200 2E0A0502 00000000000000000000000000000000000000 D3"),
            atAddresses({{76, 0x63},
                         {80, 0x58},
                         {82, 0x56},
                         {84, 0x54},
                         {86, 0x52},
                         {88, 0x2E},
                         {89, 0x0A},
                         {90, 0x05},
                         {91, 0x02}})},
        LiveCase{
            "outputSub",
            QByteArray::fromHex("AA250E05 5D00000046005A003C003200 28080403 00000000000000000000000000000000000000 26"),
            atAddresses({{96, 0x5D},
                         {100, 0x46},
                         {102, 0x5A},
                         {104, 0x3C},
                         {106, 0x32},
                         {108, 0x28},
                         {109, 0x08},
                         {110, 0x04},
                         {111, 0x03}})},
        // Mic EQ link: 1 when linked, 0 when not, at address 146.
        LiveCase{"micEqLinkOn", QByteArray::fromHex("AA 04 3C 01 01 9E 20"), atAddresses({{146, 1}})},
        LiveCase{"micEqLinkOff", QByteArray::fromHex("AA 04 3C 00 00 C4 FC"), atAddresses({{146, 0}})}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct IgnoredCase
{
    const char *name;
    QByteArray frame;
};

void PrintTo(const IgnoredCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimIgnoresUnplacedFrames : public ::testing::TestWithParam<IgnoredCase>
{
};

} // namespace

TEST_P(SimIgnoresUnplacedFrames, FrameIsRecordedAndChangesNothing)
{
    SimProcessor processor;
    const QByteArray before = processor.activeMemory();
    const SimReaction reaction = processor.receiveFrame(SimTransport::Serial, GetParam().frame);
    EXPECT_TRUE(reaction.answers.isEmpty());
    ASSERT_EQ(processor.frames().size(), 1);
    EXPECT_EQ(processor.frames().constFirst().raw, GetParam().frame);
    EXPECT_EQ(processor.activeMemory(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimIgnoresUnplacedFrames,
    ::testing::Values(IgnoredCase{"muteOn", QByteArray::fromHex("AA 03 15 01 00 E7")},
                      IgnoredCase{"playerPlayPause", QByteArray::fromHex("AA 03 06 02 05 F0")},
                      // EQ section codes 4 and 6 are never sent and have no known place.
                      IgnoredCase{"eqSectionCode4", commandFrame("090304 00E8030A0000 00")},
                      IgnoredCase{"eqSectionCode6", commandFrame("090306 00E8030A0000 00")},
                      IgnoredCase{"eqSectionCode11", commandFrame("09030B 00E8030A0000 00")},
                      IgnoredCase{"eqMusicBand8", commandFrame("090302 07E8030A0000 60")},
                      IgnoredCase{"eqSubBand6", commandFrame("090308 05E8030A0000 00")},
                      IgnoredCase{"eqBandShort", commandFrame("080302 00E8030A00 60")},
                      IgnoredCase{"xoverSelector16", commandFrame("0611 1002 E803 00")},
                      IgnoredCase{"xoverShort", commandFrame("0511 0202 E803")},
                      // Output codes 1 and 3 are never sent; a block must be 35 bytes.
                      IgnoredCase{"outputCode1", outputFrame(1, 35)}, IgnoredCase{"outputCode3", outputFrame(3, 35)},
                      IgnoredCase{"outputCode6", outputFrame(6, 35)},
                      IgnoredCase{"outputBlockShort", outputFrame(0, 34)},
                      IgnoredCase{"topMusicShort", commandFrame("0C 02 46 31 52 04 0F 0B 11 09 08 0A 0B")},
                      IgnoredCase{"topMicLong", commandFrame("0F 05 23 19 54 0B 07 07 60 60 26 03 0A 02 00 00")},
                      IgnoredCase{"topEffectShort", commandFrame("020931")},
                      IgnoredCase{"micEqLinkOther", commandFrame("043C 010000")},
                      // A live frame with a wrong checksum is neither executed nor answered.
                      IgnoredCase{"eqBadChecksum", QByteArray::fromHex("AA 09 03 02 02 63 01 0A 80 6F 60 34")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimLiveFrames, SilentProcessorKeepsNothing)
{
    SimProcessor processor;
    t388sim::SimFaults faults;
    faults.silent = true;
    processor.setFaults(faults);
    const QByteArray before = processor.activeMemory();
    processor.receiveFrame(SimTransport::Serial, QByteArray::fromHex("AA 04 3C 01 01 9E 20"));
    EXPECT_EQ(processor.activeMemory(), before);
}

TEST(SimLiveFrames, RecallReplacesWhatEditsKeptInTheSlotPart)
{
    SimProcessor processor;
    const QByteArray slotImage = processor.slot(2);
    processor.receiveFrame(SimTransport::Serial, QByteArray::fromHex("AA 09 03 08 02 63 01 0A 80 6F 00 8D"));
    EXPECT_NE(processor.activeMemory().left(SimProcessor::kSlotBytes), slotImage);
    processor.receiveFrame(SimTransport::Serial, commandFrame("03 01 02 03")); // recall slot 3
    EXPECT_EQ(processor.activeMemory().left(SimProcessor::kSlotBytes), slotImage);
}

namespace {

// The studio's engine and live controller wired as the program wires them, on a clock
// that lets every frame leave at once, with each frame handed to the simulated processor.
class StudioAgainstSim : public ::testing::Test
{
protected:
    StudioAgainstSim()
    {
        controller.setClockForTesting([this] { return m_nowNs += 1'000'000'000; });
        QObject::connect(&engine, &StudioEngine::stateEdited, &controller, &T388Controller::handleStateEdit);
        QObject::connect(&controller, &T388Controller::frameReady, &controller,
                         [this](const QByteArray &frame, const QString &) {
                             sent.append(frame);
                             answers += processor.receiveFrame(SimTransport::Serial, frame).answers;
                         });
        readback();
        controller.setLiveEnabled(true);
    }

    // The readback the device manager does: the controller first, then the engine.
    void readback()
    {
        const QByteArray memory = processor.activeMemory();
        controller.hydrateFromDeviceMemory(memory);
        engine.hydrateFromDeviceMemory(memory);
    }

    QVariant state(const QString &dotted) const
    {
        QVariant v = engine.deviceState();
        for (const QString &key : dotted.split(QLatin1Char('.')))
            v = v.toMap().value(key);
        return v;
    }

    QVariantMap band(const QString &section, int index) const
    {
        return state(QStringLiteral("eq.%1").arg(section))
            .toMap()
            .value(QStringLiteral("bands"))
            .toList()
            .value(index)
            .toMap();
    }

    SimProcessor processor;
    StudioEngine engine;
    T388Controller controller;
    QList<QByteArray> sent;
    QList<QByteArray> answers;

private:
    qint64 m_nowNs = 0;
};

} // namespace

// Every kind of live edit the studio makes, sent by its own controller, kept by the
// simulator and shown again by the next readback. The edits run without a readback in
// between, so an output block carrying stale bytes of a neighbouring bus must not undo
// that bus's edit.
TEST_F(StudioAgainstSim, EveryLiveEditComesBackWithTheNextReadback)
{
    // Top music, top mic and top effect groups.
    engine.setMasterMusic(50);
    engine.setMusicKey(3);
    engine.setInput2Gain(5);
    engine.editDevicePath(QStringLiteral("music.sourceRaw"), 4);
    engine.setMasterMic(60);
    engine.editDevicePath(QStringLiteral("mic.micBVol"), 70);
    engine.editDevicePath(QStringLiteral("mic.fbxLevel"), 12);
    engine.editDevicePath(QStringLiteral("mic.compThresholdDb"), -20);
    engine.editDevicePath(QStringLiteral("mic.releaseSec"), 0.4);
    engine.setMasterFx(20);
    // Mic EQ link.
    engine.editDevicePath(QStringLiteral("mic.eqLink"), true);
    // EQ bands of three sections.
    engine.musicEqBands()->setBand(2, 1000, -6.5, 2.0);
    engine.musicEqBands()->setBandType(2, QStringLiteral("HIGH SHELF"));
    engine.micBEqBands()->setBand(9, 11000, 3.5, 0.7);
    engine.echoEqBands()->setBand(4, 6000, 12, 4);
    // Crossovers: music through the engine, the shared mic one, sub and reverb.
    engine.setHpfHz(120);
    engine.micAEqBands()->setLpfHz(15000);
    engine.subEqBands()->setHpfHz(30);
    engine.reverbEqBands()->setLpfHz(9000);
    // Output buses: the surround and sub edits first, then edits of the buses whose
    // blocks reach over their addresses (main over surround, center over sub).
    engine.editDevicePath(QStringLiteral("outputs.surround.lVolDb"), -3.5);
    engine.editDevicePath(QStringLiteral("outputs.surround.rDelayMs"), 12);
    engine.editDevicePath(QStringLiteral("outputs.sub.musicLevel"), 40);
    engine.editDevicePath(QStringLiteral("outputs.main.micDirect"), 90);
    engine.editDevicePath(QStringLiteral("outputs.main.rVolDb"), 2.5);
    engine.editDevicePath(QStringLiteral("outputs.center.outputVolDb"), 6);
    engine.editDevicePath(QStringLiteral("outputs.center.compRatio"), 4);

    EXPECT_TRUE(answers.isEmpty()) << "live frames are not answered";
    QSet<int> codes;
    for (const QByteArray &frame : sent) {
        codes.insert(quint8(frame.at(2)));
        // Each frame the studio sent has a place in the simulator's memory.
        QByteArray scratch = processor.activeMemory();
        EXPECT_TRUE(t388sim::applyLiveFrame(scratch, quint8(frame.at(2)), frame.mid(3, frame.size() - 4)))
            << frame.toHex(' ').toStdString();
    }
    EXPECT_EQ(codes, (QSet<int>{0x02, 0x03, 0x05, 0x09, 0x0E, 0x11, 0x3C}));

    readback();

    const std::vector<std::pair<const char *, QVariant>> expected{
        {"system.topMusicVol", 50},
        {"music.key", 3},
        {"music.input2GainDb", 5},
        {"music.sourceRaw", 4},
        {"system.topMicVol", 60},
        {"mic.micBVol", 70},
        {"mic.fbxLevel", 12},
        {"mic.compThresholdDb", -20},
        {"mic.releaseSec", 0.4},
        {"system.topEffectVol", 20},
        {"mic.eqLink", true},
        {"eq.music.hpfHz", 120.0},
        {"mic.lpfHz", 15000},
        {"eq.micB.lpfHz", 15000.0},
        {"outputs.sub.hpfHz", 30},
        {"effects.reverb.lpfHz", 9000},
        {"outputs.surround.lVolDb", -3.5},
        {"outputs.main.micDirect", 90},
        {"outputs.main.rVolDb", 2.5},
        {"outputs.surround.rDelayMs", 12},
        {"outputs.sub.musicLevel", 40},
        {"outputs.center.outputVolDb", 6.0},
        {"outputs.center.compRatio", 4},
    };
    for (const auto &[path, value] : expected) {
        const QVariant shown = state(QString::fromLatin1(path));
        if (value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(shown.toDouble(), value.toDouble()) << path;
        else if (value.typeId() == QMetaType::Bool)
            EXPECT_EQ(shown.toBool(), value.toBool()) << path;
        else
            EXPECT_EQ(shown.toInt(), value.toInt()) << path;
    }
    EXPECT_DOUBLE_EQ(engine.masterMusic(), 50);
    EXPECT_EQ(engine.musicKey(), 3);
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 120);

    const QVariantMap music = band(QStringLiteral("music"), 2);
    EXPECT_DOUBLE_EQ(music.value("frequencyHz").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(music.value("gainDb").toDouble(), -6.5);
    EXPECT_DOUBLE_EQ(music.value("q").toDouble(), 2.0);
    EXPECT_EQ(music.value("type").toString(), QStringLiteral("HIGH SHELF"));
    const QVariantMap micB = band(QStringLiteral("micB"), 9);
    EXPECT_DOUBLE_EQ(micB.value("frequencyHz").toDouble(), 11000);
    EXPECT_DOUBLE_EQ(micB.value("gainDb").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(micB.value("q").toDouble(), 0.7);
    const QVariantMap echo = band(QStringLiteral("echo"), 4);
    EXPECT_DOUBLE_EQ(echo.value("frequencyHz").toDouble(), 6000);
    EXPECT_DOUBLE_EQ(echo.value("gainDb").toDouble(), 12);
    EXPECT_DOUBLE_EQ(echo.value("q").toDouble(), 4);
    // The band models show the same after the readback.
    EXPECT_DOUBLE_EQ(engine.micBEqBands()->get(9).value("gain").toDouble(), 3.5);
}

// What the memory has no place for leaves it as it was: a crossover's filter type (the
// frame carries the unchanged cutoff) and the tone controls (no live frame at all).
TEST_F(StudioAgainstSim, CrossoverTypeAndToneEditsLeaveTheMemoryAsItWas)
{
    const QByteArray before = processor.activeMemory();
    engine.setHpType(QStringLiteral("HP LR 24"));
    engine.setBass(6);
    ASSERT_EQ(sent.size(), 1) << "one crossover frame for the type";
    EXPECT_EQ(quint8(sent.constFirst().at(2)), 0x11);
    EXPECT_EQ(processor.activeMemory(), before);
}
