#include "ControllerHarness.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace statefixtures;

namespace {

QVariantMap band(double frequency, double gain = 0)
{
    return {{"frequency", frequency}, {"gain", gain}, {"q", 1.0}, {"type", QStringLiteral("BELL")}};
}

// A seeded controller with live on, on the hand-driven clock.
struct Paced : ControllerHarness
{
    Paced()
    {
        controller.hydrateFromDeviceMemory(hydrationFixtureImage());
        controller.setLiveEnabled(true);
    }
};

} // namespace

TEST(ControllerPacing, TimersArePreciseAndSingleShot)
{
    T388Controller c;
    for (const char *name : {"eqFlushTimer", "flushTimer"}) {
        QTimer *t = c.findChild<QTimer *>(QLatin1String(name));
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->isSingleShot());
        EXPECT_EQ(t->timerType(), Qt::PreciseTimer);
        EXPECT_FALSE(t->isActive());
    }
}

TEST(ControllerPacing, FirstEditAfterQuietLeavesSynchronously)
{
    Paced p;
    p.controller.handleStateEdit("eq.music.bands.0", band(100));
    ASSERT_EQ(p.frames().size(), 1u);
    EXPECT_FALSE(p.eqTimer()->isActive());
    // A general edit at the same moment has its own table and leaves at once too.
    p.controller.handleStateEdit("system.topMusicVol", 50);
    EXPECT_EQ(p.frames().size(), 2u);
    EXPECT_FALSE(p.timer()->isActive());
}

TEST(ControllerPacing, EditInsideTheWindowWaitsForTheRestOfTheSpacing)
{
    Paced p;
    p.controller.handleStateEdit("eq.music.bands.0", band(100));
    p.advanceMs(10);
    p.controller.handleStateEdit("eq.music.bands.1", band(200));
    EXPECT_EQ(p.frames().size(), 1u);
    ASSERT_TRUE(p.eqTimer()->isActive());
    EXPECT_EQ(p.eqTimer()->interval(), 35);

    // Five edits of one band in the window: one frame, the newest values.
    for (int i = 0; i < 5; ++i) {
        p.advanceMs(3);
        p.controller.handleStateEdit("eq.music.bands.2", band(300 + i, i));
    }
    EXPECT_EQ(p.eqTimer()->interval(), 35); // not restarted
    p.advanceMs(20);
    p.eqTimer()->stop();
    QMetaObject::invokeMethod(&p.controller, "flushEqFrames", Qt::DirectConnection);
    const auto frames = p.frames();
    ASSERT_EQ(frames.size(), 3u);
    QStringList labels{frames[1].text, frames[2].text};
    labels.sort();
    EXPECT_EQ(labels, QStringList({"music EQ B2 · 200Hz 0.0dB Q1.0", "music EQ B3 · 304Hz 4.0dB Q1.0"}));
    EXPECT_TRUE(p.controller.pendingEqFrames().isEmpty());
}

TEST(ControllerPacing, WaitIsTheRestOfTheSpacingButAtLeastOneMillisecond)
{
    struct Case
    {
        double elapsedMs;
        int eqWait;
        int generalWait;
    };
    const Case cases[] = {
        {0, 45, 55},  {10, 35, 45}, {20, 25, 35},    {44, 1, 11},  {44.9, 1, 11}, {44.1, 1, 11},
        {45, -1, 10}, {54, -1, 1},  {54.999, -1, 1}, {55, -1, -1}, {500, -1, -1}, {0.5, 45, 55},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        Paced p;
        p.controller.handleStateEdit("eq.music.bands.0", band(100));
        p.controller.handleStateEdit("mic.micAVol", 10);
        ASSERT_EQ(p.frames().size(), 2u);
        p.advanceMs(c.elapsedMs);
        p.controller.handleStateEdit("eq.music.bands.0", band(101));
        p.controller.handleStateEdit("mic.micAVol", 11);
        if (c.eqWait < 0) {
            EXPECT_FALSE(p.eqTimer()->isActive());
            EXPECT_TRUE(p.controller.pendingEqFrames().isEmpty());
        } else {
            ASSERT_TRUE(p.eqTimer()->isActive());
            EXPECT_EQ(p.eqTimer()->interval(), c.eqWait);
        }
        if (c.generalWait < 0) {
            EXPECT_FALSE(p.timer()->isActive());
            EXPECT_TRUE(p.controller.pendingFrames().isEmpty());
        } else {
            ASSERT_TRUE(p.timer()->isActive());
            EXPECT_EQ(p.timer()->interval(), c.generalWait);
        }
        EXPECT_EQ(int(p.frames().size()), 2 + (c.eqWait < 0 ? 1 : 0) + (c.generalWait < 0 ? 1 : 0));
    }
}

