/*
 * Checks how T388Controller turns a state edit, given as a dotted path and a QVariant, into a
 * device frame, a deferral or an unsupported-path report. Each test builds a fresh
 * ControllerHarness and usually hydrates it from a synthetic device-memory image made by
 * routingSeed. It switches live sending on or leaves it off, then reads the harness's recorded
 * events and the controller's records and pending tables. Band edits use their own pending table
 * and timer, separate from every other frame, and a repeated edit inside the send window waits in
 * its table under one key. Top records need a scalar readback first, while bands, the mic EQ link
 * and the crossover aliases do not.
 */
#include "ControllerHarness.h"

#include "link/Frames.h"
#include "state/StudioEngine.h"

#include <gtest/gtest.h>

using namespace statefixtures;

namespace {

using Patch = std::pair<int, int>; // device address, byte value

// A readback whose records reproduce the frame examples: top music {70, init 0x31, max 0x52,
// source 4, gains 3 -1 5 -3 -4, key 3, scalar 27 = 0x0B, scalar 7 = 6}, top mic {35, 25, 84,
// 11, fbx 7, 96, 96, -12, 3, 10, 0.2}, top effect {49, 25}, crossover words, outputs all zero.
QByteArray routingSeed(const std::vector<Patch> &patches = {}, const std::vector<Patch> &words = {})
{
    // Starts from an all-zero image, so any address the seed leaves out reads as zero. The
    // surround crossover case relies on that for its 0 Hz cutoff, and the centre and sub buses for
    // their zero words.
    QByteArray image(kActiveMemorySize, '\0');
    // The seed comment's values pair up with these bytes. Key 3 is stored at address 17 as 10,
    // since the frame carries the key plus 7. The music gains 3, -1, 5, -3, -4 are stored 12
    // higher at addresses 30 to 34, as 15, 11, 17, 9, 8.
    const std::vector<Patch> bytes{{8, 70},  {11, 0x31}, {12, 0x52}, {14, 4},  {15, 6},    {17, 10}, {30, 15},
                                   {31, 11}, {32, 17},   {33, 9},    {34, 8},  {35, 0x0B}, {9, 35},  {18, 25},
                                   {19, 84}, {22, 11},   {20, 96},   {21, 96}, {23, 38},   {24, 3},  {25, 10},
                                   {26, 2},  {27, 7},    {28, 7},    {10, 49}, {29, 25}};
    for (const Patch &p : bytes)
        writeDeviceByte(image, p.first, p.second);
    // Crossover cutoffs are 16-bit words at even addresses. 1000 at 152 and 16000 at 154 give the
    // mic HPF and LPF seen in the cases, and 1474 is the centre cutoff that the bypass case keeps.
    const std::vector<Patch> seedWords{{152, 1000}, {154, 16000}, {156, 1000}, {158, 18000}, {164, 1000},
                                       {180, 1474}, {188, 1000},  {192, 1000}, {196, 1000}};
    for (const Patch &p : seedWords)
        writeDeviceWord(image, p.first, p.second);
    // Patches and words are written after the seed, so a case can override any seeded value, as
    // the music crossover case does with address 35. Words go last, so a word wins over a byte
    // patch at the same address.
    for (const Patch &p : patches)
        writeDeviceByte(image, p.first, p.second);
    for (const Patch &p : words)
        writeDeviceWord(image, p.first, p.second);
    return image;
}

// Pads the runs of zero bytes inside the 37-byte output frames.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// Builds the map a band edit carries. A value that is not a map at all yields the default band,
// 1000 Hz, 0 dB and Q 1.0, as the band-value-not-a-map case shows.
QVariantMap bandValue(double f, double g, double q, const char *type)
{
    return {{"frequency", f}, {"gain", g}, {"q", q}, {"type", QString(type)}};
}

// One routing expectation: the edit's path and value, the frame it must send at once, and the
// label and pending-table key that the same edit gets on repeat.
struct RouteCase
{
    const char *name;
    QString path;
    QVariant value;
    QByteArray frame; // empty: the edit must report unsupportedPath
    QString label;
    QString key;
    // Selects the band table and its 45 ms timer instead of the general table and its 55 ms timer.
    bool eqTable = false;
    // Byte overrides applied on top of routingSeed for this case only; words below works the same
    // way for 16-bit values.
    std::vector<Patch> patches = {};
    std::vector<Patch> words = {};
};

// Groups the cases by path family: bands, crossovers under both eq.<section> and the alias paths,
// top records, the mic EQ link, output buses, and paths that must report unsupportedPath. Only the
// music crossover and output cases need bytes beyond the shared seed.
std::vector<RouteCase> routeCases()
{
    // The output-main frame echoes these bytes in address order. Even addresses 36 to 46 become
    // little-endian words, so 99 at 36 gives 63 00. Addresses 48 to 51 become single bytes, so 47,
    // 18, 7, 1 give 2F 12 07 01.
    const std::vector<Patch> mainBus{{36, 99}, {38, 95}, {40, 91}, {42, 87}, {44, 83},
                                     {46, 79}, {48, 47}, {49, 18}, {50, 7},  {51, 1}};
    // Surround uses the same layout. Its case also patches the word at 218 to 4, which shows as 04
    // 00 right after the edited left delay; 2.5 rounds to 3 and is sent as 03 00.
    const std::vector<Patch> surroundBus{{56, 99}, {58, 97}, {60, 87},  {62, 85}, {64, 80},
                                         {66, 75}, {68, 30}, {69, 100}, {70, 1},  {71, 1}};
    // Centre leaves address 78 out and sub leaves out 98, so each frame's second word reads 00 00
    // from the zero seed.
    const std::vector<Patch> centerBus{{76, 99}, {80, 88}, {82, 86}, {84, 84}, {86, 82},
                                       {88, 46}, {89, 10}, {90, 5},  {91, 2}};
    const std::vector<Patch> subBus{{96, 93},  {100, 70}, {102, 90}, {104, 60}, {106, 50},
                                    {108, 40}, {109, 8},  {110, 4},  {111, 3}};
    // One band edit is reused by three sections. Their frames differ only in the section byte (02
    // music, 00 micA, 08 sub), the byte before the checksum and the checksum. The bytes 63 01 0A
    // 80 6F after the band index form the five-byte band record for 355 Hz, Q 1.0, bell, -11.1 dB.
    const QVariantMap band2 = bandValue(355, -11.1, 1.0, "BELL");
    // The label-as-received case sends 20 4E, 01, 90, F0, which is 20000 Hz, Q 0.1, low shelf from
    // "ls" and a signed 24.0 dB gain, while its label keeps 30000Hz, -30.0dB and Q0.0. In
    // crossover frames the fourth byte counts two per section plus one for low-pass: mic 00/01,
    // music 02, main LPF 05, sub LPF 0F. The type byte is 02 Butter 12, 06 Butter 24, 07 LR 24 or
    // 00 Bypass. The bt alias writes 5, already seeded, so its frame equals the seed's.
    return {
        // EQ bands (EQ table).
        {"music band", "eq.music.bands.2", band2, hexFrame("AA0903020263010A806F6033"),
         "music EQ B3 · 355Hz -11.1dB Q1.0", "music:2", true},
        {"micA band", "eq.micA.bands.2", band2, hexFrame("AA0903000263010A806F0095"), "micA EQ B3 · 355Hz -11.1dB Q1.0",
         "micA:2", true},
        {"sub band", "eq.sub.bands.2", band2, hexFrame("AA0903080263010A806F008D"), "sub EQ B3 · 355Hz -11.1dB Q1.0",
         "sub:2", true},
        {"band value not a map", "eq.music.bands.0", QStringLiteral("junk"), hexFrame("AA09030200E8030A0000609D"),
         "music EQ B1 · 1000Hz 0.0dB Q1.0", "music:0", true},
        {"band label shows values as received", "eq.echo.bands.4", bandValue(30000.4, -30, 0.04, "ls"),
         hexFrame("AA09030A04204E0190F000F7"), "echo EQ B5 · 30000Hz -30.0dB Q0.0", "echo:4", true},
        {"band of a section without code", "eq.mainAlt.bands.0", band2, {}, {}, {}},
        // Crossovers, per EQ section and through the aliases (general table).
        {"music crossover",
         "eq.music.crossover.hpfHz",
         95.0,
         hexFrame("AA061102025F003254"),
         "music HPF · 95Hz · HP Butter 12",
         "xover:music:hpf",
         false,
         {{35, 50}}},
        {"micB type goes to mic", "eq.micB.crossover.lpType", QStringLiteral("LP LR 24"),
         hexFrame("AA06110107803E0023"), "mic LPF · 16000Hz · LP LR 24", "xover:mic:lpf"},
        {"micA frequency", "eq.micA.crossover.hpfHz", 1000.0, hexFrame("AA06110007E80300F7"),
         "mic HPF · 1000Hz · HP LR 24", "xover:mic:hpf"},
        {"main lpf", "eq.main.crossover.lpfHz", 1000.0, hexFrame("AA06110502E80300F7"),
         "main LPF · 1000Hz · LP Butter 12", "xover:main:lpf"},
        {"center bypass keeps cutoff", "eq.center.crossover.lpType", QStringLiteral("Bypass"),
         hexFrame("AA06110D00C2050015"), "center LPF · 1474Hz · Bypass", "xover:center:lpf"},
        {"surround type with zero word", "eq.surround.crossover.hpType", QStringLiteral("HP LR 24"),
         hexFrame("AA06110807140000C6"), "surround HPF · 0Hz · HP LR 24", "xover:surround:hpf"},
        {"unknown crossover section", "eq.mainAlt.crossover.hpfHz", 100.0, {}, {}, {}},
        {"alias mic", "mic.lpfHz", 1000.4, hexFrame("AA06110107E80300F6"), "mic LPF · 1000Hz · LP LR 24",
         "xover:mic:lpf"},
        {"alias reverb", "effects.reverb.hpfHz", 1000.0, hexFrame("AA06110602E80300F6"),
         "reverb HPF · 1000Hz · HP Butter 12", "xover:reverb:hpf"},
        {"alias echo", "effects.echo.hpfHz", 1000.0, hexFrame("AA06110A02E80300F2"), "echo HPF · 1000Hz · HP Butter 12",
         "xover:echo:hpf"},
        {"alias sub goes to the crossover", "outputs.sub.lpfHz", 1000.0, hexFrame("AA06110F06E80300E9"),
         "sub LPF · 1000Hz · LP Butter 24", "xover:sub:lpf"},
        {"main has no crossover alias", "outputs.main.hpfHz", 100.0, {}, {}, {}},
        // Top records.
        {"top music", "system.topMusicVol", 70, hexFrame("AA0D0246315204 0F0B1109080A0B06CD"),
         "Top Music · system.topMusicVol", "top:music"},
        {"top music bt alias", "music.btGainDb", 5.0, hexFrame("AA0D0246315204 0F0B1109080A0B06CD"),
         "Top Music · music.btGainDb", "top:music"},
        {"top mic", "system.topMicVol", 35.0, hexFrame("AA0E052319540B0707606026030A02004F"),
         "Top Mic · system.topMicVol", "top:mic"},
        {"top effect", "system.topEffectVol", 49.0, hexFrame("AA03093119AA"), "Top Effect · system.topEffectVol",
         "top:effect"},
        {"top effect clamps to 84", "system.topEffectVol", 100.0, hexFrame("AA0309541987"),
         "Top Effect · system.topEffectVol", "top:effect"},
        // Mic EQ link.
        {"eq link on", "mic.eqLink", true, hexFrame("AA043C01019E20"), "Mic EQ Link ON", "mic:eqLink"},
        {"eq link off", "mic.eqLink", false, hexFrame("AA043C0000C4FC"), "Mic EQ Link OFF", "mic:eqLink"},
        // Output blocks.
        {"output main", "outputs.main.lVolDb", 12.0,
         hexFrame("AA250E0063005F005B00570053004F002F120701") + zeros(19) + hexFrame("6E"),
         "Output main · outputs.main.lVolDb", "output:main", false, mainBus},
        {"output surround delay rounds",
         "outputs.surround.lDelayMs",
         2.5,
         hexFrame("AA250E02630061005700550050004B001E64010103000400") + zeros(15) + hexFrame("35"),
         "Output surround · outputs.surround.lDelayMs",
         "output:surround",
         false,
         surroundBus,
         {{218, 4}}},
        {"output center", "outputs.center.outputVolDb", 12.0,
         hexFrame("AA250E046300000058005600540052002E0A0502") + zeros(19) + hexFrame("D3"),
         "Output center · outputs.center.outputVolDb", "output:center", false, centerBus},
        {"output sub", "outputs.sub.releaseSec", 0.3,
         hexFrame("AA250E055D00000046005A003C00320028080403") + zeros(19) + hexFrame("26"),
         "Output sub · outputs.sub.releaseSec", "output:sub", false, subBus},
        {"output parameter not a field", "outputs.main.bogus", 1, {}, {}, {}},
        {"output section not a bus", "outputs.front.lVolDb", 1, {}, {}, {}},
        // No live route.
        {"bass", "music.bassDb", 3.0, {}, {}, {}},
        {"noise gate", "music.noiseGateDb", -40.0, {}, {}, {}},
        {"mid", "music.midDb", 1.0, {}, {}, {}},
        {"mid freq", "music.midFreqHz", 500.0, {}, {}, {}},
        {"treble", "music.trebleDb", 1.0, {}, {}, {}},
        {"music init vol", "system.musicInitVol", 20, {}, {}, {}},
        {"music max vol", "system.musicMaxVol", 20, {}, {}, {}},
        {"mic init vol", "system.micInitVol", 20, {}, {}, {}},
        {"mic max vol", "system.micMaxVol", 20, {}, {}, {}},
        {"mic noise gate", "mic.noiseGateDb", -20, {}, {}, {}},
        {"udisk record", "system.uDiskRecordVol", 5, {}, {}, {}},
        {"usb record", "system.usbRecordVol", 5, {}, {}, {}},
        {"reverb level", "effects.reverb.level", 5, {}, {}, {}},
        {"reverb decay", "effects.reverb.decayMs", 500, {}, {}, {}},
        {"reverb predelay", "effects.reverb.predelayMs", 5, {}, {}, {}},
        {"echo level", "effects.echo.level", 5, {}, {}, {}},
        {"echo repeat", "effects.echo.repeat", 5, {}, {}, {}},
        {"echo delay", "effects.echo.leftDelayMs", 5, {}, {}, {}},
        {"field case matters", "eq.music.crossover.hpfhz", 100.0, {}, {}, {}},
        {"band index not digits", "eq.music.bands.x", band2, {}, {}, {}},
        {"empty path", "", 1, {}, {}, {}},
    };
}

} // namespace

