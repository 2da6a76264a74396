// Round trips through the transport and the simulated processor: a heartbeat over the
// Bluetooth serial link (bounded by its 25 ms poll) and over USB HID, and a whole
// 939-byte readback in 17 read requests over USB HID without the pacing pauses.

#include "link/LinkFrames.h"
#include "link/ResponseParser.h"
#include "link/T388WinIo.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

namespace {

// Sends frames one after another, each after the previous answer, and counts answers.
class Exchange
{
public:
    explicit Exchange(T388WinIo &io)
        : m_io(io)
    {
        QObject::connect(&io, &T388WinIo::bytesReceived, &io,
                         [this](const QByteArray &b) { m_answers += int(parseResponseStream(m_buffer, b).size()); });
    }
    bool roundTrip(const QByteArray &frame)
    {
        const int before = m_answers;
        if (!m_io.write(frame))
            return false;
        const QDeadlineTimer deadline(3000);
        while (m_answers == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return m_answers > before;
    }

private:
    T388WinIo &m_io;
    QByteArray m_buffer;
    int m_answers = 0;
};

void runHeartbeats(benchmark::State &state, T388WinIo &io)
{
    Exchange exchange(io);
    const QByteArray heartbeat = buildHeartbeatFrame();
    for (auto _ : state) {
        if (!exchange.roundTrip(heartbeat)) {
            state.SkipWithError("no answer");
            break;
        }
    }
}

// The simulated processor behind the fake USB HID device, and the link to it.
struct HidRig
{
    HidRig() { hid.start(); }
    bool open(benchmark::State &state)
    {
        if (io.openHid(0x10C4, 0x0321))
            return true;
        state.SkipWithError("cannot open the fake HID device");
        return false;
    }
    t388sim::SimProcessor processor;
    t388sim::SimHidDevice hid{&processor};
    T388WinIo io;
};

void BM_SerialHeartbeatRoundTrip(benchmark::State &state)
{
    t388sim::SimProcessor processor;
    t388sim::SimPty pty(&processor);
    pty.start();
    pty.exposeAsPort(QStringLiteral("COM50"));
    T388WinIo io;
    if (!io.openSerial(QStringLiteral("COM50"))) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    runHeartbeats(state, io);
    t388sim::SimPty::clearExposedPorts();
}
BENCHMARK(BM_SerialHeartbeatRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_HidHeartbeatRoundTrip(benchmark::State &state)
{
    HidRig rig;
    if (!rig.open(state))
        return;
    runHeartbeats(state, rig.io);
}
BENCHMARK(BM_HidHeartbeatRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HidReadback939(benchmark::State &state)
{
    HidRig rig;
    if (!rig.open(state))
        return;
    Exchange exchange(rig.io);
    for (auto _ : state) {
        for (int offset = 0; offset < kActiveMemorySize; offset += kReadBlockMaxBytes) {
            const int length = std::min(kReadBlockMaxBytes, kActiveMemorySize - offset);
            if (!exchange.roundTrip(buildReadBlockFrame(offset, length, kReadTransportUsb))) {
                state.SkipWithError("no answer");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * kActiveMemorySize);
}
BENCHMARK(BM_HidReadback939)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
