/*
 * Re-exports the engine self-test's image writers, fixture image and mode names into
 * statefixtures, and adds SignalLog. SignalLog's constructor connects to a fixed set of
 * StudioEngine signals and to five signals of each of nine band models. Each emission appends one
 * short name to events, and stateEdited also keeps its path and value in edits. Tests call clear()
 * between steps and then query the log with count or countPrefix.
 */
#pragma once

// Writers for synthetic active-memory images and a recorder of signal order, shared by the
// state tests and benchmarks.

#include "../support/QtPrinters.h"
#include "app/EngineSelfTest.h"
#include "state/DeviceMemory.h"
#include "state/StudioEngine.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

namespace statefixtures {

// The engine self-test's own image writers and fixture are the ones the tests use.
using ::writeAsciiField;
using ::writeDeviceByte;
using ::writeDeviceWord;
using ::writeEqRecord;

inline const QStringList &fixtureModeNames()
{
    return engineFixtureModeNames();
}

// The synthetic 939-byte image of the engine self-test.
inline QByteArray hydrationFixtureImage()
{
    return engineFixtureImage();
}

// Records the engine's and its band models' signals in emission order, as short names such as
// "bassChanged", "stateEdited:music.bassDb", "music.dataChanged" or "music.bandChanged".
class SignalLog : public QObject
{
public:
    // Every connection uses this as its context, so Qt disconnects the lambdas when the log is
    // destroyed, even if the engine lives on.
    explicit SignalLog(StudioEngine &engine)
    {
// #signal turns the member name into the logged text, so bassChanged is recorded as "bassChanged";
// the macro is undefined right after its last use.
#define T388_LOG_ENGINE(signal)                                                                                        \
    connect(&engine, &StudioEngine::signal, this, [this] { events << QStringLiteral(#signal); })
        T388_LOG_ENGINE(deviceStateChanged);
        T388_LOG_ENGINE(musicKeyChanged);
        T388_LOG_ENGINE(noiseGateChanged);
        T388_LOG_ENGINE(bassChanged);
        T388_LOG_ENGINE(midChanged);
        T388_LOG_ENGINE(midFreqChanged);
        T388_LOG_ENGINE(trebleChanged);
        T388_LOG_ENGINE(hpfHzChanged);
        T388_LOG_ENGINE(lpfHzChanged);
        T388_LOG_ENGINE(hpTypeChanged);
        T388_LOG_ENGINE(lpTypeChanged);
        T388_LOG_ENGINE(input1GainChanged);
        T388_LOG_ENGINE(input2GainChanged);
        T388_LOG_ENGINE(bluetoothGainChanged);
        T388_LOG_ENGINE(uDiskGainChanged);
        T388_LOG_ENGINE(digitalGainChanged);
        T388_LOG_ENGINE(masterMusicChanged);
        T388_LOG_ENGINE(masterMicChanged);
        T388_LOG_ENGINE(masterFxChanged);
#undef T388_LOG_ENGINE
        // edits holds only stateEdited emissions, in emission order, with their values.
        connect(&engine, &StudioEngine::stateEdited, this, [this](const QString &path, const QVariant &value) {
            events << QStringLiteral("stateEdited:") + path;
            edits.emplace_back(path, value);
        });
        for (const char *name : {"music", "micA", "micB", "reverb", "echo", "main", "surround", "center", "sub"}) {
            const QString section = QLatin1String(name);
            EqBandModel *model = engine.bandModel(section);
            // The changed range and roles are ignored; only the fact and position of the emission
            // are logged.
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this, section](const QModelIndex &, const QModelIndex &, const QList<int> &) {
                        events << section + QStringLiteral(".dataChanged");
                    });
            connect(model, &QAbstractItemModel::modelReset, this,
                    [this, section] { events << section + QStringLiteral(".modelReset"); });
            connect(model, &EqBandModel::bandChanged, this,
                    [this, section] { events << section + QStringLiteral(".bandChanged"); });
            connect(model, &EqBandModel::crossoverChanged, this,
                    [this, section] { events << section + QStringLiteral(".crossoverChanged"); });
            connect(model, &EqBandModel::crossoverEditRequested, this,
                    [this, section] { events << section + QStringLiteral(".crossoverEditRequested"); });
        }
    }

    // Counts exact matches only; use countPrefix for a family such as every "stateEdited:" entry.
    int count(const QString &event) const
    {
        return int(events.count(event));
    }
    int countPrefix(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Empties both the names and the edit values, so later counts start from zero.
    void clear()
    {
        events.clear();
        edits.clear();
    }

    QStringList events;
    std::vector<std::pair<QString, QVariant>> edits;
};

} // namespace statefixtures
