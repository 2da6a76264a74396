/*
 * Encodes live parameter changes as command frames: EQ bands, crossover edges, output blocks, the
 * top-level music, mic and effect settings, the mic EQ link, mute and player keys. Section names
 * are turned into device codes through small tables. A name that is not in a table gives -1, and
 * the builder then returns an empty array. Values are rounded half away from zero and clamped into
 * their byte ranges. The top-level frames copy some bytes from the device scalars, falling back to
 * record values or fixed defaults when the scalars are too short.
 */
#include "link/LiveFrames.h"

#include "link/Frames.h"

#include <QtGlobal>

namespace {

// Record fields are stored unclamped, so an offset is added in 64 bits before clamping.
int clampByteOffset(int value, int offset)
{
    // For example, a threshold of -20 with offset 50 gives 30, -60 clamps to 0, and INT_MAX cannot
    // overflow before the clamp.
    const qint64 sum = qint64(value) + offset;
    return sum <= 0 ? 0 : (sum >= 255 ? 255 : int(sum));
}

// Device scalar byte k when the scalars hold it, else the fallback.
char scalarOr(const QByteArray &scalars, int k, int fallback)
{
    // A scalars array of size 4 holds byte 3 but not byte 4, so byte 4 takes the fallback.
    return scalars.size() > k ? scalars.at(k) : char(fallback);
}

int boundedFrequency(double hz)
{
    // The result is sent as a 16-bit word and bounded to 20 to 20000 Hz; 999.5 Hz rounds to 1000.
    return qBound(20, roundHalfAway(hz), 20000);
}

void appendWord(QByteArray &bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

int releaseByte(double seconds)
{
    // Sent in tenths of a second: 0.25 s gives 2.5, which rounds to 3. Anything from 25.5 s up
    // gives 255.
    return clampByte(roundHalfAway(seconds * 10.0));
}

} // namespace

int eqSectionCode(const QString &section)
{
    static const struct
    {
        const char *name;
        int code;
    } table[] = {
        {"micA", 0},   {"micB", 1}, {"music", 2},  {"main", 3},  {"surround", 5},
        {"center", 7}, {"sub", 8},  {"reverb", 9}, {"echo", 10},
    };
    // Names must match exactly, including case; an unknown section gives -1.
    for (const auto &row : table) {
        if (section == QLatin1String(row.name))
            return row.code;
    }
    return -1;
}

int crossoverSelector(const QString &section, const QString &side)
{
    static const struct
    {
        const char *name;
        int highPass;
    } table[] = {
        {"mic", 0},    {"micA", 0},     {"micB", 0},  {"music", 2},   {"main", 4},
        {"reverb", 6}, {"surround", 8}, {"echo", 10}, {"center", 12}, {"sub", 14},
    };
    // Each section's high-pass selector is even and its low-pass selector is the next number:
    // music hpf gives 2 and music lpf gives 3. Any side other than "hpf" (case ignored) counts as
    // low-pass. "mic", "micA" and "micB" share selectors 0 and 1.
    const bool highPass = side.compare(QLatin1String("hpf"), Qt::CaseInsensitive) == 0;
    for (const auto &row : table) {
        if (section == QLatin1String(row.name))
            return highPass ? row.highPass : row.highPass + 1;
    }
    return -1;
}

int crossoverFilterCode(const QString &label)
{
    const QString key = label.trimmed().toUpper();
    if (key == QLatin1String("BYPASS"))
        return 0;
    static const char *const types[] = {"BESSEL 12", "BUTTER 12", "BESSEL 18", "BUTTER 18",
                                        "BESSEL 24", "BUTTER 24", "LR 24"};
    for (int i = 0; i < 7; ++i) {
        // The label is matched by containment, in table order, to codes 1 to 7: "LR 24" gives 7
        // and "BUTTER 24" gives 6.
        if (key.contains(QLatin1String(types[i])))
            return i + 1;
    }
    return 2; // an unknown label is sent as Butter 12
}

int peqTypeCode(const QString &typeName)
{
    const QString key = typeName.trimmed().toUpper();
    // Only these two names set a bit, 0x10 or 0x20; any other name gives 0. buildEqBandFrame ORs
    // the gain sign bit 0x80 into the same byte.
    if (key == QLatin1String("LS") || key.contains(QLatin1String("LOW SHELF")))
        return 0x10;
    if (key == QLatin1String("HS") || key.contains(QLatin1String("HIGH SHELF")))
        return 0x20;
    return 0x00;
}

int outputSectionCode(const QString &section)
{
    // Only these four sections have an output block; any other section gives -1.
    if (section == QLatin1String("main"))
        return 0;
    if (section == QLatin1String("surround"))
        return 2;
    if (section == QLatin1String("center"))
        return 4;
    if (section == QLatin1String("sub"))
        return 5;
    return -1;
}

int levelByte(double db)
{
    // Half-dB steps, with 0 dB sent as 75: -10 dB gives 55 and +6 dB gives 87. Levels of -37.5 dB
    // and below give 0, and levels of 90 dB and above give 255.
    return clampByte(roundHalfAway(db * 2.0 + 75.0));
}

int topVolumeByte(int volume)
{
    // Bounded to 0 to 84, the same 84 that the top frames use as a default for scalar bytes 4 and
    // 11.
    return qBound(0, volume, 84);
}

QByteArray buildEqBandFrame(const QString &section, int bandIndex, const EqBand &band)
{
    const int code = eqSectionCode(section);
    if (code < 0)
        return QByteArray();

    const int frequency = boundedFrequency(band.frequency);
    // Q is sent in tenths and capped at 250. Results below 2 (Q under 0.15, or any negative Q)
    // become 1, so 0 is never sent.
    int q = qMin(roundHalfAway(band.q * 10.0), 250);
    if (q < 2)
        q = 1;
    const double gain = qBound(-24.0, band.gain, 24.0);
    // The gain's magnitude is sent in tenths (0 to 240) and its sign as flag bit 0x80: -3.5 dB
    // gives 35 with 0x80 set.
    const int gainByte = qBound(0, roundHalfAway(qAbs(gain) * 10.0), 240);
    const int flags = peqTypeCode(band.typeName) | (gain < 0.0 ? 0x80 : 0x00);

    QByteArray body;
    body.reserve(11);
    // A length of 9 counts the code and eight argument bytes: section, band, the frequency word,
    // Q, flags, gain and the final byte.
    body.append(char(0x09));
    body.append(char(T388Command::EqBand));
    body.append(char(code));
    body.append(char(clampByte(bandIndex)));
    appendWord(body, frequency);
    body.append(char(q));
    body.append(char(flags));
    body.append(char(gainByte));
    body.append(char(section == QLatin1String("music") ? 0x60 : 0x00));
    return buildFrame(body);
}

QByteArray buildCrossoverFrame(const QString &section, const QString &side, double frequencyHz, const QString &label,
                               int musicByte)
{
    const int selector = crossoverSelector(section, side);
    if (selector < 0)
        return QByteArray();

    QByteArray body;
    body.reserve(7);
    body.append(char(0x06));
    body.append(char(T388Command::Crossover));
    body.append(char(selector));
    body.append(char(crossoverFilterCode(label)));
    appendWord(body, boundedFrequency(frequencyHz)); // a bypassed edge still carries its cutoff
    body.append(char(section == QLatin1String("music") ? (musicByte & 0xFF) : 0));
    return buildFrame(body);
}

QByteArray buildOutputBlockFrame(const QString &section, const OutputRecord &record, const QByteArray &block)
{
    const int code = outputSectionCode(section);
    if (code < 0)
        return QByteArray();

    // The block is cut or zero-padded to kOutputBlockBytes. Bytes that are not overwritten below
    // keep the caller's values or are 0.
    QByteArray bytes = block.left(kOutputBlockBytes);
    if (bytes.size() < kOutputBlockBytes)
        bytes.append(kOutputBlockBytes - bytes.size(), char(0));

    const bool stereo = section == QLatin1String("main") || section == QLatin1String("surround");
    // Main and surround carry left and right levels in bytes 0 and 2; center and sub carry a
    // single output level in byte 0.
    if (stereo) {
        bytes[0] = char(levelByte(record.lVolDb));
        bytes[2] = char(levelByte(record.rVolDb));
    } else {
        bytes[0] = char(levelByte(record.outputVolDb));
    }
    bytes[4] = char(clampByte(record.micDirect));
    bytes[6] = char(clampByte(record.musicLevel));
    bytes[8] = char(clampByte(record.reverbLevel));
    bytes[10] = char(clampByte(record.echoLevel));
    bytes[12] = char(clampByteOffset(record.compThresholdDb, 50));
    bytes[13] = char(clampByte(record.compRatio));
    bytes[14] = char(clampByte(record.attackMs));
    bytes[15] = char(releaseByte(record.releaseSec));
    // Only surround writes its delays, bounded to 0 to 65535 ms and stored low byte first in bytes
    // 16 to 19. Other sections keep those bytes from the block.
    if (section == QLatin1String("surround")) {
        const int left = qBound(0, record.lDelayMs, 65535);
        const int right = qBound(0, record.rDelayMs, 65535);
        bytes[16] = char(left & 0xFF);
        bytes[17] = char(left >> 8);
        bytes[18] = char(right & 0xFF);
        bytes[19] = char(right >> 8);
    }

    QByteArray body;
    body.reserve(3 + kOutputBlockBytes);
    body.append(char(0x25));
    body.append(char(T388Command::OutputBlock));
    body.append(char(code));
    body.append(bytes);
    return buildFrame(body);
}

QByteArray buildTopMusicFrame(const TopMusicRecord &record, const QByteArray &deviceScalars)
{
    // Input gains are offset by 12 dB: -12 dB gives 0, 0 dB gives 12 and 0.5 dB rounds to 13.
    auto gainByte = [](double db) { return char(clampByte(roundHalfAway(db + 12.0))); };

    QByteArray body;
    body.reserve(14);
    body.append(char(0x0D));
    body.append(char(T388Command::TopMusic));
    body.append(char(topVolumeByte(record.topMusicVol)));
    // Scalar bytes 3, 4, 27 and 7 are sent back as they were read. If the scalars are too short,
    // the init volume comes from the record and the others default to 84, 0 and 2.
    body.append(scalarOr(deviceScalars, 3, clampByte(record.musicInitVol)));
    body.append(scalarOr(deviceScalars, 4, 84));
    body.append(char(qBound(0, record.sourceRaw, 5)));
    body.append(gainByte(record.input1GainDb));
    body.append(gainByte(record.input2GainDb));
    body.append(gainByte(record.bluetoothGainDb));
    body.append(gainByte(record.uDiskGainDb));
    body.append(gainByte(record.digitalGainDb));
    // A key from -7 to 7 is sent as 0 to 14.
    body.append(char(qBound(-7, record.key, 7) + 7));
    body.append(scalarOr(deviceScalars, 27, 0));
    body.append(scalarOr(deviceScalars, 7, 2));
    return buildFrame(body);
}

QByteArray buildTopMicFrame(const TopMicRecord &record, const QByteArray &deviceScalars)
{
    // The feedback level, bounded to 0 to 20, fills two consecutive bytes.
    const char fbx = char(qBound(0, record.fbxLevel, 20));

    QByteArray body;
    body.reserve(15);
    body.append(char(0x0E));
    body.append(char(T388Command::TopMic));
    body.append(char(topVolumeByte(record.topMicVol)));
    // As in the music frame, scalar bytes 10, 11 and 14 take priority. Without them the record's
    // init volume, 84 and 11 are sent.
    body.append(scalarOr(deviceScalars, 10, clampByte(record.micInitVol)));
    body.append(scalarOr(deviceScalars, 11, 84));
    body.append(scalarOr(deviceScalars, 14, 11));
    body.append(fbx);
    body.append(fbx);
    body.append(char(clampByte(record.micAVol)));
    body.append(char(clampByte(record.micBVol)));
    body.append(char(clampByteOffset(record.compThresholdDb, 50)));
    body.append(char(clampByte(record.compRatio)));
    body.append(char(clampByte(record.attackMs)));
    body.append(char(releaseByte(record.releaseSec)));
    body.append(char(0));
    return buildFrame(body);
}

QByteArray buildTopEffectFrame(const TopEffectRecord &record, const QByteArray &deviceScalars)
{
    QByteArray body;
    body.reserve(4);
    body.append(char(0x03));
    body.append(char(T388Command::TopEffect));
    body.append(char(topVolumeByte(record.topEffectVol)));
    // Scalar byte 21 takes priority over the record's init level.
    body.append(scalarOr(deviceScalars, 21, clampByte(record.effectInitLevel)));
    return buildFrame(body);
}

QByteArray buildMicEqLinkFrame(bool on)
{
    // Both bodies are fixed: a length of 4 covers the code and three argument bytes, and all of
    // them depend only on the on/off state.
    static const char linked[] = {0x04, char(T388Command::MicEqLink), 0x01, 0x01, char(0x9E)};
    static const char unlinked[] = {0x04, char(T388Command::MicEqLink), 0x00, 0x00, char(0xC4)};
    return buildFrame(QByteArray(on ? linked : unlinked, 5));
}

QByteArray buildMuteFrame(bool muted)
{
    const char body[] = {0x03, char(T388Command::Mute), char(muted ? 0x01 : 0x00), 0x00};
    return buildFrame(QByteArray(body, 4));
}

QByteArray buildPlayerFrame(const QString &command)
{
    // Any command other than "rewind" or "forward" (case ignored) sends key 2.
    int key = 2;
    if (command.compare(QLatin1String("rewind"), Qt::CaseInsensitive) == 0)
        key = 0;
    else if (command.compare(QLatin1String("forward"), Qt::CaseInsensitive) == 0)
        key = 1;
    const char body[] = {0x03, char(T388Command::PlayerKey), char(key), 0x05};
    return buildFrame(QByteArray(body, 4));
}
