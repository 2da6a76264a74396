/*
 * Turns state edits, named by dotted paths, into device frames and paces them onto the link. A
 * readback image seeds the scalar bytes, the top records, the output records and raw blocks, and
 * the crossover records. handleStateEdit routes each edit to a handler that updates the matching
 * record and builds a frame from the whole record. Writes that need readback bytes are reported
 * through writeDeferred until a seed is present. Frames wait in one of two PacedFrameQueues, one
 * for EQ bands and one for everything else. There a newer frame for the same key replaces the
 * older pending one, and each queue releases a batch through frameReady no sooner than its spacing
 * allows.
 */
#include "state/T388Controller.h"

#include "link/Frames.h"
#include "link/LiveFrames.h"
#include "state/CrossoverAliases.h"
#include "state/DeviceMemory.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <climits>

namespace {

// The reasons sent with writeDeferred when a write needs readback data that has not arrived yet.
const QString kMusicCrossoverReason = QStringLiteral("Music crossover requires scalar 0x1B readback");
const QString kOutputBlockReason = QStringLiteral("Output block requires full device readback seed");
const QString kTopMusicReason = QStringLiteral("Top Music write requires device scalar readback 0x00..0x3F");
const QString kTopMicReason = QStringLiteral("Top Mic write requires device scalar readback 0x00..0x3F");
const QString kTopEffectReason = QStringLiteral("Top Effect write requires device scalar readback 0x00..0x3F");

// Held in a function-local static, so the pattern is compiled once on first use. For example,
// "eq.music.bands.3" captures section "music" and index "3".
const QRegularExpression &bandPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^eq\\.([^.]+)\\.bands\\.(\\d+)$"));
    return pattern;
}

// Only the four field names can match, which lets editCrossover treat its final else as lpType.
const QRegularExpression &crossoverPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^eq\\.([^.]+)\\.crossover\\.(hpfHz|lpfHz|hpType|lpType)$"));
    return pattern;
}

// The section is limited to four names, but the parameter is any text without a dot;
// setOutputParam decides which parameters exist.
const QRegularExpression &outputPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^outputs\\.(main|surround|center|sub)\\.([^.]+)$"));
    return pattern;
}

int rounded(const QVariant &value)
{
    return roundHalfAway(value.toDouble());
}

// Crossover sections with their edge words and the fixed labels a readback restores.
struct CrossoverSection
{
    // The key under which the record is stored in m_crossoverRecords; micA and micB edits reach
    // "mic" through crossoverSectionFor.
    const char *name;
    CrossoverAddresses addresses;
    // A readback carries only the two edge frequencies, so these labels are what each hydration
    // puts back as the filter types.
    const char *hpType;
    const char *lpType;
};
// Eight sections, each hydrated on every readback, so editCrossover finds a record for each of
// them once a seed has arrived.
constexpr CrossoverSection kCrossoverSections[] = {
    {"mic", CrossoverAddress::Mic, "HP LR 24", "LP LR 24"},
    {"music", CrossoverAddress::Music, "HP Butter 12", "LP Butter 12"},
    {"main", CrossoverAddress::Main, "HP Butter 12", "LP Butter 12"},
    {"surround", CrossoverAddress::Surround, "HP Bessel 12", "LP Bessel 12"},
    {"center", CrossoverAddress::Center, "HP Butter 12", "LP Butter 12"},
    {"sub", CrossoverAddress::Sub, "HP Butter 24", "LP Butter 24"},
    {"reverb", CrossoverAddress::Reverb, "HP Butter 12", "LP Butter 12"},
    {"echo", CrossoverAddress::Echo, "HP Butter 12", "LP Butter 12"},
};

// A monotonic clock in nanoseconds, used by default for pacing and restored when a test clock is
// cleared.
qint64 monotonicNowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

} // namespace