// Every case runs on a fresh harness, so no pending table, timer or record carries over between
// cases.
TEST(ControllerRouting, EveryPathFamilyGivesItsFrameLabelAndKey)
{
    for (const RouteCase &c : routeCases()) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.controller.hydrateFromDeviceMemory(routingSeed(c.patches, c.words));
        h.controller.setLiveEnabled(true);
        h.controller.handleStateEdit(c.path, c.value);
        // Exactly one event also proves that hydration and setLiveEnabled emit nothing themselves.
        ASSERT_EQ(h.events.size(), 1u);
        const ControllerEvent &e = h.events.front();
        // Unsupported cases end here. Their event text is the rejected path, and the pending-table
        // checks do not apply.
        if (c.frame.isEmpty()) {
            EXPECT_EQ(e.kind, ControllerEvent::Unsupported);
            EXPECT_EQ(e.text, c.path);
            continue;
        }
        // The first frame after a quiet spell leaves before handleStateEdit returns.
        ASSERT_EQ(e.kind, ControllerEvent::Frame) << e.text.toStdString();
        // Compared as spaced upper-case hex, so a mismatch prints readable bytes.
        EXPECT_EQ(e.frame.toHex(' ').toUpper(), c.frame.toHex(' ').toUpper());
        EXPECT_TRUE(frameChecksumOk(e.frame));
        EXPECT_EQ(e.text, c.label);

        // The same edit again within the window waits in its table under its key.
        h.controller.handleStateEdit(c.path, c.value);
        // Still one event: the repeat is queued rather than sent, because its table sent a frame
        // just now.
        EXPECT_EQ(h.events.size(), 1u);
        const auto &table = c.eqTable ? h.controller.pendingEqFrames() : h.controller.pendingFrames();
        const auto &other = c.eqTable ? h.controller.pendingFrames() : h.controller.pendingEqFrames();
        // The queued entry sits under the case key alone and matches the immediate send's frame
        // and label, while the other table stays empty.
        EXPECT_EQ(table.keys(), QStringList({c.key}));
        EXPECT_TRUE(other.isEmpty());
        EXPECT_EQ(table.value(c.key).frame, c.frame);
        EXPECT_EQ(table.value(c.key).label, c.label);
        QTimer *timer = c.eqTable ? h.eqTimer() : h.timer();
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        // The band table waits 45 ms and the general table 55 ms.
        EXPECT_EQ(timer->interval(), c.eqTable ? 45 : 55);
    }
}