TEST(ControllerPacing, GeneralBatchCollectsEveryKeyWithoutRestartingTheTimer)
{
    Paced p;
    p.controller.handleStateEdit("system.topMusicVol", 50);
    p.advanceMs(20);
    p.controller.handleStateEdit("mic.micAVol", 10);
    ASSERT_TRUE(p.timer()->isActive());
    EXPECT_EQ(p.timer()->interval(), 35);
    const int remainingBefore = p.timer()->remainingTime();
    p.advanceMs(10);
    p.controller.handleStateEdit("outputs.main.micDirect", 5);
    p.controller.handleStateEdit("mic.eqLink", true);
    p.controller.handleStateEdit("eq.main.crossover.lpfHz", 9000.0);
    p.controller.handleStateEdit("mic.micAVol", 12);
    EXPECT_EQ(p.timer()->interval(), 35);
    EXPECT_LE(p.timer()->remainingTime(), remainingBefore);
    QStringList keys = p.controller.pendingFrames().keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"mic:eqLink", "output:main", "top:mic", "xover:main:lpf"}));

    // The real timer releases the whole batch in one go.
    QSignalSpy spy(&p.controller, &T388Controller::frameReady);
    ASSERT_TRUE(spy.wait(1000));
    EXPECT_EQ(spy.count(), 4);
    EXPECT_TRUE(p.controller.pendingFrames().isEmpty());
    // The newest top mic frame carries micAVol 12.
    bool sawMic = false;
    for (const QList<QVariant> &args : spy) {
        if (args.at(1).toString() == "Top Mic · mic.micAVol") {
            EXPECT_EQ(quint8(args.at(0).toByteArray().at(9)), 12);
            sawMic = true;
        }
    }
    EXPECT_TRUE(sawMic);
}

TEST(ControllerPacing, LiveOffDropsPendingAndLiveOnReplaysNothing)
{
    Paced p;
    p.controller.handleStateEdit("eq.music.bands.0", band(100));
    p.controller.handleStateEdit("system.topMusicVol", 50);
    p.controller.handleStateEdit("eq.music.bands.1", band(200));
    p.controller.handleStateEdit("system.topMusicVol", 51);
    EXPECT_EQ(p.frames().size(), 2u);
    p.controller.setLiveEnabled(false);
    EXPECT_FALSE(p.eqTimer()->isActive());
    EXPECT_FALSE(p.timer()->isActive());
    EXPECT_TRUE(p.controller.pendingEqFrames().isEmpty());
    EXPECT_TRUE(p.controller.pendingFrames().isEmpty());
    p.controller.setLiveEnabled(true);
    QTest::qWait(80);
    EXPECT_EQ(p.frames().size(), 2u);

    // The clocks were not reset: an edit right away still waits for the spacing.
    p.controller.handleStateEdit("eq.music.bands.1", band(250));
    EXPECT_EQ(p.frames().size(), 2u);
    EXPECT_TRUE(p.eqTimer()->isActive());
    // After the spacing, the next edit leaves at once.
    p.advanceMs(45);
    p.controller.handleStateEdit("system.topMusicVol", 52);
    EXPECT_EQ(p.frames().size(), 2u); // 45 ms is still inside the general 55 ms
    p.advanceMs(10);
    p.eqTimer()->stop();
    p.controller.setLiveEnabled(false);
    p.controller.setLiveEnabled(true);
    p.controller.handleStateEdit("system.topMusicVol", 53);
    ASSERT_EQ(p.frames().size(), 3u);
    EXPECT_EQ(p.frames().back().text, "Top Music · system.topMusicVol");
}

