/*
 * Checks the frame builders and the response parser against fixed byte sequences. makeCases pairs
 * each builder call, made with fixed records, with either the exact frame it must return or a
 * predicate for cases where only one property matters. protocolSelfTestCases builds that list
 * once, and runProtocolSelfTest walks it in order, optionally passing each built frame through a
 * filter first. runRxParserSelfTest feeds frames from buildResponseFrame to the parser in split,
 * padded and corrupted pieces. runProtocolSelfTestCommand runs the two tests in that order and
 * turns the first failure into an exit code.
 */
#include "link/ProtocolSelfTest.h"

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/LiveFrames.h"

#include <QDebug>

namespace {

// Each int is narrowed to char, so only its low byte is kept; the cases write every value within
// 0x00 to 0xFF, so none is lost.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(int(values.size()));
    for (int v : values)
        out.append(char(v));
    return out;
}

// An output block frame: its fixed head, then zeros up to the checksum.
QByteArray outputFrame(std::initializer_list<int> head, int zeros, int checksum)
{
    QByteArray out = bytes(head);
    out.append(zeros, char(0));
    out.append(char(checksum));
    return out;
}

bool isEmptyFrame(const QByteArray &frame)
{
    return frame.isEmpty();
}

// The byte after the fields an output edit writes still holds the device's value.
bool keepsUnknownBlockBytes(const QByteArray &frame)
{
    // Index 21 lies past the last field the main case writes, since its expected head ends at
    // index 19. With knownBlock it therefore reads 0x5A when the builder carried the block's byte
    // through, and a frame shorter than 39 bytes fails outright.
    return frame.size() >= 39 && quint8(frame.at(21)) == 0x5A;
}

