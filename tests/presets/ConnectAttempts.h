#pragma once

// The ways a connect attempt ends, for the tests of what a previewed preset file keeps through
// one: no port (or no USB device), a processor that never answers, the user cancelling while
// the ports are scanned, the line hung up in the middle of the readback, a readback that
// hydrates the engine and then loses the link before "connected", and a connect that
// succeeds. Shared by the device manager's tests and the whole-window ones.

#include "PresetManagerRig.h"
#include "presets/PresetEditSerializer.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace connect_attempts {

using devmgr_test::Link;
using devmgr_test::SimulatedProcessor;

enum class Ending { NoPort, NeverAnswers, CancelledWhileScanning, DroppedMidReadback, HydratedThenDropped, Connected };

// The read request (of the readback's 17) on which the line is hung up.
constexpr int kDropOnReadRequest = 4;

struct Attempt
{
    const char *name;
    Link link;
    Ending ending;

    bool hasProcessor() const { return ending != Ending::NoPort; }
    // A readback hydrated the engine: edit persistence into the preview has ended for good.
    bool hydrates() const { return ending == Ending::HydratedThenDropped || ending == Ending::Connected; }
    // The link got as far as the handshake ("syncing").
    bool syncs() const { return ending == Ending::DroppedMidReadback || hydrates(); }
    QString finalStatus() const
    {
        switch (ending) {
        case Ending::NoPort:
        case Ending::NeverAnswers:
        case Ending::DroppedMidReadback:
            return QStringLiteral("error");
        case Ending::CancelledWhileScanning:
        case Ending::HydratedThenDropped:
            return QStringLiteral("disconnected");
        case Ending::Connected:
            break;
        }
        return QStringLiteral("connected");
    }
};

inline const std::vector<Attempt> &attempts()
{
    static const std::vector<Attempt> all{
        {"NoBluetoothPort", Link::Bluetooth, Ending::NoPort},
        {"NoUsbDevice", Link::Usb, Ending::NoPort},
        {"UsbProcessorNeverAnswers", Link::Usb, Ending::NeverAnswers},
        {"BluetoothProcessorNeverAnswers", Link::Bluetooth, Ending::NeverAnswers},
        {"CancelledWhileScanning", Link::Bluetooth, Ending::CancelledWhileScanning},
        {"BluetoothDroppedMidReadback", Link::Bluetooth, Ending::DroppedMidReadback},
        {"UsbDroppedMidReadback", Link::Usb, Ending::DroppedMidReadback},
        {"HydratedThenDroppedBeforeConnected", Link::Usb, Ending::HydratedThenDropped},
        {"Connected", Link::Bluetooth, Ending::Connected},
    };
    return all;
}

// The preset file with the music key edited to key, as edit persistence writes it.
inline QByteArray withMusicKey(const QByteArray &file, int key)
{
    return serializeStateEdit(file, QStringLiteral("music.key"), key).bytes;
}

inline void PrintTo(const Attempt &attempt, std::ostream *out)
{
    *out << attempt.name;
}

inline std::string attemptName(const ::testing::TestParamInfo<Attempt> &info)
{
    return info.param.name;
}

