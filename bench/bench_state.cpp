// Cost of the device-state work that runs on the GUI thread after every readback.

#include "../tests/state/StateFixtures.h"

#include "state/StudioEngine.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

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
