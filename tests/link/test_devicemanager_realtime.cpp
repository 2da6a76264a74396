// The device manager at its real timing against the simulated processor: the few
// behaviours whose point is the time they take.

#include "test_devicemanager_harness.h"

#include <iostream>

using namespace devmgr_test;

namespace {

class DeviceManagerRealTime : public ::testing::Test
{
protected:
    void SetUp() override { resetEnvironment(LinkTimings()); }
    void TearDown() override { restoreEnvironment(); }
};

} // namespace

TEST_F(DeviceManagerRealTime, BluetoothConnectWithinFiveSeconds)
{
    BtSim sim(QStringLiteral("COM5"));
    T388DeviceManager manager;
    Recorder rec(manager);
    QElapsedTimer t;
    t.start();
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", 5000)) << manager.lastError().toStdString();
    const qint64 took = t.elapsed();
    // At least the first probe delay and the sixteen pauses between read blocks.
    EXPECT_GE(took, 250 + 16 * 35);
    EXPECT_LT(took, 5000);
    EXPECT_EQ(manager.portLabel(), QStringLiteral("COM5 · Bluetooth SPP · LIVE"));
    std::cout << "[ info ] Bluetooth connect-to-Live " << took << " ms\n";
}

TEST_F(DeviceManagerRealTime, SilentUsbDeviceFailsAfterTwoProbes)
{
    UsbSim sim;
    t388sim::SimFaults silent;
    silent.silent = true;
    sim.processor.setFaults(silent);
    T388DeviceManager manager;
    manager.setTransportMode("usb");
    Recorder rec(manager);
    manager.connectDevice();
    ASSERT_TRUE(runUntilStatus(manager, "error", 6000 + kLateTimerMs));
    // 60 ms, a probe, 1350 ms, 120 ms, a probe, 1350 ms: 2880 ms, from the connect to the
    // failure as the manager announced them.
    const QList<Event> status = rec.of("status");
    const qint64 took = status.last().ms - status.first().ms;
    const qint64 firstProbe = rec.logTime("TX", "Probe heartbeat 1");
    const qint64 secondProbe = rec.logTime("TX", "Probe heartbeat 2");
    EXPECT_GE(firstProbe - status.first().ms, early(60));
    EXPECT_GE(secondProbe - firstProbe, early(1350) + early(120));
    EXPECT_GE(rec.logTime("ERR", "device error") - secondProbe, early(1350));
    EXPECT_LT(took, 2880 + kLateTimerMs);
    EXPECT_EQ(manager.lastError(), "USB HID DSP AUDIO terbuka tetapi tidak menjawab heartbeat T388 0x1C.");
    EXPECT_EQ(sim.processor.frames(0x1C).size(), 2);
    std::cout << "[ info ] silent USB device failed after " << took << " ms\n";
}

TEST_F(DeviceManagerRealTime, HeartbeatEveryPeriodAndSilenceDropsTheLink)
{
    BtSim sim(QStringLiteral("COM3"));
    T388DeviceManager manager;
    Recorder rec(manager);
    DueTicks due(rec, 3200);
    manager.connectDevice();
    ASSERT_TRUE(runUntilStatus(manager, "connected", 5000));
    const qint64 connectedAt = rec.of("status").last().ms;

    // The processor falls silent right after it answered the first heartbeat.
    t388sim::SimFaults silent;
    silent.silent = true;
    faultAfterTheFirstHeartbeatAnswer(rec, sim.processor, silent);
    ASSERT_TRUE(runUntilStatus(manager, "error", 20000 + kLateTimerMs));

    // Every time below is the manager's own: when it logged its frames and the drop.
    const QList<qint64> beats = logTimesOf(rec, "TX", "Heartbeat 0x1C");
    ASSERT_GE(beats.size(), 4);
    EXPECT_LT(beats.first() - connectedAt, 3200 + kLateTimerMs);

    const SilenceDrop drop = silenceDrop(rec);
    // Every heartbeat and the drop, on the timer's period.
    expectHeartbeatPeriod(drop.ticks, due, connectedAt, 3200);
    expectDroppedOnTheFirstTickPastTheSilence(drop, connectedAt, 12000, 3200);
    EXPECT_EQ(manager.lastError(), "T388 heartbeat timeout; koneksi dilepas agar live write berhenti.");
    std::cout << "[ info ] heartbeat time-out " << drop.droppedAt - drop.lastAnswer
              << " ms after the last answer; gaps between the ticks " << gapsText(drop.ticks)
              << " ms, from their due ticks " << dueOffsetsText(drop.ticks, due.times()) << " ms\n";
}
