/*
 * Holds the editable processor state: typed scalar properties, nine EQ band models, and a nested
 * QVariantMap decoded from the active memory image. Edits from the setters and from the band
 * models all leave as stateEdited(path, value), and m_lastChangedPath keeps the latest path.
 * hydrateFromDeviceMemory takes a full memory image, updates the properties and band models
 * without emitting stateEdited, then rebuilds the state map and bumps a rebuild counter. The music
 * crossover lives both in engine members and in m_music. syncMusicCrossover copies engine to
 * model, and onCrossoverEditRequested copies model to engine.
 */
#include "state/StudioEngine.h"

#include "state/Clamp.h"

#include "link/Frames.h"
#include "state/DeviceMemory.h"

#include <QStringList>
#include <QVariantList>
#include <QtMath>

namespace {

// Readback values change a property only when they really differ; the shift keeps values
// near 0 comparable.
bool assignIfChanged(double &member, double value)
{
    // Shifting by 1000 keeps the compared values away from 0 for the ranges decoded here. A member
    // at 0 and a value of 0 compare as 1000 against 1000, so nothing changes.
    if (qFuzzyCompare(member + 1000.0, value + 1000.0))
        return false;
    member = value;
    return true;
}

int byteAt(const QByteArray &image, int address)
{
    // An unmapped address reads as 0, so offset decodes then give values such as -50 dB threshold
    // or -12 dB gain.
    return readDeviceByte(image, address, 0);
}
int wordAt(const QByteArray &image, int address)
{
    return readDeviceWord(image, address, 0);
}

void addCompressorKeys(QVariantMap &map, const QByteArray &image, int base)
{
    // Threshold is stored offset by 50, so byte 30 gives -20 dB. Release is in tenths of a second,
    // so byte 15 gives 1.5 s.
    map.insert(QStringLiteral("compThresholdDb"), byteAt(image, base + CompressorOffset::Threshold) - 50);
    map.insert(QStringLiteral("compRatio"), byteAt(image, base + CompressorOffset::Ratio));
    map.insert(QStringLiteral("attackMs"), byteAt(image, base + CompressorOffset::Attack));
    map.insert(QStringLiteral("releaseSec"), byteAt(image, base + CompressorOffset::Release) / 10.0);
}

double volumeDb(const QByteArray &image, int address)
{
    // Half-dB steps centred on byte 75: 75 gives 0 dB, 55 gives -10 dB, and 0 gives -37.5 dB.
    return (byteAt(image, address) - 75) * 0.5;
}

// The groups of the device state map, one decoder each (defined with the hydration).
QStringList decodeModeNames(const QByteArray &image);
QVariantMap decodeSystem(const QByteArray &image, const QStringList &modeNames, const QString &activeModeName);
QVariantMap decodeMic(const QByteArray &image);
QVariantMap decodeMusic(const QByteArray &image);
QVariantMap decodeOutputs(const QByteArray &image);
QVariantMap decodeEffects(const QByteArray &image);

// Per-section construction defaults handed to EqBandModel::configureBands.
struct SectionConfig
{
    const char *name;
    QList<double> frequencies;
    double hpfHz;
    double lpfHz;
    const char *hpType;
    const char *lpType;
};

} // namespace

StudioEngine::StudioEngine(QObject *parent)
    : QObject(parent)
{
    // micA and micB share these ten frequencies. Reverb, echo, surround and center share the
    // five-band list.
    const QList<double> micFrequencies{80, 125, 250, 500, 1000, 2000, 4000, 6300, 10000, 12500};
    const QList<double> fiveBand{125, 250, 1000, 2500, 8000};
    const SectionConfig configs[] = {
        {"music", {80, 160, 315, 630, 1300, 2500, 8000}, 20, 20000, "HP Butter 12", "LP Butter 12"},
        {"micA", micFrequencies, 20, 20000, "HP LR 24", "LP LR 24"},
        {"micB", micFrequencies, 20, 20000, "HP LR 24", "LP LR 24"},
        {"reverb", fiveBand, 217, 12000, "HP Butter 12", "LP Butter 12"},
        {"echo", fiveBand, 700, 4400, "HP Butter 12", "LP Butter 12"},
        {"main", {80, 160, 315, 630, 1250, 2500, 8000}, 20, 20000, "HP Butter 12", "LP Butter 12"},
        {"surround", fiveBand, 20, 20000, "HP Bessel 12", "LP Bessel 12"},
        {"center", fiveBand, 20, 20000, "HP Butter 12", "LP Butter 12"},
        {"sub", {40, 55, 70, 85, 100}, 40, 95, "HP Butter 24", "LP Butter 24"},
    };
    // configureBands emits neither bandChanged nor crossoverEditRequested, so constructing the
    // engine produces no stateEdited.
    for (const SectionConfig &config : configs) {
        // Every name in the config table is matched by bandModel, so the pointer is non-null here.
        EqBandModel *model = bandModel(QLatin1String(config.name));
        model->configureBands(int(config.frequencies.size()), config.frequencies, config.hpfHz, config.lpfHz,
                              QLatin1String(config.hpType), QLatin1String(config.lpType));
    }
    for (const SectionConfig &config : configs)
        connectBandModel(bandModel(QLatin1String(config.name)), QLatin1String(config.name));
    // Makes m_music's crossover equal to the engine's own mirror members, replacing the edges and
    // types configureBands gave it if they differ.
    syncMusicCrossover();
}

