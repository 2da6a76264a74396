// The device manager against the simulated processor, over a pseudo-terminal standing in
// for a Bluetooth COM port and over a fake hidraw device, with every link timer scaled
// down to a fifth so the whole file runs in seconds.

#include "test_devicemanager_harness.h"

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/ResponseParser.h"
#include "state/T388Controller.h"

#include <QSettings>

#include <iostream>

using namespace devmgr_test;
using t388sim::SimFaults;
using Stage = T388DeviceManager::LinkStage;

namespace {

const LinkTimings kT = LinkTimings().scaled(0.2);
// Generous upper bound for a whole scaled connect (probe, handshake, 17 reads), which a
// loaded machine may stretch many times over.
constexpr int kConnectWaitMs = 20000;

const QString kNotFound = QStringLiteral(
    "T388 Bluetooth tidak ditemukan. Pastikan ZEM_BT sudah paired di Windows dan port SPP tidak sedang dipakai "
    "aplikasi lain.");

QByteArray patternedImage()
{
    QByteArray image(kActiveMemorySize, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + 3) & 0xFF);
    return image;
}

class DeviceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { resetEnvironment(kT); }
    void TearDown() override { restoreEnvironment(); }
};

// The expected log of a whole readback: 17 requests, each answered.
QStringList readbackLogLines()
{
    QStringList lines;
    for (int offset = 0; offset < 939; offset += 58) {
        lines << QStringLiteral("TX Read 0x%1 len %2").arg(offset, 4, 16, QLatin1Char('0')).arg(qMin(58, 939 - offset));
        lines << QStringLiteral("RX RSP 0XBF");
    }
    return lines;
}

} // namespace

// ---- successful connects ----------------------------------------------------------------

TEST_F(DeviceManagerTest, BluetoothConnectReachesLiveWithTheWholeImage)
{
    BtSim sim(QStringLiteral("COM7"));
    sim.processor.setActiveMemory(patternedImage());
    T388DeviceManager manager;
    Recorder rec(manager);
    EXPECT_EQ(manager.transportMode(), "bt");
    EXPECT_EQ(manager.portLabel(), "No device");

    manager.connectDevice();
    // The program's own kind of event loop, so the pauses of the readback are its own.
    ASSERT_TRUE(runEventLoopUntil([&] { return manager.status() == "connected"; }, kConnectWaitMs))
        << manager.lastError().toStdString();

    QStringList expected{"SYS status", "TX Probe heartbeat 1", "RX RSP 0XE3",
                         "SYS status", "TX Handshake 0x3F",    "RX RSP 0XC0"};
    expected << readbackLogLines() << "SYS status"
             << "SYS device sync complete";
    const QStringList lines = rec.logLines();
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_EQ(rec.of("status").size(), 3);
    EXPECT_EQ(rec.of("status").at(0).a, "connecting");
    EXPECT_EQ(rec.of("status").at(1).a, "syncing");
    EXPECT_EQ(rec.of("status").at(2).a, "connected");
    const QList<Event> logs = rec.of("log");
    const auto sync =
        std::find_if(logs.begin(), logs.end(), [](const Event &e) { return e.b == "device sync complete"; });
    ASSERT_NE(sync, logs.end());
    EXPECT_EQ(sync->c, "939 bytes loaded into native editor");
    // The heartbeat probe goes out as the plain command frame.
    EXPECT_EQ(logs.at(1).c, "AA 01 1C E3");

    // Scalars first, then the whole image, both while still syncing and before live is on.
    const QStringList trace = rec.trace();
    const int scalars = trace.indexOf("scalars:64");
    const int memory = trace.indexOf("memory:939");
    const int live = trace.indexOf("live:on");
    const int connected = trace.indexOf("status:connected");
    ASSERT_GE(scalars, 0);
    EXPECT_LT(scalars, memory);
    EXPECT_LT(memory, live);
    EXPECT_LT(live, connected);
    EXPECT_EQ(rec.of("memory").at(0).bytes, sim.processor.activeMemory());
    EXPECT_EQ(rec.of("scalars").at(0).bytes, sim.processor.activeMemory().left(64));

    EXPECT_EQ(manager.portLabel(), QStringLiteral("COM7 · Bluetooth SPP · LIVE"));
    EXPECT_TRUE(manager.connected());
    EXPECT_TRUE(manager.liveEnabled());
    EXPECT_EQ(manager.linkStage(), Stage::Live);
    EXPECT_TRUE(manager.lastError().isEmpty());
    EXPECT_EQ(QSettings().value("t388/lastBtPort").toString(), "COM7");

    // Progress labels on the way, the reading label showing the offset before each block.
    QStringList labels;
    for (const Event &e : rec.of("label"))
        labels << e.a;
    EXPECT_EQ(labels.first(), QStringLiteral("Scanning COM7 · 1/1"));
    EXPECT_TRUE(labels.contains(QStringLiteral("COM7 · handshake")));
    EXPECT_TRUE(labels.contains(QStringLiteral("COM7 · reading ZEM 0/939")));
    EXPECT_TRUE(labels.contains(QStringLiteral("COM7 · reading ZEM 928/939")));

    // Read requests over Bluetooth carry the transport byte 99; the last one is 11 bytes at 0x03A0.
    const QList<t388sim::SimFrame> reads = sim.processor.frames(0x40);
    ASSERT_EQ(reads.size(), 17);
    EXPECT_EQ(reads.first().raw, buildReadBlockFrame(0, 58, 99));
    EXPECT_EQ(reads.last().raw, buildReadBlockFrame(928, 11, 99));
    // Each read request follows the answer to the one before after the pause between blocks.
    expectPausesAfterAnswers(rec, readbackLogLines(), kT.readBlockPauseMs);
}

