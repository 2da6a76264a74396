// The start-up wiring against the simulated processor: the same function main uses
// connects the engine, the controller and the device manager.

#include "app/EngineSelfTest.h"
#include "app/StudioMain.h"
#include "link/test_devicemanager_harness.h"
#include "state/EqBandModel.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

using namespace devmgr_test;

namespace {

class WiringTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { resetEnvironment(patientTimings()); }
    void TearDown() override { restoreEnvironment(); }
};

} // namespace

TEST_P(WiringTest, ReadbackReachesTheEngineAndEditsReachTheProcessor)
{
    const bool usb = GetParam();
    std::unique_ptr<BtSim> bt;
    std::unique_ptr<UsbSim> hid;
    t388sim::SimProcessor *processor = nullptr;
    if (usb) {
        hid = std::make_unique<UsbSim>();
        processor = &hid->processor;
    } else {
        bt = std::make_unique<BtSim>(QStringLiteral("COM5"));
        processor = &bt->processor;
    }
    ASSERT_TRUE(processor->setActiveMemory(engineFixtureImage()));

    StudioEngine engine;
    T388Controller controller;
    T388DeviceManager manager(&controller);
    wireCoreObjects(engine, controller, manager);
    if (usb)
        manager.setTransportMode(QStringLiteral("usb"));

    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", 10000)) << manager.lastError().toStdString();

    // The readback went through the controller to the engine.
    EXPECT_TRUE(engine.deviceStateReady());
    EXPECT_DOUBLE_EQ(engine.masterMusic(), 61);
    EXPECT_DOUBLE_EQ(engine.hpfHz(), 80);
    EXPECT_EQ(engine.deviceState().value("presetName").toString(), "KARAOKE ARTIST");
    EXPECT_TRUE(controller.liveEnabled());

    // A band edit leaves the engine as a state edit, the controller turns it into an EQ
    // band frame and the device manager delivers it.
    processor->clearFrames();
    engine.musicEqBands()->setBand(2, 1000, 3.0, 2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !processor->frames(0x03).isEmpty(); }, 3000));
    const t388sim::SimFrame frame = processor->frames(0x03).first();
    EXPECT_TRUE(frame.checksumOk);
    EXPECT_EQ(frame.transport, usb ? t388sim::SimTransport::Hid : t388sim::SimTransport::Serial);

    manager.disconnectDevice();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, WiringTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Usb" : "Bluetooth"; });