EqBandModel *StudioEngine::bandModel(const QString &section)
{
    // Any name not listed below, including EQ memory sections that have no model, gives nullptr.
    // Callers check for it.
    if (section == QLatin1String("music"))
        return &m_music;
    if (section == QLatin1String("micA"))
        return &m_micA;
    if (section == QLatin1String("micB"))
        return &m_micB;
    if (section == QLatin1String("reverb"))
        return &m_reverb;
    if (section == QLatin1String("echo"))
        return &m_echo;
    if (section == QLatin1String("main"))
        return &m_main;
    if (section == QLatin1String("surround"))
        return &m_surround;
    if (section == QLatin1String("center"))
        return &m_center;
    if (section == QLatin1String("sub"))
        return &m_sub;
    return nullptr;
}

void StudioEngine::connectBandModel(EqBandModel *model, const QString &section)
{
    // The section name is captured by value, so each model's signals reach the shared handlers
    // tagged with their own section.
    connect(model, &EqBandModel::bandChanged, this,
            [this, section](int index, double frequency, double gain, double q, const QString &typeName) {
                onBandChanged(section, index, frequency, gain, q, typeName);
            });
    connect(model, &EqBandModel::crossoverEditRequested, this,
            [this, section](const QString &field, const QVariant &value) {
                onCrossoverEditRequested(section, field, value);
            });
}

void StudioEngine::onBandChanged(const QString &section, int index, double frequency, double gain, double q,
                                 const QString &typeName)
{
    // The band index is zero-based here, so the fourth micA band is "eq.micA.bands.3". The state
    // map's bands use a one-based "index".
    m_lastChangedPath = QStringLiteral("eq.%1.bands.%2").arg(section).arg(index);
    const QVariantMap band{{QStringLiteral("frequency"), frequency},
                           {QStringLiteral("gain"), gain},
                           {QStringLiteral("q"), q},
                           {QStringLiteral("type"), typeName}};
    emit stateEdited(m_lastChangedPath, band);
}

void StudioEngine::onCrossoverEditRequested(const QString &section, const QString &field, const QVariant &value)
{
    if (section == QLatin1String("music")) {
        // Keep the engine's mirror of the music crossover in step with its model.
        if (field == QLatin1String("hpfHz")) {
            // The model already holds the new value, so it is copied into the mirror. Engine
            // setters update the model through setCrossover, which emits no
            // crossoverEditRequested, so each edit produces one stateEdited.
            m_hpfHz = m_music.hpfHz();
            emit hpfHzChanged();
        } else if (field == QLatin1String("lpfHz")) {
            m_lpfHz = m_music.lpfHz();
            emit lpfHzChanged();
        } else if (field == QLatin1String("hpType")) {
            m_hpType = m_music.hpType();
            emit hpTypeChanged();
        } else if (field == QLatin1String("lpType")) {
            m_lpType = m_music.lpType();
            emit lpTypeChanged();
        }
    }
    // The two-argument arg fills both placeholders, giving for example "eq.sub.crossover.lpfHz".
    m_lastChangedPath = QStringLiteral("eq.%1.crossover.%2").arg(section, field);
    emit stateEdited(m_lastChangedPath, value);
}

