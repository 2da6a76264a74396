// Times of the preset operations against the simulated processor with the real timers:
// Recall (over USB HID and Bluetooth SPP), Save, Upload and Mass Upload of ten slots (over
// USB HID, the only link that stores).
//
// Each figure is compared with the sum of the pauses the operation must make (80 ms after
// a recall frame, 80 ms after a Save's or Upload's store begin, 35 ms between read blocks),
// so an extra wait shows as a large remainder per request/answer exchange.

#include "SimBenchMain.h"
#include "link/LinkFrames.h"
#include "link/LinkTimings.h"
#include "link/T388DeviceManager.h"
#include "presets/T388PresetManager.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Seventeen read requests leave sixteen gaps between them, and each gap costs one read-block pause
// in pausesMs.
constexpr int kReadPauses = 16; // 17 read requests

// opName gives each value its text, and runOps uses that text as the first part of a sample key.
// printSummary turns the text back into a value, so the names must stay distinct and must not
// contain " | ".
enum class Op { Recall, Save, Upload, MassUpload10 };

const char *opName(Op op)
{
    switch (op) {
    case Op::Recall:
        return "Recall";
    case Op::Save:
        return "Save";
    case Op::Upload:
        return "Upload";
    case Op::MassUpload10:
        return "Mass Upload 10";
    }
    // Any value not listed falls through to an empty name.
    return "";
}

// The pauses the operation has to make, in milliseconds.
double pausesMs(Op op)
{
    // Adds up the fixed waits from linkTimings(). With the 80 ms and 35 ms named at the top of
    // this file: Recall = 80 + 16·35 = 640 ms, Save = 560 + 80 = 640 ms, Upload = 80 + 80 + 560 =
    // 720 ms.
    const LinkTimings &t = linkTimings();
    const double reads = kReadPauses * t.presetReadBlockPauseMs;
    switch (op) {
    case Op::Recall:
        return t.presetRecallPauseMs + reads;
    case Op::Save:
        return reads + t.presetStoreBeginPauseMs;
    case Op::Upload:
        return t.presetStoreBeginPauseMs + t.presetRecallPauseMs + reads;
    case Op::MassUpload10:
        return t.presetRecallPauseMs + reads; // every store begin waits for its answer instead
    }
    return 0;
}

// ms gets one entry per iteration. frames and exchanges are overwritten each time, so the summary
// shows the counts of the last iteration.
struct Samples
{
    std::vector<double> ms;
    int frames = 0;    // requests per operation
    int exchanges = 0; // of them answered
};
std::map<std::string, Samples> g_samples;

// Fills a slot image with a fixed pattern, so runs can be repeated. The seed shifts every byte, so
// each iteration uploads different contents: with seed 1, byte 0 is 29 and byte 1 is 36.
QByteArray slotImage(int seed)
{
    QByteArray image(kSlotImageBytes, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + seed * 29) & 0xFF);
    return image;
}

// error stays empty only if the simulator started and the manager reached connected. When a start
// fails, manager and presets stay null.
struct Link
{
    t388sim::SimProcessor processor;
    std::unique_ptr<t388sim::SimPty> pty;
    std::unique_ptr<t388sim::SimHidDevice> hid;
    std::unique_ptr<T388DeviceManager> manager;
    T388PresetManager *presets = nullptr;
    QString error;

    explicit Link(bool usb)
    {
        if (usb) {
            t388sim::SimHidOptions options;
            options.product = QStringLiteral("USB HID DSP AUDIO");
            hid = std::make_unique<t388sim::SimHidDevice>(&processor, options);
            // Returns early with error already filled in; no manager is created.
            if (!hid->start(&error))
                return;
        } else {
            pty = std::make_unique<t388sim::SimPty>(&processor);
            if (!pty->start(&error))
                return;
            // In "bt" mode the device manager looks for this port name, and it leads to the
            // pseudo-terminal.
            pty->exposeAsPort(QStringLiteral("COM3"));
        }
        manager = std::make_unique<T388DeviceManager>();
        manager->setTransportMode(usb ? QStringLiteral("usb") : QStringLiteral("bt"));
        presets = qobject_cast<T388PresetManager *>(manager->presetManager());
        manager->connectDevice();
        // A connect gets 15 s; if it times out, the manager's own lastError is kept as the reason.
        if (!waitUntil([this] { return manager->connected(); }, 15000))
            error = QStringLiteral("connect failed: %1").arg(manager->lastError());
    }
    ~Link()
    {
        // Tears down the manager before the exposed port list is cleared and before the hid and
        // pty members are destroyed.
        manager.reset();
        t388sim::SimPty::clearExposedPorts();
    }
};

