// Round trip of every path the edit serializer writes: serialize a value into a preset
// file, convert it to a slot image, hydrate a StudioEngine with it and read the same state
// path back from the device state map. Any mismatch between the file offsets and the
// memory layout shows up here.
#include "PresetTestFiles.h"
#include "presets/PresetCodec.h"
#include "presets/PresetEditSerializer.h"
#include "state/StudioEngine.h"

#include <QRandomGenerator>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

using namespace presettest;

namespace {

// Walks the dot-separated path through nested maps. A "bands" segment also consumes the next
// segment as a list index, so "eq.music.bands.2.q" reads state["eq"]["music"]["bands"][2]["q"]. A
// missing key or index yields an invalid QVariant rather than stopping, and the numeric and bool
// checks in sameValue then reject it.
QVariant stateValue(const QVariantMap &state, const QString &path)
{
    QVariant node = state;
    const QStringList parts = path.split('.');
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i] == "bands") {
            // The ++i consumes the index segment, so the loop resumes at the field that follows
            // it.
            node = node.toMap().value("bands").toList().value(parts.value(++i).toInt());
            continue;
        }
        node = node.toMap().value(parts[i]);
    }
    return node;
}

// One edit and the values it must read back as: {state path of the map, value}.
struct Edit
{
    // State path handed to serializeStateEdit.
    QString path;
    // Value written at that path; for a band it is a map with frequency, gain, q and type.
    QVariant value;
    // Every state path the edit must show up under after hydration, with the value expected there.
    // One edit can surface under several paths, for example both mic EQ sections.
    QList<QPair<QString, QVariant>> readBack;
};

using Maker = std::function<Edit(QRandomGenerator &)>;

// Uniform integer in low..high inclusive. bounded(n) yields 0..n-1, so the +1 makes high
// reachable: between(rng, 20, 20000) can return both 20 and 20000.
int between(QRandomGenerator &rng, int low, int high)
{
    return low + int(rng.bounded(high - low + 1));
}

// Maker for a one-byte field stored as value plus offset. readPath differs from path when the
// state shows the field under another name, as music.bluetoothGainDb reads back as music.btGainDb.
Maker byteField(const QString &path, const QString &readPath, int offset)
{
    // Values whose byte lands in 0..255 read back unchanged.
    return [=](QRandomGenerator &rng) {
        // With offset 7 the range is -7..248, so value + 7 spans exactly 0..255 and no draw is
        // clamped. With offset -1 the range shifts up to 1..256.
        const int value = between(rng, -offset, 255 - offset);
        return Edit{path, value, {{readPath, value}}};
    };
}

Maker halfDbField(const QString &path)
{
    return [=](QRandomGenerator &rng) {
        // k / 2 - 37.5 for k in 0..255 gives -37.5..90 dB in half-dB steps. That is exactly the
        // set a half-dB byte holds, so reading back never meets a rounding difference.
        const double value = between(rng, 0, 255) * 0.5 - 37.5;
        return Edit{path, value, {{path, value}}};
    };
}

Maker tenthsField(const QString &path)
{
    return [=](QRandomGenerator &rng) {
        // Tenths from 0.0 to 25.5, each a whole byte count; a draw of 12 gives 1.2.
        const double value = between(rng, 0, 255) / 10.0;
        return Edit{path, value, {{path, value}}};
    };
}

Maker wordField(const QString &path)
{
    return [=](QRandomGenerator &rng) {
        // Covers the full unsigned 16-bit range of a two-byte field.
        const int value = between(rng, 0, 65535);
        return Edit{path, value, {{path, value}}};
    };
}

// One crossover target for the makers; eqKeys and alias decide which state paths a single edit
// must update.
struct CrossoverSection
{
    QString section;    // the name in "eq.<section>.crossover.<field>"
    QStringList eqKeys; // "eq" sections that hold the frequency
    QString alias;      // a scalar map group that mirrors it ("mic", "outputs.sub", ...) or empty
};

const QList<CrossoverSection> &crossoverSections()
{
    // micA, micB and mic all list both mic sections as eqKeys, since one mic crossover edit must
    // appear in both. The "mic" entry only drives the "mic.<field>" alias edit, as allMakers
    // shows.
    static const QList<CrossoverSection> sections = {
        {"micA", {"micA", "micB"}, "mic"},
        {"micB", {"micA", "micB"}, "mic"},
        {"mic", {"micA", "micB"}, "mic"},
        {"music", {"music"}, ""},
        {"main", {"main"}, ""},
        {"surround", {"surround"}, ""},
        {"center", {"center"}, ""},
        {"sub", {"sub"}, "outputs.sub"},
        {"reverb", {"reverb"}, "effects.reverb"},
        {"echo", {"echo"}, "effects.echo"},
    };
    return sections;
}