bool StudioEngine::storeNumberEdit(double &member, double value, const QString &path)
{
    // This uses exact equality, unlike the fuzzy compare used during hydration.
    if (member == value)
        return false;
    member = value;
    m_lastChangedPath = path;
    emit stateEdited(path, value);
    return true;
}

bool StudioEngine::storeTextEdit(QString &member, const QString &value, const QString &path)
{
    if (member == value)
        return false;
    member = value;
    m_lastChangedPath = path;
    emit stateEdited(path, value);
    return true;
}

void StudioEngine::setNumber(double &member, double value, double low, double high, const char *path,
                             void (StudioEngine::*notify)())
{
    // The value is clamped before the comparison, and the property's notify signal follows
    // stateEdited only when the stored value changed. setBass(20) stores 12, and a second call
    // does nothing.
    if (storeNumberEdit(member, clampValue(value, low, high), QLatin1String(path)))
        emit(this->*notify)();
}

void StudioEngine::syncMusicCrossover()
{
    m_music.setCrossover(m_hpfHz, m_lpfHz, m_hpType, m_lpType);
}

void StudioEngine::editDevicePath(const QString &path, const QVariant &value)
{
    // Empty paths are dropped. Other values are forwarded unchecked, and no engine member or model
    // is updated.
    if (path.isEmpty())
        return;
    m_lastChangedPath = path;
    emit stateEdited(path, value);
}

void StudioEngine::setMusicKey(int value)
{
    // Key runs -7..7. Hydration reads it from a byte offset by 7.
    value = qBound(-7, value, 7);
    if (m_musicKey == value)
        return;
    m_musicKey = value;
    m_lastChangedPath = QStringLiteral("music.key");
    emit stateEdited(m_lastChangedPath, value);
    emit musicKeyChanged();
}

void StudioEngine::setNoiseGate(double value)
{
    setNumber(m_noiseGate, value, -80, 0, "music.noiseGateDb", &StudioEngine::noiseGateChanged);
}

void StudioEngine::setBass(double value)
{
    setNumber(m_bass, value, -12, 12, "music.bassDb", &StudioEngine::bassChanged);
}

void StudioEngine::setMid(double value)
{
    setNumber(m_mid, value, -12, 12, "music.midDb", &StudioEngine::midChanged);
}

void StudioEngine::setMidFreq(double value)
{
    setNumber(m_midFreq, value, 80, 8000, "music.midFreqHz", &StudioEngine::midFreqChanged);
}

void StudioEngine::setTreble(double value)
{
    setNumber(m_treble, value, -12, 12, "music.trebleDb", &StudioEngine::trebleChanged);
}

void StudioEngine::setHpfHz(double value)
{
    if (!storeNumberEdit(m_hpfHz, clampValue(value, 20, 20000), QStringLiteral("eq.music.crossover.hpfHz")))
        return;
    // setCrossover emits no crossoverEditRequested, so syncing the model adds no second
    // stateEdited for this edit.
    syncMusicCrossover();
    emit hpfHzChanged();
}

void StudioEngine::setLpfHz(double value)
{
    if (!storeNumberEdit(m_lpfHz, clampValue(value, 20, 20000), QStringLiteral("eq.music.crossover.lpfHz")))
        return;
    syncMusicCrossover();
    emit lpfHzChanged();
}

void StudioEngine::setHpType(const QString &value)
{
    if (!storeTextEdit(m_hpType, value, QStringLiteral("eq.music.crossover.hpType")))
        return;
    syncMusicCrossover();
    emit hpTypeChanged();
}

void StudioEngine::setLpType(const QString &value)
{
    if (!storeTextEdit(m_lpType, value, QStringLiteral("eq.music.crossover.lpType")))
        return;
    syncMusicCrossover();
    emit lpTypeChanged();
}

void StudioEngine::setInput1Gain(double value)
{
    setNumber(m_input1Gain, value, -60, 10, "music.input1GainDb", &StudioEngine::input1GainChanged);
}

void StudioEngine::setInput2Gain(double value)
{
    setNumber(m_input2Gain, value, -60, 10, "music.input2GainDb", &StudioEngine::input2GainChanged);
}

void StudioEngine::setBluetoothGain(double value)
{
    setNumber(m_bluetoothGain, value, -60, 10, "music.bluetoothGainDb", &StudioEngine::bluetoothGainChanged);
}

void StudioEngine::setUDiskGain(double value)
{
    setNumber(m_uDiskGain, value, -60, 10, "music.uDiskGainDb", &StudioEngine::uDiskGainChanged);
}