// Without hydration the controller has no device records or scalars. This test shows which edits
// can still leave, which are deferred, and which are reported unsupported.
TEST(ControllerRouting, BeforeTheFirstReadback)
{
    struct Case
    {
        const char *path;
        QVariant value;
        ControllerEvent::Kind kind;
        const char *text;
        const char *hex;
    };
    // Top-record edits are deferred with a message naming their record, whatever field they touch.
    // Crossover and output family paths find no record and are reported unsupported.
    const Case cases[] = {
        {"system.topMusicVol", 50, ControllerEvent::Deferred,
         "Top Music write requires device scalar readback 0x00..0x3F", ""},
        {"music.key", 2, ControllerEvent::Deferred, "Top Music write requires device scalar readback 0x00..0x3F", ""},
        {"music.sourceRaw", 1, ControllerEvent::Deferred, "Top Music write requires device scalar readback 0x00..0x3F",
         ""},
        {"system.topMicVol", 50, ControllerEvent::Deferred, "Top Mic write requires device scalar readback 0x00..0x3F",
         ""},
        {"mic.releaseSec", 0.5, ControllerEvent::Deferred, "Top Mic write requires device scalar readback 0x00..0x3F",
         ""},
        {"system.effectInitLevel", 20, ControllerEvent::Deferred,
         "Top Effect write requires device scalar readback 0x00..0x3F", ""},
        {"system.topEffectVol", 20, ControllerEvent::Deferred,
         "Top Effect write requires device scalar readback 0x00..0x3F", ""},
        {"eq.music.crossover.hpfHz", 100.0, ControllerEvent::Unsupported, "eq.music.crossover.hpfHz", ""},
        {"eq.micA.crossover.hpType", "HP LR 24", ControllerEvent::Unsupported, "eq.micA.crossover.hpType", ""},
        {"outputs.main.lVolDb", 1.0, ControllerEvent::Unsupported, "outputs.main.lVolDb", ""},
        {"outputs.surround.lDelayMs", 1.0, ControllerEvent::Unsupported, "outputs.surround.lDelayMs", ""},
        // Aliases create their record from the default one, so they are sent.
        {"mic.hpfHz", 150.0, ControllerEvent::Frame, "mic HPF · 150Hz · HP Butter 12", "AA0611000296000051"},
        {"outputs.sub.hpfHz", 40.0, ControllerEvent::Frame, "sub HPF · 40Hz · HP Butter 12", "AA06110E02280000B1"},
        {"effects.echo.lpfHz", 1000.0, ControllerEvent::Frame, "echo LPF · 1000Hz · LP Butter 12",
         "AA06110B02E80300F1"},
        // Bands and the link need no readback.
        {"eq.music.bands.2", bandValue(355, -11.1, 1.0, "BELL"), ControllerEvent::Frame,
         "music EQ B3 · 355Hz -11.1dB Q1.0", "AA0903020263010A806F6033"},
        {"mic.eqLink", true, ControllerEvent::Frame, "Mic EQ Link ON", "AA043C01019E20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ControllerHarness h;
        h.controller.setLiveEnabled(true);
        h.controller.handleStateEdit(QString::fromLatin1(c.path), c.value);
        ASSERT_EQ(h.events.size(), 1u);
        EXPECT_EQ(h.events[0].kind, c.kind);
        EXPECT_EQ(h.events[0].text, QString::fromUtf8(c.text));
        // Only deferrals are checked for the path they carry.
        if (c.kind == ControllerEvent::Deferred) {
            EXPECT_EQ(h.events[0].path, QLatin1String(c.path));
        }
        if (c.kind == ControllerEvent::Frame) {
            EXPECT_EQ(h.events[0].frame, hexFrame(c.hex));
        }
    }

    // The alias record keeps the default labels and the new frequency.
    ControllerHarness h;
    // Live is still off, so this edit only creates the mic record and emits nothing; the single
    // event counted later confirms it.
    h.controller.handleStateEdit("mic.hpfHz", 150.0);
    ASSERT_TRUE(h.controller.crossoverRecords().contains("mic"));
    const CrossoverRecord mic = h.controller.crossoverRecords().value("mic");
    // Fields the alias did not touch take the default record's values: LPF 20000 Hz and Butter 12
    // types.
    EXPECT_DOUBLE_EQ(mic.hpfHz, 150);
    EXPECT_DOUBLE_EQ(mic.lpfHz, 20000);
    EXPECT_EQ(mic.hpType, "HP Butter 12");
    EXPECT_EQ(mic.lpType, "LP Butter 12");
    // ... and from then on the section's family path finds it.
    h.controller.setLiveEnabled(true);
    // micB maps to the mic record the alias created, so this family path now sends instead of
    // reporting unsupported, and the label keeps the default LP Butter 12.
    h.controller.handleStateEdit("eq.micB.crossover.lpfHz", 8000.0);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].kind, ControllerEvent::Frame);
    EXPECT_EQ(h.events[0].text, "mic LPF · 8000Hz · LP Butter 12");
}

