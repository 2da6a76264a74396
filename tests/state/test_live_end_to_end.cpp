// A StudioEngine edit travels through the live controller and the device manager to the
// simulated processor, over the Bluetooth serial link and over USB HID, wired as at start-up.

#include "../link/test_devicemanager_harness.h"
#include "ControllerHarness.h"

#include "link/Frames.h"
#include "link/LinkTimings.h"
#include "link/LiveFrames.h"
#include "link/T388DeviceManager.h"
#include "link/sys/SerialDevice.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace statefixtures;

namespace {

// The processor's memory: the hydration fixture with the music crossover scalar set.
QByteArray deviceImage()
{
    QByteArray image = hydrationFixtureImage();
    writeDeviceByte(image, 35, 50);
    return image;
}

// One processor behind either front end.
struct Sim
{
    explicit Sim(bool usb)
    {
        processor.setActiveMemory(deviceImage());
        QString error;
        if (usb) {
            t388sim::SimHidOptions options;
            options.product = QStringLiteral("T388 DSP AUDIO");
            hid = std::make_unique<t388sim::SimHidDevice>(&processor, options);
            EXPECT_TRUE(hid->start(&error)) << error.toStdString();
        } else {
            pty = std::make_unique<t388sim::SimPty>(&processor);
            EXPECT_TRUE(pty->start(&error)) << error.toStdString();
            pty->exposeAsPort(QStringLiteral("COM7"));
        }
    }

    t388sim::SimProcessor processor;
    std::unique_ptr<t388sim::SimPty> pty;
    std::unique_ptr<t388sim::SimHidDevice> hid;
};

// The three core objects, created and wired in start-up order.
struct Studio
{
    Studio()
    {
        QObject::connect(&engine, &StudioEngine::stateEdited, &controller, &T388Controller::handleStateEdit);
        QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &engine,
                         &StudioEngine::hydrateFromDeviceMemory);
        QObject::connect(&manager, &T388DeviceManager::logLine, &engine,
                         [this](const QString &direction, const QString &label, const QString &) {
                             if (direction == QLatin1String("TX"))
                                 txLabels << label;
                         });
    }

    StudioEngine engine;
    T388Controller controller;
    T388DeviceManager manager{&controller};
    QStringList txLabels;
};

class LiveEndToEnd : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { devmgr_test::resetEnvironment(devmgr_test::patientTimings()); }
    void TearDown() override { devmgr_test::restoreEnvironment(); }
};

// The frame as the processor sees it on the wire of this transport.
QByteArray onTheWire(const QByteArray &frame, bool usb)
{
    return usb ? widenFrameLength(frame) : frame;
}

// The live frames the processor received, heartbeats left out.
QList<QByteArray> liveFrames(const t388sim::SimProcessor &processor)
{
    QList<QByteArray> out;
    for (const t388sim::SimFrame &f : processor.frames())
        if (f.command != 0x1C)
            out << f.raw;
    return out;
}

bool waitForLiveFrames(const t388sim::SimProcessor &processor, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return liveFrames(processor).size() >= count; }, timeoutMs);
}

} // namespace

