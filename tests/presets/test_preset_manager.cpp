// The preset manager's framework, Recall and Use Init Volume: the real device manager and
// preset manager against the simulated processor over both links, paced steps at a fifth.

#include "PresetManagerRig.h"

#include <QPointer>
#include <QSettings>

#include <iostream>

using namespace presetops_test;
using t388sim::SimFaults;
using t388sim::SimFrame;

namespace {

// Keeps the frames whose command byte equals command, in the order received.
QList<SimFrame> framesAfter(const QList<SimFrame> &frames, quint8 command)
{
    QList<SimFrame> out;
    for (const SimFrame &f : frames)
        if (f.command == command)
            out << f;
    return out;
}

} // namespace

// ---- creation and the relay -------------------------------------------------------------

TEST_F(PresetManagerTest, DeviceManagerCreatesThePresetManagerOnceAsItsChild)
{
    // A QPointer held outside the scope shows whether the preset manager is destroyed together
    // with its parent.
    QPointer<T388PresetManager> presets;
    {
        T388DeviceManager manager;
        // No preset manager exists until the presetManager property is first read.
        EXPECT_TRUE(manager.findChildren<T388PresetManager *>().isEmpty());
        // The first read creates the manager; later reads through presetManager() must return that
        // same object, and findChildren confirms there is only one.
        QObject *first = manager.property("presetManager").value<QObject *>();
        presets = qobject_cast<T388PresetManager *>(first);
        ASSERT_NE(presets, nullptr);
        EXPECT_EQ(presets->parent(), &manager);
        EXPECT_EQ(manager.presetManager(), first);
        EXPECT_EQ(manager.findChildren<T388PresetManager *>().size(), 1);
        EXPECT_FALSE(presets->connected());
        EXPECT_FALSE(presets->busy());
        EXPECT_EQ(presets->activeSlot(), 0);
        EXPECT_TRUE(presets->progress().isEmpty());
    }
    // The QPointer went null when the device manager's destructor deleted its child.
    EXPECT_TRUE(presets.isNull()) << "the preset manager ends with the device manager";
}

// Emitting activeMemoryReady is expected to feed the controller the way a connect readback does,
// without touching the link itself.
TEST_F(PresetManagerTest, RelayHandsAPresetImageOnLikeAConnect)
{
    T388Controller controller;
    T388DeviceManager manager(&controller);
    auto *presets = qobject_cast<T388PresetManager *>(manager.presetManager());
    Recorder rec(manager);
    // A 939-byte image whose byte i is i & 0xFF, so any shifted or truncated copy fails the
    // comparisons.
    QByteArray image(939, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i & 0xFF);

    emit presets->activeMemoryReady(image);
    // The relay sends the first 64 bytes as scalars before the whole 939-byte memory image.
    ASSERT_EQ(rec.trace(), (QStringList{"scalars:64", "memory:939"}));
    EXPECT_EQ(rec.of("scalars").at(0).bytes, image.left(64));
    EXPECT_EQ(rec.of("memory").at(0).bytes, image);
    // After the relay, the controller counts as having a device readback even though nothing was
    // ever connected.
    EXPECT_TRUE(controller.deviceReadbackReady());
    // Nothing else of the link changes.
    EXPECT_EQ(manager.status(), "disconnected");
    EXPECT_FALSE(manager.liveEnabled());
}

// With a null device manager, operations fail at once; only the use-init-volume preference is
// stored locally.
TEST_F(PresetManagerTest, WithoutADeviceManagerEveryRequestIsRefused)
{
    T388PresetManager presets(nullptr);
    OpRecorder ops(&presets);
    presets.recallMode(2);
    presets.saveCurrentToSlot(2);
    presets.setUseInitVolume(true); // offline: only the preference
    // The Save refusal text differs from Recall's: Permanent Save is offered only through USB HID.
    EXPECT_EQ(ops.failed, (QList<QPair<QString, QString>>{
                              {"Recall", kNotReady},
                              {"Save", "Permanent Save hanya diaktifkan melalui USB HID; capture native Store "
                                       "tersedia untuk USB."}}));
    EXPECT_FALSE(presets.busy());
    EXPECT_TRUE(presets.useInitVolume());
}

// connected follows the manager's link status, and usbStoreAvailable also needs the "usb"
// transport mode.
TEST_F(PresetManagerTest, ConnectedFollowsTheStatusAndUsbStoreTheTransportMode)
{
    T388DeviceManager manager;
    auto *presets = qobject_cast<T388PresetManager *>(manager.presetManager());
    OpRecorder ops(presets);
    // In the default transport mode the link is connected but USB store stays unavailable.
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    EXPECT_TRUE(presets->connected());
    EXPECT_FALSE(presets->usbStoreAvailable());
    EXPECT_EQ(ops.connectedChanges, 1);
    // A transport-mode change disconnects first and is announced too.
    manager.setTransportMode("usb");
    EXPECT_FALSE(presets->connected());
    // The mode switch itself drops the link, so the count rises by at least two from the one
    // announcement before.
    EXPECT_GE(ops.connectedChanges, 3);
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    // After reconnecting in "usb" mode, store becomes available.
    EXPECT_TRUE(presets->usbStoreAvailable());
}