Maker crossoverHz(const CrossoverSection &s, const QString &field, bool viaAlias)
{
    return [=](QRandomGenerator &rng) {
        // The range 20..20000 stays inside the clamp the serializer applies to crossover
        // frequencies, so the read-back value equals the written one.
        const int value = between(rng, 20, 20000);
        // viaAlias writes through the scalar group, e.g. "outputs.sub.hpfHz", instead of
        // "eq.sub.crossover.hpfHz"; both must land in the same places.
        Edit edit{viaAlias ? s.alias + "." + field : QString("eq.%1.crossover.%2").arg(s.section, field), value, {}};
        // The eq sections report the frequency as a double and the alias group as the written int;
        // sameValue compares both numerically.
        for (const QString &key : s.eqKeys)
            edit.readBack.append({QString("eq.%1.%2").arg(key, field), double(value)});
        if (!s.alias.isEmpty())
            edit.readBack.append({s.alias + "." + field, value});
        return edit;
    };
}

Maker crossoverType(const CrossoverSection &s, bool highPass)
{
    return [=](QRandomGenerator &rng) {
        static const QStringList filters = {"Bessel 12", "Butter 12", "Bessel 18", "Butter 18",
                                            "Bessel 24", "Butter 24", "LR 24"};
        // One of the seven filter names; the edge prefix is chosen separately below.
        const QString filter = filters.at(rng.bounded(filters.size()));
        // The label's own prefix plays no part; the edge comes from the field.
        const QString prefix = QStringList{"HP ", "LP ", "", " "}.at(rng.bounded(4));
        const QString field = highPass ? "hpType" : "lpType";
        Edit edit{QString("eq.%1.crossover.%2").arg(s.section, field), prefix + filter, {}};
        // Read-back always carries the edge named by the field, so an hpType written as "LP Butter
        // 24" reads back as "HP Butter 24".
        for (const QString &key : s.eqKeys)
            edit.readBack.append({QString("eq.%1.%2").arg(key, field), (highPass ? "HP " : "LP ") + filter});
        return edit;
    };
}

Maker band(const QString &section, int index)
{
    return [=](QRandomGenerator &rng) {
        static const QStringList types = {"BELL", "LOW SHELF", "HIGH SHELF"};
        // q is drawn in tenths from 0.1 to 25.5 and gain in tenths from -24.0 to 24.0. Both are
        // whole tenth counts, which the band words store exactly.
        const int frequency = between(rng, 20, 20000);
        const double q = between(rng, 1, 255) / 10.0;
        const double gain = between(rng, -240, 240) / 10.0;
        const QString type = types.at(rng.bounded(types.size()));
        const QString path = QString("eq.%1.bands.%2").arg(section).arg(index);
        const QVariantMap value = {{"frequency", frequency}, {"gain", gain}, {"q", q}, {"type", type}};
        // The state reports the frequency as a double and the band index one-based, so band 0
        // reads back with index 1.
        return Edit{path,
                    value,
                    {{path + ".frequencyHz", double(frequency)},
                     {path + ".q", q},
                     {path + ".gainDb", gain},
                     {path + ".type", type},
                     {path + ".index", index + 1}}};
    };
}