TEST_F(DeviceManagerTest, UsbConnectReachesLiveWithTheWholeImage)
{
    UsbSim sim;
    sim.processor.setActiveMemory(patternedImage());
    T388DeviceManager manager;
    manager.setTransportMode("usb");
    Recorder rec(manager);

    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs)) << manager.lastError().toStdString();

    QStringList expected{"SYS status", "TX Probe heartbeat 1", "RX RSP 0XE3",
                         "SYS status", "TX Handshake 0x3F",    "RX RSP 0XC0"};
    expected << readbackLogLines() << "SYS status"
             << "SYS device sync complete";
    EXPECT_EQ(rec.logLines().mid(0, expected.size()), expected);
    EXPECT_EQ(rec.of("memory").at(0).bytes, sim.processor.activeMemory());
    EXPECT_LT(rec.trace().indexOf("scalars:64"), rec.trace().indexOf("memory:939"));
    EXPECT_EQ(manager.portLabel(), QStringLiteral("T388 DSP AUDIO · USB HID · LIVE"));
    EXPECT_EQ(rec.of("label").first().a, QStringLiteral("T388 DSP AUDIO · 10C4:0321"));

    // The TX log shows the HID command frame (16-bit length), as it goes on the wire.
    const QList<Event> logs = rec.of("log");
    EXPECT_EQ(logs.at(1).c, "AA 01 00 1C E3");
    // Read requests over USB carry the transport byte 0.
    const QList<t388sim::SimFrame> reads = sim.processor.frames(0x40);
    ASSERT_EQ(reads.size(), 17);
    EXPECT_EQ(reads.first().raw, widenFrameLength(buildReadBlockFrame(0, 58, 0)));
    EXPECT_EQ(reads.last().raw, widenFrameLength(buildReadBlockFrame(928, 11, 0)));
    // A USB link does not touch the stored Bluetooth port.
    EXPECT_FALSE(QSettings().contains("t388/lastBtPort"));
}

TEST_F(DeviceManagerTest, UsbLabelFallsBackWithoutProductString)
{
    t388sim::SimHidOptions options;
    options.product.reset();
    UsbSim sim(options);
    T388DeviceManager manager;
    manager.setTransportMode("usb");
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs)) << manager.lastError().toStdString();
    EXPECT_TRUE(manager.portLabel().endsWith(QStringLiteral(" · USB HID · LIVE")));
}

TEST_F(DeviceManagerTest, HeartbeatsKeepTheLinkInLive)
{
    BtSim sim(QStringLiteral("COM4"));
    T388DeviceManager manager;
    Recorder rec(manager);
    DueTicks due(rec, kT.heartbeatIntervalMs);
    manager.connectDevice();
    ASSERT_TRUE(runUntilStatus(manager, "connected", kConnectWaitMs));
    const qint64 connectedAt = rec.of("status").last().ms;

    // Until the manager, on its own clock, sent a heartbeat a silence limit and an interval
    // after the link came up: without the answers it would have dropped the link by then.
    const auto beats = [&] { return logTimesOf(rec, "TX", "Heartbeat 0x1C"); };
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            const QList<qint64> sent = beats();
            return sent.size() >= 4 && sent.last() - connectedAt > kT.heartbeatSilenceMs + kT.heartbeatIntervalMs;
        },
        kT.heartbeatSilenceMs + 2 * kT.heartbeatIntervalMs + kLateTimerMs))
        << manager.status().toStdString() << ' ' << manager.lastError().toStdString();
    EXPECT_EQ(manager.status(), "connected");
    EXPECT_EQ(rec.of("error").size(), 0);
    expectHeartbeatPeriod(beats(), due, connectedAt, kT.heartbeatIntervalMs);
    std::cout << "[ info ] heartbeat gaps " << gapsText(beats()) << " ms (interval " << kT.heartbeatIntervalMs
              << " ms); from their due ticks " << dueOffsetsText(beats(), due.times()) << " ms\n";
}

// ---- probing ----------------------------------------------------------------------------

TEST_F(DeviceManagerTest, LastGoodPortIsProbedFirstWithLongerDelayAndExtraProbe)
{
    BtSim com3(QStringLiteral("COM3"));
    BtSim com5(QStringLiteral("COM5"));
    BtSim com7(QStringLiteral("COM7"));
    SimFaults silent;
    silent.silent = true;
    for (BtSim *s : {&com3, &com5, &com7})
        s->processor.setFaults(silent);
    QSettings().setValue("t388/lastBtPort", "com7"); // read upper-cased
    // The last good port's first probe waits longer than the others' by more than a timer
    // may run late on a loaded machine, so the two delays cannot be taken for each other.
    LinkTimings timings = kT;
    timings.btLastPortFirstProbeMs = kT.btFirstProbeMs + kLateTimerMs;
    setLinkTimingsForTesting(timings);

    T388DeviceManager manager;
    Recorder rec(manager);
    manager.connectDevice();
    ASSERT_TRUE(runUntilStatus(manager, "error", 20000));

    QStringList scanning;
    for (const Event &e : rec.of("label"))
        if (e.a.startsWith("Scanning"))
            scanning << e.a;
    EXPECT_EQ(scanning, (QStringList{QStringLiteral("Scanning COM7 · 1/3"), QStringLiteral("Scanning COM3 · 2/3"),
                                     QStringLiteral("Scanning COM5 · 3/3")}));
    EXPECT_EQ(framesOnceRead(com7.processor, 0x1C, 4).size(), 4);
    EXPECT_EQ(framesOnceRead(com3.processor, 0x1C, 3).size(), 3);
    EXPECT_EQ(framesOnceRead(com5.processor, 0x1C, 3).size(), 3);
    EXPECT_EQ(manager.lastError(), kNotFound);
    EXPECT_EQ(manager.portLabel(), "T388 BT not found");
    EXPECT_EQ(manager.linkStage(), Stage::Idle);

    // The first probe follows the opening of the last good port after its own delay, on the
    // others after the ordinary one; probes of one port are an answer time plus the probe
    // pause apart.
    const QList<Event> labels = rec.of("label");
    auto labelTime = [&](const QString &text) {
        for (const Event &e : labels)
            if (e.a == text)
                return e.ms;
        return qint64(-1);
    };
    const QList<Event> logs = rec.of("log");
    QList<qint64> probeTimes;
    for (const Event &e : logs)
        if (e.a == "TX" && e.b.startsWith("Probe heartbeat"))
            probeTimes << e.ms;
    ASSERT_EQ(probeTimes.size(), 10);
    const qint64 firstCom7 = probeTimes.at(0) - labelTime(QStringLiteral("Scanning COM7 · 1/3"));
    const qint64 firstCom3 = probeTimes.at(4) - labelTime(QStringLiteral("Scanning COM3 · 2/3"));
    EXPECT_GE(firstCom7, early(timings.btLastPortFirstProbeMs));
    EXPECT_LT(firstCom7, timings.btLastPortFirstProbeMs + kLateTimerMs);
    EXPECT_GE(firstCom3, early(timings.btFirstProbeMs));
    EXPECT_LT(firstCom3, early(timings.btLastPortFirstProbeMs));
    EXPECT_GE(probeTimes.at(1) - probeTimes.at(0), early(kT.probeAnswerMs + kT.btNextProbeMs));
    EXPECT_EQ(rec.logLabels("TX").mid(0, 4),
              (QStringList{"Probe heartbeat 1", "Probe heartbeat 2", "Probe heartbeat 3", "Probe heartbeat 4"}));
}