// ---- the active slot --------------------------------------------------------------------

TEST_P(PresetManagerLinkTest, ConnectHandshakeSetsTheActiveSlotAndADropClearsIt)
{
    // The same test runs over Bluetooth and USB; the rig connects to a processor simulated on the
    // chosen link.
    SimulatedProcessor sim(GetParam());
    // The processor's slot index is 0-based and the manager reports 1-based slots, so index 6
    // appears as slot 7.
    sim.processor().setActiveSlot(6);
    Rig rig(GetParam());
    ASSERT_TRUE(rig.connectNow()) << rig.manager.lastError().toStdString();
    EXPECT_EQ(rig.presets->activeSlot(), 7);
    EXPECT_TRUE(rig.presets->connected());
    EXPECT_EQ(rig.presets->usbStoreAvailable(), GetParam() == Link::Usb);

    // A disconnect resets activeSlot to 0 and announces that single change.
    rig.manager.disconnectDevice();
    EXPECT_EQ(rig.presets->activeSlot(), 0);
    EXPECT_EQ(rig.ops.events, QStringList{"activeSlot:0"});
}

// ---- Recall -----------------------------------------------------------------------------

TEST_P(PresetManagerLinkTest, RecallSwitchesSlotResyncsAndResumesLive)
{
    // Full Recall on both links: the frames and pacing on the wire, the hand-off of the resynced
    // image, and the heartbeat restarting afterwards.
    const Link link = GetParam();
    SimulatedProcessor sim(link);
    Rig rig(link);
    ASSERT_TRUE(rig.connectNow()) << rig.manager.lastError().toStdString();
    // Slot index 2 is slot 3 in 1-based numbering, so recallMode(3) should bring this pattern into
    // the active memory.
    const QByteArray slot3 = patternedSlot(3);
    sim.processor().setSlot(2, slot3);
    sim.processor().clearFrames();
    // Precondition for the engine check below: the master music value must change only through the
    // resynced image.
    EXPECT_NE(rig.engine.masterMusic(), 13.0);

    // Live and the heartbeat stop at the start.
    QList<bool> liveDuring;
    // Records whether Live was on as each frame reached the processor; the first 19 entries must
    // all be false.
    QObject::connect(&sim.processor(), &t388sim::SimProcessor::frameReceived, &rig.ops.context,
                     [&](const SimFrame &) { liveDuring << rig.manager.liveEnabled(); });
    // Where the heartbeat is to start again: as Live comes back at the end, right before the
    // manager starts its timer (so no beat is measured shorter than it was), and when its beats
    // fall due from there on.
    const qint64 interval = linkTimings().heartbeatIntervalMs;
    // DueTicks is started from the moment Live returns, so each later heartbeat can be compared
    // with when it fell due.
    DueTicks due(rig.rec.clock, interval);
    qint64 restartedAt = -1;
    int heartbeatsBefore = 0;
    // Only the first time Live turns back on is recorded; restartedAt >= 0 guards against later
    // toggles.
    QObject::connect(&rig.manager, &T388DeviceManager::liveEnabledChanged, &rig.ops.context, [&] {
        if (!rig.manager.liveEnabled() || restartedAt >= 0)
            return;
        restartedAt = rig.rec.clock.elapsed();
        heartbeatsBefore = int(sim.processor().frames(0x1C).size());
        due.start();
    });
    // busy and recallBusy rise and Live drops synchronously, before the event loop runs.
    rig.presets->recallMode(3);
    EXPECT_TRUE(rig.presets->busy());
    EXPECT_TRUE(rig.presets->recallBusy());
    EXPECT_FALSE(rig.presets->storeBusy());
    EXPECT_FALSE(rig.manager.liveEnabled());
    ASSERT_TRUE(rig.waitForEnd());
    ASSERT_EQ(rig.ops.failed.size(), 0) << rig.ops.failed.first().second.toStdString();
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Recall", 3}}));

    // On the wire: recall, pause, refresh handshake, 17 reads at least the read pause apart.
    const LinkTimings &t = linkTimings();
    const QList<SimFrame> frames = sim.processor().frames();
    // 19 = one recall frame, one refresh handshake and 17 block reads.
    ASSERT_GE(frames.size(), 19);
    // The first two frames are the recall and the handshake, both with mask 3; onWire wraps a
    // frame for the chosen link.
    EXPECT_EQ(frames.at(0).raw, onWire(link, buildRecallFrame(3, 3)));
    EXPECT_EQ(frames.at(1).raw, onWire(link, buildRefreshHandshakeFrame(3)));
    // The recall gets no answer, so the wait before the handshake is a fixed pause measured
    // between the two TX log lines.
    expectPauseBetween(rig.rec, "TX Recall slot 3 · mask 0x03", "TX Recall refresh handshake · mask 0x03",
                       t.presetRecallPauseMs);
    const QList<SimFrame> reads = framesAfter(frames, 0x40);
    // 939 bytes in blocks of 58 need 17 reads: 16 full blocks cover 928 bytes and the last reads
    // the remaining 11.
    ASSERT_EQ(reads.size(), 17);
    // The read frames carry a link-dependent byte: 0 on USB, 99 on Bluetooth.
    const int transportByte = link == Link::Usb ? 0 : 99;
    for (int i = 0; i < reads.size(); ++i)
        EXPECT_EQ(reads.at(i).raw, onWire(link, buildReadBlockFrame(58 * i, qMin(58, 939 - 58 * i), transportByte)))
            << i;
    QStringList readLines;
    for (const QString &label : readbackTxLabels())
        readLines << "TX " + label << QStringLiteral("RX RSP 0XBF");
    // Each read request follows the previous answer (RSP 0XBF) by at least the read pause.
    expectPausesAfterAnswers(rig.rec, readLines, t.presetReadBlockPauseMs);
    // Live stays off through the whole operation, from the recall frame to the last read.
    for (bool live : liveDuring.mid(0, 19))
        EXPECT_FALSE(live);
    // No heartbeat (command 0x1C) appears among the first 19 frames.
    EXPECT_TRUE(framesAfter(frames.mid(0, 19), 0x1C).isEmpty()) << "no heartbeat during the operation";

    // Log labels and progress texts in order.
    QStringList tx{"Recall slot 3 · mask 0x03", "Recall refresh handshake · mask 0x03"};
    tx << readbackTxLabels();
    EXPECT_EQ(rig.rec.logLabels("TX").mid(0, tx.size()), tx);
    QStringList progress{"Recall slot 3 · switching device mode", "Recall · slot 3 refresh handshake"};
    // Progress runs from the mode switch through the handshake and each read to the final resync
    // message.
    progress << readbackProgress("Recall") << "Recall slot 3 · 939-byte resync complete";
    EXPECT_EQ(rig.ops.progress, progress);

    // The image reached the controller and the engine through the relay, scalars first.
    const QByteArray image = sim.processor().activeMemory();
    // The recalled slot's bytes form the start of the resynced 939-byte image.
    EXPECT_EQ(image.left(656), slot3);
    ASSERT_EQ(rig.ops.memories.size(), 1);
    EXPECT_EQ(rig.ops.memories.first(), image);
    const QStringList trace = rig.rec.trace();
    // Scalars before memory, and memory before Live returns, matching the order of a connect.
    EXPECT_LT(trace.indexOf("scalars:64"), trace.indexOf("memory:939"));
    EXPECT_LT(trace.indexOf("memory:939"), trace.indexOf("live:on"));
    EXPECT_EQ(rig.rec.of("memory").first().bytes, image);
    EXPECT_EQ(rig.engine.masterMusic(), 13.0);
    EXPECT_TRUE(rig.controller.deviceReadbackReady());

    // The order of the ending: busy off, live back, then the completion.
    const QStringList &ev = rig.ops.events;
    // The image is handed on before busy clears, and busy clears before the completion is
    // announced.
    EXPECT_LT(ev.indexOf("memory:939"), ev.indexOf("busy:0"));
    EXPECT_LT(ev.indexOf("busy:0"), ev.indexOf("completed:Recall:3"));
    // busy changes exactly twice: on at the start and off at the end.
    EXPECT_EQ(rig.ops.count("busy:"), 2);

    EXPECT_EQ(rig.presets->activeSlot(), 3);
    EXPECT_FALSE(rig.presets->busy());
    EXPECT_TRUE(rig.manager.liveEnabled());
    EXPECT_TRUE(rig.controller.liveEnabled());
    EXPECT_EQ(rig.manager.status(), "connected");
    EXPECT_TRUE(rig.manager.lastError().isEmpty());
    EXPECT_EQ(rig.manager.linkStage(), T388DeviceManager::LinkStage::Live);

    // The heartbeat runs again at its period from the end of the Recall: the first beat one
    // interval after it, each later one an interval after the one before (as the manager sent
    // them; expectHeartbeatPeriod says how late a loaded machine may make them), and the
    // processor reads them.
    ASSERT_GE(restartedAt, 0);
    // Heartbeats sent by the manager since Live returned, taken from the TX log times.
    const auto beatsSinceRestart = [&] {
        QList<qint64> beats;
        for (const qint64 at : logTimesOf(rig.rec, "TX", "Heartbeat 0x1C"))
            if (at >= restartedAt)
                beats << at;
        return beats;
    };
    constexpr int kBeats = 4;
    // Waits for four post-recall beats, reporting how many arrived and over what time if they do
    // not.
    ASSERT_TRUE(runEventLoopUntil([&] { return beatsSinceRestart().size() >= kBeats; }, kOperationWaitMs))
        << "the heartbeat did not start again after the Recall: " << beatsSinceRestart().size() << " beats in "
        << rig.rec.clock.elapsed() - restartedAt << " ms";
    const QList<qint64> beats = beatsSinceRestart().mid(0, kBeats);
    // expectHeartbeatPeriod checks each beat against its due tick, with the allowance it defines
    // for a loaded machine.
    expectHeartbeatPeriod(beats, due, restartedAt, interval);
    std::cout << "[ info ] heartbeat after the Recall: beats at " << timesText(beats, restartedAt) << " ms (interval "
              << interval << " ms); from their due ticks " << dueOffsetsText(beats, due.times()) << " ms\n";
    // The processor must have read the beats sent before and after the recall, heartbeatsBefore +
    // 4 in all.
    EXPECT_GE(framesOnceRead(sim.processor(), 0x1C, heartbeatsBefore + kBeats).size(), heartbeatsBefore + kBeats);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, PresetManagerLinkTest, ::testing::Values(Link::Bluetooth, Link::Usb),
                         linkParamName);

