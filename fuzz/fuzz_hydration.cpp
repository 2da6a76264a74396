// StudioEngine::hydrateFromDeviceMemory and T388Controller::hydrateFromDeviceMemory on
// random images. Checks that hydration never produces an edit or a frame, that a short
// image changes nothing, that an accepted image gives one complete device state map whose
// band maps hold the raw records and whose band models stay inside their ranges, that
// hydrating the same image again announces nothing but the map, and that a live edit on
// records seeded from any image leaves as well-formed command frames.
#include "FuzzPresetPaths.h"

#include "link/DeviceMap.h"
#include "link/Frames.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QPair>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace {

class SignalCounter : public QObject
{
    Q_OBJECT
public:
    void watch(QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("hit()"));
        // Starting at QObject's own method count skips the signals every QObject has, such as
        // destroyed(), so only signals declared by the watched class and its bases above QObject
        // are connected.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                QObject::connect(object, meta->method(i), this, slot);
    }
    int count(QObject *object, const char *signal) const
    {
        // indexOfSignal needs a normalized signature such as "deviceStateChanged()". An unknown
        // one gives -1, which is never a key, so its count is 0.
        const int index = object->metaObject()->indexOfSignal(signal);
        return counts.value(qMakePair(object, index));
    }
    // Signals of every watched object but one.
    int total(QObject *except) const
    {
        int sum = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.key().first != except)
                sum += it.value();
        return sum;
    }
    QHash<QPair<QObject *, int>, int> counts;

public slots:
    // senderSignalIndex uses the same index space as indexOfSignal on the sender's class, so hit
    // and count agree on keys.
    void hit() { ++counts[qMakePair(sender(), senderSignalIndex())]; }
};

// Only these sections are asked for a band model. The alternate sections in kSections have no
// model check.
const char *const kModelSections[] = {"micA", "micB", "music", "main", "surround", "center", "sub", "reverb", "echo"};

// One eq section: the image offset of its first 5-byte band record, its band count, and the device
// addresses of its high-pass and low-pass words.
struct Section
{
    const char *name;
    int first;
    int bands;
    int hpf;
    int lpf;
};
// Records run back to back. micA's 231 + 10 × 5 = 281 starts micB, and echo ends at 611 + 5 × 5 =
// 636.
const Section kSections[] = {
    {"micA", 231, 10, 152, 154},       {"micB", 281, 10, 152, 154},   {"music", 331, 7, 156, 158},
    {"main", 366, 7, 160, 164},        {"mainAlt", 401, 7, 162, 166}, {"surround", 436, 5, 168, 172},
    {"surroundAlt", 461, 5, 170, 174}, {"center", 486, 5, 176, 180},  {"centerAlt", 511, 5, 178, 182},
    {"sub", 536, 5, 184, 188},         {"subAlt", 561, 5, 186, 190},  {"reverb", 586, 5, 192, 194},
    {"echo", 611, 5, 196, 198}};

int imageByte(const QByteArray &image, int i)
{
    return quint8(image[i]);
}
// Address 151 has no image byte. Addresses up to 150 therefore sit 8 before in the image and later
// ones 9, so address 156 reads image byte 147.
int deviceByte(const QByteArray &image, int address)
{
    return imageByte(image, address <= 150 ? address - 8 : address - 9);
}
// Little-endian: the byte at the lower address is the low byte.
int deviceWord(const QByteArray &image, int address)
{
    const int i = address <= 150 ? address - 8 : address - 9;
    return imageByte(image, i) | (imageByte(image, i + 1) << 8);
}

bool same(double a, double b)
{
    // The tolerance is 1e-9 relative to |b|, but never below an absolute 1e-9. At b = 20000 the
    // allowed gap is 2e-5.
    return std::fabs(a - b) <= 1e-9 * qMax(1.0, std::fabs(b));
}