// Connects over the manager (its transport already chosen; sim is the attempt's processor, or
// null when it has none) and waits until the attempt has ended as it should. A failure says
// plainly when the attempt's own fault did not come about (the line not hung up on the read
// request, no readback to drop the link in, the scan over before the cancel), else how the
// attempt ended instead. whileConnecting, when given, runs once the connect has started, while
// the status is still "connecting" (an attempt without a port has already ended by then and
// skips it).
inline ::testing::AssertionResult runAttempt(const Attempt &attempt, T388DeviceManager &manager,
                                             SimulatedProcessor *sim, int timeoutMs,
                                             const std::function<void()> &whileConnecting = {})
{
    QObject context;
    if (attempt.hasProcessor() != (sim != nullptr))
        return ::testing::AssertionFailure()
               << "the attempt " << attempt.name << " is run " << (sim ? "with" : "without") << " a processor";
    const auto linkState = [&manager] {
        return "the link ended \"" + manager.status().toStdString() + "\", last error \""
               + manager.lastError().toStdString() + "\"";
    };
    int hydrations = 0;
    QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &context, [&hydrations] { ++hydrations; });
    switch (attempt.ending) {
    case Ending::NeverAnswers:
    case Ending::CancelledWhileScanning: {
        t388sim::SimFaults silent;
        silent.silent = true;
        sim->processor().setFaults(silent);
        // A processor that never answers is given up after the probes' short time-out (from
        // here to the end of the test): nothing answered waits on it. The cancelled scan
        // keeps the patient one, so that it is still on when the cancel comes.
        if (attempt.ending == Ending::NeverAnswers) {
            LinkTimings timings = linkTimings();
            timings.probeAnswerMs = devmgr_test::scaledTimings().probeAnswerMs;
            setLinkTimingsForTesting(timings);
        }
        break;
    }
    case Ending::DroppedMidReadback:
        QObject::connect(&sim->processor(), &t388sim::SimProcessor::frameReceived, &context,
                         [sim](const t388sim::SimFrame &frame) {
                             if (frame.command == T388Command::ReadBlock
                                 && sim->processor().frames(T388Command::ReadBlock).size() == kDropOnReadRequest)
                                 sim->frontEnd().hangUp();
                         });
        break;
    case Ending::HydratedThenDropped:
        // A receiver of the readback drops the link: the engine is hydrated, "connected" never comes.
        QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &context,
                         [&manager] { manager.disconnectDevice(); });
        break;
    case Ending::NoPort:
    case Ending::Connected:
        break;
    }

    manager.connectDevice();
    if (manager.status() == QLatin1String("connecting") && whileConnecting)
        whileConnecting();
    if (attempt.ending == Ending::CancelledWhileScanning) {
        if (sim->waitForCommand(T388Command::Heartbeat, 1, timeoutMs).isEmpty())
            return ::testing::AssertionFailure()
                   << "no probe reached the processor, so there was no scan to cancel; " << linkState();
        if (manager.status() != QLatin1String("connecting"))
            return ::testing::AssertionFailure() << "the scan was over before the cancel; " << linkState();
        manager.toggleConnection(); // the connect key while it scans
    }
    // Until the link has settled, as it should or otherwise: no attempt passes through a
    // settled status on its way to its own.
    const auto settled = [&manager] {
        const QString status = manager.status();
        return status == QLatin1String("connected") || status == QLatin1String("disconnected")
               || status == QLatin1String("error");
    };
    const bool ended = QTest::qWaitFor(settled, timeoutMs) && manager.status() == attempt.finalStatus();
    if (attempt.ending == Ending::DroppedMidReadback) {
        const int reads = int(sim->processor().frames(T388Command::ReadBlock).size());
        if (reads < kDropOnReadRequest)
            return ::testing::AssertionFailure() << "the line was not hung up: the processor read " << reads
                                                 << " of the readback's requests, the drop was due on request "
                                                 << kDropOnReadRequest << "; " << linkState();
        if (reads > kDropOnReadRequest)
            return ::testing::AssertionFailure()
                   << "the readback went on after the hang-up on request " << kDropOnReadRequest << " (" << reads
                   << " requests read); " << linkState();
    }
    if (attempt.ending == Ending::HydratedThenDropped && hydrations == 0)
        return ::testing::AssertionFailure()
               << "no readback hydrated the engine, so nothing dropped the link in it; " << linkState();
    if (!ended)
        return ::testing::AssertionFailure()
               << "the attempt did not end \"" << attempt.finalStatus().toStdString() << "\"; " << linkState();
    return ::testing::AssertionSuccess();
}

} // namespace connect_attempts