// recallMode clamps the slot into 1..10: 0 and -4 send 1, 12 sends 10, while 10 and 1 pass
// unchanged.
TEST_F(PresetManagerTest, RecallSlotNumbersAreClamped)
{
    BtSim sim(QStringLiteral("COM7"));
    Rig rig;
    ASSERT_TRUE(rig.connectNow());
    const struct
    {
        int asked;
        int sent;
    } cases[] = {{0, 1}, {-4, 1}, {12, 10}, {10, 10}, {1, 1}};
    for (const auto &c : cases) {
        sim.processor.clearFrames();
        rig.presets->recallMode(c.asked);
        ASSERT_TRUE(rig.waitForEnd()) << c.asked;
        ASSERT_FALSE(sim.processor.frames().isEmpty());
        // Only the Bluetooth link is used here, so the raw frame equals buildRecallFrame without
        // onWire.
        EXPECT_EQ(sim.processor.frames().first().raw, buildRecallFrame(c.sent, 3)) << c.asked;
        // The completion reports the clamped slot, not the one asked for.
        EXPECT_EQ(rig.ops.completed.last(), qMakePair(QStringLiteral("Recall"), c.sent)) << c.asked;
        EXPECT_EQ(rig.rec.logLabels("TX").first(), QStringLiteral("Recall slot %1 · mask 0x03").arg(c.sent));
        rig.rec.clear();
    }
}