std::vector<ProtocolSelfTestCase> makeCases()
{
    // The band and records below are fixed inputs, and the expected frames in the list depend on
    // each value set here, so changing one means changing the matching expected bytes.
    EqBand band;
    band.frequency = 355;
    band.gain = -11.1;
    band.q = 1.0;
    band.typeName = QStringLiteral("BELL");

    TopMusicRecord m1;
    m1.topMusicVol = 35;
    m1.musicInitVol = 25;
    m1.sourceRaw = 2;
    m1.input1GainDb = -3;
    m1.input2GainDb = -3;
    m1.bluetoothGainDb = -3;
    m1.uDiskGainDb = -4;
    m1.digitalGainDb = -4;
    m1.key = 0;

    TopMusicRecord m2;
    m2.topMusicVol = 70;
    m2.musicInitVol = 25;
    m2.sourceRaw = 4;
    m2.input1GainDb = 3;
    m2.input2GainDb = -1;
    m2.bluetoothGainDb = 5;
    m2.uDiskGainDb = -3;
    m2.digitalGainDb = -4;
    m2.key = 3;

    // Zero except at four positions; only the mirrored-scalar case passes this array, while the
    // other top-level cases pass an empty array.
    QByteArray scalars(kDeviceScalarsSize, char(0));
    scalars[3] = char(0x31);
    scalars[4] = char(0x52);
    scalars[7] = char(0x06);
    scalars[27] = char(0x0B);

    TopMicRecord mic;
    mic.topMicVol = 35;
    mic.micInitVol = 25;
    mic.fbxLevel = 7;
    mic.micAVol = 96;
    mic.micBVol = 96;
    mic.compThresholdDb = -12;
    mic.compRatio = 3;
    mic.attackMs = 10;
    mic.releaseSec = 0.2;

    TopEffectRecord effect;
    effect.topEffectVol = 49;
    effect.effectInitLevel = 25;

    // Fields the cases do not name are 0.
    auto zeroOutput = [] {
        OutputRecord r;
        r.compThresholdDb = 0;
        r.compRatio = 0;
        r.attackMs = 0;
        r.releaseSec = 0;
        return r;
    };
    OutputRecord o1 = zeroOutput();
    o1.lVolDb = 12;
    o1.rVolDb = 10;
    o1.micDirect = 91;
    o1.musicLevel = 87;
    o1.reverbLevel = 83;
    o1.echoLevel = 79;
    o1.compThresholdDb = -3;
    o1.compRatio = 18;
    o1.attackMs = 7;
    o1.releaseSec = 0.1;

    OutputRecord o2 = zeroOutput();
    o2.lVolDb = 12;
    o2.rVolDb = 11;
    o2.micDirect = 87;
    o2.musicLevel = 85;
    o2.reverbLevel = 80;
    o2.echoLevel = 75;
    o2.compThresholdDb = -20;
    o2.compRatio = 100;
    o2.attackMs = 1;
    o2.releaseSec = 0.1;
    o2.lDelayMs = 3;
    o2.rDelayMs = 4;

    OutputRecord o3 = zeroOutput();
    o3.outputVolDb = 12;
    o3.micDirect = 88;
    o3.musicLevel = 86;
    o3.reverbLevel = 84;
    o3.echoLevel = 82;
    o3.compThresholdDb = -4;
    o3.compRatio = 10;
    o3.attackMs = 5;
    o3.releaseSec = 0.2;

    OutputRecord o4 = zeroOutput();
    o4.outputVolDb = 9;
    o4.micDirect = 70;
    o4.musicLevel = 90;
    o4.reverbLevel = 60;
    o4.echoLevel = 50;
    o4.compThresholdDb = -10;
    o4.compRatio = 8;
    o4.attackMs = 4;
    o4.releaseSec = 0.3;

    // zeroBlock makes every byte the fields leave untouched 0, which gives the expected frames
    // their zero runs; knownBlock fills them with 0x5A for the preservation check.
    const QByteArray zeroBlock(kOutputBlockBytes, char(0));
    const QByteArray knownBlock(kOutputBlockBytes, char(0x5A));
    const QString hpButter = QStringLiteral("HP Butter 12");
    const QString lpButter = QStringLiteral("LP Butter 12");
    const QString hpf = QStringLiteral("hpf");
    const QString lpf = QStringLiteral("lpf");

    // Captured by value because the cases live on in a static vector after makeCases returns;
    // capturing these locals by reference would leave the lambdas pointing at destroyed objects.
    return {
        {"heartbeat", [=] { return buildHeartbeatFrame(); }, bytes({0xAA, 0x01, 0x1C, 0xE3})},
        {"USB heartbeat", [=] { return widenFrameLength(buildHeartbeatFrame()); },
         bytes({0xAA, 0x01, 0x00, 0x1C, 0xE3})},
        {"handshake", [=] { return buildHandshakeFrame(); }, bytes({0xAA, 0x01, 0x3F, 0xC0})},
        {"mute off", [=] { return buildMuteFrame(false); }, bytes({0xAA, 0x03, 0x15, 0x00, 0x00, 0xE8})},
        {"mute on", [=] { return buildMuteFrame(true); }, bytes({0xAA, 0x03, 0x15, 0x01, 0x00, 0xE7})},
        {"rewind", [=] { return buildPlayerFrame(QStringLiteral("rewind")); },
         bytes({0xAA, 0x03, 0x06, 0x00, 0x05, 0xF2})},
        {"forward", [=] { return buildPlayerFrame(QStringLiteral("forward")); },
         bytes({0xAA, 0x03, 0x06, 0x01, 0x05, 0xF1})},
        {"play/pause", [=] { return buildPlayerFrame(QStringLiteral("playPause")); },
         bytes({0xAA, 0x03, 0x06, 0x02, 0x05, 0xF0})},
        {"Bluetooth read-block", [=] { return buildReadBlockFrame(0, 58, 99); },
         bytes({0xAA, 0x06, 0x40, 0x00, 0x00, 0x3A, 0x00, 0x63, 0x1D})},
        {"USB read-block", [=] { return buildReadBlockFrame(0, 58, 0); },
         bytes({0xAA, 0x06, 0x40, 0x00, 0x00, 0x3A, 0x00, 0x00, 0x80})},
        {"Bluetooth final read-block", [=] { return buildReadBlockFrame(928, 11, 99); },
         bytes({0xAA, 0x06, 0x40, 0xA0, 0x03, 0x0B, 0x00, 0x63, 0xA9})},
        {"USB final read-block", [=] { return buildReadBlockFrame(928, 11, 0); },
         bytes({0xAA, 0x06, 0x40, 0xA0, 0x03, 0x0B, 0x00, 0x00, 0x0C})},
        {"music EQ", [=] { return buildEqBandFrame(QStringLiteral("music"), 2, band); },
         bytes({0xAA, 0x09, 0x03, 0x02, 0x02, 0x63, 0x01, 0x0A, 0x80, 0x6F, 0x60, 0x33})},
        {"mic A EQ", [=] { return buildEqBandFrame(QStringLiteral("micA"), 2, band); },
         bytes({0xAA, 0x09, 0x03, 0x00, 0x02, 0x63, 0x01, 0x0A, 0x80, 0x6F, 0x00, 0x95})},
        {"sub EQ", [=] { return buildEqBandFrame(QStringLiteral("sub"), 2, band); },
         bytes({0xAA, 0x09, 0x03, 0x08, 0x02, 0x63, 0x01, 0x0A, 0x80, 0x6F, 0x00, 0x8D})},
        {"unsupported EQ section must not produce a frame",
         [=] { return buildEqBandFrame(QStringLiteral("unknown"), 0, band); }, QByteArray(), isEmptyFrame},
        {"music crossover", [=] { return buildCrossoverFrame(QStringLiteral("music"), hpf, 95, hpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x02, 0x02, 0x5F, 0x00, 0x32, 0x54})},
        {"mic HPF selector", [=] { return buildCrossoverFrame(QStringLiteral("mic"), hpf, 1000, hpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x00, 0x02, 0xE8, 0x03, 0x00, 0xFC})},
        {"main LPF selector", [=] { return buildCrossoverFrame(QStringLiteral("main"), lpf, 1000, lpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x05, 0x02, 0xE8, 0x03, 0x00, 0xF7})},
        {"reverb HPF selector", [=] { return buildCrossoverFrame(QStringLiteral("reverb"), hpf, 1000, hpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x06, 0x02, 0xE8, 0x03, 0x00, 0xF6})},
        {"surround LPF selector",
         [=] { return buildCrossoverFrame(QStringLiteral("surround"), lpf, 1000, lpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x09, 0x02, 0xE8, 0x03, 0x00, 0xF3})},
        {"echo HPF selector", [=] { return buildCrossoverFrame(QStringLiteral("echo"), hpf, 1000, hpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x0A, 0x02, 0xE8, 0x03, 0x00, 0xF2})},
        {"center LPF selector", [=] { return buildCrossoverFrame(QStringLiteral("center"), lpf, 1000, lpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x0D, 0x02, 0xE8, 0x03, 0x00, 0xEF})},
        {"sub LPF selector", [=] { return buildCrossoverFrame(QStringLiteral("sub"), lpf, 1000, lpButter, 50); },
         bytes({0xAA, 0x06, 0x11, 0x0F, 0x02, 0xE8, 0x03, 0x00, 0xED})},
        {"center LPF bypass preserves cutoff",
         [=] { return buildCrossoverFrame(QStringLiteral("center"), lpf, 1474, QStringLiteral("Bypass"), 50); },
         bytes({0xAA, 0x06, 0x11, 0x0D, 0x00, 0xC2, 0x05, 0x00, 0x15})},
        {"unsupported crossover section must not produce a frame",
         [=] { return buildCrossoverFrame(QStringLiteral("unknown"), hpf, 1000, hpButter, 50); }, QByteArray(),
         isEmptyFrame},
        {"top music default", [=] { return buildTopMusicFrame(m1, QByteArray()); },
         bytes({0xAA, 0x0D, 0x02, 0x23, 0x19, 0x54, 0x02, 0x09, 0x09, 0x09, 0x08, 0x08, 0x07, 0x00, 0x02, 0x2B})},
        {"top music mirrored scalar", [=] { return buildTopMusicFrame(m2, scalars); },
         bytes({0xAA, 0x0D, 0x02, 0x46, 0x31, 0x52, 0x04, 0x0F, 0x0B, 0x11, 0x09, 0x08, 0x0A, 0x0B, 0x06, 0xCD})},
        {"top mic default", [=] { return buildTopMicFrame(mic, QByteArray()); },
         bytes({0xAA, 0x0E, 0x05, 0x23, 0x19, 0x54, 0x0B, 0x07, 0x07, 0x60, 0x60, 0x26, 0x03, 0x0A, 0x02, 0x00, 0x4F})},
        {"top effect", [=] { return buildTopEffectFrame(effect, QByteArray()); },
         bytes({0xAA, 0x03, 0x09, 0x31, 0x19, 0xAA})},
        {"mic EQ link off", [=] { return buildMicEqLinkFrame(false); },
         bytes({0xAA, 0x04, 0x3C, 0x00, 0x00, 0xC4, 0xFC})},
        {"mic EQ link on", [=] { return buildMicEqLinkFrame(true); },
         bytes({0xAA, 0x04, 0x3C, 0x01, 0x01, 0x9E, 0x20})},
        {"main output block", [=] { return buildOutputBlockFrame(QStringLiteral("main"), o1, zeroBlock); },
         outputFrame({0xAA, 0x25, 0x0E, 0x00, 0x63, 0x00, 0x5F, 0x00, 0x5B, 0x00,
                      0x57, 0x00, 0x53, 0x00, 0x4F, 0x00, 0x2F, 0x12, 0x07, 0x01},
                     19, 0x6E)},
        {"surround output block", [=] { return buildOutputBlockFrame(QStringLiteral("surround"), o2, zeroBlock); },
         outputFrame({0xAA, 0x25, 0x0E, 0x02, 0x63, 0x00, 0x61, 0x00, 0x57, 0x00, 0x55, 0x00,
                      0x50, 0x00, 0x4B, 0x00, 0x1E, 0x64, 0x01, 0x01, 0x03, 0x00, 0x04, 0x00},
                     15, 0x35)},
        {"center output block", [=] { return buildOutputBlockFrame(QStringLiteral("center"), o3, zeroBlock); },
         outputFrame({0xAA, 0x25, 0x0E, 0x04, 0x63, 0x00, 0x00, 0x00, 0x58, 0x00,
                      0x56, 0x00, 0x54, 0x00, 0x52, 0x00, 0x2E, 0x0A, 0x05, 0x02},
                     19, 0xD3)},
        {"sub output block", [=] { return buildOutputBlockFrame(QStringLiteral("sub"), o4, zeroBlock); },
         outputFrame({0xAA, 0x25, 0x0E, 0x05, 0x5D, 0x00, 0x00, 0x00, 0x46, 0x00,
                      0x5A, 0x00, 0x3C, 0x00, 0x32, 0x00, 0x28, 0x08, 0x04, 0x03},
                     19, 0x26)},
        {"output block must preserve unknown device bytes",
         [=] { return buildOutputBlockFrame(QStringLiteral("main"), o1, knownBlock); }, QByteArray(),
         keepsUnknownBlockBytes},
        {"unsupported output section must not produce a frame",
         [=] { return buildOutputBlockFrame(QStringLiteral("unknown"), o1, knownBlock); }, QByteArray(), isEmptyFrame},
    };
}

} // namespace