// The timer is parented to the owner, so it lives in the owner's thread and is deleted with it.
PacedFrameQueue::PacedFrameQueue(QObject *owner, const char *timerName, int spacingMs)
    : m_timer(owner)
    , m_spacingMs(spacingMs)
{
    // Precise: a coarse timer may fire up to 5 % early, which would let two batches
    // leave closer together than the device's pacing allows.
    m_timer.setObjectName(QLatin1String(timerName));
    // Single-shot: each wait arms the timer once, and takeBatch stops it again.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
}

// Returns true when the caller should flush now. QHash::insert replaces a pending frame under the
// same key, so only the newest frame per key leaves. For example, with a spacing of 40 ms and the
// last flush 15.2 ms ago, the wait is (40,000,000 − 15,200,000 + 999,999) / 1,000,000 = 25 ms.
bool PacedFrameQueue::enqueue(const QString &key, const QByteArray &frame, const QString &label,
                              const std::function<qint64()> &nowNs)
{
    m_pending.insert(key, PendingFrame{frame, label});
    // A flush is already scheduled, and the frame just stored leaves with that batch.
    if (m_timer.isActive())
        return false;
    // Before the first flush there is no reference time, so the first frame goes out at once.
    if (m_lastFlushValid) {
        // The wait is rounded up to whole milliseconds so the next flush can never come
        // sooner than the spacing after the last one.
        const qint64 spacingNs = qint64(m_spacingMs) * 1000000;
        const qint64 elapsedNs = nowNs() - m_lastFlushNs;
        if (elapsedNs < spacingNs) {
            const qint64 waitMs = (spacingNs - elapsedNs + 999999) / 1000000;
            m_timer.start(int(qMax<qint64>(1, waitMs)));
            return false;
        }
    }
    // Nothing is scheduled, so the caller must call takeBatch itself.
    return true;
}

// Stopping the timer covers an immediate flush that comes before a scheduled one. The flush time
// is recorded, and std::exchange leaves the pending set empty.
QHash<QString, PendingFrame> PacedFrameQueue::takeBatch(qint64 nowNs)
{
    m_timer.stop();
    m_lastFlushNs = nowNs;
    m_lastFlushValid = true;
    return std::exchange(m_pending, {});
}

// The last flush time is kept, so pacing still counts from the last real flush after a drop.
void PacedFrameQueue::drop()
{
    m_timer.stop();
    m_pending.clear();
}

T388Controller::T388Controller(QObject *parent)
    : QObject(parent)
    , m_eqQueue(this, "eqFlushTimer", kEqFlushSpacingMs)
    , m_queue(this, "flushTimer", kFlushSpacingMs)
    , m_nowNs(monotonicNowNs)
{
    // When a queue's wait ends, its timer runs the matching flush.
    connect(&m_eqQueue.timer(), &QTimer::timeout, this, &T388Controller::flushEqFrames);
    connect(&m_queue.timer(), &QTimer::timeout, this, &T388Controller::flushPendingFrames);
}

// Passing an empty function restores the monotonic clock instead of leaving no clock.
void T388Controller::setClockForTesting(std::function<qint64()> nowNs)
{
    m_nowNs = nowNs ? std::move(nowNs) : std::function<qint64()>(monotonicNowNs);
}

// A repeated value changes nothing. Turning live off discards every pending frame, so nothing
// queued earlier leaves once live is back on.
void T388Controller::setLiveEnabled(bool enabled)
{
    if (m_liveEnabled == enabled)
        return;
    m_liveEnabled = enabled;
    if (!enabled)
        dropPendingFrames();
    emit liveEnabledChanged();
}

// Keeps at most kDeviceScalarsSize bytes and emits only when readiness actually flips.
void T388Controller::setDeviceScalars(const QByteArray &scalars)
{
    const bool wasReady = deviceReadbackReady();
    m_deviceScalars = scalars.left(kDeviceScalarsSize);
    if (deviceReadbackReady() != wasReady)
        emit deviceReadbackReadyChanged();
}