// The completed slot comes from the processor's handshake answer, not from the request.
TEST_F(PresetManagerTest, RecallCompletesWithTheSlotTheProcessorReports)
{
    BtSim sim(QStringLiteral("COM7"));
    Rig rig;
    ASSERT_TRUE(rig.connectNow());

    // The processor answers slot index 4 to a recall of slot 3.
    QObject::connect(&sim.processor, &t388sim::SimProcessor::frameReceived, &rig.ops.context, [&](const SimFrame &f) {
        // Changes the processor's slot as the recall frame (command 0x01) arrives, so the later
        // handshake answer reports index 4.
        if (f.command == 0x01)
            sim.processor.setActiveSlot(4);
    });
    rig.presets->recallMode(3);
    ASSERT_TRUE(rig.waitForEnd());
    // Index 4 is reported as slot 5, and the completion, activeSlot and final progress text all
    // follow it.
    EXPECT_EQ(rig.ops.completed.last(), qMakePair(QStringLiteral("Recall"), 5));
    EXPECT_EQ(rig.presets->activeSlot(), 5);
    EXPECT_EQ(rig.presets->progress(), "Recall slot 5 · 939-byte resync complete");
}

TEST_F(PresetManagerTest, RefreshHandshakeAnswerWithoutPayloadOrBeyondTheSlots)
{
    // Cases for a handshake answer that carries no slot or an out-of-range one, with the slot
    // expected at the end.
    const struct
    {
        QByteArray payload;
        int completedSlot;
    } cases[] = {{QByteArray(), 6}, {QByteArray(1, char(14)), 10}, {QByteArray(1, char(9)), 10}};
    for (const auto &c : cases) {
        BtSim sim(QStringLiteral("COM7"));
        Rig rig;
        ASSERT_TRUE(rig.connectNow());
        // The processor's own answer is dropped (the recall has none, so the handshake's is
        // the first), and the test's answer arrives instead.
        SimFaults faults;
        // Each case builds a fresh processor and rig, so this fault drops only the real handshake
        // answer.
        faults.dropAnswer = 1;
        sim.processor.setFaults(faults);
        // The test injects its own response after the frame with command 0x3F, carrying the case's
        // payload.
        injectAfter(sim.processor, rig.manager, 0x3F, buildResponseFrame(0xC0, c.payload), &rig.ops.context);
        rig.presets->recallMode(6);
        ASSERT_TRUE(rig.waitForEnd());
        ASSERT_TRUE(rig.ops.failed.isEmpty()) << rig.ops.failed.first().second.toStdString();
        // An empty payload keeps the requested 6; index 14 is clamped to 10; index 9 becomes slot
        // 10 by the 1-based shift.
        EXPECT_EQ(rig.ops.completed.last().second, c.completedSlot) << c.payload.toHex().toStdString();
        EXPECT_EQ(rig.presets->activeSlot(), c.completedSlot);
    }
}