void StudioEngine::setDigitalGain(double value)
{
    setNumber(m_digitalGain, value, -60, 10, "music.digitalGainDb", &StudioEngine::digitalGainChanged);
}

void StudioEngine::setMasterMusic(double value)
{
    // The three master volumes use a 0..100 range and system.top* paths.
    setNumber(m_masterMusic, value, 0, 100, "system.topMusicVol", &StudioEngine::masterMusicChanged);
}

void StudioEngine::setMasterMic(double value)
{
    setNumber(m_masterMic, value, 0, 100, "system.topMicVol", &StudioEngine::masterMicChanged);
}

void StudioEngine::setMasterFx(double value)
{
    setNumber(m_masterFx, value, 0, 100, "system.topEffectVol", &StudioEngine::masterFxChanged);
}

void StudioEngine::hydrateFromDeviceMemory(const QByteArray &memory)
{
    // A shorter image is ignored entirely, and every property and the state map keep their
    // previous values. A longer image is accepted.
    if (memory.size() < kActiveMemorySize)
        return;
    const QByteArray &image = memory;

    // syncMusicCrossover runs after hydrateEqSections, so m_music ends with the engine's mirror
    // edges and types rather than what the EQ pass set.
    hydrateTypedProperties(image);
    QVariantMap eq = hydrateEqSections(image);
    syncMusicCrossover();

    const QStringList modeNames = decodeModeNames(image);
    // The active mode name is read apart from the mode list and is matched against it in
    // decodeSystem.
    const QString activeModeName = readAsciiField(image, kActiveModeNameImageByte, kModeNameBytes);
    QVariantMap state{
        {QStringLiteral("memorySize"), qint64(image.size())},
        {QStringLiteral("presetName"), activeModeName},
        {QStringLiteral("system"), decodeSystem(image, modeNames, activeModeName)},
        {QStringLiteral("mic"), decodeMic(image)},
        {QStringLiteral("music"), decodeMusic(image)},
        {QStringLiteral("outputs"), decodeOutputs(image)},
        {QStringLiteral("effects"), decodeEffects(image)},
        {QStringLiteral("eq"), std::move(eq)},
    };
    m_deviceState = std::move(state);
    m_deviceStateReady = true;
    // The counter goes up on every rebuild and on every clear, even when the new map equals the
    // old one.
    ++m_deviceStateRebuilds;
    emit deviceStateChanged();
}

// Typed properties: assign-if-changed, NOTIFY only, never an edit.
void StudioEngine::hydrateTypedProperties(const QByteArray &image)
{
    using namespace DeviceAddress;
    // Hydration raises only notify signals, never stateEdited, so device readback is not sent back
    // as edits.
    if (assignIfChanged(m_masterMusic, byteAt(image, TopMusicVol)))
        emit masterMusicChanged();
    if (assignIfChanged(m_masterMic, byteAt(image, TopMicVol)))
        emit masterMicChanged();
    if (assignIfChanged(m_masterFx, byteAt(image, TopEffectVol)))
        emit masterFxChanged();
    // Byte 7 gives key 0, byte 0 gives -7, and byte 14 gives 7. The compare is exact because the
    // value is an integer.
    const int key = byteAt(image, MusicKey) - 7;
    if (m_musicKey != key) {
        m_musicKey = key;
        emit musicKeyChanged();
    }
    // Source gains are offset by 12: byte 12 gives 0 dB and byte 0 gives -12 dB.
    if (assignIfChanged(m_input1Gain, byteAt(image, Input1Gain) - 12))
        emit input1GainChanged();
    if (assignIfChanged(m_input2Gain, byteAt(image, Input2Gain) - 12))
        emit input2GainChanged();
    if (assignIfChanged(m_bluetoothGain, byteAt(image, BluetoothGain) - 12))
        emit bluetoothGainChanged();
    if (assignIfChanged(m_uDiskGain, byteAt(image, UDiskGain) - 12))
        emit uDiskGainChanged();
    if (assignIfChanged(m_digitalGain, byteAt(image, DigitalGain) - 12))
        emit digitalGainChanged();
    if (assignIfChanged(m_hpfHz, wordAt(image, CrossoverAddress::Music.hpf)))
        emit hpfHzChanged();
    if (assignIfChanged(m_lpfHz, wordAt(image, CrossoverAddress::Music.lpf)))
        emit lpfHzChanged();
}