TEST_F(DeviceManagerTest, PortOrderTable)
{
    struct Case
    {
        const char *stored;
        QStringList ports;
        QStringList expectedOrder;
    };
    const QList<Case> cases{
        {"COM9", {"COM3", "COM5"}, {"COM3", "COM5"}}, // not listed: order kept
        {"COM3", {"COM3", "COM5"}, {"COM3", "COM5"}}, // already first
        {"COM5", {"COM3", "COM5", "COM7"}, {"COM5", "COM3", "COM7"}},
        {"", {"COM3", "COM5"}, {"COM3", "COM5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        resetEnvironment(LinkTimings().scaled(0.05));
        // Every port fails to open, so the whole order is walked at once.
        QList<t388sys::SerialPortEntry> table;
        for (const QString &p : c.ports)
            table.append({p, QStringLiteral("/nonexistent/%1").arg(p)});
        t388sys::setSerialPortsForTesting(table);
        QSettings().setValue("t388/lastBtPort", QString::fromLatin1(c.stored));
        T388DeviceManager manager;
        Recorder rec(manager);
        manager.connectDevice();
        ASSERT_TRUE(waitForStatus(manager, "error", 3000));
        QStringList order;
        for (const Event &e : rec.of("label"))
            if (e.a.startsWith("Scanning"))
                order << e.a.section(' ', 1, 1);
        EXPECT_EQ(order, c.expectedOrder);
        // Ports that cannot be opened leave no error text on the way, only the final one.
        EXPECT_EQ(rec.of("error").size(), 1);
        EXPECT_EQ(manager.lastError(), kNotFound);
        EXPECT_EQ(manager.portLabel(), "T388 BT not found");
    }
}

TEST_F(DeviceManagerTest, SilentAndUnopenablePortsAreSkipped)
{
    BtSim com3(QStringLiteral("COM3"));
    BtSim com6(QStringLiteral("COM6"));
    SimFaults silent;
    silent.silent = true;
    com3.processor.setFaults(silent);
    QList<t388sys::SerialPortEntry> table{
        {"COM3", com3.pty.slavePath()}, {"COM4", "/nonexistent/ttyX"}, {"COM6", com6.pty.slavePath()}};
    t388sys::setSerialPortsForTesting(table);

    T388DeviceManager manager;
    Recorder rec(manager);
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs)) << manager.lastError().toStdString();
    EXPECT_EQ(com3.processor.frames(0x1C).size(), 3);
    EXPECT_EQ(manager.portLabel(), QStringLiteral("COM6 · Bluetooth SPP · LIVE"));
    EXPECT_EQ(rec.of("error").size(), 0);
    EXPECT_EQ(QSettings().value("t388/lastBtPort").toString(), "COM6");
    const QStringList statuses{rec.of("status").at(0).a, rec.of("status").at(1).a, rec.of("status").at(2).a};
    EXPECT_EQ(statuses, (QStringList{"connecting", "syncing", "connected"}));
}

TEST_F(DeviceManagerTest, NoPortsAtAll)
{
    T388DeviceManager manager;
    Recorder rec(manager);
    manager.connectDevice();
    EXPECT_EQ(manager.status(), "error");
    EXPECT_EQ(manager.lastError(), "Tidak ada COM port Windows yang tersedia untuk Bluetooth SPP.");
    EXPECT_EQ(manager.portLabel(), "No BT COM port");
    EXPECT_EQ(manager.linkStage(), Stage::Idle);
    EXPECT_TRUE(rec.logLines().contains("ERR device error"));
}

TEST_F(DeviceManagerTest, BadChecksumProbeAnswerIsLoggedButNotFollowed)
{
    BtSim sim(QStringLiteral("COM3"));
    SimFaults faults;
    faults.badChecksum = true;
    sim.processor.setFaults(faults);
    T388DeviceManager manager;
    Recorder rec(manager);
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "error", 5000));
    EXPECT_TRUE(rec.logLabels("RX").contains("RSP 0XE3 BAD-CS"));
    EXPECT_FALSE(rec.logLabels("TX").contains("Handshake 0x3F"));
    EXPECT_EQ(sim.processor.frames(0x1C).size(), 3);
    EXPECT_EQ(manager.lastError(), kNotFound);
    EXPECT_FALSE(manager.lastRx().isEmpty()); // the bad frame is still shown
}