// ---- refusals ---------------------------------------------------------------------------

TEST_F(PresetManagerTest, RecallRefusedWhenNotLiveChangesNothing)
{
    // A recall refused for not being Live sends nothing, leaves busy and progress untouched, and
    // changes no link status.
    BtSim sim(QStringLiteral("COM7"));
    Rig rig;
    // Not connected at all.
    rig.presets->recallMode(2);
    EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{"Recall", kNotReady}}));
    EXPECT_EQ(rig.manager.lastError(), kNotReady);
    EXPECT_EQ(rig.manager.status(), "disconnected");
    EXPECT_FALSE(rig.presets->busy());
    EXPECT_TRUE(rig.presets->progress().isEmpty());
    // The refusal never sets busy, so no busy change is recorded at all.
    EXPECT_EQ(rig.ops.count("busy:"), 0);

    // While the connect is still syncing.
    rig.ops.clear();
    // connectDevice runs asynchronously, so the recall below arrives while the status is still
    // "syncing".
    rig.manager.connectDevice();
    // The test waits only for the syncing status, so the recall below is refused mid-connect
    // rather than before it.
    ASSERT_TRUE(waitForStatus(rig.manager, "syncing", kConnectWaitMs));
    rig.presets->recallMode(2);
    EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{"Recall", kNotReady}}));
    EXPECT_EQ(rig.manager.lastError(), kNotReady);
    EXPECT_EQ(rig.manager.status(), "syncing");
    // The connect goes on (and clears the text when it reaches Live).
    ASSERT_TRUE(waitForStatus(rig.manager, "connected", kConnectWaitMs));
    EXPECT_TRUE(rig.manager.lastError().isEmpty());
    // No recall frame ever reached the processor.
    EXPECT_TRUE(sim.processor.frames(0x01).isEmpty());
}