// An image shorter than the scalar block is ignored entirely, and all earlier state stays. The
// scalars are stored first, before the records are rebuilt from the same image.
void T388Controller::hydrateFromDeviceMemory(const QByteArray &memory)
{
    if (memory.size() < kDeviceScalarsSize)
        return;
    setDeviceScalars(memory.left(kDeviceScalarsSize));
    hydrateTopRecords(memory);
    hydrateOutputs(memory);
    hydrateCrossovers(memory);
}

// Each field is a raw byte with a fixed offset. Gains are stored as dB + 12, so a byte of 9 reads
// as −3 dB.
void T388Controller::hydrateTopRecords(const QByteArray &image)
{
    using namespace DeviceAddress;
    auto byte = [&image](int address, int fallback) { return readDeviceByte(image, address, fallback); };

    m_topMusic.topMusicVol = byte(TopMusicVol, 35);
    m_topMusic.musicInitVol = byte(MusicInitVol, 25);
    m_topMusic.sourceRaw = byte(MusicSource, 2);
    m_topMusic.input1GainDb = byte(Input1Gain, 9) - 12;
    m_topMusic.input2GainDb = byte(Input2Gain, 9) - 12;
    m_topMusic.bluetoothGainDb = byte(BluetoothGain, 9) - 12;
    m_topMusic.uDiskGainDb = byte(UDiskGain, 8) - 12;
    m_topMusic.digitalGainDb = byte(DigitalGain, 8) - 12;
    // A key byte of 7 means key 0, and 5 means −2.
    m_topMusic.key = byte(MusicKey, 7) - 7;

    m_topMic.topMicVol = byte(TopMicVol, 35);
    m_topMic.micInitVol = byte(MicInitVol, 25);
    // The two feedback bytes are averaged: 6 and 7 give 6.5, which is handed to roundHalfAway.
    m_topMic.fbxLevel = roundHalfAway((byte(FbxLevelA, 7) + byte(FbxLevelB, 7)) / 2.0);
    m_topMic.micAVol = byte(MicAVol, 96);
    m_topMic.micBVol = byte(MicBVol, 96);
    // The threshold byte minus 50, so 38 gives −12 dB.
    m_topMic.compThresholdDb = byte(MicCompressor + CompressorOffset::Threshold, 38) - 50;
    m_topMic.compRatio = byte(MicCompressor + CompressorOffset::Ratio, 3);
    m_topMic.attackMs = byte(MicCompressor + CompressorOffset::Attack, 10);
    // Release is stored in tenths of a second: a byte of 2 gives 0.2.
    m_topMic.releaseSec = byte(MicCompressor + CompressorOffset::Release, 2) / 10.0;

    m_topEffect.topEffectVol = byte(TopEffectVol, 35);
    m_topEffect.effectInitLevel = byte(EffectInitLevel, 25);
}

void T388Controller::hydrateOutputs(const QByteArray &image)
{
    auto byte = [&image](int address, int fallback) { return readDeviceByte(image, address, fallback); };
    auto word = [&image](int address, int fallback) { return readDeviceWord(image, address, fallback); };

    for (const OutputBlockAddress &section : kOutputBlocks) {
        const QString name = QLatin1String(section.name);
        const int b = section.base;
        OutputRecord record;
        // Only main and surround have separate left and right levels; the other outputs fill
        // outputVolDb.
        const bool stereo = name == QLatin1String("main") || name == QLatin1String("surround");
        if (stereo) {
            // Levels are half-dB steps with 75 as 0 dB: a byte of 75 gives 0 dB, and 55 gives −10
            // dB.
            record.lVolDb = (byte(b + OutputOffset::Level, 75) - 75) * 0.5;
            record.rVolDb = (byte(b + OutputOffset::RightLevel, 75) - 75) * 0.5;
        } else {
            record.outputVolDb = (byte(b + OutputOffset::Level, 75) - 75) * 0.5;
        }
        record.micDirect = byte(b + OutputOffset::MicDirect, 0);
        record.musicLevel = byte(b + OutputOffset::MusicLevel, 0);
        record.reverbLevel = byte(b + OutputOffset::ReverbLevel, 0);
        record.echoLevel = byte(b + OutputOffset::EchoLevel, 0);
        const int compressor = b + OutputOffset::Compressor;
        record.compThresholdDb = byte(compressor + CompressorOffset::Threshold, 30) - 50;
        record.compRatio = byte(compressor + CompressorOffset::Ratio, 1);
        record.attackMs = byte(compressor + CompressorOffset::Attack, 10);
        record.releaseSec = byte(compressor + CompressorOffset::Release, 1) / 10.0;
        // The surround delays are words at their own device addresses, not bytes inside the output
        // block.
        if (name == QLatin1String("surround")) {
            record.lDelayMs = word(DeviceAddress::SurroundLeftDelayMs, 0);
            record.rDelayMs = word(DeviceAddress::SurroundRightDelayMs, 0);
        }
        // Replaces any earlier record for the section, so each readback resets edits made since
        // the last one.
        m_outputRecords.insert(name, record);

        // The raw bytes are kept next to the record, and writeOutputBlock needs both to build a
        // frame.
        QByteArray block(kOutputBlockBytes, '\0');
        for (int i = 0; i < kOutputBlockBytes; ++i)
            block[i] = char(byte(b + i, 0));
        m_outputBlocks.insert(name, block);
    }
}