TEST(ControllerPacing, ABatchTakenBeforeADisconnectIsStillEmittedWhole)
{
    Paced p;
    p.controller.handleStateEdit("system.topMusicVol", 50);
    p.controller.handleStateEdit("mic.micAVol", 10);
    p.controller.handleStateEdit("system.topEffectVol", 10);
    p.controller.handleStateEdit("mic.eqLink", true);
    ASSERT_EQ(p.controller.pendingFrames().size(), 3);
    // The first receiver of the batch drops the link, as a failed write does.
    int seen = 0;
    QObject::connect(&p.controller, &T388Controller::frameReady, &p, [&] {
        if (++seen == 1) {
            p.controller.setLiveEnabled(false);
            p.controller.clearDeviceState();
        }
    });
    p.advanceMs(55);
    p.timer()->stop();
    QMetaObject::invokeMethod(&p.controller, "flushPendingFrames", Qt::DirectConnection);
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(p.controller.pendingFrames().isEmpty());
}

TEST(ControllerPacing, AFlushWithLiveOffEmptiesItsTableAndRestartsItsClock)
{
    Paced p;
    p.controller.handleStateEdit("system.topMusicVol", 50);
    p.controller.handleStateEdit("system.topMusicVol", 51);
    ASSERT_EQ(p.frames().size(), 1u);
    // A receiver of the next batch switches live off; its own follow-up edit is then silent,
    // and the flush that ran still counts as the last flush.
    p.advanceMs(100);
    p.timer()->stop();
    QMetaObject::invokeMethod(&p.controller, "flushPendingFrames", Qt::DirectConnection);
    ASSERT_EQ(p.frames().size(), 2u);
    p.controller.setLiveEnabled(false);
    p.advanceMs(30);
    QMetaObject::invokeMethod(&p.controller, "flushPendingFrames", Qt::DirectConnection); // live off: nothing
    EXPECT_EQ(p.frames().size(), 2u);
    p.controller.setLiveEnabled(true);
    p.advanceMs(30); // 30 ms after the silent flush, 60 ms after the emitting one
    p.controller.handleStateEdit("system.topMusicVol", 52);
    EXPECT_EQ(p.frames().size(), 2u);
    ASSERT_TRUE(p.timer()->isActive());
    EXPECT_EQ(p.timer()->interval(), 25);
}

TEST(ControllerPacing, RealClockFlushesAreNeverCloserThanTheSpacing)
{
    // Unpaced wall clock: drag three bands and a fader for a while and measure the batches.
    T388Controller c;
    c.hydrateFromDeviceMemory(hydrationFixtureImage());
    c.setLiveEnabled(true);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> eqBatches;
    std::vector<qint64> generalBatches;
    QObject::connect(&c, &T388Controller::frameReady, &c, [&](const QByteArray &frame, const QString &) {
        auto &list = quint8(frame.at(2)) == 0x03 ? eqBatches : generalBatches;
        const qint64 now = clock.nsecsElapsed();
        if (list.empty() || now - list.back() > 2000000) // frames of one batch leave together
            list.push_back(now);
    });
    QElapsedTimer run;
    run.start();
    int step = 0;
    while (run.elapsed() < 600) {
        ++step;
        c.handleStateEdit(QStringLiteral("eq.music.bands.%1").arg(step % 3), band(100 + step));
        if (step % 4 == 0)
            c.handleStateEdit("system.topMusicVol", step % 80);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(700);
    }
    QTest::qWait(80);
    ASSERT_GE(eqBatches.size(), 5u);
    ASSERT_GE(generalBatches.size(), 5u);
    // Measured at the first frame of each batch, so allow the few microseconds between a
    // flush's own clock reading and its first emission.
    const qint64 jitterNs = 100000;
    for (size_t i = 1; i < eqBatches.size(); ++i)
        EXPECT_GE(eqBatches[i] - eqBatches[i - 1], 45000000 - jitterNs) << i;
    for (size_t i = 1; i < generalBatches.size(); ++i)
        EXPECT_GE(generalBatches[i] - generalBatches[i - 1], 55000000 - jitterNs) << i;
}