// Only one operation runs at a time: later requests fail with kBusy and the first finishes
// normally.
TEST_F(PresetManagerTest, SecondRequestWhileOneRunsIsRefusedAndTheFirstGoesOn)
{
    BtSim sim(QStringLiteral("COM7"));
    Rig rig;
    ASSERT_TRUE(rig.connectNow());
    rig.presets->recallMode(4);
    // The second recall is refused because the first one is already busy.
    rig.presets->recallMode(5);
    // Use Init Volume is refused for the same reason, even though it is a different operation.
    rig.presets->setUseInitVolume(true);
    EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{"Recall", kBusy}, {"Use Init Volume", kBusy}}));
    EXPECT_EQ(rig.manager.lastError(), kBusy);
    EXPECT_TRUE(rig.presets->busy());
    // busy was set once, by the first recall; the refusals do not toggle it.
    EXPECT_EQ(rig.ops.count("busy:"), 1);
    // The refused option is neither applied nor stored.
    EXPECT_FALSE(rig.presets->useInitVolume()) << "a refused change keeps the option";
    EXPECT_FALSE(QSettings().value("system/useInitVolume", false).toBool());
    EXPECT_EQ(rig.presets->progress(), "Recall slot 4 · switching device mode");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.ops.completed.isEmpty(); }, kOperationWaitMs));
    EXPECT_EQ(rig.ops.completed.last(), qMakePair(QStringLiteral("Recall"), 4));
    EXPECT_EQ(sim.processor.frames(0x01).size(), 1);
    // The first recall's completion clears the kBusy text that the refusals set.
    EXPECT_TRUE(rig.manager.lastError().isEmpty()) << "the completion clears the refusal's text";
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(PresetManagerTest, RecallFailuresSetTheirTextAndDropTheLink)
{
    // A time-out that is the subject is short from its request on (timedOut names the request
    // and the time-out); the connect and every step answered before it keep the patient ones.
    const QString handshake = QStringLiteral("Recall refresh handshake · mask 0x03");
    // Each case: a fault, the expected failure text, and optionally the TX label whose answer
    // time-out should be shortened, with the LinkTimings member to shorten.
    const struct
    {
        const char *name;
        SimFaults faults;
        QString text;
        QString timedOut;
        // A pointer to a LinkTimings member, so one loop can pick the handshake or read time-out;
        // nullptr when the failure is not a time-out.
        int LinkTimings::*timeout;
    } cases[] = {
        // The recall is not answered, so the first answer is the refresh handshake's.
        {"no handshake answer",
         [] {
             SimFaults f;
             f.dropAnswer = 1;
             return f;
         }(),
         "Timeout menunggu RSP 0xC0 setelah Recall.", handshake, &LinkTimings::presetHandshakeAnswerMs},
        {"bad checksums are ignored",
         [] {
             SimFaults f;
             f.badChecksum = true;
             return f;
         }(),
         "Timeout menunggu RSP 0xC0 setelah Recall.", handshake, &LinkTimings::presetHandshakeAnswerMs},
        {"third read unanswered",
         [] {
             SimFaults f;
             f.dropAnswer = 4;
             return f;
         }(),
         "Timeout P2 readback di 0x0074; LIVE tetap OFF.", "P2 read 0x0074 len 58",
         &LinkTimings::presetReadBlockAnswerMs},
        {"short block",
         [] {
             SimFaults f;
             f.shortReadBytes = 2;
             return f;
         }(),
         "P2 readback block 0x0000 terlalu pendek: 56/58 byte.",
         {},
         nullptr},
        {"repeated block in the pause",
         [] {
             SimFaults f;
             f.duplicateAnswers = true;
             return f;
         }(),
         "P2 readback block 0x003a terlalu pendek: 58/0 byte.",
         {},
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Patient timings keep the connect from timing out; only the chosen step's time-out is
        // shortened below.
        setLinkTimingsForTesting(patientTimings());
        BtSim sim(QStringLiteral("COM7"));
        Rig rig;
        ASSERT_TRUE(rig.connectNow());
        // shortTimeoutFrom sets this once it has shortened the time-out at the named request.
        bool shortened = false;
        QObject context; // made after what its connections write, so they end first
        // With dropAnswer = 4 the fourth answer is dropped: handshake, read 0x0000 and read 0x003a
        // are answered, so read 0x0074 (58 * 2) times out.
        if (c.timeout)
            shortTimeoutFrom(rig.manager, c.timedOut, c.timeout, &context, shortened);
        sim.processor.setFaults(c.faults);
        rig.presets->recallMode(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.ops.ended() > 0; }, kOperationWaitMs));
        if (c.timeout) {
            EXPECT_TRUE(shortened) << "the recall ended before \"" << c.timedOut.toStdString()
                                   << "\", whose answer was to time out: " << rig.ops.events.join(" | ").toStdString();
            // The failure must arrive roughly the scaled time-out after the named request was
            // logged.
            expectTimedOutAfter(rig.rec, c.timedOut, c.text, scaledTimings().*c.timeout);
        }
        EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{"Recall", c.text}}));
        EXPECT_TRUE(rig.ops.completed.isEmpty());
        EXPECT_EQ(rig.presets->progress(), "Recall failed");
        EXPECT_FALSE(rig.presets->busy());
        // A failed recall leaves no known slot, so activeSlot returns to 0.
        EXPECT_EQ(rig.presets->activeSlot(), 0);
        EXPECT_EQ(rig.manager.lastError(), c.text);
        EXPECT_EQ(rig.manager.status(), "error");
        // Failure drops the link completely: status "error", link stage Idle, Live off.
        EXPECT_EQ(rig.manager.linkStage(), T388DeviceManager::LinkStage::Idle);
        EXPECT_FALSE(rig.manager.liveEnabled());
        EXPECT_TRUE(rig.ops.memories.isEmpty()) << "no partial image is handed on";
        // The signal comes first, then the error text, then the status.
        const QStringList trace = rig.rec.trace();
        EXPECT_LT(trace.indexOf("error:" + c.text), trace.indexOf("status:error"));
        // Progress shows "Recall failed" before busy clears.
        EXPECT_LT(rig.ops.events.indexOf("progress:Recall failed"), rig.ops.events.indexOf("busy:0"));
        EXPECT_EQ(rig.ops.count("failed:"), 1);
        // The failure is announced once, and busy changes only twice.
        EXPECT_EQ(rig.ops.count("busy:"), 2);
    }
}