// Plain equality, so a frame with the right leading bytes but a different length also fails; a
// null error pointer just skips the message.
bool expectFrame(QString *error, const QByteArray &frame, const QByteArray &expected, const QString &caseName)
{
    if (frame == expected)
        return true;
    if (error)
        *error = caseName + QStringLiteral(" frame mismatch");
    return false;
}

const std::vector<ProtocolSelfTestCase> &protocolSelfTestCases()
{
    // Built on the first call only; every later run reuses these cases and calls each build
    // afresh.
    static const std::vector<ProtocolSelfTestCase> cases = makeCases();
    return cases;
}

bool runProtocolSelfTest(QString *error, const SelfTestFrameFilter &filter)
{
    // Stops at the first failing case, so later cases do not run and the error names only that
    // one.
    for (const ProtocolSelfTestCase &c : protocolSelfTestCases()) {
        const QString caseName = QString::fromLatin1(c.name);
        // build runs once per case either way; with a filter, the filter's result is what gets
        // checked, which lets a test swap in a wrong frame and see the run fail.
        const QByteArray frame = filter ? filter(caseName, c.build()) : c.build();
        // A case with no check is compared byte for byte with expected; a case with a check
        // ignores expected, which those cases leave empty.
        if (!c.check) {
            if (!expectFrame(error, frame, c.expected, caseName))
                return false;
        } else if (!c.check(frame)) {
            // Reported by the case name alone.
            if (error)
                *error = caseName;
            return false;
        }
    }
    return true;
}

