// t388-soak: the studio's device link against the simulated processor for a long run.
//
//   t388-soak [--live-seconds N] [--cycles N] [--edit-interval-ms N]
//
// 1. One warm-up connect and disconnect over each transport, then the baseline figures.
// 2. Live over Bluetooth serial for --live-seconds (default 600): heartbeats run as in the
//    program while a steady stream of edits (typed parameters, EQ bands, device paths)
//    goes out as live frames; the link must stay connected throughout.
// 3. --cycles (default 100) connect/disconnect cycles, each over Bluetooth serial and
//    then over USB HID.
// Reports open descriptors, threads and private memory (from /proc/self) at each step
// and fails (exit code 1) when descriptors or threads grew or private memory grew by
// more than 8 MiB over the baseline, or when the link misbehaved.
#include "link/T388DeviceManager.h"
#include "link/sys/SerialDevice.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include "../support/PrivateTestHome.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

// Counts read from /proc/self at one moment: open descriptors, the process's tasks as threads, and
// memory in KiB as the kernel reports it.
struct Figures
{
    int descriptors = 0;
    int threads = 0;
    qint64 privateKiB = 0; // RssAnon + VmSwap
    qint64 rssKiB = 0;
};

// Returns the number after the first line that starts with key, or 0 when no line matches or the
// text is not a number. For example, "VmRSS:\t  12345 kB" loses its key, simplifies to "12345 kB",
// and gives 12345. The key includes its colon, so a longer field name that shares the prefix does
// not match.
qint64 statusField(const QByteArray &status, const char *key)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).simplified().split(' ').value(0).toLongLong();
    return 0;
}

// Counts descriptors as the entries of /proc/self/fd and threads as the task directories. The
// three memory fields come from one read of /proc/self/status.
Figures measure()
{
    Figures f;
    f.descriptors =
        int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    f.threads = int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::Dirs).size());
    QFile file(QStringLiteral("/proc/self/status"));
    // If the status file cannot be opened, both memory fields stay 0, and any growth computed from
    // them is meaningless.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray status = file.readAll();
        f.privateKiB = statusField(status, "RssAnon:") + statusField(status, "VmSwap:");
        f.rssKiB = statusField(status, "VmRSS:");
    }
    return f;
}

// Takes figures in KiB and prints them in MiB, so one line of output serves each moment of the
// run.
void report(const char *moment, const Figures &f)
{
    std::printf("%-34s %6d fds %4d threads %9.2f MiB private %9.2f MiB resident\n", moment, f.descriptors, f.threads,
                f.privateKiB / 1024.0, f.rssKiB / 1024.0);
    std::fflush(stdout);
}

// Runs the event loop until the predicate holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The predicate is checked before the deadline, so one that already holds returns true even
    // with a zero timeout.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Events are processed for at most 20 ms at a time. The 1 ms sleep keeps an idle wait from
        // spinning a core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// The predicate never holds, so this only runs the event loop for ms milliseconds.
void runFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace

int main(int argc, char **argv)
{
    // Settings and caches of this run stay in a folder of their own.
    const PrivateTestHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvoret"));
    QCoreApplication::setApplicationName(QStringLiteral("Velquart T388"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Soak of the device link against the simulated processor."));
    parser.addHelpOption();
    const QCommandLineOption liveOption(QStringLiteral("live-seconds"), QStringLiteral("Time in Live."),
                                        QStringLiteral("N"), QStringLiteral("600"));
    const QCommandLineOption cyclesOption(QStringLiteral("cycles"), QStringLiteral("Connect/disconnect cycles."),
                                          QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption editOption(QStringLiteral("edit-interval-ms"), QStringLiteral("Time between edits."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    parser.addOptions({liveOption, cyclesOption, editOption});
    parser.process(app);
    // qMax turns negative or unparsable values (toInt gives 0) into 0. The edit interval stays at
    // least 1 ms, so nextEdit always moves forward.
    const int liveSeconds = qMax(0, parser.value(liveOption).toInt());
    const int cycles = qMax(0, parser.value(cyclesOption).toInt());
    const int editIntervalMs = qMax(1, parser.value(editOption).toInt());

    // Taken before the simulator starts; it is printed but not gated, since the gates compare with
    // the later baseline.
    const Figures cold = measure();

    t388sim::SimProcessor processor;
    t388sim::SimPty pty(&processor);
    QString error;
    if (!pty.start(&error)) {
        std::fprintf(stderr, "t388-soak: pseudo-terminal: %s\n", qPrintable(error));
        // Exit code 2 marks a set-up failure, kept apart from the 1 of a failed soak.
        return 2;
    }
    pty.exposeAsPort(QStringLiteral("COM7"));
    t388sim::SimHidOptions hidOptions;
    hidOptions.product = QStringLiteral("T388 DSP AUDIO");
    t388sim::SimHidDevice hid(&processor, hidOptions);
    if (!hid.start(&error)) {
        std::fprintf(stderr, "t388-soak: HID device: %s\n", qPrintable(error));
        return 2;
    }

    // The core objects wired as the program wires them.
    StudioEngine engine;
    T388Controller controller;
    T388DeviceManager manager(&controller);
    // Edits to the engine reach the controller, which emits frameReady. Memory read from the
    // device flows back into the engine.
    QObject::connect(&engine, &StudioEngine::stateEdited, &controller, &T388Controller::handleStateEdit);
    QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &engine, &StudioEngine::hydrateFromDeviceMemory);

    int statusLeftConnected = 0;
    bool inLive = false;
    // Any status change away from "connected" counts as a drop, but only while inLive is set, so
    // the deliberate disconnect after Live is not counted.
    QObject::connect(&manager, &T388DeviceManager::statusChanged, [&] {
        if (inLive && manager.status() != QLatin1String("connected"))
            ++statusLeftConnected;
    });
    qint64 framesSent = 0;
    QObject::connect(&controller, &T388Controller::frameReady,
                     [&](const QByteArray &, const QString &) { ++framesSent; });

    int failures = 0;
    // Sets the transport before connecting and allows 15 s. On failure it counts the failure and
    // disconnects, so the next attempt starts from a known state.
    auto connectOver = [&](const char *mode) {
        manager.setTransportMode(QLatin1String(mode));
        manager.connectDevice();
        if (!waitUntil([&] { return manager.status() == QLatin1String("connected"); }, 15000)) {
            std::fprintf(stderr, "t388-soak: connect over %s failed: status %s, %s\n", mode,
                         qPrintable(manager.status()), qPrintable(manager.lastError()));
            ++failures;
            manager.disconnectDevice();
            return false;
        }
        return true;
    };
    // The 5 s wait's result is ignored. A link that stays up shows in the next connect or in the
    // final figures.
    auto disconnect = [&] {
        manager.disconnectDevice();
        waitUntil([&] { return manager.status() == QLatin1String("disconnected"); }, 5000);
        // The simulator's own records of what it received would count as growth.
        processor.clearFrames();
        hid.clearOutputReports();
        // Gives queued events and deferred work 50 ms to finish before anything is measured.
        runFor(50);
    };

    report("start (before any link)", cold);
    // One link over each transport before the baseline, so allocations made on first use do not
    // count as growth.
    connectOver("bt");
    disconnect();
    connectOver("usb");
    disconnect();
    const Figures baseline = measure();
    report("baseline (after warm-up links)", baseline);

    // Live: heartbeats and a steady stream of edits.
    qint64 heartbeats = 0;
    qint64 framesReceived = 0;
    // Live is skipped when --live-seconds is 0 or the connect fails; connectOver has already
    // counted that failure.
    if (liveSeconds > 0 && connectOver("bt")) {
        const Figures liveStart = measure();
        report("live start", liveStart);
        inLive = true;
        // The fixed seed makes the same sequence of edits on every run.
        QRandomGenerator rng(388);
        QElapsedTimer clock;
        clock.start();
        qint64 nextEdit = 0;
        qint64 nextReport = 60000;
        int edit = 0;
        static const char *const sections[] = {"music", "micA", "main", "surround", "sub", "reverb"};
        while (clock.elapsed() < qint64(liveSeconds) * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (clock.elapsed() >= nextEdit) {
                // Adding the interval to the previous deadline, rather than to the current time,
                // lets edits catch up after a slow turn. With the default 20 ms over 600 s, that
                // makes about 30000 edits.
                nextEdit += editIntervalMs;
                // Five kinds of edit in rotation, so each kind gets a fifth of the stream.
                switch (edit++ % 5) {
                case 0:
                    engine.setMasterMusic(rng.bounded(0, 61));
                    break;
                case 1: {
                    EqBandModel *model = engine.bandModel(QLatin1String(sections[rng.bounded(6)]));
                    // Frequency is 20 to 19999, gain is -24.0 to 24.0, and the last value is 0.1
                    // to 30.0, all in tenths from integer draws.
                    model->setBand(rng.bounded(model->count()), 20 + rng.bounded(19980), rng.bounded(-240, 241) / 10.0,
                                   rng.bounded(1, 301) / 10.0);
                    break;
                }
                case 2:
                    engine.editDevicePath(QStringLiteral("outputs.main.lVolDb"), rng.bounded(-40, 1));
                    break;
                case 3:
                    engine.setMusicKey(rng.bounded(-7, 8));
                    break;
                default:
                    engine.editDevicePath(QStringLiteral("effects.echo.level"), rng.bounded(0, 101));
                    break;
                }
            }
            if (clock.elapsed() >= nextReport) {
                nextReport += 60000;
                // Frames are tallied and then cleared each minute, so the simulator's own record
                // does not show up as growth. The tally must come before clearFrames.
                heartbeats += processor.frames(0x1C).size();
                framesReceived += processor.frames().size();
                processor.clearFrames();
                const QByteArray label = QByteArray::number(clock.elapsed() / 60000) + " min in Live";
                report(label.constData(), measure());
            }
            // A short sleep so the Live loop does not hold a core at full load between events.
            QThread::usleep(500);
        }
        // Adds the frames since the last minute's report, which the loop did not reach.
        heartbeats += processor.frames(0x1C).size();
        framesReceived += processor.frames().size();
        inLive = false;
        const Figures liveEnd = measure();
        report("live end", liveEnd);
        std::printf("live: %d s, %d edits, %lld frames released, %lld frames received, %lld heartbeats, "
                    "%d drops of the link, status %s\n",
                    liveSeconds, edit, framesSent, framesReceived, heartbeats, statusLeftConnected,
                    qPrintable(manager.status()));
        // Needs at least one heartbeat per four seconds on average; 600 s requires 150.
        if (statusLeftConnected > 0 || manager.status() != QLatin1String("connected") || heartbeats < liveSeconds / 4) {
            std::fprintf(stderr, "t388-soak: the link did not stay live (%s)\n", qPrintable(manager.lastError()));
            ++failures;
        }
        disconnect();
    }

    const Figures afterLive = measure();
    report("after Live, disconnected", afterLive);

    QElapsedTimer cycleClock;
    cycleClock.start();
    for (int i = 1; i <= cycles; ++i) {
        connectOver("bt");
        disconnect();
        connectOver("usb");
        disconnect();
        // A figures line every 25 cycles, so growth can be seen while the run is still going.
        if (i % 25 == 0) {
            const QByteArray label = QByteArray::number(i) + " cycles";
            report(label.constData(), measure());
        }
    }
    std::printf("cycles: %d over Bluetooth serial and %d over USB HID in %.1f s, %d failed connects\n", cycles, cycles,
                cycleClock.elapsed() / 1000.0, failures);

    // A thread that has just been joined can stay a task of the process for a moment.
    waitUntil([&] { return measure().threads <= baseline.threads; }, 2000);
    const Figures end = measure();
    report("end, disconnected", end);
    // Converts KiB to MiB. A growth from 40960 to 49152 KiB is exactly 8.0 MiB and still passes,
    // since the check is <=.
    const double growthMiB = (end.privateKiB - baseline.privateKiB) / 1024.0;
    std::printf("growth over the baseline: %+d fds, %+d threads, %+.2f MiB private\n",
                end.descriptors - baseline.descriptors, end.threads - baseline.threads, growthMiB);
    // Descriptors and threads may not exceed the baseline at all. Memory is compared with the
    // figures after the warm-up links, not with the cold start.
    const bool gatesHeld =
        end.descriptors <= baseline.descriptors && end.threads <= baseline.threads && growthMiB <= 8.0;
    std::printf("%s\n", gatesHeld && failures == 0 ? "soak passed" : "soak FAILED");

    // The manager shuts down and the exposed ports are cleared before exit.
    manager.shutdown();
    t388sim::SimPty::clearExposedPorts();
    // Returns 0 only when the gates held and no connect or Live check failed.
    return gatesHeld && failures == 0 ? 0 : 1;
}