QList<Maker> allMakers()
{
    QList<Maker> makers;
    // Each row holds the edit path, the state path it reads back under, and the offset added
    // before the byte is stored.
    const struct
    {
        const char *path;
        const char *readPath;
        int offset;
    } bytes[] = {
        {"system.topMusicVol", "system.topMusicVol", 0},
        {"system.topMicVol", "system.topMicVol", 0},
        {"system.topEffectVol", "system.topEffectVol", 0},
        {"system.musicInitVol", "system.musicInitVol", 0},
        {"system.musicMaxVol", "system.musicMaxVol", 0},
        {"music.sourceRaw", "music.sourceRaw", 0},
        {"music.key", "music.key", 7},
        {"system.micInitVol", "system.micInitVol", 0},
        {"system.micMaxVol", "system.micMaxVol", 0},
        {"mic.micAVol", "mic.micAVol", 0},
        {"mic.micBVol", "mic.micBVol", 0},
        {"mic.noiseGateDb", "mic.noiseGateDb", 81},
        {"mic.compThresholdDb", "mic.compThresholdDb", 50},
        {"mic.compRatio", "mic.compRatio", 0},
        {"mic.attackMs", "mic.attackMs", 0},
        {"system.effectInitLevel", "system.effectInitLevel", 0},
        {"music.input1GainDb", "music.input1GainDb", 12},
        {"music.input2GainDb", "music.input2GainDb", 12},
        {"music.bluetoothGainDb", "music.btGainDb", 12},
        {"music.btGainDb", "music.btGainDb", 12},
        {"music.uDiskGainDb", "music.uDiskGainDb", 12},
        {"music.digitalGainDb", "music.digitalGainDb", 12},
        {"system.uDiskRecordVol", "system.uDiskRecordVol", -1},
        {"system.usbRecordVol", "system.usbRecordVol", -1},
        {"effects.reverb.level", "effects.reverb.level", 0},
        {"effects.echo.level", "effects.echo.level", 0},
        {"effects.echo.repeat", "effects.echo.repeat", 0},
    };
    for (const auto &b : bytes)
        makers.append(byteField(b.path, b.readPath, b.offset));
    makers.append(tenthsField("mic.releaseSec"));
    // fbxLevel stays within 0..20, the range the serializer keeps.
    makers.append([](QRandomGenerator &rng) {
        const int level = between(rng, 0, 20);
        return Edit{"mic.fbxLevel", level, {{"mic.fbxLevel", level}}};
    });
    // bounded(2) converts to bool, giving true or false with equal odds.
    makers.append([](QRandomGenerator &rng) {
        const bool link = rng.bounded(2);
        return Edit{"mic.eqLink", link, {{"mic.eqLink", link}}};
    });
    for (const QString field : {"reverb.decayMs", "reverb.predelayMs", "echo.leftDelayMs"})
        makers.append(wordField("effects." + field));

    for (const QString bus : {"main", "surround", "center", "sub"}) {
        const QString base = "outputs." + bus + ".";
        // Stereo buses have left and right volumes; center and sub have a single output volume.
        if (bus == "main" || bus == "surround") {
            makers.append(halfDbField(base + "lVolDb"));
            makers.append(halfDbField(base + "rVolDb"));
        } else {
            makers.append(halfDbField(base + "outputVolDb"));
        }
        // Plain byte levels with no offset. compThresholdDb below needs offset 50, and releaseSec
        // is stored in tenths.
        for (const QString field : {"micDirect", "musicLevel", "reverbLevel", "echoLevel", "compRatio", "attackMs"})
            makers.append(byteField(base + field, base + field, 0));
        makers.append(byteField(base + "compThresholdDb", base + "compThresholdDb", 50));
        makers.append(tenthsField(base + "releaseSec"));
    }
    // Only surround has delay words.
    makers.append(wordField("outputs.surround.lDelayMs"));
    makers.append(wordField("outputs.surround.rDelayMs"));

    for (const CrossoverSection &s : crossoverSections()) {
        for (const QString field : {"hpfHz", "lpfHz"}) {
            // The plain "mic" entry gets no eq.mic.crossover edit of its own, and micA and micB
            // skip the alias edit. As a result "mic.hpfHz" and "mic.lpfHz" are added once each,
            // from the "mic" entry.
            if (s.section != "mic")
                makers.append(crossoverHz(s, field, false));
            if (!s.alias.isEmpty() && s.section != "micA" && s.section != "micB")
                makers.append(crossoverHz(s, field, true));
        }
        // Types are edited only through eq.<section>.crossover paths; the "mic" entry has none.
        if (s.section != "mic") {
            makers.append(crossoverType(s, true));
            makers.append(crossoverType(s, false));
        }
    }

    // Band counts per editable section; band(section, i) covers indexes 0 through count - 1.
    const struct
    {
        const char *section;
        int bands;
    } sections[] = {{"micA", 10},  {"micB", 10}, {"music", 7},  {"main", 7}, {"surround", 5},
                    {"center", 5}, {"sub", 5},   {"reverb", 5}, {"echo", 5}};
    for (const auto &s : sections) {
        for (int i = 0; i < s.bands; ++i)
            makers.append(band(s.section, i));
    }
    return makers;
}

// What a preview shows for a file: hydration from the padded slot image, then the
// crossover of each editable section.
QVariantMap previewState(StudioEngine &engine, const QByteArray &file)
{
    // The slot image is laid over the start of a zeroed 939-byte buffer, so any bytes past the
    // image read as zero during hydration.
    QByteArray memory(939, '\0');
    const QByteArray image = presetToSlotImage(file);
    memory.replace(0, image.size(), image);
    // The engine is shared across calls; each call hydrates it again from this file's memory
    // before reading state.
    engine.hydrateFromDeviceMemory(memory);
    for (const PresetSectionRecord &record : presetSectionRecords(file)) {
        // Records named with an "Alt" suffix are skipped, matching the serializer, which leaves
        // Alt sections unhandled.
        if (record.name.endsWith("Alt"))
            continue;
        // The labels are rebuilt from the stored type words, with the edge given explicitly by the
        // bool.
        engine.applyPresetCrossover(record.name, record.hpHz, record.lpHz, crossoverTypeLabel(record.hpType, true),
                                    crossoverTypeLabel(record.lpType, false));
    }
    return engine.deviceState();
}