// EQ sections: band models take the clamped values, the map keeps them raw.
QVariantMap StudioEngine::hydrateEqSections(const QByteArray &image)
{
    QVariantMap eq;
    for (const EqMemorySection &section : eqMemorySections()) {
        const QString name = QLatin1String(section.name);
        EqBandModel *model = section.hasBandModel ? bandModel(name) : nullptr;
        QVariantList bands;
        bands.reserve(section.bands);
        for (int b = 0; b < section.bands; ++b) {
            // Band b's record starts kEqBandRecordBytes * b after the section's first image byte.
            const EqBandRecord record = decodeEqBandRecord(image, section.firstImageByte + kEqBandRecordBytes * b);
            // A model with fewer rows than the section has bands gets only its own rows. The
            // remaining records appear in the map alone.
            if (model && b < model->count())
                model->applyDeviceBand(b, record.frequencyHz, record.gainDb, record.q, record.type);
            bands.append(QVariantMap{{QStringLiteral("index"), b + 1},
                                     {QStringLiteral("frequencyHz"), record.frequencyHz},
                                     {QStringLiteral("q"), record.q},
                                     {QStringLiteral("gainDb"), record.gainDb},
                                     {QStringLiteral("type"), record.type}});
        }
        // An unmapped edge address gives 20 or 20000 here, while wordAt would give 0.
        const double hpfHz = readDeviceWord(image, section.hpfAddress, 20);
        const double lpfHz = readDeviceWord(image, section.lpfAddress, 20000);
        // Filter types are not read from the image. They come from the model, or from fixed Butter
        // 12 names for sections without a model.
        const QString hpType = model ? model->hpType() : QStringLiteral("HP Butter 12");
        const QString lpType = model ? model->lpType() : QStringLiteral("LP Butter 12");
        if (model)
            model->setCrossover(hpfHz, lpfHz, hpType, lpType);
        eq.insert(name, QVariantMap{{QStringLiteral("bands"), bands},
                                    {QStringLiteral("hpfHz"), hpfHz},
                                    {QStringLiteral("lpfHz"), lpfHz},
                                    {QStringLiteral("hpType"), hpType},
                                    {QStringLiteral("lpType"), lpType}});
    }
    return eq;
}