bool runRxParserSelfTest(QString *error, const SelfTestParser &parser)
{
    // An empty parser falls back to parseResponseStream, so the command checks the real parser
    // unless a test supplies one.
    auto parse = [&parser](QByteArray &buffer, const QByteArray &incoming) {
        return parser ? parser(buffer, incoming) : parseResponseStream(buffer, incoming);
    };
    auto fail = [error](const char *text) {
        if (error)
            *error = QString::fromLatin1(text);
        return false;
    };

    // A heartbeat with a one-byte payload has n = 2, so its frame is 6 bytes; the readback has n =
    // 65 and is 69 bytes.
    const QByteArray status = buildResponseFrame(T388Response::Heartbeat, QByteArray(1, char(0x01)));
    const QByteArray readbackPayload(64, char(0x19));
    const QByteArray readback = buildResponseFrame(T388Response::ReadBlock, readbackPayload);
    QByteArray buffer;

    // Two bytes are below the 5-byte minimum, so nothing may be emitted and both must stay
    // buffered.
    if (!parse(buffer, status.left(2)).isEmpty())
        return fail("partial response emitted too early");

    // The rest of the status frame, eight zero bytes of noise, then the whole readback: the parser
    // must skip the zeros between frames and return both responses in stream order.
    const QList<DeviceResponse> pair = parse(buffer, status.mid(2) + QByteArray(8, char(0)) + readback);
    if (pair.size() != 2)
        return fail("expected two parsed responses");
    // Both responses must carry a good checksum, so this also checks that the checksum
    // buildResponseFrame appends is one frameChecksumOk accepts.
    if (pair.at(0).code != T388Response::Heartbeat || !pair.at(0).checksumOk)
        return fail("status response mismatch");
    if (pair.at(1).code != T388Response::ReadBlock || !pair.at(1).checksumOk || pair.at(1).payload.size() != 64)
        return fail("readback response mismatch");

    buffer.clear();
    // This feeds 64 of the readback's 69 bytes, fewer than n + 4, so the frame must wait in the
    // buffer until the last 5 bytes arrive.
    if (!parse(buffer, readback.left(64)).isEmpty())
        return fail("multi-report readback emitted before continuation");
    const QList<DeviceResponse> continued = parse(buffer, readback.mid(64));
    // The payload bytes are compared as well as the size, so a reassembly that shifted or lost any
    // of the 0x19 bytes fails here.
    if (continued.size() != 1 || continued.at(0).code != T388Response::ReadBlock || !continued.at(0).checksumOk
        || continued.at(0).payload != readbackPayload)
        return fail("multi-report scalar readback parse mismatch");

    // An empty payload gives the minimum 5-byte frame, and flipping the checksum's low bit must
    // still yield one response, flagged rather than dropped. The previous parse left the buffer
    // empty, so no clear is needed.
    QByteArray corrupted = buildResponseFrame(T388Response::Heartbeat, QByteArray());
    corrupted.back() = char(corrupted.back() ^ 0x01);
    const QList<DeviceResponse> bad = parse(buffer, corrupted);
    if (bad.size() != 1 || bad.at(0).checksumOk)
        return fail("bad checksum was not detected");
    return true;
}

int runProtocolSelfTestCommand(const SelfTestFrameFilter &filter, const SelfTestParser &parser)
{
    QString failure;
    // The parser test is skipped once a frame case fails, so exit code 4 also means every frame
    // case passed.
    if (!runProtocolSelfTest(&failure, filter)) {
        qCritical().noquote() << "T388 protocol self-test failed:" << failure;
        return 3;
    }
    if (!runRxParserSelfTest(&failure, parser)) {
        qCritical().noquote() << "T388 RX parser self-test failed:" << failure;
        return 4;
    }
    qInfo().noquote() << "T388 protocol + RX parser self-test passed";
    return 0;
}
