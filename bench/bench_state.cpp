// Cost of the device-state work that runs on the GUI thread after every readback.

#include "../tests/state/StateFixtures.h"

#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>

using namespace statefixtures;

namespace {

// Steady state: the same image again (the usual case after a heartbeat-free reconnect or a
// preset readback that changed nothing): no model changes, only the map is rebuilt.
void BM_EngineHydrateSameImage(benchmark::State &state)
{
    StudioEngine engine;
    const QByteArray image = hydrationFixtureImage();
    engine.hydrateFromDeviceMemory(image);
    for (auto _ : state)
        engine.hydrateFromDeviceMemory(image);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineHydrateSameImage);

// Alternating images: every band of every model and every typed property changes each call.
void BM_EngineHydrateChangingImage(benchmark::State &state)
{
    StudioEngine engine;
    const QByteArray first = hydrationFixtureImage();
    QByteArray second = first;
    for (int i = 0; i < 81; ++i)
        writeEqRecord(second, 231, i, 400 + i, 7, i % 3 == 0 ? 0x90 : 0x00, i);
    for (int address = 8; address <= 34; ++address)
        writeDeviceByte(second, address, 40 + address);
    bool flip = false;
    for (auto _ : state) {
        engine.hydrateFromDeviceMemory(flip ? first : second);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineHydrateChangingImage);

// The controller's seeding from the same readback (it runs first, before the engine's).
void BM_ControllerHydrate(benchmark::State &state)
{
    T388Controller controller;
    const QByteArray image = hydrationFixtureImage();
    for (auto _ : state)
        controller.hydrateFromDeviceMemory(image);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerHydrate);

// Cost of one handleStateEdit per route while a drag is in progress: the table's window is
// open (clock frozen right after a flush), so each edit builds its frame and replaces the
// pending one. Arguments select the route.
struct RouteEdit
{
    const char *name;
    QString path;
    QVariant value;
    bool live;
};

const std::vector<RouteEdit> &routeEdits()
{
    static const std::vector<RouteEdit> edits{
        {"eqBand", "eq.music.bands.2", QVariantMap{{"frequency", 355.0}, {"gain", -11.1}, {"q", 1.0}, {"type", "BELL"}},
         true},
        {"crossover", "eq.main.crossover.lpfHz", 9000.0, true},
        {"crossoverAlias", "effects.reverb.hpfHz", 220.0, true},
        {"topMusic", "system.topMusicVol", 50.0, true},
        {"topMic", "mic.micAVol", 90.0, true},
        {"topEffect", "system.topEffectVol", 40.0, true},
        {"micEqLink", "mic.eqLink", true, true},
        {"outputBlock", "outputs.surround.lDelayMs", 12.0, true},
        {"unsupported", "music.bassDb", 3.0, true},
        {"eqBandLiveOff", "eq.music.bands.2", QVariantMap{{"frequency", 355.0}}, false},
        {"topMusicLiveOff", "system.topMusicVol", 50.0, false},
    };
    return edits;
}

void BM_HandleStateEdit(benchmark::State &state)
{
    const RouteEdit &edit = routeEdits().at(size_t(state.range(0)));
    state.SetLabel(edit.name);
    T388Controller controller;
    controller.setClockForTesting([] { return qint64(1000000000); });
    controller.hydrateFromDeviceMemory(hydrationFixtureImage());
    controller.setLiveEnabled(edit.live);
    QObject sink;
    QObject::connect(&controller, &T388Controller::unsupportedPath, &sink, [](const QString &) {});
    controller.handleStateEdit(edit.path, edit.value); // first edit flushes, opening the window
    for (auto _ : state)
        controller.handleStateEdit(edit.path, edit.value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleStateEdit)->DenseRange(0, 10);

// An edit storm on the real clock and event loop: three EQ bands dragged at 1 kHz each plus
// fader moves at 1 kHz, for 10 s. Reports frames per second, the latency from the last edit of
// a key to the frame that carries it, and the smallest gap between two flushes of one table.
void BM_EditStorm(benchmark::State &state)
{
    const int durationMs = int(state.range(0));
    for (auto _ : state) {
        T388Controller controller;
        controller.hydrateFromDeviceMemory(hydrationFixtureImage());
        controller.setLiveEnabled(true);
        QElapsedTimer clock;
        clock.start();
        QHash<QByteArray, qint64> lastEdit;
        qint64 frames = 0;
        qint64 edits = 0;
        double latencySumMs = 0;
        double latencyMaxMs = 0;
        qint64 lastEqBatch = -1;
        qint64 lastGeneralBatch = -1;
        qint64 minEqGap = std::numeric_limits<qint64>::max();
        qint64 minGeneralGap = std::numeric_limits<qint64>::max();
        auto keyOf = [](const QByteArray &frame) {
            const quint8 command = quint8(frame.at(2));
            return command == 0x03 ? frame.mid(2, 3) : frame.mid(2, 1);
        };
        QObject::connect(&controller, &T388Controller::frameReady, &controller,
                         [&](const QByteArray &frame, const QString &) {
                             const qint64 now = clock.nsecsElapsed();
                             ++frames;
                             const double latency = (now - lastEdit.value(keyOf(frame))) / 1e6;
                             latencySumMs += latency;
                             latencyMaxMs = std::max(latencyMaxMs, latency);
                             qint64 &last = quint8(frame.at(2)) == 0x03 ? lastEqBatch : lastGeneralBatch;
                             qint64 &minGap = quint8(frame.at(2)) == 0x03 ? minEqGap : minGeneralGap;
                             if (last < 0 || now - last > 2000000) { // a new batch
                                 if (last >= 0)
                                     minGap = std::min(minGap, now - last);
                                 last = now;
                             }
                         });
        auto stamp = [&](const QByteArray &key) { lastEdit.insert(key, clock.nsecsElapsed()); };
        int tick = 0;
        QTimer driver;
        driver.setTimerType(Qt::PreciseTimer);
        driver.setInterval(1);
        QObject::connect(&driver, &QTimer::timeout, &controller, [&] {
            ++tick;
            for (int b = 0; b < 3; ++b) {
                const double frequency = 200 + (tick % 1000) * (b + 1);
                const QVariantMap band{
                    {"frequency", frequency}, {"gain", (tick % 48) / 2.0 - 12}, {"q", 1.0}, {"type", "BELL"}};
                stamp(QByteArray::fromHex(QByteArray("0302")) + char(b));
                controller.handleStateEdit(QStringLiteral("eq.music.bands.%1").arg(b), band);
                ++edits;
            }
            if (tick % 2 == 0) {
                stamp(QByteArray(1, char(0x02)));
                controller.handleStateEdit(QStringLiteral("system.topMusicVol"), tick % 84);
            } else {
                stamp(QByteArray(1, char(0x0E)));
                controller.handleStateEdit(QStringLiteral("outputs.main.lVolDb"), (tick % 40) / 2.0 - 10);
            }
            ++edits;
        });
        QEventLoop loop;
        QTimer::singleShot(durationMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        driver.start();
        loop.exec();
        driver.stop();
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.counters["edits_per_s"] = edits / seconds;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["latency_mean_ms"] = frames ? latencySumMs / frames : 0;
        state.counters["latency_max_ms"] = latencyMaxMs;
        state.counters["min_eq_gap_ms"] = minEqGap / 1e6;
        state.counters["min_general_gap_ms"] = minGeneralGap / 1e6;
    }
}
BENCHMARK(BM_EditStorm)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