// The frequencies come from the image and the type labels from the table, so a type edited since
// the last readback is put back to the table's label.
void T388Controller::hydrateCrossovers(const QByteArray &image)
{
    for (const CrossoverSection &section : kCrossoverSections) {
        CrossoverRecord record;
        record.hpfHz = readDeviceWord(image, section.addresses.hpf, 20);
        record.lpfHz = readDeviceWord(image, section.addresses.lpf, 20000);
        record.hpType = QLatin1String(section.hpType);
        record.lpType = QLatin1String(section.lpType);
        m_crossoverRecords.insert(QLatin1String(section.name), record);
    }
}

// The top records are not cleared and keep their last values. Pending frames are dropped so that
// none built from the old seed go out. The signal fires only if a readback was ready before.
void T388Controller::clearDeviceState()
{
    const bool wasReady = deviceReadbackReady();
    m_deviceScalars.clear();
    m_outputRecords.clear();
    m_outputBlocks.clear();
    m_crossoverRecords.clear();
    dropPendingFrames();
    if (wasReady)
        emit deviceReadbackReadyChanged();
}

void T388Controller::dropPendingFrames()
{
    m_eqQueue.drop();
    m_queue.drop();
}

// Both mic EQ sections share one "mic" crossover record.
QString T388Controller::crossoverSectionFor(const QString &eqSection)
{
    if (eqSection == QLatin1String("micA") || eqSection == QLatin1String("micB"))
        return QStringLiteral("mic");
    return eqSection;
}

// Creates a default record when the section has none. Alias edits therefore go ahead before any
// readback, unlike editCrossover, which rejects them.
CrossoverRecord &T388Controller::crossoverRecordFor(const QString &section)
{
    auto it = m_crossoverRecords.find(section);
    if (it == m_crossoverRecords.end())
        it = m_crossoverRecords.insert(section, CrossoverRecord());
    return it.value();
}

// The edit routes in the order they are tried: the first that takes the path handles it.
// A route is a path pattern, or (without a pattern) the table of exact paths: crossover
// aliases, the top records and the mic EQ link.
void T388Controller::handleStateEdit(const QString &path, const QVariant &value)
{
    // Each route pairs a pattern with the member that handles a match.
    struct EditRoute
    {
        const QRegularExpression *pattern;
        void (T388Controller::*edit)(const QRegularExpressionMatch &match, const QString &path, const QVariant &value);
    };
    // The exact-path table is tried after the band and crossover patterns and before the output
    // pattern.
    static const EditRoute routes[] = {
        {&bandPattern(), &T388Controller::editEqBand},
        {&crossoverPattern(), &T388Controller::editCrossover},
        {nullptr, nullptr},
        {&outputPattern(), &T388Controller::editOutput},
    };
    for (const EditRoute &route : routes) {
        if (!route.pattern) {
            // A plain scan: comparing with a path of another length costs next to nothing.
            for (const ExactEditRoute &exact : exactEditRoutes()) {
                if (path == exact.path) {
                    exact.edit(*this, path, value);
                    return;
                }
            }
            continue;
        }
        const QRegularExpressionMatch match = route.pattern->match(path);
        if (match.hasMatch()) {
            (this->*route.edit)(match, path, value);
            return;
        }
    }
    // No route took the path.
    emit unsupportedPath(path);
}