TEST_P(LiveEndToEnd, EngineEditsReachTheProcessorAsExactFrames)
{
    const bool usb = GetParam();
    Sim sim(usb);
    Studio studio;
    if (usb)
        studio.manager.setTransportMode(QStringLiteral("usb"));
    studio.manager.connectDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return studio.manager.connected(); }, devmgr_test::kPatientConnectWaitMs))
        << studio.manager.lastError().toStdString();

    // The readback reached the controller and the engine; live writing is on.
    EXPECT_TRUE(studio.controller.liveEnabled());
    EXPECT_TRUE(studio.controller.deviceReadbackReady());
    EXPECT_EQ(studio.controller.topMusic().topMusicVol, 61);
    EXPECT_TRUE(studio.engine.deviceStateReady());
    EXPECT_DOUBLE_EQ(studio.engine.masterFx(), 49);
    EXPECT_DOUBLE_EQ(studio.engine.micAEqBands()->get(0).value("frequency").toDouble(), 125);

    // Each edit leaves as soon as it is made when its table is idle.
    sim.processor.clearFrames();
    studio.txLabels.clear();
    studio.engine.musicEqBands()->setBand(2, 400, -6, 2);
    ASSERT_TRUE(waitForLiveFrames(sim.processor, 1, 3000)) << studio.txLabels.join(" / ").toStdString();
    studio.engine.setHpfHz(95);
    ASSERT_TRUE(waitForLiveFrames(sim.processor, 2, 3000));
    QTest::qWait(70);
    studio.engine.setMasterFx(100);
    ASSERT_TRUE(waitForLiveFrames(sim.processor, 3, 3000));
    QTest::qWait(70);
    studio.engine.editDevicePath(QStringLiteral("outputs.surround.lDelayMs"), 3.5);
    ASSERT_TRUE(waitForLiveFrames(sim.processor, 4, 3000));

    const QList<QByteArray> expected{
        hexFrame("AA09030202900114803C602F"), // music band 3
        hexFrame("AA061102025F003254"),       // music high-pass with the scalar of address 35
        hexFrame("AA0309541B85"),             // top effect, clamped to 84, init level from the scalars
    };
    const QList<QByteArray> got = liveFrames(sim.processor);
    ASSERT_EQ(got.size(), 4);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got.at(i).toHex(' ').toUpper(), onTheWire(expected.at(i), usb).toHex(' ').toUpper()) << i;
    // The surround block: the readback's 35 bytes with the new delay of 4 ms at block bytes 16, 17.
    QByteArray block = deviceImage().mid(56 - 8, 35);
    block[16] = char(4);
    block[17] = char(0);
    block[18] = char(19);
    block[19] = char(0);
    const QByteArray surround = buildFrame(QByteArray::fromHex("250E02") + block);
    EXPECT_EQ(got.at(3).toHex(' ').toUpper(), onTheWire(surround, usb).toHex(' ').toUpper());
    for (const t388sim::SimFrame &f : sim.processor.frames())
        EXPECT_TRUE(f.checksumOk);

    EXPECT_EQ(studio.txLabels,
              QStringList({"music EQ B3 · 400Hz -6.0dB Q2.0", "music HPF · 95Hz · HP Butter 12",
                           "Top Effect · system.topEffectVol", "Output surround · outputs.surround.lDelayMs"}));

    // A drag coalesces: many edits of one band in a window reach the processor as few frames,
    // the last one carrying the final values.
    sim.processor.clearFrames();
    for (int i = 0; i < 30; ++i) {
        studio.engine.musicEqBands()->setBand(0, 100 + i, 0, 1.0);
        QTest::qWait(2);
    }
    EqBand last;
    last.frequency = 129;
    const QByteArray finalFrame = onTheWire(buildEqBandFrame(QStringLiteral("music"), 0, last), usb);
    // The final flush leaves at most 45 ms after the last edit; a loaded machine may take longer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<QByteArray> frames = liveFrames(sim.processor);
            return !frames.isEmpty() && frames.last() == finalFrame;
        },
        3000));
    const QList<QByteArray> drag = liveFrames(sim.processor);
    ASSERT_GE(drag.size(), 1);
    EXPECT_LT(drag.size(), 30);
    EXPECT_EQ(drag.last(), finalFrame);

    // A disconnect switches live off and clears the controller; the engine keeps its map.
    studio.manager.disconnectDevice();
    EXPECT_FALSE(studio.controller.liveEnabled());
    EXPECT_FALSE(studio.controller.deviceReadbackReady());
    EXPECT_TRUE(studio.controller.crossoverRecords().isEmpty());
    EXPECT_TRUE(studio.engine.deviceStateReady());
    sim.processor.clearFrames();
    studio.engine.setMasterFx(10);
    QTest::qWait(100);
    EXPECT_TRUE(liveFrames(sim.processor).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Transports, LiveEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("UsbHid") : std::string("BluetoothSerial");
                         });