namespace {

QStringList decodeModeNames(const QByteArray &image)
{
    QStringList modeNames;
    for (int n = 0; n < kModeNameCount; ++n)
        modeNames.append(readAsciiField(image, kModeNamesImageByte + kModeNameBytes * n, kModeNameBytes));
    return modeNames;
}

QVariantMap decodeSystem(const QByteArray &image, const QStringList &modeNames, const QString &activeModeName)
{
    using namespace DeviceAddress;
    // The active mode is mode 4 unless its name matches another mode's.
    int deviceModeIndex = 4;
    // The first case-insensitive match gives a one-based index. With modes "A", "B", "C", "D" and
    // active name "c", the index is 3. An empty name or no match leaves it at 4.
    if (!activeModeName.isEmpty()) {
        for (int i = 0; i < modeNames.size(); ++i) {
            if (modeNames.at(i).compare(activeModeName, Qt::CaseInsensitive) == 0) {
                deviceModeIndex = i + 1;
                break;
            }
        }
    }
    return QVariantMap{
        {QStringLiteral("topMusicVol"), byteAt(image, TopMusicVol)},
        {QStringLiteral("topMicVol"), byteAt(image, TopMicVol)},
        {QStringLiteral("topEffectVol"), byteAt(image, TopEffectVol)},
        {QStringLiteral("musicInitVol"), byteAt(image, MusicInitVol)},
        {QStringLiteral("musicMaxVol"), byteAt(image, MusicMaxVol)},
        {QStringLiteral("micInitVol"), byteAt(image, MicInitVol)},
        {QStringLiteral("micMaxVol"), byteAt(image, MicMaxVol)},
        {QStringLiteral("effectInitLevel"), byteAt(image, EffectInitLevel)},
        {QStringLiteral("uDiskRecordVol"), byteAt(image, UDiskRecordVol) + 1},
        {QStringLiteral("usbRecordVol"), byteAt(image, UsbRecordVol) + 1},
        {QStringLiteral("deviceModeIndex"), deviceModeIndex},
        {QStringLiteral("deviceModeNames"), modeNames},
        {QStringLiteral("activeModeName"), activeModeName},
        {QStringLiteral("btName"), readAsciiField(image, kBluetoothNameImageByte, kDeviceNameBytes)},
        {QStringLiteral("bleName"), readAsciiField(image, kBleNameImageByte, kDeviceNameBytes)},
    };
}

QVariantMap decodeMic(const QByteArray &image)
{
    using namespace DeviceAddress;
    QVariantMap mic{
        {QStringLiteral("micAVol"), byteAt(image, MicAVol)},
        {QStringLiteral("micBVol"), byteAt(image, MicBVol)},
        {QStringLiteral("fbxLevel"), roundHalfAway((byteAt(image, FbxLevelB) + byteAt(image, FbxLevelA)) * 0.5)},
        {QStringLiteral("noiseGateDb"), byteAt(image, NoiseGate) - 81},
        {QStringLiteral("eqLink"), byteAt(image, MicEqLink) == 1},
        {QStringLiteral("hpfHz"), wordAt(image, CrossoverAddress::Mic.hpf)},
        {QStringLiteral("lpfHz"), wordAt(image, CrossoverAddress::Mic.lpf)},
    };
    addCompressorKeys(mic, image, MicCompressor);
    return mic;
}

QVariantMap decodeMusic(const QByteArray &image)
{
    using namespace DeviceAddress;
    static const char *const kSources[] = {"Input 1", "Input 2", "Bluetooth", "UDisk", "Digital"};
    const int sourceRaw = byteAt(image, MusicSource);
    // A byte is never negative, so indexes 0..4 are within kSources. Bytes 5..255 give for example
    // "Unknown 5".
    const QString source =
        sourceRaw <= 4 ? QLatin1String(kSources[sourceRaw]) : QStringLiteral("Unknown %1").arg(sourceRaw);
    return QVariantMap{
        {QStringLiteral("sourceRaw"), sourceRaw},
        {QStringLiteral("source"), source},
        {QStringLiteral("key"), byteAt(image, MusicKey) - 7},
        {QStringLiteral("input1GainDb"), byteAt(image, Input1Gain) - 12},
        {QStringLiteral("input2GainDb"), byteAt(image, Input2Gain) - 12},
        {QStringLiteral("btGainDb"), byteAt(image, BluetoothGain) - 12},
        {QStringLiteral("uDiskGainDb"), byteAt(image, UDiskGain) - 12},
        {QStringLiteral("digitalGainDb"), byteAt(image, DigitalGain) - 12},
    };
}

// One output bus: its levels, sends and compressor; the stereo buses have two levels,
// surround its two delays, sub its crossover.
QVariantMap decodeOutput(const QByteArray &image, const OutputBlockAddress &bus)
{
    const int base = bus.base;
    const QLatin1String name(bus.name);
    QVariantMap map;
    // Main and surround have separate left and right levels; every other bus has a single output
    // level.
    if (name == QLatin1String("main") || name == QLatin1String("surround")) {
        map.insert(QStringLiteral("lVolDb"), volumeDb(image, base + OutputOffset::Level));
        map.insert(QStringLiteral("rVolDb"), volumeDb(image, base + OutputOffset::RightLevel));
    } else {
        map.insert(QStringLiteral("outputVolDb"), volumeDb(image, base + OutputOffset::Level));
    }
    if (name == QLatin1String("surround")) {
        // The surround delays are at fixed device addresses, not offsets from the bus base.
        map.insert(QStringLiteral("lDelayMs"), wordAt(image, DeviceAddress::SurroundLeftDelayMs));
        map.insert(QStringLiteral("rDelayMs"), wordAt(image, DeviceAddress::SurroundRightDelayMs));
    }
    if (name == QLatin1String("sub")) {
        map.insert(QStringLiteral("hpfHz"), wordAt(image, CrossoverAddress::Sub.hpf));
        map.insert(QStringLiteral("lpfHz"), wordAt(image, CrossoverAddress::Sub.lpf));
    }
    map.insert(QStringLiteral("micDirect"), byteAt(image, base + OutputOffset::MicDirect));
    map.insert(QStringLiteral("musicLevel"), byteAt(image, base + OutputOffset::MusicLevel));
    map.insert(QStringLiteral("reverbLevel"), byteAt(image, base + OutputOffset::ReverbLevel));
    map.insert(QStringLiteral("echoLevel"), byteAt(image, base + OutputOffset::EchoLevel));
    addCompressorKeys(map, image, base + OutputOffset::Compressor);
    return map;
}

QVariantMap decodeOutputs(const QByteArray &image)
{
    QVariantMap outputs;
    // Each bus is stored under its own name, and an entry with a repeated name replaces the
    // earlier one.
    for (const OutputBlockAddress &bus : kOutputBlocks)
        outputs.insert(QLatin1String(bus.name), decodeOutput(image, bus));
    return outputs;
}

QVariantMap decodeEffects(const QByteArray &image)
{
    using namespace DeviceAddress;
    const QVariantMap reverb{{QStringLiteral("level"), byteAt(image, ReverbLevel)},
                             {QStringLiteral("hpfHz"), wordAt(image, CrossoverAddress::Reverb.hpf)},
                             {QStringLiteral("lpfHz"), wordAt(image, CrossoverAddress::Reverb.lpf)},
                             {QStringLiteral("decayMs"), wordAt(image, ReverbDecayMs)},
                             {QStringLiteral("predelayMs"), wordAt(image, ReverbPredelayMs)}};
    const QVariantMap echo{{QStringLiteral("level"), byteAt(image, EchoLevel)},
                           {QStringLiteral("repeat"), byteAt(image, EchoRepeat)},
                           {QStringLiteral("hpfHz"), wordAt(image, CrossoverAddress::Echo.hpf)},
                           {QStringLiteral("lpfHz"), wordAt(image, CrossoverAddress::Echo.lpf)},
                           {QStringLiteral("leftDelayMs"), wordAt(image, EchoLeftDelayMs)}};
    return QVariantMap{{QStringLiteral("reverb"), reverb}, {QStringLiteral("echo"), echo}};
}

} // namespace