// Strings compare as text. Bools match only a real bool, so an int 1 never passes as true.
// Everything else compares numerically within 1e-9, which lets an int expected value match a
// double in the state. An actual that cannot convert to a number fails.
bool sameValue(const QVariant &actual, const QVariant &expected)
{
    if (expected.userType() == QMetaType::QString)
        return actual.toString() == expected.toString();
    if (expected.userType() == QMetaType::Bool)
        return actual.userType() == QMetaType::Bool && actual.toBool() == expected.toBool();
    bool ok = false;
    const double value = actual.toDouble(&ok);
    return ok && std::abs(value - expected.toDouble()) < 1e-9;
}

} // namespace

TEST(PresetRoundTrip, EveryPathReadsBackAfterHydration)
{
    const QList<Maker> makers = allMakers();
    // The fixed seed keeps the drawn values, and so any failure, reproducible.
    QRandomGenerator rng(7);
    StudioEngine engine;
    // Each path on its own, several values each, on every built-in file.
    for (int m = 0; m < makers.size(); ++m) {
        for (int round = 0; round < 6; ++round) {
            // Each round starts again from an unedited built-in file, so one maker's edits never
            // pile up; the six rounds use files 0 through 5.
            const QByteArray file = builtIn(round % 10);
            const Edit edit = makers[m](rng);
            SCOPED_TRACE(QString("%1 = %2").arg(edit.path, edit.value.toString()).toStdString());
            const PresetEditResult result = serializeStateEdit(file, edit.path, edit.value);
            // Every maker path must be one the serializer knows; handled false would mean a path
            // with no place in the file.
            ASSERT_TRUE(result.handled);
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            ASSERT_TRUE(isValidPresetFile(result.bytes));
            const QVariantMap state = previewState(engine, result.bytes);
            // Every read-back path is checked, not only the edited one. An alias edit must
            // therefore also update the eq sections it mirrors.
            for (const auto &[readPath, expected] : edit.readBack) {
                const QVariant actual = stateValue(state, readPath);
                EXPECT_TRUE(sameValue(actual, expected))
                    << readPath.toStdString() << ": " << actual.toString().toStdString() << " expected "
                    << expected.toString().toStdString();
            }
        }
    }
}

TEST(PresetRoundTrip, EditsDoNotDisturbEachOther)
{
    // Many edits on one file; at the end every path still reads its own last value, so no
    // path writes a byte that another path owns.
    const QList<Maker> makers = allMakers();
    // A separate seed, so this test draws a different edit sequence from the first.
    QRandomGenerator rng(99);
    StudioEngine engine;
    for (int run = 0; run < 4; ++run) {
        QByteArray file = builtIn(run);
        // expected holds the last value written to each read-back path. writer names the edit path
        // that wrote it, for the failure message.
        QMap<QString, QVariant> expected;
        QMap<QString, QString> writer;
        for (int step = 0; step < 1500; ++step) {
            // Makers are picked at random, so paths are rewritten and aliases overlap. For
            // example, "mic.hpfHz" followed by "eq.micA.crossover.hpfHz" both set eq.micA.hpfHz,
            // and only the later value must remain.
            const Edit edit = makers[rng.bounded(makers.size())](rng);
            const PresetEditResult result = serializeStateEdit(file, edit.path, edit.value);
            ASSERT_TRUE(result.ok) << edit.path.toStdString() << ": " << result.error.toStdString();
            // Each edit builds on the previous result, so a write that clobbers a neighbour's byte
            // survives until the final check.
            file = result.bytes;
            for (const auto &[readPath, value] : edit.readBack) {
                // insert replaces an older entry, so only the last write per read path is checked.
                expected.insert(readPath, value);
                writer.insert(readPath, edit.path);
            }
        }
        // Validity is checked once, after all 1500 edits of the run.
        ASSERT_TRUE(isValidPresetFile(file));
        const QVariantMap state = previewState(engine, file);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant actual = stateValue(state, it.key());
            EXPECT_TRUE(sameValue(actual, it.value()))
                << it.key().toStdString() << " (last written by " << writer.value(it.key()).toStdString()
                << "): " << actual.toString().toStdString() << " expected " << it.value().toString().toStdString();
        }
    }
}