// One operation; its duration in ms, or a negative value when it did not complete.
double runOnce(Link &link, Op op, int iteration, QString *error)
{
    // The context object holds both connections for this call only. Deleting it on return
    // disconnects the lambdas, which capture done and error by reference.
    bool done = false;
    QObject context;
    QObject::connect(link.presets, &T388PresetManager::operationCompleted, &context,
                     [&](QString, int) { done = true; });
    // A failure also sets done, so the wait ends at once instead of running to the timeout.
    QObject::connect(link.presets, &T388PresetManager::operationFailed, &context, [&](QString, QString message) {
        done = true;
        *error = message;
    });
    // The images are built before the clock starts, so building them is not part of the time.
    QVariantList entries;
    if (op == Op::MassUpload10)
        for (int slot = 1; slot <= 10; ++slot)
            entries << QVariantMap{{"slot", slot}, {"image", slotImage(slot + iteration)}};
    // Seeds from 100 up keep this image apart from the mass-upload images, whose seeds run from 1
    // + iteration.
    const QByteArray image = slotImage(100 + iteration);

    QElapsedTimer clock;
    clock.start();
    switch (op) {
    case Op::Recall:
        // The slot cycles from 1 to 10: iteration 0 uses slot 1, iteration 12 uses slot 3.
        link.presets->recallMode(1 + iteration % 10);
        break;
    case Op::Save:
        link.presets->saveCurrentToSlot(1 + iteration % 10);
        break;
    case Op::Upload:
        link.presets->uploadSlotImage(1 + iteration % 10, image);
        break;
    case Op::MassUpload10:
        link.presets->massUploadSlotImages(entries);
        break;
    }
    // Returns -1 after 60 s without an answer, or when operationFailed filled in a message.
    if (!waitUntil([&] { return done; }, 60000) || !error->isEmpty())
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

void runOps(benchmark::State &state, bool usb, Op op)
{
    Link link(usb);
    if (!link.error.isEmpty()) {
        state.SkipWithError(qPrintable(link.error));
        return;
    }
    const std::string key = std::string(opName(op)) + (usb ? " | USB HID" : " | Bluetooth SPP");
    Samples &samples = g_samples[key];
    int iteration = 0;
    for (auto _ : state) {
        // Clearing the frames here means frames() afterwards holds only what reached the processor
        // during this operation.
        link.processor.clearFrames();
        QString error;
        const double ms = runOnce(link, op, iteration++, &error);
        if (ms < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 failed: %2").arg(opName(op), error)));
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        samples.ms.push_back(ms);
        // Requests of the operation as the processor received them; all but the recall
        // frame (and heartbeats from before the start) are answered.
        int frames = 0;
        int exchanges = 0;
        for (const t388sim::SimFrame &f : link.processor.frames()) {
            if (f.command == 0x1C)
                continue;
            ++frames;
            exchanges += f.command == 0x01 ? 0 : 1;
        }
        // These counts come from the last iteration only; earlier counts are overwritten.
        samples.frames = frames;
        samples.exchanges = exchanges;
        // Let a heartbeat or two pass between operations, as a user would.
        waitUntil([] { return false; }, 50);
    }
    state.counters["pauses_ms"] = pausesMs(op);
}

// Recall is the only operation timed over Bluetooth; the others run over USB HID alone.
void BM_RecallBluetooth(benchmark::State &state)
{
    runOps(state, false, Op::Recall);
}
void BM_RecallUsb(benchmark::State &state)
{
    runOps(state, true, Op::Recall);
}
void BM_SaveUsb(benchmark::State &state)
{
    runOps(state, true, Op::Save);
}
void BM_UploadUsb(benchmark::State &state)
{
    runOps(state, true, Op::Upload);
}
void BM_MassUpload10Usb(benchmark::State &state)
{
    runOps(state, true, Op::MassUpload10);
}

// With manual time only runOnce's duration counts, so Link setup and the pause between operations
// are excluded.
BENCHMARK(BM_RecallBluetooth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_RecallUsb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SaveUsb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_UploadUsb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
// The ten-slot upload gets fewer iterations than the other operations.
BENCHMARK(BM_MassUpload10Usb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void printSummary()
{
    std::printf("\npreset operations against the simulator (real timers: %d ms after a recall and a store begin, "
                "%d ms between read blocks)\n",
                linkTimings().presetRecallPauseMs, linkTimings().presetReadBlockPauseMs);
    std::printf("%-32s %8s %8s %8s %8s %9s %9s %9s\n", "operation | link", "min", "median", "max", "pauses", "requests",
                "over", "over/ans");
    for (const auto &[name, s] : g_samples) {
        if (s.ms.empty())
            continue;
        std::vector<double> v = s.ms;
        std::sort(v.begin(), v.end());
        // With an even count this takes the upper middle value: six samples give index 3, the
        // fourth smallest.
        const double median = v[v.size() / 2];
        // Finds the operation again from the key text before " | "; if no name matches, it falls
        // back to Recall.
        const std::string opPart = name.substr(0, name.find(" | "));
        Op op = Op::Recall;
        for (Op o : {Op::Recall, Op::Save, Op::Upload, Op::MassUpload10})
            if (opPart == opName(o))
                op = o;
        const double pauses = pausesMs(op);
        const double over = median - pauses;
        // over/ans divides the remainder by the answered requests. For example, median 700 ms with
        // 640 ms of pauses and 20 answers gives 60 ms and 3.00. When nothing was answered it
        // prints 0.
        std::printf("%-32s %8.1f %8.1f %8.1f %8.1f %9d %9.1f %9.2f\n", name.c_str(), v.front(), median, v.back(),
                    pauses, s.frames, over, s.exchanges > 0 ? over / s.exchanges : 0.0);
    }
    std::printf(
        "pauses: the sum of the pauses the operation must make; over: median minus pauses; over/ans: that "
        "remainder per answered request (the round trip through the simulator and the event loop; over Bluetooth "
        "each answer also waits for the next %d ms serial poll).\n",
        linkTimings().serialPollMs);
}

} // namespace

int main(int argc, char **argv)
{
    // The shared main gives the run its own settings folder and an empty port list, then prints
    // this file's summary after the benchmarks.
    return runSimBenchmarks(argc, argv, &printSummary);
}