// The table is built once, on the first call, by the initializer of a function-local static.
const std::vector<T388Controller::ExactEditRoute> &T388Controller::exactEditRoutes()
{
    static const std::vector<ExactEditRoute> routes = [] {
        std::vector<ExactEditRoute> table;
        // Crossover aliases: one edge of a section's crossover under another name.
        for (const CrossoverAlias &alias : kCrossoverAliases) {
            const QString section = QLatin1String(alias.section);
            table.push_back(
                {QLatin1String(alias.path), [section](T388Controller &c, const QString &path, const QVariant &value) {
                     c.editCrossoverAlias(section, path, value);
                 }});
        }

        // The top records: the field takes the value, then the record's frame carries it.
        using Store = void (*)(T388Controller &, const QVariant &);
        // The store lambdas capture nothing, so each one converts to a plain function pointer.
        // Every entry stores the value first and then sends the record's frame, so the frame
        // carries the new value.
        auto top = [&table](const char *path, Store store, void (T388Controller::*write)(const QString &)) {
            table.push_back(
                {QLatin1String(path), [store, write](T388Controller &c, const QString &p, const QVariant &v) {
                     store(c, v);
                     (c.*write)(p);
                 }});
        };
        const auto music = &T388Controller::writeTopMusic;
        top(
            "system.topMusicVol", [](T388Controller &c, const QVariant &v) { c.m_topMusic.topMusicVol = rounded(v); },
            music);
        // The source is clamped to 0..5: 7 is stored as 5, and −1 as 0.
        top(
            "music.sourceRaw",
            [](T388Controller &c, const QVariant &v) { c.m_topMusic.sourceRaw = qBound(0, v.toInt(), 5); }, music);
        top(
            "music.key", [](T388Controller &c, const QVariant &v) { c.m_topMusic.key = v.toInt(); }, music);
        top(
            "music.input1GainDb",
            [](T388Controller &c, const QVariant &v) { c.m_topMusic.input1GainDb = v.toDouble(); }, music);
        top(
            "music.input2GainDb",
            [](T388Controller &c, const QVariant &v) { c.m_topMusic.input2GainDb = v.toDouble(); }, music);
        top(
            "music.bluetoothGainDb",
            [](T388Controller &c, const QVariant &v) { c.m_topMusic.bluetoothGainDb = v.toDouble(); }, music);
        // A second path for the same Bluetooth gain field.
        top(
            "music.btGainDb", [](T388Controller &c, const QVariant &v) { c.m_topMusic.bluetoothGainDb = v.toDouble(); },
            music);
        top(
            "music.uDiskGainDb", [](T388Controller &c, const QVariant &v) { c.m_topMusic.uDiskGainDb = v.toDouble(); },
            music);
        top(
            "music.digitalGainDb",
            [](T388Controller &c, const QVariant &v) { c.m_topMusic.digitalGainDb = v.toDouble(); }, music);

        const auto mic = &T388Controller::writeTopMic;
        top(
            "system.topMicVol", [](T388Controller &c, const QVariant &v) { c.m_topMic.topMicVol = rounded(v); }, mic);
        top(
            "mic.micAVol", [](T388Controller &c, const QVariant &v) { c.m_topMic.micAVol = rounded(v); }, mic);
        top(
            "mic.micBVol", [](T388Controller &c, const QVariant &v) { c.m_topMic.micBVol = rounded(v); }, mic);
        top(
            "mic.fbxLevel", [](T388Controller &c, const QVariant &v) { c.m_topMic.fbxLevel = rounded(v); }, mic);
        top(
            "mic.compThresholdDb",
            [](T388Controller &c, const QVariant &v) { c.m_topMic.compThresholdDb = rounded(v); }, mic);
        top(
            "mic.compRatio", [](T388Controller &c, const QVariant &v) { c.m_topMic.compRatio = rounded(v); }, mic);
        top(
            "mic.attackMs", [](T388Controller &c, const QVariant &v) { c.m_topMic.attackMs = rounded(v); }, mic);
        top(
            "mic.releaseSec", [](T388Controller &c, const QVariant &v) { c.m_topMic.releaseSec = v.toDouble(); }, mic);

        const auto effect = &T388Controller::writeTopEffect;
        top(
            "system.topEffectVol",
            [](T388Controller &c, const QVariant &v) { c.m_topEffect.topEffectVol = rounded(v); }, effect);
        top(
            "system.effectInitLevel",
            [](T388Controller &c, const QVariant &v) { c.m_topEffect.effectInitLevel = rounded(v); }, effect);

        // The EQ link is not part of a top record and queues its own frame.
        table.push_back({QLatin1String("mic.eqLink"),
                         [](T388Controller &c, const QString &, const QVariant &value) { c.editMicEqLink(value); }});
        return table;
    }();
    return routes;
}

