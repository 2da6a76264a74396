// Connect-to-Live and readback times of the device manager against the simulated
// processor, with the real link timers (25 ms serial poll, 35 ms between read blocks),
// over the pseudo-terminal (Bluetooth SPP) and the fake HID device (USB HID).
//
// Each iteration is one whole connect: probe, handshake, 17 read requests, Live. The
// figures are compared with the floor the protocol imposes: the 16 pauses of 35 ms between
// read blocks (560 ms) plus the time the bytes need on the wire; a connect adds the delay
// before the first probe.

#include "SimBenchMain.h"
#include "link/LinkTimings.h"
#include "link/T388DeviceManager.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kReads = 17;
constexpr int kPauses = kReads - 1;

// Bytes of one whole readback: 17 requests of 9 bytes; 16 answers of 63 bytes and one of 16.
constexpr int kRequestBytes = kReads * 9;
constexpr int kAnswerBytes = 16 * (58 + 5) + (11 + 5);

double pausesMs()
{
    return kPauses * linkTimings().readBlockPauseMs;
}

// Bluetooth SPP at 115200 baud, 8N1: ten bit times per byte, both directions in turn.
double btWireMs()
{
    return (kRequestBytes + kAnswerBytes) * 10.0 * 1000.0 / 115200.0;
}

// USB HID at full speed: one 65-byte report per interrupt transfer, 1 ms frames; each
// request and each answer takes one report.
double usbWireMs()
{
    return 2.0 * kReads * 1.0;
}

struct Samples
{
    std::vector<double> connectMs;
    std::vector<double> readbackMs;
};
std::map<std::string, Samples> g_samples;

// One connect; false when it did not reach Live within 10 s.
bool connectOnce(T388DeviceManager &manager, double *connectMs, double *readbackMs)
{
    QElapsedTimer clock;
    qint64 readStart = -1;
    qint64 readEnd = -1;
    QObject context;
    QObject::connect(&manager, &T388DeviceManager::logLine, &context, [&](QString d, QString l, QString) {
        if (d == QLatin1String("TX") && l.startsWith(QLatin1String("Read 0x0000")))
            readStart = clock.nsecsElapsed();
    });
    QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &context,
                     [&](QByteArray) { readEnd = clock.nsecsElapsed(); });
    clock.start();
    manager.connectDevice();
    const bool ok = waitUntil([&] { return manager.connected(); }, 10000);
    const qint64 end = clock.nsecsElapsed();
    if (!ok || readStart < 0 || readEnd < 0)
        return false;
    *connectMs = end / 1e6;
    *readbackMs = (readEnd - readStart) / 1e6;
    manager.disconnectDevice();
    return true;
}

void runConnects(benchmark::State &state, const std::string &name, T388DeviceManager &manager)
{
    Samples &samples = g_samples[name];
    // A first connect stores the Bluetooth port, so every timed connect is a reconnect to
    // the last good port.
    double warmConnect = 0;
    double warmReadback = 0;
    if (!connectOnce(manager, &warmConnect, &warmReadback)) {
        state.SkipWithError(qPrintable(QStringLiteral("connect failed: %1").arg(manager.lastError())));
        return;
    }
    for (auto _ : state) {
        double connectMs = 0;
        double readbackMs = 0;
        if (!connectOnce(manager, &connectMs, &readbackMs)) {
            state.SkipWithError(qPrintable(QStringLiteral("connect failed: %1").arg(manager.lastError())));
            break;
        }
        state.SetIterationTime(connectMs / 1000.0);
        samples.connectMs.push_back(connectMs);
        samples.readbackMs.push_back(readbackMs);
    }
    if (!samples.readbackMs.empty()) {
        double sum = 0;
        for (double v : samples.readbackMs)
            sum += v;
        state.counters["readback_ms"] = sum / samples.readbackMs.size();
    }
}

void BM_BluetoothConnectToLive(benchmark::State &state)
{
    t388sim::SimProcessor processor;
    t388sim::SimPty pty(&processor);
    QString error;
    if (!pty.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    pty.exposeAsPort(QStringLiteral("COM3"));
    T388DeviceManager manager;
    manager.setTransportMode(QStringLiteral("bt"));
    runConnects(state, "Bluetooth SPP", manager);
    state.counters["floor_readback_ms"] = pausesMs() + btWireMs();
    state.counters["floor_connect_ms"] = linkTimings().btLastPortFirstProbeMs + pausesMs() + btWireMs();
}

void BM_UsbConnectToLive(benchmark::State &state)
{
    t388sim::SimProcessor processor;
    t388sim::SimHidOptions options;
    options.product = QStringLiteral("USB HID DSP AUDIO");
    t388sim::SimHidDevice hid(&processor, options);
    QString error;
    if (!hid.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    T388DeviceManager manager;
    manager.setTransportMode(QStringLiteral("usb"));
    runConnects(state, "USB HID", manager);
    state.counters["floor_readback_ms"] = pausesMs() + usbWireMs();
    state.counters["floor_connect_ms"] = linkTimings().usbFirstProbeMs + pausesMs() + usbWireMs();
}

BENCHMARK(BM_BluetoothConnectToLive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_UsbConnectToLive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void printSummary()
{
    std::printf("\nconnect-to-Live and readback (real timers, %d ms serial poll, %d ms between blocks)\n",
                linkTimings().serialPollMs, linkTimings().readBlockPauseMs);
    std::printf("%-14s %-9s %8s %8s %8s %8s %8s %8s %9s\n", "transport", "figure", "min", "median", "max", "pauses",
                "wire", "floor", "over");
    for (const auto &[name, s] : g_samples) {
        const bool bt = name == "Bluetooth SPP";
        const double wire = bt ? btWireMs() : usbWireMs();
        const double firstProbe = bt ? linkTimings().btLastPortFirstProbeMs : linkTimings().usbFirstProbeMs;
        auto row = [&](const char *figure, std::vector<double> v, double pauses) {
            if (v.empty())
                return;
            std::sort(v.begin(), v.end());
            const double median = v[v.size() / 2];
            std::printf("%-14s %-9s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9.1f\n", name.c_str(), figure, v.front(),
                        median, v.back(), pauses, wire, pauses + wire, median - (pauses + wire));
        };
        row("connect", s.connectMs, firstProbe + pausesMs());
        row("readback", s.readbackMs, pausesMs());
    }
    std::printf("pauses: the 16 pauses of %d ms between read blocks (%.0f ms), for a connect plus the delay before "
                "the first probe (%d ms for the last good Bluetooth port, %d ms over USB).\n"
                "wire: the bytes of one readback at 115200 baud 8N1 (Bluetooth), or one 65-byte report per 1 ms "
                "full-speed frame (USB). The simulator's lines have no such limit, so a figure may undercut it.\n",
                linkTimings().readBlockPauseMs, pausesMs(), linkTimings().btLastPortFirstProbeMs,
                linkTimings().usbFirstProbeMs);
}

} // namespace

int main(int argc, char **argv)
{
    return runSimBenchmarks(argc, argv, &printSummary);
}