TEST_F(DeviceManagerTest, UsbDeviceNotFoundAndSilentDevice)
{
    {
        t388sim::SimHidOptions other = UsbSim::defaultOptions();
        other.vendorId = 0x1234;
        UsbSim sim(other);
        T388DeviceManager manager;
        manager.setTransportMode("usb");
        manager.connectDevice();
        EXPECT_EQ(manager.status(), "error");
        EXPECT_EQ(manager.lastError(), "USB HID DSP AUDIO 10C4:0321 NOT FOUND");
        EXPECT_EQ(manager.portLabel(), "USB HID DSP AUDIO not found");
        EXPECT_EQ(manager.linkStage(), Stage::Idle);
    }
    {
        UsbSim sim;
        SimFaults silent;
        silent.silent = true;
        sim.processor.setFaults(silent);
        T388DeviceManager manager;
        manager.setTransportMode("usb");
        Recorder rec(manager);
        manager.connectDevice();
        ASSERT_TRUE(runUntilStatus(manager, "error", 5000 + kLateTimerMs));
        EXPECT_EQ(manager.lastError(), "USB HID DSP AUDIO terbuka tetapi tidak menjawab heartbeat T388 0x1C.");
        EXPECT_EQ(manager.portLabel(), QStringLiteral("T388 DSP AUDIO · 10C4:0321")); // unchanged
        EXPECT_EQ(framesOnceRead(sim.processor, 0x1C, 2).size(), 2);
        const qint64 expected = kT.usbFirstProbeMs + 2 * kT.probeAnswerMs + kT.usbNextProbeMs;
        const qint64 took = rec.of("status").last().ms - rec.of("status").first().ms;
        EXPECT_GE(took, early(expected));
        EXPECT_LT(took, expected + kLateTimerMs);
    }
}

// ---- handshake and readback faults ------------------------------------------------------

TEST_F(DeviceManagerTest, UnansweredHandshakeStillLeadsToTheReadback)
{
    BtSim sim(QStringLiteral("COM3"));
    SimFaults faults;
    faults.dropAnswer = 2; // the probe is answered, the handshake is not
    sim.processor.setFaults(faults);
    T388DeviceManager manager;
    Recorder rec(manager);
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs)) << manager.lastError().toStdString();
    EXPECT_FALSE(rec.logLabels("RX").contains("RSP 0XC0"));
    const qint64 handshake = rec.logTime("TX", "Handshake 0x3F");
    const qint64 firstRead = rec.logTime("TX", "Read 0x0000 len 58");
    EXPECT_GE(firstRead - handshake, early(kT.handshakeAnswerMs));
    EXPECT_EQ(rec.of("memory").at(0).bytes, sim.processor.activeMemory());
}

TEST_F(DeviceManagerTest, ReadbackFailuresCarryTheirTexts)
{
    struct Case
    {
        const char *name;
        std::function<void(t388sim::SimProcessor &)> arm;
        QString error;
        QString label; // port label left behind
    };
    const QList<Case> cases{
        {"short second block",
         [](t388sim::SimProcessor &p) {
             // From the first read request on, answers lack 18 bytes: the second block is short.
             QObject::connect(&p, &t388sim::SimProcessor::frameReceived, &p, [&p](const t388sim::SimFrame &f) {
                 if (f.command == 0x40 && p.frames(0x40).size() == 1) {
                     SimFaults faults;
                     faults.shortReadBytes = 18;
                     p.setFaults(faults);
                 }
             });
         },
         QStringLiteral("T388 readback block 0x003a terlalu pendek: 40/58 byte."),
         QStringLiteral("COM3 · reading ZEM 58/939")},
        {"duplicate answer in the pause",
         [](t388sim::SimProcessor &p) {
             SimFaults faults;
             faults.duplicateAnswers = true;
             p.setFaults(faults);
         },
         QStringLiteral("T388 readback block 0x003a terlalu pendek: 58/0 byte."),
         QStringLiteral("COM3 · reading ZEM 0/939")},
        {"second read unanswered",
         [](t388sim::SimProcessor &p) {
             SimFaults faults;
             faults.dropAnswer = 4; // probe, handshake, first read answered
             p.setFaults(faults);
         },
         QStringLiteral("Timeout membaca active memory T388 di 0x003a. LIVE tetap OFF agar state device tidak "
                        "tertimpa."),
         QStringLiteral("COM3 · reading ZEM 58/939")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetEnvironment(kT);
        BtSim sim(QStringLiteral("COM3"));
        c.arm(sim.processor);
        T388DeviceManager manager;
        Recorder rec(manager);
        manager.connectDevice();
        ASSERT_TRUE(waitForStatus(manager, "error", kConnectWaitMs));
        EXPECT_EQ(manager.lastError(), c.error);
        EXPECT_EQ(manager.portLabel(), c.label);
        EXPECT_FALSE(manager.liveEnabled());
        EXPECT_EQ(manager.linkStage(), Stage::Idle);
        EXPECT_TRUE(rec.of("memory").isEmpty());
        // The failure's order: the text (and its ERR line), the drop (muted), then the status.
        const QStringList trace = rec.trace();
        const int err = trace.indexOf("log:ERR:device error");
        const int muted = trace.lastIndexOf("muted:off");
        const int status = trace.indexOf("status:error");
        EXPECT_GE(err, 0);
        EXPECT_LT(err, muted);
        EXPECT_LT(muted, status);
        // Nothing more goes out after the drop.
        const int frames = sim.processor.frames().size();
        QTest::qWait(kT.readBlockAnswerMs);
        EXPECT_EQ(sim.processor.frames().size(), frames);
    }
}

TEST_F(DeviceManagerTest, SeveralResponsesInOneDeliveryAreTakenInOrder)
{
    BtSim sim(QStringLiteral("COM3"));
    SimFaults faults;
    faults.dropAnswer = 2; // the simulator leaves the handshake to us
    sim.processor.setFaults(faults);
    T388DeviceManager manager;
    Recorder rec(manager);
    const QByteArray block(64, char(0x5A)); // six bytes more than the first request asks for
    QObject::connect(
        &sim.processor, &t388sim::SimProcessor::frameReceived, &sim.processor, [&](const t388sim::SimFrame &f) {
            if (f.command == 0x3F) {
                // A handshake answer and the first block in one piece; the
                // simulator keeps quiet until that first request has passed.
                SimFaults quiet;
                quiet.silent = true;
                sim.processor.setFaults(quiet);
                sim.pty.sendRaw(buildResponseFrame(0xC0, QByteArray(1, '\0')) + buildResponseFrame(0xBF, block));
            } else if (f.command == 0x40 && sim.processor.frames(0x40).size() == 1) {
                sim.processor.setFaults(SimFaults());
            }
        });
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs)) << manager.lastError().toStdString();
    const QStringList lines = rec.logLines();
    const int handshake = lines.indexOf("TX Handshake 0x3F");
    EXPECT_EQ(lines.mid(handshake, 5), (QStringList{"TX Handshake 0x3F", "RX RSP 0XC0", "TX Read 0x0000 len 58",
                                                    "RX RSP 0XBF", "TX Read 0x003a len 58"}));
    // The longer answer is cut to the 58 bytes asked for; the rest comes from the device.
    const QByteArray image = rec.of("memory").at(0).bytes;
    EXPECT_EQ(image.left(58), QByteArray(58, char(0x5A)));
    EXPECT_EQ(image.mid(58), sim.processor.activeMemory().mid(58));
}