// When the link drops mid-recall, the operation ends with neither failure nor completion, and the
// progress is left as it was.
TEST_F(PresetManagerTest, LinkDropMidRecallEndsItSilently)
{
    const struct
    {
        const char *name;
        // Each case's way to cut the link, called on the processor's second read request.
        std::function<void(BtSim &, Rig &)> drop;
    } cases[] = {
        {"line hung up", [](BtSim &sim, Rig &) { sim.pty.hangUp(); }},
        {"user disconnects", [](BtSim &, Rig &rig) { rig.manager.disconnectDevice(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BtSim sim(QStringLiteral("COM7"));
        Rig rig;
        ASSERT_TRUE(rig.connectNow());
        sim.processor.setActiveSlot(2);
        sim.processor.clearFrames();
        bool dropped = false;
        QString progressBefore;
        QObject context; // made after what its connections write, so they end first
        // The link goes as the processor reads the readback's second request.
        atFrame(sim.processor, 0x40, 2, &context, dropped, [&] { c.drop(sim, rig); });
        // The progress as it stood when the link went away (an answer in flight may still
        // move it on between the hang-up and the transport's error).
        QObject::connect(&rig.manager, &T388DeviceManager::statusChanged, &context, [&] {
            // Keeps only the progress seen at the first status change, which is when the link
            // went.
            if (progressBefore.isEmpty())
                progressBefore = rig.presets->progress();
        });
        rig.presets->recallMode(5);
        // waitUntilIdle, unlike waitForEnd, returns without a completion or failure signal.
        ASSERT_TRUE(rig.waitUntilIdle());
        ASSERT_TRUE(dropped) << "the recall ended before its readback's second request, where the link was to go: "
                             << rig.ops.progress.join(" | ").toStdString();
        // The drop happened during the readback, whose progress texts start "Recall · reading T388
        // ".
        EXPECT_TRUE(progressBefore.startsWith("Recall · reading T388 ")) << progressBefore.toStdString();
        // Let every timer of the ended operation run out.
        QTest::qWait(linkTimings().presetHandshakeAnswerMs + 100);
        EXPECT_TRUE(rig.ops.failed.isEmpty());
        EXPECT_TRUE(rig.ops.completed.isEmpty());
        // Nothing moved the progress after the drop.
        EXPECT_EQ(rig.presets->progress(), progressBefore);
        EXPECT_EQ(rig.presets->activeSlot(), 0);
        EXPECT_NE(rig.manager.status(), "connected");
        // busy was still toggled twice, so the operation did end.
        EXPECT_EQ(rig.ops.count("busy:"), 2);
    }
}

// ---- Use Init Volume --------------------------------------------------------------------

TEST_P(PresetManagerLinkTest, UseInitVolumeOnAndOffIsAcknowledged)
{
    // Each switch turns Live off while the request is in flight, then back on after the
    // acknowledgement.
    const Link link = GetParam();
    SimulatedProcessor sim(link);
    Rig rig(link);
    ASSERT_TRUE(rig.connectNow());
    sim.processor().clearFrames();

    // The option and its setting change at once, before the processor has answered.
    rig.presets->setUseInitVolume(true);
    EXPECT_TRUE(rig.presets->useInitVolume());
    EXPECT_TRUE(QSettings().value("system/useInitVolume").toBool());
    // Live is off while the request awaits its answer.
    EXPECT_FALSE(rig.manager.liveEnabled());
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Use Init Volume", 0}}));
    EXPECT_EQ(rig.ops.progress, (QStringList{"Use init volume ON", "Use init volume ON · acknowledged"}));
    EXPECT_TRUE(sim.processor().useInitVolume());
    // One frame with command 0x12 is sent, with the new value and mask 3.
    ASSERT_EQ(sim.processor().frames(0x12).size(), 1);
    EXPECT_EQ(sim.processor().frames(0x12).first().raw, onWire(link, buildUseInitVolumeFrame(true, 3)));
    EXPECT_EQ(rig.rec.logLabels("TX").first(), "Use init vol ON · mask 0x03");
    EXPECT_TRUE(rig.manager.liveEnabled());
    EXPECT_EQ(rig.manager.status(), "connected");

    rig.presets->setUseInitVolume(false);
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.ops.completed.last(), qMakePair(QStringLiteral("Use Init Volume"), 0));
    EXPECT_EQ(rig.presets->progress(), "Use init volume OFF · acknowledged");
    EXPECT_FALSE(sim.processor().useInitVolume());
    EXPECT_FALSE(QSettings().value("system/useInitVolume").toBool());
    EXPECT_EQ(sim.processor().frames(0x12).last().raw, onWire(link, buildUseInitVolumeFrame(false, 3)));

    // The value it already has: nothing is sent.
    rig.ops.clear();
    rig.presets->setUseInitVolume(false);
    QTest::qWait(50);
    // Setting the value it already has sends no frame and emits nothing; the 0x12 count stays at
    // the two from before.
    EXPECT_EQ(sim.processor().frames(0x12).size(), 2);
    EXPECT_TRUE(rig.ops.events.isEmpty());
}

// With no acknowledgement, the option and its setting return to the old value and the link goes to
// "error".
TEST_F(PresetManagerTest, UseInitVolumeTimeoutRestoresTheOldValueAndDropsTheLink)
{
    BtSim sim(QStringLiteral("COM7"));
    Rig rig;
    ASSERT_TRUE(rig.connectNow());
    // The answer time-out is the subject: short for the request, after the patient connect.
    bool shortened = false;
    QObject context; // made after what its connections write, so they end first
    // Shortens only the answer time-out of this request, so the patient connect is not affected.
    shortTimeoutFrom(rig.manager, QStringLiteral("Use init vol ON · mask 0x03"), &LinkTimings::presetInitVolumeAnswerMs,
                     &context, shortened);
    SimFaults faults;
    // The processor drops its first answer, the one to the Use Init Volume request.
    faults.dropAnswer = 1;
    sim.processor.setFaults(faults);

    rig.presets->setUseInitVolume(true);
    // The new value shows at once, before any answer.
    EXPECT_TRUE(rig.presets->useInitVolume());
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_TRUE(shortened) << "no Use Init Volume request was sent: " << rig.ops.events.join(" | ").toStdString();
    const QString text = QStringLiteral("Timeout menunggu RSP 0xED untuk Use Init Volume.");
    expectTimedOutAfter(rig.rec, "Use init vol ON · mask 0x03", text, scaledTimings().presetInitVolumeAnswerMs);
    EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{"Use Init Volume", text}}));
    // The time-out puts the previous false value back, both in the object and in QSettings.
    EXPECT_FALSE(rig.presets->useInitVolume());
    EXPECT_FALSE(QSettings().value("system/useInitVolume").toBool());
    // Two useInitVolume changes: true at the request and false at the time-out.
    EXPECT_EQ(rig.ops.count("useInitVolume:"), 2);
    EXPECT_EQ(rig.presets->progress(), "Use Init Volume failed");
    EXPECT_EQ(rig.manager.lastError(), text);
    EXPECT_EQ(rig.manager.status(), "error");
    // The old value is back before the failure is announced.
    EXPECT_LT(rig.ops.events.lastIndexOf("useInitVolume:0"), rig.ops.events.indexOf("failed:Use Init Volume:" + text));
}

