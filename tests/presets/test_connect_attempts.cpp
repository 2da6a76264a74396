// The connect attempts' own report: an attempt whose fault cannot come about fails, and says
// which fault did not come about, so a test built on them never passes on an attempt that
// ended some other way.

#include "ConnectAttempts.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>

using namespace presetops_test;
using connect_attempts::Attempt;
using connect_attempts::Ending;
using ::testing::HasSubstr;

namespace {

// Hangs the line up as the processor reads the readback's second request: the link is gone
// before the request on which an attempt hangs it up, and before a readback could hydrate the
// engine.
void hangUpOnTheSecondReadRequest(SimulatedProcessor &sim, T388DeviceManager &, QObject *context, bool &done)
{
    QObject::connect(&sim.processor(), &t388sim::SimProcessor::frameReceived, context,
                     [&sim, &done](const t388sim::SimFrame &frame) {
                         if (!done && frame.command == T388Command::ReadBlock
                             && sim.processor().frames(T388Command::ReadBlock).size() == 2) {
                             done = true;
                             sim.frontEnd().hangUp();
                         }
                     });
}

// Ends the connect as the processor reads its first probe: the scan is over before the
// attempt's cancel.
void endTheConnectOnTheFirstProbe(SimulatedProcessor &sim, T388DeviceManager &manager, QObject *context, bool &done)
{
    QObject::connect(&sim.processor(), &t388sim::SimProcessor::frameReceived, context,
                     [&manager, &done](const t388sim::SimFrame &frame) {
                         if (!done && frame.command == T388Command::Heartbeat
                             && manager.status() == QLatin1String("connecting")) {
                             done = true;
                             manager.disconnectDevice();
                         }
                     });
}

} // namespace

TEST_F(PresetManagerTest, AnAttemptWhoseFaultDidNotComeAboutFailsAndNamesTheFault)
{
    const struct
    {
        Attempt attempt;
        // The test's own fault, which keeps the attempt's from coming about.
        std::function<void(SimulatedProcessor &, T388DeviceManager &, QObject *, bool &)> before;
        std::string report;
        std::string endedAs; // how the link ended, as the report also says
    } cases[] = {
        {{"BluetoothDroppedMidReadback", Link::Bluetooth, Ending::DroppedMidReadback},
         hangUpOnTheSecondReadRequest,
         "the line was not hung up: the processor read 2 of the readback's requests, the drop was due on request 4",
         "error"},
        {{"UsbDroppedMidReadback", Link::Usb, Ending::DroppedMidReadback},
         hangUpOnTheSecondReadRequest,
         "the line was not hung up: the processor read 2 of the readback's requests, the drop was due on request 4",
         "error"},
        {{"HydratedThenDroppedBeforeConnected", Link::Usb, Ending::HydratedThenDropped},
         hangUpOnTheSecondReadRequest,
         "no readback hydrated the engine, so nothing dropped the link in it",
         "error"},
        {{"CancelledWhileScanning", Link::Bluetooth, Ending::CancelledWhileScanning},
         endTheConnectOnTheFirstProbe,
         "the scan was over before the cancel",
         "disconnected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attempt.name);
        resetEnvironment(patientTimings()); // the link the case before chose is not kept
        SimulatedProcessor sim(c.attempt.link);
        Rig rig(c.attempt.link);
        bool done = false;
        QObject context; // made after what its connections use, so they end first
        c.before(sim, rig.manager, &context, done);
        const ::testing::AssertionResult result =
            connect_attempts::runAttempt(c.attempt, rig.manager, &sim, kConnectWaitMs);
        const std::string report = result.message();
        ASSERT_TRUE(done) << "the test's own fault did not come about, so the attempt's could: " << report;
        if (result) {
            ADD_FAILURE() << "the attempt passed although its fault did not come about";
            continue;
        }
        EXPECT_THAT(report, HasSubstr(c.report)) << "the report does not name the fault that did not come about";
        EXPECT_THAT(report, HasSubstr("the link ended \"" + c.endedAs + '"'));
    }
}