// Hydration gave a music crossover record and scalars, but replacing the scalars with ten bytes
// leaves the readback incomplete.
TEST(ControllerRouting, MusicCrossoverNeedsTheScalarsEvenWithARecord)
{
    ControllerHarness h;
    h.controller.hydrateFromDeviceMemory(routingSeed());
    h.controller.setLiveEnabled(true);
    // Ten bytes fall short of the 0x00..0x3F scalar range that the messages name, so
    // deviceReadbackReady turns false.
    h.controller.setDeviceScalars(QByteArray(10, '\x01'));
    EXPECT_FALSE(h.controller.deviceReadbackReady());
    // The music crossover frame carries scalar 0x1B, which the seed holds at address 35, so this
    // edit is deferred. The main crossover needs no scalar and leaves at once, because a deferral
    // sends nothing and the general table is still quiet. The top music edit is deferred as well.
    h.controller.handleStateEdit("eq.music.crossover.lpfHz", 9000.0);
    h.controller.handleStateEdit("eq.main.crossover.lpfHz", 9000.0);
    h.controller.handleStateEdit("music.sourceRaw", 3);
    ASSERT_EQ(h.events.size(), 3u);
    EXPECT_EQ(h.events[0].kind, ControllerEvent::Deferred);
    EXPECT_EQ(h.events[0].path, "eq.music.crossover.lpfHz");
    EXPECT_EQ(h.events[0].text, "Music crossover requires scalar 0x1B readback");
    EXPECT_EQ(h.events[1].kind, ControllerEvent::Frame);
    EXPECT_EQ(h.events[1].text, "main LPF · 9000Hz · LP Butter 12");
    EXPECT_EQ(h.events[2].kind, ControllerEvent::Deferred);
    EXPECT_EQ(h.events[2].text, "Top Music write requires device scalar readback 0x00..0x3F");
    // The refused values stay in their records, and nothing is retried later.
    EXPECT_DOUBLE_EQ(h.controller.crossoverRecords().value("music").lpfHz, 9000);
    EXPECT_EQ(h.controller.topMusic().sourceRaw, 3);
    // Half a second passes and a full 64-byte scalar set arrives, yet the count stays at three:
    // deferred edits are dropped, not queued for retry.
    h.advanceMs(500);
    h.controller.setDeviceScalars(routingSeed().left(64));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.events.size(), 3u);
}

