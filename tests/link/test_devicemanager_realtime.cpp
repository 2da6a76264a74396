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
    QElapsedTimer t;
    t.start();
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "error", 6000));
    const qint64 took = t.elapsed();
    // 60 ms, a probe, 1350 ms, 120 ms, a probe, 1350 ms: 2880 ms.
    EXPECT_GE(took, early(2880));
    EXPECT_LT(took, 3600);
    EXPECT_EQ(manager.lastError(), "USB HID DSP AUDIO terbuka tetapi tidak menjawab heartbeat T388 0x1C.");
    EXPECT_EQ(sim.processor.frames(0x1C).size(), 2);
    std::cout << "[ info ] silent USB device failed after " << took << " ms\n";
}

TEST_F(DeviceManagerRealTime, HeartbeatEveryPeriodAndSilenceDropsTheLink)
{
    BtSim sim(QStringLiteral("COM3"));
    T388DeviceManager manager;
    Recorder rec(manager);
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", 5000));
    const qint64 connectedAt = rec.of("status").last().ms;

    // The processor falls silent right after it answered the first heartbeat.
    qint64 lastAnswer = -1;
    QObject::connect(&manager, &T388DeviceManager::logLine, &rec.context, [&](QString d, QString l, QString) {
        if (lastAnswer < 0 && d == "RX" && l == "RSP 0XE3") {
            lastAnswer = rec.clock.elapsed();
            t388sim::SimFaults silent;
            silent.silent = true;
            sim.processor.setFaults(silent);
        }
    });
    ASSERT_TRUE(waitForStatus(manager, "error", 20000));
    const qint64 failedAt = rec.clock.elapsed();

    const qint64 firstBeat = rec.logTime("TX", "Heartbeat 0x1C");
    EXPECT_GE(firstBeat - connectedAt, early(3200));
    EXPECT_LT(firstBeat - connectedAt, 3200 + 500);
    QList<qint64> beats;
    for (const Event &e : rec.of("log"))
        if (e.a == "TX" && e.b == "Heartbeat 0x1C")
            beats << e.ms;
    ASSERT_GE(beats.size(), 4);
    for (int i = 1; i < beats.size(); ++i)
        EXPECT_NEAR(double(beats.at(i) - beats.at(i - 1)), 3200.0, 300.0) << i;

    ASSERT_GE(lastAnswer, 0);
    const qint64 silence = failedAt - lastAnswer;
    EXPECT_GT(silence, 12000);
    EXPECT_LT(silence, 16000);
    EXPECT_EQ(manager.lastError(), "T388 heartbeat timeout; koneksi dilepas agar live write berhenti.");
    std::cout << "[ info ] heartbeat time-out " << silence << " ms after the last answer\n";
}