// ---- Live -------------------------------------------------------------------------------

// Only a valid answer restarts the silence clock: a processor that falls silent and one
// whose answers all carry a bad checksum are dropped alike.
TEST_F(DeviceManagerTest, HeartbeatSilenceDropsTheLink)
{
    for (const bool badChecksums : {false, true}) {
        SCOPED_TRACE(badChecksums ? "answers with bad checksums" : "silent");
        BtSim sim(QStringLiteral("COM3"));
        T388DeviceManager manager;
        Recorder rec(manager);
        DueTicks due(rec, kT.heartbeatIntervalMs);
        manager.connectDevice();
        ASSERT_TRUE(runUntilStatus(manager, "connected", kConnectWaitMs));
        const qint64 connectedAt = rec.of("status").last().ms;
        SimFaults faults;
        faults.silent = !badChecksums;
        faults.badChecksum = badChecksums;
        faultAfterTheFirstHeartbeatAnswer(rec, sim.processor, faults);

        ASSERT_TRUE(
            runUntilStatus(manager, "error", kT.heartbeatSilenceMs + 3 * kT.heartbeatIntervalMs + kLateTimerMs));
        // Dropped on the first tick after the limit, counted from the last valid answer.
        const SilenceDrop drop = silenceDrop(rec);
        expectDroppedOnTheFirstTickPastTheSilence(drop, connectedAt, kT.heartbeatSilenceMs, kT.heartbeatIntervalMs);
        // The heartbeats and the drop keep the timer's period.
        expectHeartbeatPeriod(drop.ticks, due, connectedAt, kT.heartbeatIntervalMs);
        if (badChecksums) {
            EXPECT_GE(drop.badAnswers, 2) << "the heartbeats were answered all along, only never validly";
        }
        std::cout << "[ info ] " << (badChecksums ? "bad checksums" : "silent") << ": dropped "
                  << drop.droppedAt - drop.lastAnswer << " ms after the last valid answer, "
                  << drop.droppedAt - drop.lastBeat << " ms after the last heartbeat; gaps between the ticks "
                  << gapsText(drop.ticks) << " ms, from their due ticks " << dueOffsetsText(drop.ticks, due.times())
                  << " ms\n";
        EXPECT_EQ(manager.lastError(), "T388 heartbeat timeout; koneksi dilepas agar live write berhenti.");
        EXPECT_FALSE(manager.liveEnabled());
        EXPECT_EQ(manager.linkStage(), Stage::Idle);
        // The port label keeps the last progress step.
        EXPECT_EQ(manager.portLabel(), QStringLiteral("COM3 · Bluetooth SPP · LIVE"));
        const QStringList trace = rec.trace();
        EXPECT_LT(trace.lastIndexOf("log:ERR:device error"), trace.lastIndexOf("live:off"));
        EXPECT_LT(trace.lastIndexOf("live:off"), trace.lastIndexOf("muted:off"));
        EXPECT_LT(trace.lastIndexOf("muted:off"), trace.lastIndexOf("status:error"));
    }
}

// A line that stops taking bytes while live frames are queued: the first write runs out its
// bound and drops the link; the frames behind it must not hold up the next connect.
TEST_F(DeviceManagerTest, ConnectAfterAStalledLineDoesNotWaitForQueuedFrames)
{
    constexpr int kQueuedFrames = 10;
    constexpr qint64 kOneWriteBoundMs = 900;
    BtSim sim(QStringLiteral("COM3"));
    T388DeviceManager manager;
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
    sim.pty.setReadingPaused(true);
    // Each frame alone is more than the line holds while nobody reads it.
    for (int i = 0; i < kQueuedFrames; ++i)
        manager.sendLiveFrame(QByteArray(64 * 1024, char(0x20 + i)), QStringLiteral("Bulk %1").arg(i));
    ASSERT_TRUE(waitForStatus(manager, "error", 5000));
    EXPECT_TRUE(manager.lastError().startsWith("Serial write failed on COM3")) << manager.lastError().toStdString();

    QElapsedTimer blocked;
    blocked.start();
    manager.connectDevice();
    const qint64 took = blocked.elapsed();
    std::cout << "[ info ] connect after " << kQueuedFrames << " live frames on a stalled line blocked " << took
              << " ms\n";
    EXPECT_LT(took, 2 * kOneWriteBoundMs);
    EXPECT_EQ(manager.status(), "connecting");
}