// When live is off the edit is dropped without unsupportedPath, and no record is kept for EQ
// bands.
void T388Controller::editEqBand(const QRegularExpressionMatch &match, const QString &path, const QVariant &value)
{
    if (!m_liveEnabled)
        return;
    const QString section = match.captured(1);
    bool ok = false;
    int index = match.captured(2).toInt(&ok);
    if (!ok)
        index = INT_MAX; // only digits, so too large: the builder clamps the band byte
    // A value that is not a map gives an empty map, so every field falls back to 1000 Hz, 0 dB, Q
    // 1 and "BELL".
    const QVariantMap map = value.toMap();
    EqBand eqBand;
    eqBand.frequency = map.value(QStringLiteral("frequency"), 1000.0).toDouble();
    eqBand.gain = map.value(QStringLiteral("gain"), 0.0).toDouble();
    eqBand.q = map.value(QStringLiteral("q"), 1.0).toDouble();
    eqBand.typeName = map.value(QStringLiteral("type"), QStringLiteral("BELL")).toString();
    const QByteArray frame = buildEqBandFrame(section, index, eqBand);
    if (frame.isEmpty()) {
        emit unsupportedPath(path);
        return;
    }
    // Keyed per section and band, for example "music:3", so quick drags on one band send only the
    // latest frame.
    const QString key = QStringLiteral("%1:%2").arg(section).arg(index);
    // Bands are shown one-based, so index 3 is "B4". The widening to qint64 keeps INT_MAX + 1 from
    // overflowing.
    const QString label = QStringLiteral("%1 EQ B%2 · %3Hz %4dB Q%5")
                              .arg(section)
                              .arg(qint64(index) + 1)
                              .arg(roundHalfAway(eqBand.frequency))
                              .arg(eqBand.gain, 0, 'f', 1)
                              .arg(eqBand.q, 0, 'f', 1);
    queueEqFrame(key, frame, label);
}

// The record is updated even when live is off, because writeCrossover checks live only afterwards.
// An unknown section is reported and changes nothing.
void T388Controller::editCrossover(const QRegularExpressionMatch &match, const QString &path, const QVariant &value)
{
    const QString section = crossoverSectionFor(match.captured(1));
    auto it = m_crossoverRecords.find(section);
    if (it == m_crossoverRecords.end()) {
        emit unsupportedPath(path);
        return;
    }
    const QString field = match.captured(2);
    CrossoverRecord &record = it.value();
    if (field == QLatin1String("hpfHz"))
        record.hpfHz = value.toDouble();
    else if (field == QLatin1String("lpfHz"))
        record.lpfHz = value.toDouble();
    else if (field == QLatin1String("hpType"))
        record.hpType = value.toString();
    else
        record.lpType = value.toString();
    // A type edit rewrites the same edge as its frequency: hpType sends the hpf frame.
    const bool highPass = field == QLatin1String("hpfHz") || field == QLatin1String("hpType");
    writeCrossover(section, path, highPass ? QStringLiteral("hpf") : QStringLiteral("lpf"));
}