void StudioEngine::clearDeviceState()
{
    // Clearing an already empty, not-ready state emits nothing.
    if (!m_deviceStateReady && m_deviceState.isEmpty())
        return;
    m_deviceState.clear();
    m_deviceStateReady = false;
    ++m_deviceStateRebuilds;
    emit deviceStateChanged();
}

void StudioEngine::applyPresetCrossover(const QString &section, double hpfHz, double lpfHz, const QString &hpType,
                                        const QString &lpType)
{
    // Unknown sections are ignored. Nothing here emits stateEdited: the model, the music mirror
    // and the state map are updated as readback values.
    EqBandModel *model = bandModel(section);
    if (!model)
        return;
    hpfHz = clampValue(hpfHz, 20, 20000);
    lpfHz = clampValue(lpfHz, 20, 20000);
    QString hp = hpType.trimmed();
    QString lp = lpType.trimmed();
    // An empty or whitespace-only type keeps the model's current type instead of blanking it.
    if (hp.isEmpty())
        hp = model->hpType();
    if (lp.isEmpty())
        lp = model->lpType();
    model->setCrossover(hpfHz, lpfHz, hp, lp);

    if (model == &m_music) {
        // The music mirror uses the fuzzy assign rather than storeNumberEdit, so no edit is
        // raised.
        if (assignIfChanged(m_hpfHz, hpfHz))
            emit hpfHzChanged();
        if (assignIfChanged(m_lpfHz, lpfHz))
            emit lpfHzChanged();
        if (m_hpType != hp) {
            m_hpType = hp;
            emit hpTypeChanged();
        }
        if (m_lpType != lp) {
            m_lpType = lp;
            emit lpTypeChanged();
        }
    }

    // Before the first hydration there is no map to patch. Afterwards, a section missing from "eq"
    // is created with edges and types but no bands.
    if (!m_deviceStateReady)
        return;
    QVariantMap eq = m_deviceState.value(QStringLiteral("eq")).toMap();
    QVariantMap sectionMap = eq.value(section).toMap();
    sectionMap.insert(QStringLiteral("hpfHz"), hpfHz);
    sectionMap.insert(QStringLiteral("lpfHz"), lpfHz);
    sectionMap.insert(QStringLiteral("hpType"), hp);
    sectionMap.insert(QStringLiteral("lpType"), lp);
    eq.insert(section, sectionMap);
    // Nested QVariantMaps are held by value, so the changed section is written back level by
    // level.
    m_deviceState.insert(QStringLiteral("eq"), eq);
    emit deviceStateChanged();
}