// Without a link, a change only updates and stores the preference; no operation starts, so nothing
// completes or fails.
TEST_F(PresetManagerTest, UseInitVolumeOfflineIsOnlyAPreference)
{
    {
        T388DeviceManager manager;
        auto *presets = qobject_cast<T388PresetManager *>(manager.presetManager());
        OpRecorder ops(presets);
        EXPECT_FALSE(presets->useInitVolume());
        presets->setUseInitVolume(true);
        EXPECT_TRUE(presets->useInitVolume());
        // Offline, the progress text says the value is only a preference.
        EXPECT_EQ(presets->progress(), "Use init volume ON · offline preference");
        EXPECT_TRUE(QSettings().value("system/useInitVolume").toBool());
        // Progress is set before the useInitVolume change is announced.
        EXPECT_EQ(ops.events, (QStringList{"progress:Use init volume ON · offline preference", "useInitVolume:1"}));
        EXPECT_TRUE(ops.failed.isEmpty());
        EXPECT_TRUE(ops.completed.isEmpty());
        // The same value again changes nothing.
        ops.clear();
        presets->setUseInitVolume(true);
        EXPECT_TRUE(ops.events.isEmpty());
    }
    // A new manager reads the stored option.
    T388DeviceManager manager;
    auto *presets = qobject_cast<T388PresetManager *>(manager.presetManager());
    // The stored true is read by a newly created manager.
    EXPECT_TRUE(presets->useInitVolume());
    presets->setUseInitVolume(false);
    EXPECT_EQ(presets->progress(), "Use init volume OFF · offline preference");
    EXPECT_FALSE(QSettings().value("system/useInitVolume").toBool());
}

// A send failure ends the recall with a text naming the TX label that could not go out.
TEST_F(PresetManagerTest, AFrameThatCannotBeSentFailsTheOperation)
{
    const struct
    {
        const char *name;
        int closeAfterReads; // the link closes once this many read requests went out (0: at once)
        QString text;
    } cases[] = {
        {"recall frame", 0, "Gagal mengirim Recall slot 2 · mask 0x03."},
        {"second read request", 1, "Gagal mengirim P2 read 0x003a len 58."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BtSim sim(QStringLiteral("COM7"));
        Rig rig;
        ASSERT_TRUE(rig.connectNow());
        sim.processor.clearFrames();
        // The transport closes under the link while the manager still counts it as Live.
        if (c.closeAfterReads == 0) {
            // Closing the transport directly leaves the manager still counting the link as Live,
            // so the recall passes its readiness check and fails on sending.
            rig.manager.transport().close();
        } else {
            // Closes the transport when the first read's answer arrives, so the second read
            // request cannot be sent.
            QObject::connect(&rig.manager, &T388DeviceManager::logLine, &rig.ops.context,
                             [&](const QString &direction, const QString &label) {
                                 // RSP 0XBF is the log label of a read answer; the first one
                                 // follows read 0x0000.
                                 if (direction == "RX" && label == "RSP 0XBF")
                                     rig.manager.transport().close();
                             });
        }
        rig.presets->recallMode(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.ops.ended() > 0; }, kOperationWaitMs));
        EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{"Recall", c.text}}));
        EXPECT_EQ(rig.manager.lastError(), c.text);
        EXPECT_EQ(rig.manager.status(), "error");
        EXPECT_EQ(rig.presets->progress(), "Recall failed");
        // 0 reads reach the processor in the first case and exactly 1 in the second.
        EXPECT_EQ(sim.processor.frames(0x40).size(), c.closeAfterReads);
    }
}