void T388Controller::editCrossoverAlias(const QString &section, const QString &path, const QVariant &value)
{
    CrossoverRecord &record = crossoverRecordFor(section);
    // Any alias path that does not end in "hpfHz" is taken as the low-pass edge.
    const bool highPass = path.endsWith(QLatin1String("hpfHz"));
    if (highPass)
        record.hpfHz = value.toDouble();
    else
        record.lpfHz = value.toDouble();
    writeCrossover(section, path, highPass ? QStringLiteral("hpf") : QStringLiteral("lpf"));
}

void T388Controller::editMicEqLink(const QVariant &value)
{
    if (!m_liveEnabled)
        return;
    const bool on = value.toBool();
    queueFrame(QStringLiteral("mic:eqLink"), buildMicEqLinkFrame(on),
               QStringLiteral("Mic EQ Link %1").arg(on ? QStringLiteral("ON") : QStringLiteral("OFF")));
}

// The record is updated even when live is off, and an unknown section or parameter is reported
// instead.
void T388Controller::editOutput(const QRegularExpressionMatch &match, const QString &path, const QVariant &value)
{
    if (setOutputParam(match.captured(1), match.captured(2), value))
        writeOutputBlock(match.captured(1), path);
    else
        emit unsupportedPath(path);
}

bool T388Controller::setOutputParam(const QString &section, const QString &parameter, const QVariant &value)
{
    auto it = m_outputRecords.find(section);
    if (it == m_outputRecords.end())
        return false;
    OutputRecord &record = it.value();
    if (parameter == QLatin1String("lVolDb"))
        record.lVolDb = value.toDouble();
    else if (parameter == QLatin1String("rVolDb"))
        record.rVolDb = value.toDouble();
    else if (parameter == QLatin1String("outputVolDb"))
        record.outputVolDb = value.toDouble();
    else if (parameter == QLatin1String("micDirect"))
        record.micDirect = rounded(value);
    else if (parameter == QLatin1String("musicLevel"))
        record.musicLevel = rounded(value);
    else if (parameter == QLatin1String("reverbLevel"))
        record.reverbLevel = rounded(value);
    else if (parameter == QLatin1String("echoLevel"))
        record.echoLevel = rounded(value);
    else if (parameter == QLatin1String("compThresholdDb"))
        record.compThresholdDb = rounded(value);
    else if (parameter == QLatin1String("compRatio"))
        record.compRatio = rounded(value);
    else if (parameter == QLatin1String("attackMs"))
        record.attackMs = rounded(value);
    else if (parameter == QLatin1String("releaseSec"))
        record.releaseSec = value.toDouble();
    else if (parameter == QLatin1String("lDelayMs"))
        record.lDelayMs = rounded(value);
    else if (parameter == QLatin1String("rDelayMs"))
        record.rDelayMs = rounded(value);
    else
        return false;
    return true;
}

// Music frames carry one byte of the scalar readback, so without a readback they are deferred
// rather than sent.
void T388Controller::writeCrossover(const QString &section, const QString &path, const QString &side)
{
    if (!m_liveEnabled)
        return;
    auto it = m_crossoverRecords.constFind(section);
    if (it == m_crossoverRecords.constEnd()) {
        emit unsupportedPath(path);
        return;
    }
    const bool music = section == QLatin1String("music");
    if (music && !deviceReadbackReady()) {
        emit writeDeferred(path, kMusicCrossoverReason);
        return;
    }
    const bool highPass = side == QLatin1String("hpf");
    const double frequency = highPass ? it->hpfHz : it->lpfHz;
    const QString label = highPass ? it->hpType : it->lpType;
    const int musicByte = music ? int(quint8(m_deviceScalars.at(27))) : 0;
    const QByteArray frame = buildCrossoverFrame(section, side, frequency, label, musicByte);
    if (frame.isEmpty()) {
        emit unsupportedPath(path);
        return;
    }
    // Keyed per section and edge, and labelled as, for example, "music HPF · 80Hz · HP Butter 12".
    queueFrame(
        QStringLiteral("xover:%1:%2").arg(section, side), frame,
        QStringLiteral("%1 %2 · %3Hz · %4").arg(section, side.toUpper()).arg(roundHalfAway(frequency)).arg(label));
}