TEST(ControllerRouting, LiveOffStoresRecordsButSendsNothing)
{
    // A new harness starts with live sending off, so these edits only update records.
    ControllerHarness h;
    h.controller.hydrateFromDeviceMemory(routingSeed());
    const std::pair<const char *, QVariant> silent[] = {
        {"eq.micA.bands.0", bandValue(100, 1, 1, "BELL")},
        {"eq.mainAlt.bands.0", bandValue(100, 1, 1, "BELL")},
        {"mic.eqLink", true},
        {"system.topMusicVol", 12.4},
        {"music.key", -3},
        {"mic.micAVol", 50},
        {"system.effectInitLevel", 30},
        {"eq.music.crossover.hpType", "HP LR 24"},
        {"effects.reverb.lpfHz", 9000},
        {"outputs.main.micDirect", 44.5},
    };
    for (const auto &edit : silent)
        h.controller.handleStateEdit(QLatin1String(edit.first), edit.second);
    EXPECT_TRUE(h.events.empty());
    // 12.4 is stored as 12 here, and 44.5 below as 45.
    EXPECT_EQ(h.controller.topMusic().topMusicVol, 12);
    EXPECT_EQ(h.controller.topMusic().key, -3);
    EXPECT_EQ(h.controller.topMic().micAVol, 50);
    EXPECT_EQ(h.controller.topEffect().effectInitLevel, 30);
    EXPECT_EQ(h.controller.crossoverRecords().value("music").hpType, "HP LR 24");
    EXPECT_DOUBLE_EQ(h.controller.crossoverRecords().value("reverb").lpfHz, 9000);
    EXPECT_EQ(h.controller.outputRecords().value("main").micDirect, 45);
    EXPECT_TRUE(h.controller.pendingFrames().isEmpty());
    EXPECT_TRUE(h.controller.pendingEqFrames().isEmpty());

    // Paths without a route are reported whatever the live flag.
    for (const char *path : {"music.bassDb", "outputs.main.bogus", "eq.mainAlt.crossover.hpfHz", "x"})
        h.controller.handleStateEdit(QLatin1String(path), 1);
    ASSERT_EQ(h.events.size(), 4u);
    for (const ControllerEvent &e : h.events)
        EXPECT_EQ(e.kind, ControllerEvent::Unsupported);

    // Switching live on replays nothing; the next edit of a record carries all its values.
    h.events.clear();
    // Enabling live does not flush the records stored meanwhile.
    h.controller.setLiveEnabled(true);
    EXPECT_TRUE(h.events.empty());
    // The next top music frame is built from the whole record, so it carries the volume and key
    // stored while live was off.
    h.controller.handleStateEdit("music.sourceRaw", 1);
    ASSERT_EQ(h.events.size(), 1u);
    const QByteArray frame = h.events[0].frame;
    EXPECT_EQ(quint8(frame.at(3)), 12); // the top volume edited while live was off
    EXPECT_EQ(quint8(frame.at(6)), 1);  // source
    EXPECT_EQ(quint8(frame.at(12)), 4); // key -3 sent plus 7
}