TEST_F(DeviceManagerTest, HangUpInLiveFailsWithTheTransportText)
{
    {
        BtSim sim(QStringLiteral("COM3"));
        T388DeviceManager manager;
        manager.connectDevice();
        ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
        sim.pty.hangUp();
        ASSERT_TRUE(waitForStatus(manager, "error", 3000));
        EXPECT_TRUE(manager.lastError().startsWith("Serial ")) << manager.lastError().toStdString();
        EXPECT_FALSE(manager.liveEnabled());
        EXPECT_FALSE(manager.transport().isOpen());
    }
    {
        UsbSim sim;
        T388DeviceManager manager;
        manager.setTransportMode("usb");
        manager.connectDevice();
        ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
        sim.hid.hangUp();
        ASSERT_TRUE(waitForStatus(manager, "error", 3000));
        EXPECT_TRUE(manager.lastError().startsWith("USB HID ")) << manager.lastError().toStdString();
        EXPECT_FALSE(manager.transport().isOpen());
    }
}

TEST_F(DeviceManagerTest, HangUpWhileProbing)
{
    SimFaults silent;
    silent.silent = true;
    // A probe's answer time longer than a timer may run late on a loaded machine: moving on
    // by it cannot be taken for moving on by the transport error.
    LinkTimings timings = kT;
    timings.probeAnswerMs = kT.probeAnswerMs + kLateTimerMs;
    setLinkTimingsForTesting(timings);
    {
        // A COM port that goes away while probed is no failure: the next port is tried.
        BtSim com3(QStringLiteral("COM3"));
        BtSim com4(QStringLiteral("COM4"));
        com3.processor.setFaults(silent);
        T388DeviceManager manager;
        Recorder rec(manager);
        QObject::connect(&com3.processor, &t388sim::SimProcessor::frameReceived, &com3.processor,
                         [&] { com3.pty.hangUp(); });
        manager.connectDevice();
        ASSERT_TRUE(runUntilStatus(manager, "connected", kConnectWaitMs)) << manager.lastError().toStdString();
        EXPECT_EQ(manager.portLabel(), QStringLiteral("COM4 · Bluetooth SPP · LIVE"));
        EXPECT_EQ(com3.processor.frames(0x1C).size(), 1);
        EXPECT_TRUE(rec.of("error").isEmpty());
        // Moved on by the transport error, not by the probe's answer time.
        qint64 scanning4 = -1;
        for (const Event &e : rec.of("label"))
            if (e.a == QStringLiteral("Scanning COM4 · 2/2"))
                scanning4 = e.ms;
        EXPECT_LT(scanning4 - rec.logTime("TX", "Probe heartbeat 1"), early(timings.probeAnswerMs));
    }
    {
        // The USB device going away while probed fails with the transport's text.
        UsbSim sim;
        sim.processor.setFaults(silent);
        T388DeviceManager manager;
        manager.setTransportMode("usb");
        QObject::connect(&sim.processor, &t388sim::SimProcessor::frameReceived, &sim.processor,
                         [&] { sim.hid.hangUp(); });
        manager.connectDevice();
        // Within one answer time, where failing for want of answers takes two: the
        // transport's error ended it.
        ASSERT_TRUE(runUntilStatus(manager, "error", timings.probeAnswerMs));
        EXPECT_TRUE(manager.lastError().startsWith("USB HID ")) << manager.lastError().toStdString();
        EXPECT_EQ(manager.linkStage(), Stage::Idle);
    }
}

TEST_F(DeviceManagerTest, LiveFramesMuteAndPlayerKeysOnlyWhileConnectedAndLive)
{
    BtSim sim(QStringLiteral("COM3"));
    T388DeviceManager manager;
    Recorder rec(manager);
    const QByteArray frame = buildFrame(QByteArray::fromHex("03090A14"));

    // Not connected: nothing is sent and nothing logged.
    manager.sendLiveFrame(frame, "Top effect");
    manager.toggleMute();
    manager.sendPlayerCommand("playPause");
    EXPECT_TRUE(rec.logLines().isEmpty());
    EXPECT_FALSE(manager.muted());

    // While syncing (inside the readback signals) live frames are still dropped.
    int sentWhileSyncing = -1;
    QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &manager, [&] {
        const int before = rec.logLabels("TX").size();
        manager.sendLiveFrame(frame, "Top effect");
        manager.toggleMute();
        manager.sendPlayerCommand("rewind");
        sentWhileSyncing = rec.logLabels("TX").size() - before;
    });
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
    EXPECT_EQ(sentWhileSyncing, 0);
    sim.processor.clearFrames();
    rec.clear();

    manager.sendLiveFrame(frame, "Top effect");
    manager.sendLiveFrame(QByteArray(), "empty"); // dropped
    manager.sendPlayerCommand("playPause");
    manager.toggleMute();
    EXPECT_TRUE(manager.muted());
    manager.toggleMute();
    EXPECT_FALSE(manager.muted());
    EXPECT_EQ(rec.logLabels("TX"), (QStringList{"Top effect", "Player playPause", "Mute ON", "Mute OFF"}));
    EXPECT_EQ(rec.of("muted").size(), 2);
    ASSERT_TRUE(sim.processor.waitForFrames(4, 2000));
    QList<QByteArray> raws;
    for (const t388sim::SimFrame &f : sim.processor.frames())
        if (f.command != 0x1C)
            raws << f.raw;
    EXPECT_EQ(raws, (QList<QByteArray>{frame, QByteArray::fromHex("AA03060205F0"), QByteArray::fromHex("AA03150100E7"),
                                       QByteArray::fromHex("AA03150000E8")}));
    EXPECT_EQ(manager.lastTx(), "AA 03 15 00 00 E8");

    // Live switched off by the preset side: live frames stop, player keys still go.
    manager.setLiveEnabled(false);
    rec.clear();
    manager.sendLiveFrame(frame, "Top effect");
    manager.sendPlayerCommand("forward");
    EXPECT_EQ(rec.logLabels("TX"), QStringList{"Player forward"});

    // Disconnected: muted is cleared (signalled) and nothing is sent any more.
    manager.setLiveEnabled(true);
    manager.toggleMute();
    ASSERT_TRUE(manager.muted());
    manager.disconnectDevice();
    EXPECT_FALSE(manager.muted());
    rec.clear();
    manager.sendLiveFrame(frame, "Top effect");
    manager.toggleMute();
    EXPECT_TRUE(rec.logLabels("TX").isEmpty());
}