// A record, a block and a block of full length are all needed, because the frame is built from
// both.
void T388Controller::writeOutputBlock(const QString &section, const QString &path)
{
    if (!m_liveEnabled)
        return;
    const auto record = m_outputRecords.constFind(section);
    const auto block = m_outputBlocks.constFind(section);
    if (record == m_outputRecords.constEnd() || block == m_outputBlocks.constEnd()
        || block->size() < kOutputBlockBytes) {
        emit writeDeferred(path, kOutputBlockReason);
        return;
    }
    const QByteArray frame = buildOutputBlockFrame(section, *record, *block);
    if (frame.isEmpty()) {
        emit unsupportedPath(path);
        return;
    }
    queueFrame(QStringLiteral("output:%1").arg(section), frame, QStringLiteral("Output %1 · %2").arg(section, path));
}

void T388Controller::writeTopMusic(const QString &path)
{
    if (!m_liveEnabled)
        return;
    if (!deviceReadbackReady()) {
        emit writeDeferred(path, kTopMusicReason);
        return;
    }
    // One key per record, so edits to several music fields before a flush leave as a single frame
    // holding the record's latest state.
    queueFrame(QStringLiteral("top:music"), buildTopMusicFrame(m_topMusic, m_deviceScalars),
               QStringLiteral("Top Music · %1").arg(path));
}

void T388Controller::writeTopMic(const QString &path)
{
    if (!m_liveEnabled)
        return;
    if (!deviceReadbackReady()) {
        emit writeDeferred(path, kTopMicReason);
        return;
    }
    queueFrame(QStringLiteral("top:mic"), buildTopMicFrame(m_topMic, m_deviceScalars),
               QStringLiteral("Top Mic · %1").arg(path));
}

void T388Controller::writeTopEffect(const QString &path)
{
    if (!m_liveEnabled)
        return;
    if (!deviceReadbackReady()) {
        emit writeDeferred(path, kTopEffectReason);
        return;
    }
    queueFrame(QStringLiteral("top:effect"), buildTopEffectFrame(m_topEffect, m_deviceScalars),
               QStringLiteral("Top Effect · %1").arg(path));
}

void T388Controller::queueEqFrame(const QString &key, const QByteArray &frame, const QString &label)
{
    if (m_eqQueue.enqueue(key, frame, label, m_nowNs))
        flushEqFrames();
}

void T388Controller::queueFrame(const QString &key, const QByteArray &frame, const QString &label)
{
    // Builders return an empty frame when they cannot build one, and such a frame is not queued.
    if (frame.isEmpty())
        return;
    if (m_queue.enqueue(key, frame, label, m_nowNs))
        flushPendingFrames();
}

void T388Controller::flushEqFrames()
{
    flush(m_eqQueue);
}

void T388Controller::flushPendingFrames()
{
    flush(m_queue);
}

// The batch is taken before the live check, so a flush while live is off still empties the queue
// and moves the pacing time. Frames leave in QHash iteration order, not in the order they were
// queued.
void T388Controller::flush(PacedFrameQueue &queue)
{
    const QHash<QString, PendingFrame> batch = queue.takeBatch(m_nowNs());
    if (!m_liveEnabled)
        return;
    for (auto it = batch.cbegin(); it != batch.cend(); ++it)
        emit frameReady(it->frame, it->label);
}