// Walks maps and lists recursively and checks only doubles. A failure is named by its path, such
// as deviceState.eq.micA.bands[0].q.
void checkFinite(const QVariant &value, const QString &where)
{
    if (value.typeId() == QMetaType::Double)
        FUZZ_CHECK(std::isfinite(value.toDouble()), "%s is not finite", qPrintable(where));
    else if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            checkFinite(it.value(), where + QLatin1Char('.') + it.key());
    } else if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (int i = 0; i < list.size(); ++i)
            checkFinite(list.at(i), where + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    }
}

// A name must fit maxLength, have no leading or trailing whitespace, and use only printable ASCII
// from 32 to 126.
void checkText(const QString &text, int maxLength)
{
    FUZZ_CHECK(text.size() <= maxLength && text == text.trimmed(), "text field '%s'", qPrintable(text));
    for (QChar c : text)
        FUZZ_CHECK(c.unicode() >= 32 && c.unicode() <= 126, "unprintable character in a name");
}

// Compares an accepted map with the raw image: the top-level keys, the system block, the typed
// engine properties and every eq band record. It then checks that the band models were clamped.
void checkMap(StudioEngine &engine, const QByteArray &image)
{
    const QVariantMap state = engine.deviceState();
    FUZZ_CHECK(engine.deviceStateReady(), "not ready after an accepted image");
    for (const char *key : {"memorySize", "presetName", "system", "mic", "music", "outputs", "effects", "eq"})
        FUZZ_CHECK(state.contains(QLatin1String(key)), "map lacks %s", key);
    // memorySize reports the image as given, including any extra bytes past kActiveMemorySize.
    FUZZ_CHECK(state.value("memorySize").toLongLong() == image.size(), "memorySize");
    checkFinite(state, QStringLiteral("deviceState"));

    const QVariantMap system = state.value("system").toMap();
    FUZZ_CHECK(state.value("presetName").toString() == system.value("activeModeName").toString(), "presetName");
    const int modeIndex = system.value("deviceModeIndex").toInt();
    // The mode index is 1-based, with ten modes, matching the ten names checked next.
    FUZZ_CHECK(modeIndex >= 1 && modeIndex <= 10, "deviceModeIndex %d", modeIndex);
    const QStringList modeNames = system.value("deviceModeNames").toStringList();
    FUZZ_CHECK(modeNames.size() == 10, "%d mode names", int(modeNames.size()));
    for (const QString &name : modeNames)
        checkText(name, 16);
    checkText(system.value("btName").toString(), 19);
    checkText(system.value("bleName").toString(), 19);
    FUZZ_CHECK(system.value("topMusicVol").toInt() == deviceByte(image, 8), "topMusicVol");

    // Each property is an image byte with a fixed offset removed: byte 17 of 7 gives musicKey 0,
    // and byte 34 of 12 gives digitalGain 0. The hpf and lpf words are the music section's
    // crossover addresses.
    FUZZ_CHECK(engine.masterMusic() == deviceByte(image, 8) && engine.masterFx() == deviceByte(image, 10)
                   && engine.musicKey() == deviceByte(image, 17) - 7
                   && engine.digitalGain() == deviceByte(image, 34) - 12 && engine.hpfHz() == deviceWord(image, 156)
                   && engine.lpfHz() == deviceWord(image, 158),
               "typed properties do not follow the image");

    const QVariantMap eq = state.value("eq").toMap();
    // All 13 entries of kSections, alternate sections included, must appear in the map.
    FUZZ_CHECK(eq.size() == 13, "%d eq sections", int(eq.size()));
    for (const Section &section : kSections) {
        const QVariantMap map = eq.value(QLatin1String(section.name)).toMap();
        const QVariantList bands = map.value("bands").toList();
        FUZZ_CHECK(bands.size() == section.bands, "%s has %d bands", section.name, int(bands.size()));
        // The map carries the crossover words raw, with no clamping to a range.
        FUZZ_CHECK(map.value("hpfHz").toDouble() == deviceWord(image, section.hpf)
                       && map.value("lpfHz").toDouble() == deviceWord(image, section.lpf),
                   "%s crossover words", section.name);
        for (int b = 0; b < section.bands; ++b) {
            const int at = section.first + 5 * b;
            const int flags = imageByte(image, at + 3);
            // A record is frequency low byte, frequency high byte, Q in tenths, flags, and gain
            // magnitude in tenths.
            const double frequency = imageByte(image, at) | (imageByte(image, at + 1) << 8);
            // A Q byte of 0 counts as 1, so it gives Q 0.1 rather than zero.
            const double q = qMax(imageByte(image, at + 2), 1) / 10.0;
            // Bit 7 of flags is the gain's sign, so flags 0x90 with gain byte 35 means -3.5 dB.
            const double gain = imageByte(image, at + 4) / 10.0 * ((flags & 0x80) ? -1 : 1);
            // Bits 4 to 6 choose the type: 1 is low shelf, 2 is high shelf, and any other value is
            // a bell. Flags 0x90 give kind 1.
            const int kind = (flags >> 4) & 7;
            const QString type = kind == 1   ? QStringLiteral("LOW SHELF")
                                 : kind == 2 ? QStringLiteral("HIGH SHELF")
                                             : QStringLiteral("BELL");
            const QVariantMap band = bands.at(b).toMap();
            FUZZ_CHECK(band.value("index").toInt() == b + 1 && same(band.value("frequencyHz").toDouble(), frequency)
                           && same(band.value("q").toDouble(), q) && same(band.value("gainDb").toDouble(), gain)
                           && band.value("type").toString() == type,
                       "%s band %d map differs from its record", section.name, b);
        }
    }

    // Unlike the raw map, each model must hold values inside 20 to 20000 Hz, ±24 dB and Q 0.1 to
    // 30, whatever the image held.
    for (const char *name : kModelSections) {
        EqBandModel *model = engine.bandModel(QLatin1String(name));
        FUZZ_CHECK(model, "no model for %s", name);
        FUZZ_CHECK(model->hpfHz() >= 20 && model->hpfHz() <= 20000 && model->lpfHz() >= 20 && model->lpfHz() <= 20000,
                   "%s crossover out of range", name);
        for (const EqBand &band : model->bands())
            FUZZ_CHECK(band.frequency >= 20 && band.frequency <= 20000 && band.gain >= -24 && band.gain <= 24
                           && band.q >= 0.1 && band.q <= 30,
                       "%s band out of range: %g Hz, %g dB, Q %g", name, band.frequency, band.gain, band.q);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // Bit 6 asks for a live edit after hydration and bit 7 for a second hydration of the same
    // image. The low two bits choose between a raw and a fixed-size image.
    const uint8_t mode = in.byte();
    QString editPath;
    QVariant editValue;
    if (mode & 0x40) {
        editPath = fuzzpaths::randomPath(in);
        editValue = fuzzpaths::randomValue(in);
    }
    QByteArray image = in.rest();
    // With the low bits zero the rest is used raw, often shorter than the memory, which exercises
    // the ignore path. Otherwise it is cut or zero-padded to kActiveMemorySize plus (mode >> 2) %
    // 8 bytes, so mode 0x0D gives three extra bytes.
    if (mode % 4 != 0) {
        // Read it as a whole image (sometimes longer than the memory, which is accepted too).
        image = image.left(kActiveMemorySize + (mode >> 2) % 8);
        image.append(QByteArray(kActiveMemorySize + (mode >> 2) % 8 - image.size(), '\0'));
    }

    // One engine for the whole run, as in the program: every readback lands on the state the
    // previous one left.
    static StudioEngine engine;
    static T388Controller controller;
    static SignalCounter counter;
    static bool watching = false;
    // These statics persist across inputs, and the setup block below runs only on the first call.
    static qint64 clockNs = 0;
    static QList<QByteArray> frames;
    if (!watching) {
        // A clock that jumps a second per input, so an edit's frame leaves at once.
        controller.setClockForTesting([] { return clockNs; });
        // Collects every frame the controller emits, for the frame checks below.
        QObject::connect(&controller, &T388Controller::frameReady,
                         [](const QByteArray &frame, const QString &) { frames << frame; });
        counter.watch(&engine);
        counter.watch(&controller);
        // Each band model is watched on its own, so its write requests are counted apart from the
        // engine's signals.
        for (const char *name : kModelSections)
            counter.watch(engine.bandModel(QLatin1String(name)));
        watching = true;
    }
    // Counts and frames restart for each input, so every check sees only this input's traffic.
    counter.counts.clear();
    frames.clear();
    clockNs += 1000000000;
    // Hydration runs with live editing off; the edit branch turns it on only around its own call.
    controller.setLiveEnabled(false);

    // Snapshot used when a short image must leave the map untouched.
    const QVariantMap before = engine.deviceState();
    // The controller takes its scalars from the image's first kDeviceScalarsSize bytes before its
    // own hydration; the engine hydrates last.
    controller.setDeviceScalars(image.left(kDeviceScalarsSize));
    controller.hydrateFromDeviceMemory(image);
    engine.hydrateFromDeviceMemory(image);
    // This check comes before the optional edit, so any frame here came from hydration alone.
    FUZZ_CHECK(frames.isEmpty(), "hydration sent %d frames", int(frames.size()));
    if (mode & 0x40) {
        controller.setLiveEnabled(true);
        controller.handleStateEdit(editPath, editValue);
        // Every frame the edit sends must be at least 4 bytes, start with 0xAA and pass
        // frameChecksumOk. An edit that sends no frame passes.
        for (const QByteArray &frame : frames)
            FUZZ_CHECK(frame.size() >= 4 && quint8(frame[0]) == 0xAA && frameChecksumOk(frame),
                       "edit '%s' sent a malformed frame %s", qPrintable(editPath), qPrintable(fuzzHex(frame)));
        controller.setLiveEnabled(false);
    }
    // An image shorter than kActiveMemorySize must leave the engine and its models silent and the
    // map unchanged. Controller signals are left out of the count because the edit may have caused
    // them.
    if (image.size() < kActiveMemorySize) {
        FUZZ_CHECK(counter.total(&controller) == 0 && engine.deviceState() == before, "a %d-byte image was not ignored",
                   int(image.size()));
        return 0;
    }
    // Hydration fails the run if it emits stateEdited, or if any band model emits bandChanged or
    // crossoverEditRequested.
    FUZZ_CHECK(counter.count(&engine, "stateEdited(QString,QVariant)") == 0, "hydration produced an edit");
    for (const char *name : kModelSections) {
        QObject *model = engine.bandModel(QLatin1String(name));
        FUZZ_CHECK(counter.count(model, "bandChanged(int,double,double,double,QString)") == 0
                       && counter.count(model, "crossoverEditRequested(QString,QVariant)") == 0,
                   "the %s model requested a device write", name);
    }
    // Exactly one deviceStateChanged is allowed per accepted image, however many sections changed.
    FUZZ_CHECK(counter.count(&engine, "deviceStateChanged()") == 1, "deviceStateChanged %d times",
               counter.count(&engine, "deviceStateChanged()"));
    checkMap(engine, image);

    // Hydrating the same image again may emit nothing outside the controller except the one
    // deviceStateChanged, and it must give an identical map.
    if (mode & 0x80) {
        frames.clear();
        const QVariantMap first = engine.deviceState();
        counter.counts.clear();
        engine.hydrateFromDeviceMemory(image);
        FUZZ_CHECK(counter.total(&controller) == 1 && counter.count(&engine, "deviceStateChanged()") == 1,
                   "the same image again announced %d signals", counter.total(&controller));
        FUZZ_CHECK(engine.deviceState() == first, "the same image gave another map");
    }
    return 0;
}

#include "fuzz_hydration.moc"