// ---- user actions -----------------------------------------------------------------------

TEST_F(DeviceManagerTest, ToggleConnectionInEveryStatus)
{
    BtSim sim(QStringLiteral("COM3"));
    T388DeviceManager manager;

    // disconnected -> connects
    manager.toggleConnection();
    EXPECT_EQ(manager.status(), "connecting");
    // connecting -> disconnects
    manager.toggleConnection();
    EXPECT_EQ(manager.status(), "disconnected");
    EXPECT_EQ(manager.portLabel(), "No device");
    EXPECT_FALSE(manager.transport().isOpen());

    // syncing -> disconnects
    manager.toggleConnection();
    ASSERT_TRUE(waitForStatus(manager, "syncing", kConnectWaitMs));
    manager.toggleConnection();
    EXPECT_EQ(manager.status(), "disconnected");
    EXPECT_EQ(manager.linkStage(), Stage::Idle);

    // connected -> disconnects
    manager.toggleConnection();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
    manager.toggleConnection();
    EXPECT_EQ(manager.status(), "disconnected");
    EXPECT_FALSE(manager.liveEnabled());

    // error -> connects, clearing the error
    sim.pty.hangUp();
    manager.toggleConnection();
    ASSERT_TRUE(waitForStatus(manager, "error", 5000));
    ASSERT_FALSE(manager.lastError().isEmpty());
    BtSim again(QStringLiteral("COM3"));
    manager.toggleConnection();
    EXPECT_EQ(manager.status(), "connecting");
    EXPECT_TRUE(manager.lastError().isEmpty());
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));

    // Nothing of the dropped attempts leaks into the link that made it.
    EXPECT_EQ(again.processor.frames(0x3F).size(), 1);
}

TEST_F(DeviceManagerTest, ConnectWhileConnectedStartsAfresh)
{
    BtSim sim(QStringLiteral("COM3"));
    T388DeviceManager manager;
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
    manager.toggleMute();
    ASSERT_TRUE(manager.muted());
    Recorder rec(manager);
    manager.connectDevice();
    EXPECT_EQ(rec.trace().mid(0, 3), (QStringList{"live:off", "muted:off", "status:connecting"}));
    EXPECT_FALSE(manager.muted());
    EXPECT_TRUE(manager.lastError().isEmpty());
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
    EXPECT_EQ(rec.of("memory").size(), 1);
}

TEST_F(DeviceManagerTest, TransportModeSettingAndSwitch)
{
    struct Stored
    {
        const char *stored;
        const char *mode;
    };
    for (const Stored &s : {Stored{"USB", "usb"}, Stored{" usb", "bt"}, Stored{"bt", "bt"}, Stored{"serial", "bt"}}) {
        QSettings().setValue("t388/transportMode", QString::fromLatin1(s.stored));
        T388DeviceManager manager;
        EXPECT_EQ(manager.transportMode(), QString::fromLatin1(s.mode)) << s.stored;
    }
    QSettings().remove("t388/transportMode");

    T388DeviceManager manager;
    QSignalSpy changed(&manager, &T388DeviceManager::transportModeChanged);
    manager.setTransportMode("bt"); // the current mode: nothing at all
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(QSettings().contains("t388/transportMode"));
    manager.setTransportMode(" USB ");
    EXPECT_EQ(manager.transportMode(), "usb");
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(QSettings().value("t388/transportMode").toString(), "usb");
    manager.setTransportMode("serial");
    EXPECT_EQ(manager.transportMode(), "bt");
    EXPECT_EQ(QSettings().value("t388/transportMode").toString(), "bt");

    // A change while in "error" disconnects first.
    manager.connectDevice(); // no ports: error
    ASSERT_EQ(manager.status(), "error");
    ASSERT_FALSE(manager.lastError().isEmpty());
    manager.setTransportMode("usb");
    EXPECT_EQ(manager.status(), "disconnected");
    EXPECT_TRUE(manager.lastError().isEmpty());
    EXPECT_EQ(manager.portLabel(), "No device");
    EXPECT_EQ(manager.transportMode(), "usb");
}

TEST_F(DeviceManagerTest, StoredLastPortIsUpperCased)
{
    BtSim com3(QStringLiteral("COM3"));
    BtSim com5(QStringLiteral("COM5"));
    QSettings().setValue("t388/lastBtPort", "com5");
    T388DeviceManager manager;
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
    EXPECT_EQ(manager.portLabel(), QStringLiteral("COM5 · Bluetooth SPP · LIVE"));
    EXPECT_TRUE(com3.processor.frames().isEmpty());
}

TEST_F(DeviceManagerTest, TransportErrorInIdleChangesNothing)
{
    T388DeviceManager manager;
    Recorder rec(manager);
    emit manager.transport().errorOccurred("Serial read failed: Input/output error");
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_EQ(manager.status(), "disconnected");
}

// ---- mends ------------------------------------------------------------------------------