// Live stays off, so each case checks only how the edit's value is converted into its record
// field.
TEST(ControllerRouting, ValueConversions)
{
    struct Case
    {
        const char *path;
        QVariant value;
        std::function<double(const T388Controller &)> read;
        double expected;
    };
    // Integer fields round halves away from zero (35.5 to 36, -0.5 to -1, 2.5 to 3). Source is
    // clamped to 0..5 and accepts numeric strings, while a non-numeric string gives 0. Gain, dB,
    // seconds and crossover fields keep their fractions. micBVol 300 and rDelayMs 70000 are stored
    // unclamped. outputs.sub.hpfHz changes the sub crossover record and leaves the sub output
    // record's lVolDb at 0.
    const Case cases[] = {
        {"music.sourceRaw", 9, [](const T388Controller &c) { return c.topMusic().sourceRaw; }, 5},
        {"music.sourceRaw", -2, [](const T388Controller &c) { return c.topMusic().sourceRaw; }, 0},
        {"music.sourceRaw", "3", [](const T388Controller &c) { return c.topMusic().sourceRaw; }, 3},
        {"system.topMusicVol", 35.5, [](const T388Controller &c) { return c.topMusic().topMusicVol; }, 36},
        {"system.topMusicVol", -0.5, [](const T388Controller &c) { return c.topMusic().topMusicVol; }, -1},
        {"system.topMusicVol", "abc", [](const T388Controller &c) { return c.topMusic().topMusicVol; }, 0},
        {"music.key", 12, [](const T388Controller &c) { return c.topMusic().key; }, 12},
        {"music.input1GainDb", 2.25, [](const T388Controller &c) { return c.topMusic().input1GainDb; }, 2.25},
        {"music.bluetoothGainDb", -70.0, [](const T388Controller &c) { return c.topMusic().bluetoothGainDb; }, -70},
        {"music.btGainDb", 4.5, [](const T388Controller &c) { return c.topMusic().bluetoothGainDb; }, 4.5},
        {"music.uDiskGainDb", 1.0, [](const T388Controller &c) { return c.topMusic().uDiskGainDb; }, 1},
        {"music.digitalGainDb", 2.0, [](const T388Controller &c) { return c.topMusic().digitalGainDb; }, 2},
        {"music.input2GainDb", 3.0, [](const T388Controller &c) { return c.topMusic().input2GainDb; }, 3},
        {"system.topMicVol", 2.5, [](const T388Controller &c) { return c.topMic().topMicVol; }, 3},
        {"mic.micBVol", 300.4, [](const T388Controller &c) { return c.topMic().micBVol; }, 300},
        {"mic.fbxLevel", 7.5, [](const T388Controller &c) { return c.topMic().fbxLevel; }, 8},
        {"mic.compThresholdDb", -2.5, [](const T388Controller &c) { return c.topMic().compThresholdDb; }, -3},
        {"mic.compRatio", 4.4, [](const T388Controller &c) { return c.topMic().compRatio; }, 4},
        {"mic.attackMs", 20.5, [](const T388Controller &c) { return c.topMic().attackMs; }, 21},
        {"mic.releaseSec", 0.25, [](const T388Controller &c) { return c.topMic().releaseSec; }, 0.25},
        {"system.topEffectVol", 60.5, [](const T388Controller &c) { return c.topEffect().topEffectVol; }, 61},
        {"system.effectInitLevel", 9.49, [](const T388Controller &c) { return c.topEffect().effectInitLevel; }, 9},
        {"outputs.surround.lDelayMs", 3.5,
         [](const T388Controller &c) { return c.outputRecords().value("surround").lDelayMs; }, 4},
        {"outputs.surround.rDelayMs", 70000,
         [](const T388Controller &c) { return c.outputRecords().value("surround").rDelayMs; }, 70000},
        {"outputs.main.rVolDb", -1.25, [](const T388Controller &c) { return c.outputRecords().value("main").rVolDb; },
         -1.25},
        {"outputs.center.outputVolDb", 3.3,
         [](const T388Controller &c) { return c.outputRecords().value("center").outputVolDb; }, 3.3},
        {"outputs.sub.releaseSec", 0.35,
         [](const T388Controller &c) { return c.outputRecords().value("sub").releaseSec; }, 0.35},
        {"outputs.sub.echoLevel", -0.5,
         [](const T388Controller &c) { return c.outputRecords().value("sub").echoLevel; }, -1},
        {"outputs.main.compRatio", 2.5,
         [](const T388Controller &c) { return c.outputRecords().value("main").compRatio; }, 3},
        {"eq.reverb.crossover.hpfHz", 99.9,
         [](const T388Controller &c) { return c.crossoverRecords().value("reverb").hpfHz; }, 99.9},
        {"outputs.sub.hpfHz", 33.3, [](const T388Controller &c) { return c.crossoverRecords().value("sub").hpfHz; },
         33.3},
        {"outputs.sub.hpfHz", 33.3, [](const T388Controller &c) { return c.outputRecords().value("sub").lVolDb; }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ControllerHarness h;
        h.controller.hydrateFromDeviceMemory(routingSeed());
        h.controller.handleStateEdit(QLatin1String(c.path), c.value);
        EXPECT_DOUBLE_EQ(c.read(h.controller), c.expected);
    }
}

// StudioEngine setters emit stateEdited, which the controller handles directly. Both sides are
// hydrated from the same seed, so the engine's edits reproduce the route cases' frames.
TEST(ControllerRouting, EngineEditsReachTheControllerAsFrames)
{
    // Wired as at start-up: the controller is the engine's first receiver.
    StudioEngine engine;
    ControllerHarness h;
    QObject::connect(&engine, &StudioEngine::stateEdited, &h.controller, &T388Controller::handleStateEdit);
    // Address 35 set to 50 matches the music crossover case, whose frame carries 0x32.
    h.controller.hydrateFromDeviceMemory(routingSeed({{35, 50}}));
    engine.hydrateFromDeviceMemory(routingSeed({{35, 50}}));
    h.controller.setLiveEnabled(true);

    engine.musicEqBands()->setBand(2, 355, -11.1, 1.0);
    // setHpfHz reaches the controller as a music crossover edit. It leaves at once because only
    // the band table has sent so far.
    engine.setHpfHz(95);
    // 100 ms is long enough for the general table to send again at once, so the effect volume goes
    // out immediately, clamped from 100 to 84 (0x54).
    h.advanceMs(100);
    engine.setMasterFx(100);
    const auto frames = h.frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].frame, hexFrame("AA0903020263010A806F6033"));
    EXPECT_EQ(frames[1].frame, hexFrame("AA061102025F003254"));
    EXPECT_EQ(frames[2].frame, hexFrame("AA0309541987"));
    EXPECT_EQ(frames[2].text, "Top Effect · system.topEffectVol");

    // The EQ table's last flush is old enough, so a band leaves at once; the general table
    // flushed just now, so the effect volume waits for its timer.
    engine.subEqBands()->setBandType(0, "LS");
    engine.setMasterFx(50);
    // Four frames: the sub band went out, but the effect volume did not.
    ASSERT_EQ(h.frames().size(), 4u);
    EXPECT_EQ(h.frames()[3].text, "sub EQ B1 · 20Hz 0.0dB Q0.1");
    // The effect volume waits under top:effect in the general table.
    EXPECT_EQ(h.controller.pendingFrames().keys(), QStringList({"top:effect"}));
}