TEST_F(DeviceManagerTest, StaleZeroDelayPortRetryDoesNotRunInANewAttempt)
{
    BtSim com4(QStringLiteral("COM4"));
    t388sys::setSerialPortsForTesting(
        QList<t388sys::SerialPortEntry>{{"COM3", "/nonexistent/ttyX"}, {"COM4", com4.pty.slavePath()}});
    T388DeviceManager manager;
    Recorder rec(manager);
    // Both connects fail to open COM3 and schedule a retry before the event loop runs;
    // only the second attempt's retry may move on, to COM4.
    manager.connectDevice();
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs)) << manager.lastError().toStdString();
    EXPECT_EQ(manager.portLabel(), QStringLiteral("COM4 · Bluetooth SPP · LIVE"));
    EXPECT_TRUE(rec.of("error").isEmpty());

    // A retry pending at a disconnect does nothing afterwards.
    manager.connectDevice(); // drops the link, retries COM3 ...
    manager.disconnectDevice();
    QTest::qWait(200);
    EXPECT_EQ(manager.status(), "disconnected");
    EXPECT_FALSE(manager.transport().isOpen());
}

TEST_F(DeviceManagerTest, ReadbackReceiverThatDropsTheLinkIsRespected)
{
    BtSim sim(QStringLiteral("COM3"));
    T388DeviceManager manager;
    Recorder rec(manager);
    QObject::connect(&manager, &T388DeviceManager::deviceScalarsReady, &manager, [&] { manager.disconnectDevice(); });
    manager.connectDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.of("scalars").isEmpty(); }, kConnectWaitMs));
    QTest::qWait(kT.heartbeatIntervalMs * 2);
    EXPECT_EQ(manager.status(), "disconnected");
    EXPECT_FALSE(manager.liveEnabled());
    EXPECT_EQ(manager.portLabel(), "No device");
    EXPECT_FALSE(rec.logLabels("SYS").contains("device sync complete"));
    EXPECT_TRUE(sim.processor.frames(0x1C).size() == 1); // the probe only, no heartbeat
    EXPECT_FALSE(QSettings().contains("t388/lastBtPort"));
}

// ---- shut-down --------------------------------------------------------------------------

TEST_F(DeviceManagerTest, ShutdownInTheMiddleOfAReadbackJoinsTheWorker)
{
    for (const bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "usb" : "bt");
        std::unique_ptr<BtSim> bt;
        std::unique_ptr<UsbSim> hid;
        if (usb)
            hid = std::make_unique<UsbSim>();
        else
            bt = std::make_unique<BtSim>(QStringLiteral("COM3"));
        auto manager = std::make_unique<T388DeviceManager>();
        manager->setTransportMode(usb ? "usb" : "bt");
        manager->connectDevice();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return manager->linkStage() == Stage::ReadingActiveMemory; }, kConnectWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager->portLabel().contains("reading ZEM 116"); }, kConnectWaitMs));
        Recorder rec(*manager);
        QElapsedTimer t;
        t.start();
        manager->shutdown();
        EXPECT_LT(t.elapsed(), 2000);
        EXPECT_FALSE(manager->transport().isOpen());
        EXPECT_EQ(manager->linkStage(), Stage::Idle);
        // Status, port label and error stay; no log line is written.
        EXPECT_EQ(manager->status(), "syncing");
        EXPECT_TRUE(rec.of("log").isEmpty());
        manager->shutdown(); // a second one does nothing
        QTest::qWait(kT.readBlockAnswerMs + 100);
        EXPECT_TRUE(rec.events.isEmpty());
        // After shut-down nothing can be opened again.
        manager->connectDevice();
        EXPECT_TRUE(waitForStatus(*manager, "error", 2000));
        EXPECT_EQ(manager->lastError(), usb ? "T388 transport worker is not running" : kNotFound);
        t.restart();
        manager.reset();
        EXPECT_LT(t.elapsed(), 2000);
    }
}

TEST_F(DeviceManagerTest, DestroyingWhileConnectedDoesNotHang)
{
    BtSim sim(QStringLiteral("COM3"));
    auto manager = std::make_unique<T388DeviceManager>();
    manager->connectDevice();
    ASSERT_TRUE(waitForStatus(*manager, "connected", kConnectWaitMs));
    QElapsedTimer t;
    t.start();
    manager.reset();
    EXPECT_LT(t.elapsed(), 2000);
    QTest::qWait(50); // posts of the dead link arrive nowhere
}

// ---- the live controller ----------------------------------------------------------------

TEST_F(DeviceManagerTest, ControllerFollowsTheLink)
{
    BtSim sim(QStringLiteral("COM3"));
    sim.processor.setActiveMemory(patternedImage());
    T388Controller controller;
    T388DeviceManager manager(&controller);
    Recorder rec(manager);

    // The readback reaches the controller while live is still off and the status "syncing".
    bool liveDuringReadback = true;
    QString statusDuringReadback;
    QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &rec.context, [&] {
        liveDuringReadback = controller.liveEnabled();
        statusDuringReadback = manager.status();
    });
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", kConnectWaitMs));
    EXPECT_FALSE(liveDuringReadback);
    EXPECT_EQ(statusDuringReadback, "syncing");
    EXPECT_TRUE(controller.liveEnabled());
    EXPECT_EQ(controller.deviceScalars(), sim.processor.activeMemory().left(64));
    EXPECT_TRUE(controller.deviceReadbackReady());

    // Frames of the controller go out as TX with their label.
    const QByteArray frame = buildFrame(QByteArray::fromHex("03090A14"));
    emit controller.frameReady(frame, QStringLiteral("Top effect"));
    EXPECT_EQ(rec.logLabels("TX").last(), "Top effect");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.processor.frames(0x09).isEmpty(); }, 2000));
    EXPECT_EQ(sim.processor.frames(0x09).first().raw, frame);

    // A failure switches the controller off and clears its device state.
    sim.pty.hangUp();
    ASSERT_TRUE(waitForStatus(manager, "error", 3000));
    EXPECT_FALSE(controller.liveEnabled());
    EXPECT_FALSE(controller.deviceReadbackReady());

    // After shut-down the controller's frames are no longer forwarded.
    manager.shutdown();
    rec.clear();
    emit controller.frameReady(frame, QStringLiteral("Top effect"));
    EXPECT_TRUE(rec.logLabels("TX").isEmpty());
}
